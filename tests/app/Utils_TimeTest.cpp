/*
 * Checks the time helpers against a pinned clock, zone and locale, so every expected text and
 * second is exact. Two clocks are in play: the device clock and the corrected one, which
 * setRealTime moves by an offset from it. Relative texts count from the corrected clock and break
 * at midnight in the device zone, while the day-start helpers cut at midnight UTC. The gap between
 * those two midnights, eight hours here, is what many of the cases probe.
 */
#include "app/Utils_Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/RunLoop.h"

using namespace orv::app;

namespace {

constexpr double kDay = 86400;
// Monday 2014-01-06 00:00 UTC (08:00 at UTC+8).
constexpr double kMondayUtc = 1388966400;

// The device sits at UTC+8 with a Chinese locale; the clock is pinned per test.
class Utils_TimeTest : public ::testing::Test {
protected:
    // Each test starts at 01:00 UTC, 09:00 at UTC+8, on the Monday, with both clocks equal.
    void SetUp() override {
        orv::TimeZone::setDefaultTimeZone(orv::TimeZone::withName("GMT+8"));
        orv::Locale::setCurrentLocale(orv::Locale::withIdentifier("zh_CN"));
        pin(kMondayUtc + 3600);
    }
    void TearDown() override {
        // Done while the clock is still pinned: both readings are then the same number and the
        // offset comes out as exactly zero. It stays zero once the clock is released.
        Utils_Time::setRealTime(orv::Clock::now());  // no correction left for the next test
        orv::Clock::reset();
        orv::TimeZone::setDefaultTimeZone(std::nullopt);
        orv::Locale::setCurrentLocale(std::nullopt);
    }
    // The device clock has to move first, as the offset is measured against it. In the other
    // order, a step from 01:00 to 17:00 UTC would leave a correction of 57600 s.
    static void pin(double now) {
        orv::Clock::setNow(now);
        Utils_Time::setRealTime(now);
    }
};

// The age is in seconds before now; a negative one lies in the future.
struct RelativeCase {
    double age;
    const char* chat;
    const char* msg;
    const char* shortText;
};

void expectRelative(const std::vector<RelativeCase>& cases) {
    const double now = Utils_Time::getCurrentTime();
    for (const RelativeCase& c : cases) {
        EXPECT_EQ(Utils_Time::convert2ChatTime(now - c.age), c.chat) << "age " << c.age;
        EXPECT_EQ(Utils_Time::convert2MsgTime(now - c.age), c.msg) << "age " << c.age;
        EXPECT_EQ(Utils_Time::convert2ShortTime(now - c.age), c.shortText) << "age " << c.age;
    }
}

}  // namespace

// The limits are inclusive: 60 s is still "just now" and 3600 s still counts in minutes, while 61
// s gives 61 / 60 = 1 minute. An age of 32400 s is midnight itself and belongs to today; one
// second more is yesterday. Future times get the full date in the first two forms, but only the
// clock time in the short one. 400 days back is 2 December 2012, written without its year.
TEST_F(Utils_TimeTest, RelativeTextsAtOneInTheMorningUtc) {
    // Now: 09:00 on Monday 6 January at UTC+8; the day began 32400 s ago there.
    expectRelative({
        {-10, "2014年01月06日 09时00分", "2014年01月06日 09时00分", "09:00"},
        {-86400 * 3, "2014年01月09日 09时00分", "2014年01月09日 09时00分", "09:00"},
        {0, "刚刚", "刚刚", "09:00"},
        {30, "刚刚", "刚刚", "08:59"},
        {60, "刚刚", "刚刚", "08:59"},
        {61, "1分钟前", "1分钟前", "08:58"},
        {3600, "60分钟前", "60分钟前", "08:00"},
        {3601, "1小时前", "1小时前", "07:59"},
        {32400, "9小时前", "9小时前", "00:00"},
        {32401, "昨天 23时59分", "01月05日", "昨天 23:59"},
        {32400 + kDay, "昨天 00时00分", "01月05日", "昨天 00:00"},
        {32401 + kDay, "前天 23时59分", "01月04日", "前天 23:59"},
        {32400 + 2 * kDay, "前天 00时00分", "01月04日", "前天 00:00"},
        {32401 + 2 * kDay, "01月03日 23时59分", "01月03日", "01月03日"},
        {400 * kDay, "12月02日 09时00分", "12月02日", "12月02日"},
    });
}

TEST_F(Utils_TimeTest, RelativeTextsAfterMidnightInChinaWrapToTheNewDay) {
    // Now: 17:00 UTC, 01:00 on Tuesday 7 January at UTC+8; the day began 3600 s ago there.
    // Unwrapped, the boundary would sit 90000 s back and call 23:00 yesterday "2小时前".
    pin(kMondayUtc + 17 * 3600);
    // The day outranks the hour count: 7200 s is only two hours, but it falls before the midnight
    // 3600 s ago and so reads as yesterday.
    expectRelative({
        {3000, "50分钟前", "50分钟前", "00:10"},
        {3600, "60分钟前", "60分钟前", "00:00"},
        {3601, "昨天 23时59分", "01月06日", "昨天 23:59"},
        {7200, "昨天 23时00分", "01月06日", "昨天 23:00"},
        {3600 + kDay, "昨天 00时00分", "01月06日", "昨天 00:00"},
        {3601 + kDay, "前天 23时59分", "01月05日", "前天 23:59"},
        {3601 + 2 * kDay, "01月04日 23时59分", "01月04日", "01月04日"},
    });
}

TEST_F(Utils_TimeTest, RelativeTextsCountFromTheCorrectedClock) {
    // The device clock stays at 01:00 UTC while the corrected one reads 01:02, so the device's own
    // present is 120 s old. Counted from the device clock it would be "just now".
    Utils_Time::setRealTime(kMondayUtc + 3600 + 120);
    EXPECT_EQ(Utils_Time::convert2ChatTime(kMondayUtc + 3600), "2分钟前");
}

TEST_F(Utils_TimeTest, RealTimeMovesTodayButNotTheDeviceDate) {
    const double device = kMondayUtc + kDay - 1800;  // 23:30 UTC
    pin(device);
    EXPECT_EQ(Utils_Time::getTodayStartTime(), kMondayUtc);
    // 23:30 plus an hour is 00:30 UTC on Tuesday, so the corrected day starts one day later.
    Utils_Time::setRealTime(device + 3600);
    EXPECT_EQ(Utils_Time::getCurrentTime(), device + 3600);
    EXPECT_EQ(Utils_Time::getCurrentDate(), device);
    EXPECT_EQ(Utils_Time::getTodayStartTime(), kMondayUtc + kDay);
    // The correction holds while the device clock runs on.
    orv::Clock::advance(10);
    EXPECT_EQ(Utils_Time::getCurrentTime(), device + 3610);
}

TEST_F(Utils_TimeTest, DayStartsAreUtcDaysWithTheFractionKept) {
    // Only whole seconds are taken off: 3600.75 s into the day loses 3600 and keeps 0.75.
    EXPECT_EQ(Utils_Time::getDayStartTimeByDate(kMondayUtc + 3600.75), kMondayUtc + 0.75);
    EXPECT_EQ(Utils_Time::getDayStartTimeByDate(kMondayUtc), kMondayUtc);
    // Times before 1970 round down to the earlier midnight: 23:00 on 31 December 1969 gives
    // -86400, where cutting towards zero would give 0.
    EXPECT_EQ(Utils_Time::getDayStartTimeByDate(-3600), -kDay);
    EXPECT_EQ(Utils_Time::getNSDataBySecondsFrom1970(kMondayUtc), kMondayUtc);
    // The second argument is a zone offset in hours, added as 8 * 3600 = 28800 s.
    EXPECT_EQ(Utils_Time::getNSDataBySecondsFrom1970(kMondayUtc, 8), kMondayUtc + 28800);
    EXPECT_EQ(Utils_Time::getNSDataBySecondsFrom1970(kMondayUtc, -5), kMondayUtc - 18000);
}

TEST_F(Utils_TimeTest, DaysOfTheCurrentWeek) {
    const orv::Calendar calendar = orv::Calendar::currentCalendar();
    // Monday 09:00 and Sunday 09:00 at UTC+8; Sunday 01:00 at UTC+8 is still Saturday in UTC.
    for (double now :
         {kMondayUtc + 3600, kMondayUtc + 3600 + 6 * kDay, kMondayUtc - 7 * 3600 + 6 * kDay}) {
        pin(now);
        const std::vector<orv::Date> week = Utils_Time::daysInCurrrentWeek();
        ASSERT_EQ(week.size(), 7u);
        // The calendar numbers Sunday 1 and Monday 2. The loop pins only Mondays and Sundays, so a
        // day that is not Monday is the week's last and its Monday lies six days back. Each entry
        // keeps the time of day of now.
        const double monday = calendar.weekday(now) == 2 ? now : now - 6 * kDay;
        for (size_t i = 0; i < week.size(); ++i) {
            EXPECT_EQ(week[i], monday + static_cast<double>(i) * kDay) << "day " << i;
            EXPECT_EQ(calendar.weekday(week[i]), i == 6 ? 1 : static_cast<int>(i) + 2);
        }
    }
}

TEST_F(Utils_TimeTest, FormatsByNameOrPattern) {
    const double now = Utils_Time::getCurrentTime();
    EXPECT_EQ(Utils_Time::convertDate(now, "ymd"), "2014-01-06");
    EXPECT_EQ(Utils_Time::convertDate(now, "ymdhis"), "2014-01-06 09:00:00");
    EXPECT_EQ(Utils_Time::convertDate(now, "HH:mm"), "09:00");
    EXPECT_EQ(Utils_Time::convertDate(now, "EEEE HH:mm"), "星期一 09:00");
    // Second 0 is 08:00 at UTC+8, still the same date.
    EXPECT_EQ(Utils_Time::convertDate(0, "ymd"), "1970-01-01");
    EXPECT_EQ(Utils_Time::getDateStringByFormat("ymdhis"), "2014-01-06 09:00:00");
    // Other names write the start of the UTC day, 08:00 at UTC+8.
    EXPECT_EQ(Utils_Time::getDateStringByFormat("ymd"), "2014-01-06");
    EXPECT_EQ(Utils_Time::getDateStringByFormat("yyyyMMdd HH:mm"), "20140106 08:00");
}

TEST_F(Utils_TimeTest, ReadsDateTextsInTheDeviceZone) {
    // The text names no zone, so 09:00 is taken at UTC+8, which is 01:00 UTC.
    EXPECT_EQ(Utils_Time::getDateByString("2014-01-06 09:00:00"), kMondayUtc + 3600);
    EXPECT_EQ(Utils_Time::getDateByString(std::nullopt), std::nullopt);
    EXPECT_EQ(Utils_Time::getDateByString(""), std::nullopt);
    // A date without its time is not accepted.
    EXPECT_EQ(Utils_Time::getDateByString("2014-01-06"), std::nullopt);
    EXPECT_EQ(Utils_Time::convertTimeString("2014-01-06 09:00:00", "MM月dd日"), "01月06日");
    EXPECT_EQ(Utils_Time::convertTimeString("yesterday", "ymd"), std::nullopt);
    EXPECT_EQ(Utils_Time::convertTimeString(std::nullopt, "ymd"), std::nullopt);

    // The same text now means an instant eight hours later, so the zone is looked up on each call.
    // TearDown puts the default zone back.
    orv::TimeZone::setDefaultTimeZone(orv::TimeZone::utc());
    EXPECT_EQ(Utils_Time::getDateByString("2014-01-06 09:00:00"), kMondayUtc + 9 * 3600);
}

TEST_F(Utils_TimeTest, SystemUptimeComesFromTheBootTime) {
    const int64_t uptime = Utils_Time::getSystemUptime();
    // The machine's real uptime is unknown, so only a range can be checked. Measuring from the
    // clock pinned in 2014 would give a negative number on a machine booted later.
    EXPECT_GE(uptime, 0);
    EXPECT_LT(uptime, 10LL * 365 * 86400);
}
