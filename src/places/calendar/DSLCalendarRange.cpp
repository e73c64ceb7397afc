/*
 * Converts between instants and calendar days, steps by days and months, and builds day ranges and
 * bookable stays from these conversions. Steps overflow a date field on purpose and let the
 * calendar roll it over, then read the result back as components. Day counts use civil day numbers
 * instead, so the length of a day plays no part.
 */
#include "places/calendar/DSLCalendarRange.h"

#include "platform/foundation/RunLoop.h"

namespace orv::places {

// The clock is left empty, which makes nowDate read the system clock.
DSLCalendarContext DSLCalendarContext::current() { return DSLCalendarContext{orv::Calendar::currentCalendar(), {}}; }

orv::Date DSLCalendarContext::nowDate() const { return now ? now() : orv::Clock::now(); }

DSLDay dslCalendarView_dayWithCalendar(orv::Date date, const orv::Calendar& calendar) {
    const orv::DateComponents c = calendar.components(date);
    DSLDay day;
    day.year = c.year;
    day.month = c.month;
    day.day = c.day;
    day.weekday = c.weekday;
    return day;
}

DSLDay dslCalendarView_monthWithCalendar(orv::Date date, const orv::Calendar& calendar) {
    const orv::DateComponents c = calendar.components(date);
    DSLDay month;
    month.year = c.year;
    month.month = c.month;
    month.day = 1;
    return month;
}

orv::Date dateOfDay(const DSLDay& day, const orv::Calendar& calendar) {
    orv::DateComponents c;
    c.year = day.year;
    c.month = day.month;
    c.day = day.day;
    return calendar.dateFromComponents(c);
}

DSLDay dayByAddingDays(const DSLDay& day, int64_t days, const orv::Calendar& calendar) {
    DSLDay moved = day;
    // May leave the month's range: 30 January plus 3 is day 33, which the calendar reads back as 2
    // February.
    moved.day = static_cast<int>(day.day + days);
    // Noon of the day, so that a day whose midnight a zone skips still reads as that day.
    orv::DateComponents noon;
    noon.year = moved.year;
    noon.month = moved.month;
    noon.day = moved.day;
    noon.hour = 12;
    return dslCalendarView_dayWithCalendar(calendar.dateFromComponents(noon), calendar);
}

DSLDay monthByAddingMonths(const DSLDay& month, int64_t months, const orv::Calendar& calendar) {
    orv::DateComponents c;
    c.year = month.year;
    // Month 13 becomes January of the next year and month 0 December of the year before.
    c.month = static_cast<int>(month.month + months);
    c.day = 1;
    c.hour = 12;
    return dslCalendarView_monthWithCalendar(calendar.dateFromComponents(c), calendar);
}

bool isSameDay(const DSLDay& a, const DSLDay& b) { return a.year == b.year && a.month == b.month && a.day == b.day; }

int64_t daysBetween(const DSLDay& from, const DSLDay& to) {
    return orv::civil::daysFromCivil(to.year, to.month, to.day) - orv::civil::daysFromCivil(from.year, from.month, from.day);
}

DSLCalendarRange::DSLCalendarRange(const DSLDay& startDay, const DSLDay& endDay, const orv::Calendar& calendar)
    : startDay_(startDay), endDay_(endDay), calendar_(calendar),
      startDate_(dateOfDay(startDay, calendar)), endDate_(dateOfDay(endDay, calendar)) {}

// Compares the day's 00:00 with the ends' 00:00, so both end days count as inside.
bool DSLCalendarRange::containsDay(const DSLDay& day) const { return containsDate(dateOfDay(day, calendar_)); }

DSLStay dslStayFromToday(orv::Date checkIn, orv::Date checkOut, const DSLCalendarContext& context, int64_t minNights) {
    const orv::Calendar& calendar = context.calendar;
    const DSLDay today = dslCalendarView_dayWithCalendar(context.nowDate(), calendar);
    // A stay that has not begun returns with its times untouched; a moved one gets 00:00 at both
    // ends.
    if (daysBetween(today, dslCalendarView_dayWithCalendar(checkIn, calendar)) >= 0) return DSLStay{checkIn, checkOut};
    const DSLDay end = dslCalendarView_dayWithCalendar(checkOut, calendar);
    // With today the 10th and a minimum of 1 night, a stay from 8 to 12 becomes 10 to 12, and one
    // from 8 to 10 becomes 10 to 11.
    const DSLDay out = daysBetween(today, end) >= minNights ? end : dayByAddingDays(today, minNights, calendar);
    return DSLStay{dateOfDay(today, calendar), dateOfDay(out, calendar)};
}

}  // namespace orv::places
