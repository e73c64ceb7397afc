#pragma once
// Dates are plain doubles: seconds since 1970-01-01 00:00 UTC, fractions kept. This header
// gives them their two local readings: the time zone (which offset from UTC applies at a given
// moment) and the locale (weekday and month names, AM/PM marks, date styles). Calendar.h turns
// a date into year/month/day in a zone; DateFormatter.h writes and reads date texts.
//
// Thread-safety: TimeZone and Locale are immutable values, safe to copy and read on any
// thread. The process-wide choices (systemTimeZone, setDefaultTimeZone, currentLocale,
// setCurrentLocale) are any thread as well; tests set them before the code under test runs.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// Seconds since 1970 (UTC). A name for reading, not a new type.
using Date = double;

// The proleptic Gregorian calendar on day numbers (days since 1970-01-01), for any thread.
namespace civil {
int64_t daysFromCivil(int64_t year, int month, int day);  // month 1..12, day 1..31
void civilFromDays(int64_t days, int64_t& year, int& month, int& day);
int weekdayFromDays(int64_t days);  // 1 Sunday ... 7 Saturday
bool isLeapYear(int64_t year);
int daysInMonth(int64_t year, int month);
// Dates from outside (service replies, user defaults) may be anything: non-finite dates read
// as 0 and the rest are held within about three million years, so day numbers never overflow.
double saneDate(double date);
}  // namespace civil

// An offset from UTC as the device shows it in short: "GMT", "GMT+8", "GMT-5:30".
std::string gmtOffsetText(int32_t seconds);

class TimeZone {
public:
    // The zero-offset zone named "UTC".
    static TimeZone utc();
    // A zone that keeps the same offset all year. Its name is "GMT" for 0, else "GMT+0800"
    // style.
    static TimeZone forSecondsFromGMT(int32_t seconds);
    // "UTC", "GMT", fixed offsets ("GMT+8", "GMT+08", "GMT+0800", "GMT-05:30", "UTC+8") and
    // zone names of the system's zoneinfo folder ("Asia/Shanghai"; TZDIR overrides the
    // folder). Nothing when the name is malformed, tries to leave the zoneinfo folder, or no
    // such zone is installed.
    static std::optional<TimeZone> withName(const std::string& name);
    // A POSIX TZ rule text ("CST-8", "EST5EDT,M3.2.0,M11.1.0"), as the TZ variable may hold.
    static std::optional<TimeZone> withPosixRule(const std::string& rule);

    // The device's zone: set by setDefaultTimeZone, else read once from ORVIANTA_TZ, else TZ,
    // else /etc/localtime, else UTC (with a logged warning when a setting names a zone that
    // cannot be loaded).
    static TimeZone systemTimeZone();
    // Replaces the device's zone for the whole process (tests, a changed device setting);
    // nothing goes back to the detected zone.
    static void setDefaultTimeZone(std::optional<TimeZone> zone);
    // Forgets the detected zone so that the next systemTimeZone() reads the settings again.
    static void resetSystemTimeZone();

    const std::string& name() const;
    // Offset of local time from UTC at the given moment, in seconds (east positive).
    int32_t secondsFromGMT(Date date) const;
    // Whether daylight-saving time is in force at the moment.
    bool isDaylightSavingTime(Date date) const;
    // The zone's abbreviation at the moment ("CST", "EDT"), or "GMT+0800" when it has none.
    std::string abbreviation(Date date) const;
    // The UTC moment of a local wall-clock reading (seconds since 1970 as if the wall clock
    // were UTC). A reading that a forward jump skips lands after the jump (02:30 on a
    // spring-forward night reads as 03:30); one that occurs twice takes the earlier moment.
    Date dateFromLocalSeconds(double localSeconds) const;
    // "Asia/Shanghai (GMT+8) offset 28800": the zone as the device describes it at `date`.
    std::string description(Date date) const;

    // Same name and same rules.
    bool operator==(const TimeZone& other) const;
    bool operator!=(const TimeZone& other) const { return !(*this == other); }

    struct Rules;

private:
    explicit TimeZone(std::shared_ptr<const Rules> rules);
    std::shared_ptr<const Rules> rules_;
};

std::ostream& operator<<(std::ostream& out, const TimeZone& zone);

// Names a locale uses to write dates.
enum class DateStyle { None, Short, Medium, Long, Full };

class Locale {
public:
    // "zh_CN", "en_US" and other identifiers: Chinese names for any "zh..." language, English
    // names otherwise. A hyphen is read as an underscore ("zh-Hans-CN").
    static Locale withIdentifier(const std::string& identifier);
    // The device's locale: the one set with setCurrentLocale, else "zh_CN" (the application
    // speaks Chinese whatever the machine's settings).
    static Locale currentLocale();
    static void setCurrentLocale(std::optional<Locale> locale);

    const std::string& identifier() const { return identifier_; }
    std::string languageCode() const;  // "zh"
    std::string countryCode() const;   // "CN" ("" when the identifier has none)

    // Index 0 is Sunday, as the calendar's weekday 1.
    const std::vector<std::string>& weekdaySymbols() const;       // 星期日 / Sunday
    const std::vector<std::string>& shortWeekdaySymbols() const;  // 周日 / Sun
    // Index 0 is January.
    const std::vector<std::string>& monthSymbols() const;       // 一月 / January
    const std::vector<std::string>& shortMonthSymbols() const;  // 1月 / Jan
    const std::string& amSymbol() const;                        // 上午 / AM
    const std::string& pmSymbol() const;                        // 下午 / PM
    // The pattern of a date style ("" for None) and of a time style.
    std::string datePattern(DateStyle style) const;
    std::string timePattern(DateStyle style) const;
    // The weekday a week starts with: 1 Sunday ... 7 Saturday.
    int firstWeekday() const;

    bool operator==(const Locale& other) const { return identifier_ == other.identifier_; }

    struct Names;

private:
    Locale(std::string identifier, const Names* names);
    std::string identifier_;
    const Names* names_;
};

std::ostream& operator<<(std::ostream& out, const Locale& locale);

}  // namespace orv
