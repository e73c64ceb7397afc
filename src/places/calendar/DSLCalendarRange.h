#pragma once
// The pieces of the hotel-date calendar that hold no view: the calendar context (the device's
// calendar, its time zone and first weekday, and the clock, each injectable), days and
// months as date components, and the selected range of days.
//
// Days are counted on the calendar, never as multiples of 86,400 s: a night across a
// daylight-saving change is one night, and adding n nights lands on the day n days later.
// Where a zone has no daylight saving the results are the same as with whole days of seconds.
//
// Thread-safety: values; any thread.
#include <cstdint>
#include <functional>
#include <string>

#include "places/Namespace.h"
#include "platform/foundation/Calendar.h"

namespace orv::places {

// The calendar and the clock that the calendar views read.
struct DSLCalendarContext {
    orv::Calendar calendar;
    std::function<orv::Date()> now;  // empty: Clock::now()

    // The device's current calendar (zone and first weekday) and the wall clock.
    static DSLCalendarContext current();
    orv::Date nowDate() const;
};

// A day: year, month, day and weekday (time fields 0). A month: year and month, day 1.
using DSLDay = orv::DateComponents;

DSLDay dslCalendarView_dayWithCalendar(orv::Date date, const orv::Calendar& calendar);
DSLDay dslCalendarView_monthWithCalendar(orv::Date date, const orv::Calendar& calendar);
// 00:00 of the day (of day 1 for a month); fields out of range roll over (month 13, day 32).
orv::Date dateOfDay(const DSLDay& day, const orv::Calendar& calendar);
// The day `days` calendar days after `day` (before when negative).
DSLDay dayByAddingDays(const DSLDay& day, int64_t days, const orv::Calendar& calendar);
// The month `months` after the month of `month`.
DSLDay monthByAddingMonths(const DSLDay& month, int64_t months, const orv::Calendar& calendar);
bool isSameDay(const DSLDay& a, const DSLDay& b);
// Calendar days from `from` to `to` (negative when `to` is earlier).
int64_t daysBetween(const DSLDay& from, const DSLDay& to);

class DSLCalendarRange {
public:
    DSLCalendarRange(const DSLDay& startDay, const DSLDay& endDay, const orv::Calendar& calendar);

    const DSLDay& startDay() const { return startDay_; }
    const DSLDay& endDay() const { return endDay_; }
    orv::Date startDate() const { return startDate_; }
    orv::Date endDate() const { return endDate_; }
    // Nights: the calendar days from the start to the end.
    int64_t days() const { return daysBetween(startDay_, endDay_); }
    bool containsDate(orv::Date date) const { return startDate_ <= date && date <= endDate_; }
    bool containsDay(const DSLDay& day) const;

private:
    DSLDay startDay_, endDay_;
    orv::Calendar calendar_;
    orv::Date startDate_, endDate_;
};

// A hotel stay as it can still be booked: one that has begun (kept since an earlier day) starts
// today at 00:00, keeping its end while that is at least `minNights` nights ahead, else lasting
// `minNights` nights; a stay from today on comes back as it is. The date picker preselects this,
// the hotel section shows it and the price request sends it.
struct DSLStay {
    orv::Date checkIn, checkOut;
};
DSLStay dslStayFromToday(orv::Date checkIn, orv::Date checkOut, const DSLCalendarContext& context,
                         int64_t minNights = 1);

}  // namespace orv::places
