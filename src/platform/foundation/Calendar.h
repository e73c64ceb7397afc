#pragma once
// The Gregorian calendar in a time zone: a date (seconds since 1970) read as year, month, day,
// time of day and weekday, and day and month arithmetic that keeps the wall-clock time.
//
// Thread-safety: a Calendar is a value; const operations may run on any thread.
#include <cstdint>
#include <iosfwd>
#include <utility>

#include "platform/foundation/Date.h"

namespace orv {

struct DateComponents {
    int64_t year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0;  // of the second, 0 <= fraction < 1
    // 1 Sunday, 2 Monday ... 7 Saturday. Filled by Calendar::components; making a date from
    // components ignores it.
    int weekday = 0;

    bool operator==(const DateComponents& other) const;
    bool operator!=(const DateComponents& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const DateComponents& components);

class Calendar {
public:
    // firstWeekday: 1 Sunday ... 7 Saturday.
    explicit Calendar(TimeZone zone, int firstWeekday = 1);
    // The device's calendar: its time zone and the current locale's first weekday, as they are
    // at the moment of the call.
    static Calendar currentCalendar();

    const TimeZone& timeZone() const { return zone_; }
    void setTimeZone(TimeZone zone) { zone_ = std::move(zone); }
    int firstWeekday() const { return firstWeekday_; }
    void setFirstWeekday(int weekday);

    DateComponents components(Date date) const;
    int weekday(Date date) const;  // 1 Sunday ... 7 Saturday
    // Fields out of range roll over, so that month 13 is January of the next year and day 0
    // the last day of the month before.
    Date dateFromComponents(const DateComponents& components) const;
    // 00:00 of the date's day (or the first moment of the day where midnight is skipped).
    Date startOfDay(Date date) const;
    // The same wall-clock time `days` days later (earlier when negative), across changes to
    // and from daylight-saving time.
    Date dateByAddingDays(Date date, int64_t days) const;
    // The same day and time `months` later; a day the target month lacks becomes its last
    // (31 January + 1 month = 28 or 29 February).
    Date dateByAddingMonths(Date date, int64_t months) const;
    // Days in the month of the date (28..31).
    int numberOfDaysInMonth(Date date) const;

private:
    TimeZone zone_;
    int firstWeekday_;
};

}  // namespace orv
