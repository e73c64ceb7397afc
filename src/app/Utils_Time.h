#pragma once
// The application's date operations: a clock that can be corrected by a trusted time, UTC day
// starts, fixed date texts, and the Chinese relative time texts of message lists, guide cells
// and comments ("刚刚", "5分钟前", "昨天 08:30").
//
// Dates are seconds since 1970 (orv::Date). Texts are written in the device's time zone and
// the current locale (orv::TimeZone::systemTimeZone, orv::Locale::currentLocale). The clock is
// orv::Clock::now(), so tests pin it.
//
// Format names of the conversions: "ymd" is "yyyy-MM-dd", "ymdhis" is "yyyy-MM-dd HH:mm:ss";
// any other text is the date pattern itself.
//
// Thread-safety: main thread only for setRealTime; the rest may be called from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/Date.h"

namespace orv::app {

class Utils_Time {
public:
    // The correction becomes `seconds` minus the device clock now; getCurrentTime() then
    // follows the trusted time.
    static void setRealTime(double seconds);
    // The device clock plus the correction.
    static double getCurrentTime();
    // The device clock, uncorrected.
    static orv::Date getCurrentDate();
    static orv::Date getNSDataBySecondsFrom1970(double seconds);
    // The date `gtm` whole hours after the given time.
    static orv::Date getNSDataBySecondsFrom1970(double seconds, int gtm);
    // Whole seconds since the machine started, or -1 when its boot time cannot be read.
    static int64_t getSystemUptime();
    // "yyyy-MM-dd HH:mm:ss" in the device's zone; nothing for no text or a text of another form.
    static std::optional<orv::Date> getDateByString(const std::optional<std::string>& text);
    // The start of the UTC day of getCurrentTime(), its fraction of a second kept.
    static double getTodayStartTime();
    // The start of the UTC day of the date, its fraction of a second kept.
    static double getDayStartTimeByDate(orv::Date date);
    // Monday to Sunday of the current week in the device's calendar, each at the current time
    // of day.
    static std::vector<orv::Date> daysInCurrrentWeek();
    static std::string convertDate(orv::Date date, const std::string& format);
    // Nothing when the text is not "yyyy-MM-dd HH:mm:ss".
    static std::optional<std::string> convertTimeString(const std::optional<std::string>& text,
                                                        const std::string& format);
    // getCurrentTime() for "ymdhis", else getTodayStartTime(), as the format names.
    static std::string getDateStringByFormat(const std::string& format);

    // Relative texts of a time (seconds since 1970). Days are told apart by midnight at
    // UTC+8, on every device: "today" is the time since the last such midnight.
    // Chat: 刚刚 / N分钟前 / N小时前 / 昨天 HH时mm分 / 前天 HH时mm分 / MM月dd日 HH时mm分; a
    // future time as "yyyy年MM月dd日 HH时mm分".
    static std::string convert2ChatTime(double seconds);
    // Message: as chat up to N小时前, then "MM月dd日".
    static std::string convert2MsgTime(double seconds);
    // Short: HH:mm (today, and any future time) / 昨天 HH:mm / 前天 HH:mm / MM月dd日.
    static std::string convert2ShortTime(double seconds);
};

}  // namespace orv::app
