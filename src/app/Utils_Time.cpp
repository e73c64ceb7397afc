/*
 * Keeps a clock that can be shifted to a trusted time, and turns times into day starts, week lists
 * and Chinese texts. setRealTime() stores the shift in gOffset and getCurrentTime() adds it to the
 * device clock, so the relative texts, today's start and the current week follow the corrected
 * time. The three convert2 methods share relativeTime() and differ only in the family they pass.
 */
#include "app/Utils_Time.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"

namespace orv::app {

namespace {

constexpr int64_t kDay = 86400;
// Relative texts count days from midnight in China, whatever the device's zone.
constexpr int64_t kChinaOffset = 28800;

// Seconds added to the device clock; 0 leaves it uncorrected. Atomic because setRealTime() writes
// it on the main thread while other threads may read the time.
std::atomic<double> gOffset{0};

std::string patternOf(const std::string& format) {
    if (format == "ymd") return "yyyy-MM-dd";
    if (format == "ymdhis") return "yyyy-MM-dd HH:mm:ss";
    return format;
}

std::string formatted(orv::Date date, const std::string& pattern) {
    return orv::DateFormatter(pattern, orv::TimeZone::systemTimeZone(),
                              orv::Locale::currentLocale())
        .stringFromDate(date);
}

// Cuts the fraction towards zero: -0.5 gives 0, so a time less than a second ahead counts as age 0
// and not as the future.
int64_t wholeSeconds(double seconds) {
    return static_cast<int64_t>(std::trunc(orv::civil::saneDate(seconds)));
}

// Seconds from 1970 to the /proc/stat "btime" line, else from sysinfo's uptime; 0 when
// neither can be read.
int64_t bootTime() {
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        // The prefix must start the line. A btime line without a readable number does not end the
        // search, and the sysinfo fallback still follows.
        if (line.rfind("btime ", 0) != 0) continue;
        std::istringstream in(line.substr(6));
        int64_t value = 0;
        if (in >> value) return value;
    }
    struct sysinfo info {};
    if (::sysinfo(&info) == 0 && info.uptime > 0)
        return static_cast<int64_t>(std::time(nullptr)) - info.uptime;
    return 0;
}

// In C++ the remainder of a negative number is not positive; adding b brings it into 0 to b - 1.
// For example, -1 with a day of 86400 gives 86399, so times before 1970 also find their day start.
int64_t floorMod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

enum class Family { Chat, Msg, Short };

std::string relativeTime(double seconds, Family family) {
    const double now = Utils_Time::getCurrentTime();
    const int64_t age = wholeSeconds(orv::civil::saneDate(now) - orv::civil::saneDate(seconds));
    const int64_t sinceUtcMidnight = floorMod(wholeSeconds(now), kDay);
    // Wrapped, so that "today" is the time since the last midnight in China; without it, from
    // 16:00 UTC on, ages of up to 32 hours would still read as hours ago.
    const int64_t today = (sinceUtcMidnight + kChinaOffset) % kDay;
    const orv::Date date = Utils_Time::getNSDataBySecondsFrom1970(seconds);

    // Short skips these tests, so its future times have a negative age and land in the today case
    // below. For the others minutes win over days: at ten past midnight an age of 1200 still reads
    // 20分钟前.
    if (family != Family::Short) {
        if (age <= -1) return formatted(date, "yyyy年MM月dd日 HH时mm分");
        if (age <= 60) return "刚刚";
        if (age <= 3600) return std::to_string(age / 60) + "分钟前";
    }
    // At 02:00 UTC, today is 7200 + 28800 = 36000: an age of 18000 reads 5小时前, while 39600 goes on
    // to yesterday. Chat and Msg arrive here with more than 3600 seconds, so their hour count is
    // at least 1.
    if (age <= today)
        return family == Family::Short ? formatted(date, "HH:mm")
                                       : std::to_string(age / 3600) + "小时前";
    if (age <= today + kDay) {
        switch (family) {
            case Family::Chat: return formatted(date, "昨天 HH时mm分");
            case Family::Msg: return formatted(date, "MM月dd日");
            case Family::Short: return formatted(date, "昨天 HH:mm");
        }
    }
    if (age <= today + 2 * kDay) {
        switch (family) {
            case Family::Chat: return formatted(date, "前天 HH时mm分");
            case Family::Msg: return formatted(date, "MM月dd日");
            case Family::Short: return formatted(date, "前天 HH:mm");
        }
    }
    return formatted(date, family == Family::Chat ? "MM月dd日 HH时mm分" : "MM月dd日");
}

}  // namespace

void Utils_Time::setRealTime(double seconds) { gOffset = seconds - orv::Clock::now(); }

double Utils_Time::getCurrentTime() { return orv::Clock::now() + gOffset.load(); }

orv::Date Utils_Time::getCurrentDate() { return orv::Clock::now(); }

orv::Date Utils_Time::getNSDataBySecondsFrom1970(double seconds) {
    return getNSDataBySecondsFrom1970(seconds, 0);
}

orv::Date Utils_Time::getNSDataBySecondsFrom1970(double seconds, int gtm) {
    return seconds + gtm * 3600.0;
}

// Uses time() and not the corrected clock, because bootTime() is on the device clock too; a
// correction would otherwise be counted as uptime.
int64_t Utils_Time::getSystemUptime() {
    const int64_t boot = bootTime();
    if (boot == 0) return -1;
    return static_cast<int64_t>(std::time(nullptr)) - boot;
}

std::optional<orv::Date> Utils_Time::getDateByString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return orv::DateFormatter("yyyy-MM-dd HH:mm:ss", orv::TimeZone::systemTimeZone(),
                              orv::Locale::currentLocale())
        .dateFromString(*text);
}

double Utils_Time::getTodayStartTime() { return getDayStartTimeByDate(getCurrentTime()); }

// For 90000.5 the whole seconds are 90000, which is 3600 into the day, so the result is 86400.5.
double Utils_Time::getDayStartTimeByDate(orv::Date date) {
    return date - static_cast<double>(floorMod(wholeSeconds(date), kDay));
}

std::vector<orv::Date> Utils_Time::daysInCurrrentWeek() {
    const orv::Calendar calendar = orv::Calendar::currentCalendar();
    const orv::Date today = getNSDataBySecondsFrom1970(getCurrentTime());
    constexpr int kMonday = 2, kSunday = 1;
    std::vector<orv::Date> week;
    // Walks back from today to Monday, then forwards to Sunday; each loop adds the day before
    // testing it. On a Wednesday the first gives Wed, Tue, Mon, and after the reversal and the
    // dropped Wednesday the second adds Wed to Sun, seven days in all. On a Monday the first part
    // ends up empty.
    for (int64_t step = 0;; --step) {
        const orv::Date day = calendar.dateByAddingDays(today, step);
        week.push_back(day);
        if (calendar.weekday(day) == kMonday) break;
    }
    std::reverse(week.begin(), week.end());
    week.pop_back();  // today comes again as the first step forwards
    for (int64_t step = 0;; ++step) {
        const orv::Date day = calendar.dateByAddingDays(today, step);
        week.push_back(day);
        if (calendar.weekday(day) == kSunday) break;
    }
    return week;
}

std::string Utils_Time::convertDate(orv::Date date, const std::string& format) {
    return formatted(date, patternOf(format));
}

std::optional<std::string> Utils_Time::convertTimeString(const std::optional<std::string>& text,
                                                         const std::string& format) {
    const auto date = getDateByString(text);
    if (!date) return std::nullopt;
    return convertDate(*date, format);
}

std::string Utils_Time::getDateStringByFormat(const std::string& format) {
    const double seconds = format == "ymdhis" ? getCurrentTime() : getTodayStartTime();
    return convertDate(getNSDataBySecondsFrom1970(seconds), format);
}

std::string Utils_Time::convert2ChatTime(double seconds) {
    return relativeTime(seconds, Family::Chat);
}

std::string Utils_Time::convert2MsgTime(double seconds) {
    return relativeTime(seconds, Family::Msg);
}

std::string Utils_Time::convert2ShortTime(double seconds) {
    return relativeTime(seconds, Family::Short);
}

}  // namespace orv::app
