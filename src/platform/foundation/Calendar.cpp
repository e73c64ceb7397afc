/*
 * Turns dates into calendar fields and back for one time zone. Reading adds the zone's offset to
 * get local seconds, then splits these into a day number and a time of day; writing builds local
 * seconds from the fields and lets the zone turn them into a date. Month arithmetic and startOfDay
 * go through the fields, while day arithmetic works on local seconds directly.
 */
#include "platform/foundation/Calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace orv {

namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero: floorDiv(-1, 12) is -1,
// not 0. The month arithmetic needs this for years below 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Seconds since 1970 of a wall-clock reading taken as if it were UTC.
double localSeconds(const DateComponents& c) {
    // Counting months from year 0 makes any month number roll over: month 13 of 2023 is 24288,
    // which gives year 2024, month 1. The day is added as an offset from the 1st, so day 0 falls
    // in the month before.
    const int64_t months = c.year * 12 + (c.month - 1);
    const int64_t year = floorDiv(months, 12);
    const int month = static_cast<int>(months - year * 12) + 1;
    const int64_t days = civil::daysFromCivil(year, month, 1) + (c.day - 1);
    return static_cast<double>(days) * 86400.0 + c.hour * 3600.0 + c.minute * 60.0 + c.second +
           c.fraction;
}

}  // namespace

bool DateComponents::operator==(const DateComponents& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour &&
           minute == o.minute && second == o.second && fraction == o.fraction &&
           weekday == o.weekday;
}

std::ostream& operator<<(std::ostream& out, const DateComponents& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d%s weekday %d",
                  static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                  c.fraction != 0 ? "+" : "", c.weekday);
    return out << buf;
}

Calendar::Calendar(TimeZone zone, int firstWeekday) : zone_(std::move(zone)), firstWeekday_(1) {
    setFirstWeekday(firstWeekday);
}

Calendar Calendar::currentCalendar() {
    return Calendar(TimeZone::systemTimeZone(), Locale::currentLocale().firstWeekday());
}

void Calendar::setFirstWeekday(int weekday) {
    if (weekday < 1 || weekday > 7) throw std::invalid_argument("first weekday must be 1..7");
    firstWeekday_ = weekday;
}

DateComponents Calendar::components(Date date) const {
    date = civil::saneDate(date);
    const double local = date + zone_.secondsFromGMT(date);
    const double dayNumber = std::floor(local / 86400.0);
    double inDay = local - dayNumber * 86400.0;
    // With local at -1e-12, dayNumber is -1 and the sum rounds to exactly 86400, which would read
    // as hour 24.
    if (inDay >= 86400.0) inDay = 86399.999999;  // rounding at the very end of a day
    const auto days = static_cast<int64_t>(dayNumber);
    DateComponents c;
    civil::civilFromDays(days, c.year, c.month, c.day);
    const double whole = std::floor(inDay);
    const auto seconds = static_cast<int>(whole);
    c.hour = seconds / 3600;
    c.minute = (seconds / 60) % 60;
    c.second = seconds % 60;
    c.fraction = inDay - whole;
    c.weekday = civil::weekdayFromDays(days);
    return c;
}

int Calendar::weekday(Date date) const { return components(date).weekday; }

Date Calendar::dateFromComponents(const DateComponents& components) const {
    return zone_.dateFromLocalSeconds(localSeconds(components));
}

Date Calendar::startOfDay(Date date) const {
    DateComponents c = components(date);
    c.hour = c.minute = c.second = 0;
    c.fraction = 0;
    return dateFromComponents(c);
}

Date Calendar::dateByAddingDays(Date date, int64_t days) const {
    // Whole days are added to the local reading, not to the date itself, so a day of 23 or 25
    // hours does not shift the clock time.
    const double local = date + zone_.secondsFromGMT(date);
    return zone_.dateFromLocalSeconds(local + static_cast<double>(days) * 86400.0);
}

Date Calendar::dateByAddingMonths(Date date, int64_t months) const {
    DateComponents c = components(date);
    const int64_t total = c.year * 12 + (c.month - 1) + months;
    c.year = floorDiv(total, 12);
    c.month = static_cast<int>(total - c.year * 12) + 1;
    // The day is cut before the date is built; otherwise it would roll over into the next month.
    // For 31 January 2024 plus 1, total is 24289, giving February 2024 and day 29.
    c.day = std::min(c.day, civil::daysInMonth(c.year, c.month));
    return dateFromComponents(c);
}

int Calendar::numberOfDaysInMonth(Date date) const {
    const DateComponents c = components(date);
    return civil::daysInMonth(c.year, c.month);
}

}  // namespace orv
