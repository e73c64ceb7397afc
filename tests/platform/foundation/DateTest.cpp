/*
 * Checks how moments, held as seconds since 1970-01-01 UTC in a double, are written as text, read
 * back, split into calendar fields and shifted by days or months. Most tests name their zone and
 * locale explicitly, so the machine's settings do not affect the expected values. The system zone,
 * the current locale and the log sink are shared by the process, and the tests that change them
 * put them back. Tests for daylight saving use rules given as text, so that just one test depends
 * on installed zone files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

using orv::Calendar;
using orv::DateComponents;
using orv::DateFormatter;
using orv::Locale;
using orv::TimeZone;

namespace {

// Sunday 2014-01-05 09:07:03.25 at UTC+8 (01:07:03.25 UTC).
constexpr double kSunday = 1388884023.25;

// Uses EXPECT because ASSERT needs a function returning void. An unknown name marks the test as
// failed and the run goes on in UTC.
TimeZone zone(const std::string& name) {
    auto z = TimeZone::withName(name);
    EXPECT_TRUE(z.has_value()) << name;
    return z.value_or(TimeZone::utc());
}

// A fixed offset, so the tests built on it work without zone files.
TimeZone beijing() { return zone("GMT+8"); }

bool hasZoneinfo(const std::string& name) {
    return std::filesystem::exists("/usr/share/zoneinfo/" + name);
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, since the pointer from
    // getenv() may no longer be valid after setenv(). A null value removes the variable for the
    // scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
        // Has to come after the variable is restored; otherwise the next lookup could still use
        // the zone chosen under the temporary value.
        TimeZone::resetSystemTimeZone();
    }

private:
    // Not owned; the text must outlive this object, which the string literals passed below do.
    const char* name_;
    // Empty optional means the variable was not set, which is kept apart from being set to an
    // empty text.
    std::optional<std::string> old_;
};

}  // namespace

TEST(DateFormatter, WritesEveryPatternTheScreensUse) {
    struct Case {
        const char* pattern;
        const char* zh;
        const char* en;
    };
    // All rows describe the same moment. The locale changes names and the morning or afternoon
    // mark, while digits and literal text stay the same; 3.25 seconds becomes "03.250" because SSS
    // writes three places.
    const std::vector<Case> cases = {
        {"yyyy-MM-dd", "2014-01-05", "2014-01-05"},
        {"yyyy-MM-dd HH:mm:ss", "2014-01-05 09:07:03", "2014-01-05 09:07:03"},
        {"yyyy-MM-dd HH:mm", "2014-01-05 09:07", "2014-01-05 09:07"},
        {"yyyyMMdd", "20140105", "20140105"},
        {"yyyy年MM月dd日 HH时mm分", "2014年01月05日 09时07分", "2014年01月05日 09时07分"},
        {"昨天 HH:mm", "昨天 09:07", "昨天 09:07"},
        {"MM月dd日", "01月05日", "01月05日"},
        {"MM-dd", "01-05", "01-05"},
        {"HH:mm", "09:07", "09:07"},
        {"yyyy.MM.dd", "2014.01.05", "2014.01.05"},
        // A quote left open at the end quotes nothing.
        {"yyyy'.'MM'.'dd'", "2014.01.05", "2014.01.05"},
        {"yyyy'年'MM'月'", "2014年01月", "2014年01月"},
        {"'o''clock' h a", "o'clock 9 上午", "o'clock 9 AM"},
        {"EEE", "周日", "Sun"},
        {"EEEE HH:mm", "星期日 09:07", "Sunday 09:07"},
        {"MMM", "1月", "Jan"},
        {"MMMM", "一月", "January"},
        {"yy/M/d", "14/1/5", "14/1/5"},
        {"ss.SSS", "03.250", "03.250"},
        {"Z|ZZZZZ|z", "+0800|+08:00|GMT+8", "+0800|+08:00|GMT+8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateFormatter(c.pattern, beijing(), Locale::withIdentifier("zh_CN"))
                      .stringFromDate(kSunday),
                  c.zh)
            << c.pattern;
        EXPECT_EQ(DateFormatter(c.pattern, beijing(), Locale::withIdentifier("en_US"))
                      .stringFromDate(kSunday),
                  c.en)
            << c.pattern;
    }
}

TEST(DateFormatter, AfternoonAndMidnightHours) {
    const Locale zh = Locale::withIdentifier("zh_CN");
    const double midnight = 1388851200;  // 2014-01-05 00:00 at UTC+8
    // The four hour letters differ at midnight: HH counts 0 to 23, h counts 1 to 12, k counts 1 to
    // 24 and K counts 0 to 11.
    EXPECT_EQ(DateFormatter("HH h a k K", beijing(), zh).stringFromDate(midnight),
              "00 12 上午 24 0");
    // 13.5 hours after midnight is 13:30, so HH gives 13 and h gives 1 with the afternoon mark.
    EXPECT_EQ(DateFormatter("HH h a", beijing(), zh).stringFromDate(midnight + 13.5 * 3600),
              "13 1 下午");
}

TEST(DateFormatter, ReadsBackWhatItWrites) {
    // Each pattern holds the full date and the time to the second, with a morning or afternoon
    // mark where h is used, so nothing is lost on the way.
    for (const char* pattern :
         {"yyyy-MM-dd HH:mm:ss", "yyyyMMddHHmmss", "yyyy年MM月dd日 HH时mm分ss秒",
          "EEE yyyy.MM.dd HH:mm:ss", "EEEE, MMMM d, yyyy h:mm:ss a", "d MMM yyyy HH:mm:ss"}) {
        for (const char* locale : {"zh_CN", "en_US"}) {
            DateFormatter f(pattern, beijing(), Locale::withIdentifier(locale));
            // A whole second is used, because none of these patterns writes a fraction and
            // kSunday's quarter second would not come back.
            const std::string text = f.stringFromDate(1388884023);
            EXPECT_EQ(f.dateFromString(text), 1388884023.0)
                << pattern << " " << locale << " " << text;
        }
    }
}

TEST(DateFormatter, ReadingIsStrict) {
    DateFormatter f("yyyy-MM-dd HH:mm:ss", beijing(), Locale::withIdentifier("zh_CN"));
    EXPECT_EQ(f.dateFromString("2014-01-05 09:07:03"), 1388884023.0);
    // One digit is enough where a separator ends the field, even though the pattern would write
    // two.
    EXPECT_EQ(f.dateFromString("2014-1-5 9:07:03"), 1388884023.0);
    // A real leap day is accepted; 08:00 at UTC+8 is midnight UTC. The same day in 2014 is among
    // the refused texts below.
    EXPECT_EQ(f.dateFromString("2012-02-29 08:00:00"), 1330473600.0);
    // Covers missing fields, stray characters at either end, wrong separators, values out of
    // range, days the month lacks and full-width digits. Unlike Calendar::dateFromComponents(),
    // reading does not roll such values over.
    for (const char* bad :
         {"", "2014-01-05", "2014-01-05 09:07:03 ", " 2014-01-05 09:07:03", "2014/01/05 09:07:03",
          "2014-01-05T09:07:03", "2014-13-05 09:07:03", "2014-00-05 09:07:03",
          "2014-02-29 00:00:00", "2014-04-31 00:00:00", "2014-01-05 24:00:00",
          "2014-01-05 09:60:00", "2014-01-05 09:07:60", "abcd-01-05 09:07:03",
          "2014-01-05 09:07:03.5", "２０１４-01-05 09:07:03"}) {
        EXPECT_EQ(f.dateFromString(bad), std::nullopt) << '"' << bad << '"';
    }
}

TEST(DateFormatter, ReadsChinesePatternsAndNames) {
    const Locale zh = Locale::withIdentifier("zh_CN"), en = Locale::withIdentifier("en_US");
    EXPECT_EQ(DateFormatter("yyyy年MM月dd日 HH时mm分", beijing(), zh)
                  .dateFromString("2014年01月05日 09时07分"),
              1388884020.0);
    // The text lacks the character after the day, and literal text in a pattern must be present.
    EXPECT_EQ(DateFormatter("yyyy年MM月dd日 HH时mm分", beijing(), zh)
                  .dateFromString("2014年01月05 09时07分"),
              std::nullopt);
    // Fields the pattern lacks are those of 1970-01-01 00:00:00 in the zone.
    EXPECT_EQ(DateFormatter("HH:mm", beijing(), zh).dateFromString("09:07"), 3600.0 + 7 * 60);
    // Side-by-side numbers take exactly the pattern's widths.
    DateFormatter compact("yyyyMMdd", beijing(), zh);
    EXPECT_EQ(compact.dateFromString("20140105"), 1388851200.0);
    // Here the year and month use up all six digits and leave none for the day; the next text
    // leaves one digit where two are required.
    EXPECT_EQ(compact.dateFromString("201401"), std::nullopt);
    EXPECT_EQ(compact.dateFromString("2014010"), std::nullopt);
    // Weekday and month names of the formatter's own locale, short or full.
    EXPECT_EQ(DateFormatter("EEE yyyy-MM-dd", beijing(), zh).dateFromString("星期日 2014-01-05"),
              1388851200.0);
    EXPECT_EQ(DateFormatter("EEE yyyy-MM-dd", beijing(), zh).dateFromString("Sun 2014-01-05"),
              std::nullopt);
    // English names match regardless of case, while the line before shows that they are not
    // accepted under the Chinese locale.
    EXPECT_EQ(DateFormatter("EEE yyyy-MM-dd", beijing(), en).dateFromString("sun 2014-01-05"),
              1388851200.0);
    // The name for November ends with the name for January, so the comparison with a numeric date
    // makes sure that month 11 was read.
    EXPECT_EQ(DateFormatter("yyyy MMMM d", beijing(), zh).dateFromString("2014 十一月 5"),
              DateFormatter("yyyy-MM-dd", beijing(), zh).dateFromString("2014-11-05"));
    // A zone in the text wins over the formatter's.
    EXPECT_EQ(
        DateFormatter("yyyy-MM-dd HH:mm Z", beijing(), zh).dateFromString("2014-01-05 01:07 +0000"),
        1388884020.0);
    EXPECT_EQ(
        DateFormatter("yyyy-MM-dd HH:mm z", beijing(), zh).dateFromString("2014-01-05 01:07 GMT"),
        1388884020.0);
}

TEST(DateFormatter, TwoDigitYearsFallWithinACentury) {
    DateFormatter f("yy-MM-dd", TimeZone::utc(), Locale::withIdentifier("zh_CN"));
    // value() throws when the text cannot be read, so a failed read cannot pass as some year.
    const auto year = [&](const char* text) {
        return Calendar(TimeZone::utc()).components(f.dateFromString(text).value()).year;
    };
    // Taken from the clock so that the expected range moves along with the present year.
    const int64_t now = Calendar(TimeZone::utc()).components(orv::Clock::now()).year;
    EXPECT_EQ(year("14-01-05") % 100, 14);
    for (const char* text : {"00-01-01", "14-01-05", "50-06-01", "99-12-31"}) {
        // The range from 80 years back up to, but not including, 20 years ahead spans exactly 100
        // years, so each two-digit year has one place in it. With 2024 as the present it would be
        // 1944 to 2043, which puts 50 in 1950.
        EXPECT_GE(year(text), now - 80) << text;
        EXPECT_LT(year(text), now + 20) << text;
    }
}

TEST(DateFormatter, OutlandishDatesDoNotBreakIt) {
    DateFormatter f("yyyy-MM-dd HH:mm:ss", TimeZone::utc(), Locale::withIdentifier("zh_CN"));
    // Not-a-number is written as the epoch.
    EXPECT_EQ(f.stringFromDate(std::nan("")), "1970-01-01 00:00:00");
    // One second before the epoch belongs to the previous day, so the division into days must
    // round down, not towards zero.
    EXPECT_EQ(f.stringFromDate(-1), "1969-12-31 23:59:59");
    // Converting a double to an integer type that cannot hold it is undefined in C++, so such
    // values need handling first. The text itself is left open; it just must not be empty.
    EXPECT_FALSE(f.stringFromDate(1e300).empty());
    EXPECT_FALSE(f.stringFromDate(-std::numeric_limits<double>::infinity()).empty());
}

TEST(DateFormatter, StylesOfTheLocale) {
    // With no time style the result is the date alone, with no separator left behind.
    EXPECT_EQ(DateFormatter::withStyles(orv::DateStyle::Short, orv::DateStyle::None, beijing(),
                                        Locale::withIdentifier("en_US"))
                  .stringFromDate(kSunday),
              "1/5/14");
    EXPECT_EQ(DateFormatter::withStyles(orv::DateStyle::Short, orv::DateStyle::None, beijing(),
                                        Locale::withIdentifier("zh_CN"))
                  .stringFromDate(kSunday),
              "2014/1/5");
}

TEST(TimeZone, FixedOffsetsByName) {
    struct Case {
        const char* name;
        int32_t offset;
        const char* canonical;
    };
    // One or two digits are hours and four are hours and minutes. For "GMT-05:30" the sign covers
    // both parts: -(5 * 3600 + 30 * 60) = -19800. Different spellings of one offset share a
    // canonical name, and a zero offset written as "GMT+0" becomes plain "GMT".
    for (const Case& c : std::vector<Case>{{"UTC", 0, "UTC"},
                                           {"GMT", 0, "GMT"},
                                           {"GMT+8", 28800, "GMT+0800"},
                                           {"GMT+08", 28800, "GMT+0800"},
                                           {"GMT+0800", 28800, "GMT+0800"},
                                           {"UTC+8", 28800, "GMT+0800"},
                                           {"GMT-05:30", -19800, "GMT-0530"},
                                           {"GMT+0", 0, "GMT"}}) {
        auto z = TimeZone::withName(c.name);
        ASSERT_TRUE(z) << c.name;
        EXPECT_EQ(z->secondsFromGMT(kSunday), c.offset) << c.name;
        EXPECT_EQ(z->name(), c.canonical) << c.name;
    }
    // A zone built from seconds equals one built from a name when the offset is the same.
    EXPECT_EQ(TimeZone::forSecondsFromGMT(28800), *TimeZone::withName("GMT+8"));
    EXPECT_EQ(beijing().description(kSunday), "GMT+0800 (GMT+8) offset 28800");
}

TEST(TimeZone, RefusesNamesOutsideTheZoneFolder) {
    // Besides malformed offsets this tries parent folders, an absolute path, an empty path part, a
    // file that is not a zone and a trailing newline. Each gives no zone at all instead of falling
    // back to UTC.
    for (const char* bad : {"", "GMT+19", "GMT+8x", "GMT+123", "../../etc/passwd", "/etc/localtime",
                            "Asia/../../../etc/passwd", "Asia//Shanghai", "zone.tab",
                            "Nowhere/Atlantis", "Asia/Shanghai\n"}) {
        EXPECT_EQ(TimeZone::withName(bad), std::nullopt) << bad;
    }
}

TEST(TimeZone, SameMomentDifferentDays) {
    const Locale zh = Locale::withIdentifier("zh_CN");
    // One minute before midnight UTC on 5 January: eight hours ahead it is 07:59 on the 6th, five
    // hours behind it is 18:59 on the 5th.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", beijing(), zh).stringFromDate(1388966400 - 60),
              "2014-01-06 07:59");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", zone("GMT-5"), zh).stringFromDate(1388966400 - 60),
              "2014-01-05 18:59");
}

TEST(TimeZone, DaylightSavingByPosixRule) {
    // In a POSIX rule the offset counts westwards, so EST5 is UTC-5. M3.2.0 is the second Sunday
    // of March and M11.1.0 the first Sunday of November, both at 02:00 local time when no hour is
    // given.
    auto ny = TimeZone::withPosixRule("EST5EDT,M3.2.0,M11.1.0");
    ASSERT_TRUE(ny);
    const double springForward = 1394348400;  // 2014-03-09 07:00 UTC
    const double fallBack = 1414908000;       // 2014-11-02 06:00 UTC
    // The change takes effect on the exact second: 07:00 UTC is 02:00 in EST, and 06:00 UTC in
    // November is 02:00 in EDT.
    EXPECT_EQ(ny->secondsFromGMT(springForward - 1), -18000);
    EXPECT_EQ(ny->secondsFromGMT(springForward), -14400);
    EXPECT_TRUE(ny->isDaylightSavingTime(springForward));
    EXPECT_EQ(ny->abbreviation(springForward), "EDT");
    EXPECT_EQ(ny->secondsFromGMT(fallBack - 1), -14400);
    EXPECT_EQ(ny->secondsFromGMT(fallBack), -18000);

    // Southern hemisphere: daylight time spans the new year.
    auto sydney = TimeZone::withPosixRule("AEST-10AEDT,M10.1.0,M4.1.0/3");
    ASSERT_TRUE(sydney);
    // January lies after the October start and before the April end, so the offset is 11 hours. A
    // plain "start <= t < end" within one year would miss it. 180 days later it is July and
    // standard time, 10 hours.
    EXPECT_EQ(sydney->secondsFromGMT(kSunday), 39600);
    EXPECT_EQ(sydney->secondsFromGMT(kSunday + 180 * 86400), 36000);

    // The sign is the reverse of the one in "GMT+8": CST-8 is eight hours ahead. Angle brackets in
    // the next rule allow digits and signs in the zone's name.
    EXPECT_EQ(TimeZone::withPosixRule("CST-8")->secondsFromGMT(kSunday), 28800);
    EXPECT_EQ(TimeZone::withPosixRule("<+0530>-5:30")->secondsFromGMT(kSunday), 19800);
    // In order: empty text, a name that is too short, no offset, month 13, and a start of daylight
    // time without its end.
    for (const char* bad : {"", "E5", "EST", "EST5EDT,M13.1.0,M11.1.0", "EST5EDT,M3.2.0"})
        EXPECT_EQ(TimeZone::withPosixRule(bad), std::nullopt) << bad;
}

TEST(TimeZone, LocalTimesAroundDaylightChanges) {
    Calendar cal(*TimeZone::withPosixRule("EST5EDT,M3.2.0,M11.1.0"));
    // 02:30 does not exist on the spring-forward night: it reads as 03:30 daylight time.
    const double skipped = cal.dateFromComponents({2014, 3, 9, 2, 30, 0});
    EXPECT_EQ(cal.components(skipped).hour, 3);
    EXPECT_EQ(cal.components(skipped).minute, 30);
    // 01:30 happens twice on the fall-back night: the first (daylight) one is taken.
    EXPECT_EQ(cal.dateFromComponents({2014, 11, 2, 1, 30, 0}), 1414908000.0 - 1800);
    // A day later is the same wall-clock time, 23 or 25 hours on.
    const double noon = cal.dateFromComponents({2014, 3, 8, 12, 0, 0});
    EXPECT_EQ(cal.dateByAddingDays(noon, 1) - noon, 23 * 3600.0);
    const double autumnNoon = cal.dateFromComponents({2014, 11, 1, 12, 0, 0});
    EXPECT_EQ(cal.dateByAddingDays(autumnNoon, 1) - autumnNoon, 25 * 3600.0);
    // noon + 86400 is 13:00 daylight time on 9 March, but that day began in standard time. The
    // start of the day must use the offset in force at midnight, not the one at the given moment.
    EXPECT_EQ(cal.startOfDay(noon + 86400), cal.dateFromComponents({2014, 3, 9}));
}

TEST(TimeZone, NamedZonesFromZoneinfo) {
    // Zone files are a matter of the machine, so the test is skipped where they are missing.
    if (!hasZoneinfo("Asia/Shanghai") || !hasZoneinfo("America/New_York"))
        GTEST_SKIP() << "no zoneinfo on this machine";
    EXPECT_EQ(zone("Asia/Shanghai").secondsFromGMT(kSunday), 28800);
    EXPECT_EQ(zone("Asia/Shanghai").name(), "Asia/Shanghai");
    EXPECT_EQ(zone("Asia/Shanghai"), zone("Asia/Shanghai"));
    EXPECT_NE(zone("Asia/Shanghai"), zone("Asia/Tokyo"));
    const TimeZone ny = zone("America/New_York");
    EXPECT_EQ(ny.secondsFromGMT(kSunday), -18000);
    EXPECT_EQ(ny.secondsFromGMT(kSunday + 180 * 86400), -14400);
    // Far past the table: the file's closing rule carries on.
    const double in2050 = 2524608000;  // 2050-01-01 UTC
    EXPECT_EQ(ny.secondsFromGMT(in2050), -18000);
    EXPECT_EQ(ny.secondsFromGMT(in2050 + 180 * 86400), -14400);
    EXPECT_EQ(ny.abbreviation(in2050), "EST");
    // Before standard time, local mean time.
    EXPECT_EQ(ny.secondsFromGMT(-3e9), -17762);
}

TEST(TimeZone, SystemZoneFromSettings) {
    {
        ScopedEnv env("ORVIANTA_TZ", "GMT+8");
        // The zone is chosen again after a reset, so it must follow the change of the variable;
        // the inner blocks restore each variable before the next case starts.
        TimeZone::resetSystemTimeZone();
        EXPECT_EQ(TimeZone::systemTimeZone().secondsFromGMT(kSunday), 28800);
    }
    {
        // ORVIANTA_TZ is removed first so that TZ decides. Its value is a POSIX rule, and JST-9 is
        // nine hours ahead, 32400 seconds.
        ScopedEnv env("ORVIANTA_TZ", nullptr);
        ScopedEnv tz("TZ", "JST-9");
        TimeZone::resetSystemTimeZone();
        EXPECT_EQ(TimeZone::systemTimeZone().secondsFromGMT(kSunday), 32400);
    }
    {
        ScopedEnv env("ORVIANTA_TZ", "Nowhere/Atlantis");
        std::vector<std::string> warnings;
        // The sink collects warnings so the test can check that an unknown zone name is reported
        // exactly once while UTC takes its place.
        orv::setLogSink([&](orv::LogLevel level, const std::string&, const std::string& line) {
            if (level == orv::LogLevel::Warning) warnings.push_back(line);
        });
        TimeZone::resetSystemTimeZone();
        EXPECT_EQ(TimeZone::systemTimeZone(), TimeZone::utc());
        // The sink refers to the local vector, so it is taken off before the block ends. The
        // vector is destroyed before env, whose destructor resets the zone again.
        orv::setLogSink(nullptr);
        EXPECT_EQ(warnings.size(), 1u);
    }
    {
        // A chosen zone stands whatever the settings say, until it is taken back.
        ScopedEnv env("ORVIANTA_TZ", "GMT-3");
        TimeZone::setDefaultTimeZone(beijing());
        EXPECT_EQ(TimeZone::systemTimeZone(), beijing());
        // An empty optional withdraws the chosen zone, so the variable counts again: GMT-3 is
        // -10800 seconds. It also keeps the choice from reaching later tests.
        TimeZone::setDefaultTimeZone(std::nullopt);
        TimeZone::resetSystemTimeZone();
        EXPECT_EQ(TimeZone::systemTimeZone().secondsFromGMT(kSunday), -10800);
    }
}

TEST(Locale, IdentifiersAndDefaults) {
    const Locale zh = Locale::withIdentifier("zh-Hans-CN");
    // Hyphens become underscores, and the country is found after the script part, not simply taken
    // from the second position.
    EXPECT_EQ(zh.identifier(), "zh_Hans_CN");
    EXPECT_EQ(zh.languageCode(), "zh");
    EXPECT_EQ(zh.countryCode(), "CN");
    // The symbol lists start with Sunday at index 0, while firstWeekday() counts from 1 for
    // Sunday, so 2 for en_GB means Monday.
    EXPECT_EQ(zh.shortWeekdaySymbols()[1], "周一");
    EXPECT_EQ(Locale::withIdentifier("en_US").firstWeekday(), 1);
    EXPECT_EQ(Locale::withIdentifier("zh_CN").firstWeekday(), 1);
    EXPECT_EQ(Locale::withIdentifier("en_GB").firstWeekday(), 2);
    // A language without names of its own falls back to the English ones.
    EXPECT_EQ(Locale::withIdentifier("fr_FR").weekdaySymbols()[0], "Sunday");

    EXPECT_EQ(Locale::currentLocale().identifier(), "zh_CN");
    Locale::setCurrentLocale(Locale::withIdentifier("en_US"));
    EXPECT_EQ(DateFormatter("EEE", beijing()).stringFromDate(kSunday), "Sun");
    // Brings back the default, which the first check of this group expects to be zh_CN; a locale
    // left set would change formatters that name none.
    Locale::setCurrentLocale(std::nullopt);
    EXPECT_EQ(DateFormatter("EEE", beijing()).stringFromDate(kSunday), "周日");
}

TEST(Calendar, WeekdaysAndComponents) {
    Calendar utc(TimeZone::utc());
    struct Case {
        double date;
        int weekday;
    };
    // Weekdays run from 1 for Sunday to 7 for Saturday. The row for -1 needs rounding down, since
    // rounding towards zero would leave it on Thursday.
    for (const Case& c : std::vector<Case>{{0, 5},           // 1970-01-01 Thursday
                                           {-1, 4},          // 1969-12-31 Wednesday
                                           {951782400, 3},   // 2000-02-29 Tuesday
                                           {1388884023, 1},  // 2014-01-05 Sunday
                                           {1388884023 + 86400, 2},
                                           {1388884023 + 6 * 86400, 7}}) {
        EXPECT_EQ(utc.weekday(c.date), c.weekday) << c.date;
    }
    const DateComponents c = Calendar(beijing()).components(kSunday);
    // The last two fields are the fraction and the weekday. Exact comparison works because 0.25
    // has an exact binary form.
    EXPECT_EQ(c, (DateComponents{2014, 1, 5, 9, 7, 3, 0.25, 1}));
    // 16:00 UTC on Saturday is already Sunday at UTC+8.
    EXPECT_EQ(Calendar(beijing()).weekday(1388851200), 1);
    EXPECT_EQ(utc.weekday(1388851200), 7);
}

TEST(Calendar, DayAndMonthArithmeticAcrossMonthEnds) {
    Calendar cal(beijing());
    // Builds 10:30 local time on the given day, so the comparisons below also show that the time
    // of day is kept.
    const auto at = [&](int64_t y, int m, int d) {
        return cal.dateFromComponents({y, m, d, 10, 30, 0});
    };
    struct Case {
        double from;
        int64_t days;
        double to;
    };
    // The last row goes back 366 days from 1 January 2015: 365 of them reach 1 January 2014 and
    // one more reaches 31 December 2013.
    for (const Case& c : std::vector<Case>{{at(2014, 1, 31), 1, at(2014, 2, 1)},
                                           {at(2014, 2, 28), 1, at(2014, 3, 1)},
                                           {at(2012, 2, 28), 1, at(2012, 2, 29)},
                                           {at(2014, 12, 31), 1, at(2015, 1, 1)},
                                           {at(2014, 3, 1), -1, at(2014, 2, 28)},
                                           {at(2015, 1, 1), -366, at(2013, 12, 31)}}) {
        EXPECT_EQ(cal.dateByAddingDays(c.from, c.days), c.to) << cal.components(c.from);
    }
    struct MonthCase {
        double from;
        int64_t months;
        double to;
    };
    // When the target month is too short the day is cut to its last one, so 31 January plus a
    // month is 28 February, or 29 in 2012. Going back 13 months from January 2014 crosses two year
    // ends and gives December 2012.
    for (const MonthCase& c : std::vector<MonthCase>{{at(2014, 1, 31), 1, at(2014, 2, 28)},
                                                     {at(2012, 1, 31), 1, at(2012, 2, 29)},
                                                     {at(2014, 12, 15), 1, at(2015, 1, 15)},
                                                     {at(2014, 3, 31), -1, at(2014, 2, 28)},
                                                     {at(2014, 1, 15), -13, at(2012, 12, 15)}}) {
        EXPECT_EQ(cal.dateByAddingMonths(c.from, c.months), c.to) << cal.components(c.from);
    }
    // Out-of-range fields roll over.
    EXPECT_EQ(cal.dateFromComponents({2014, 13, 1, 10, 30, 0}), at(2015, 1, 1));
    // Day 0 is the day before the 1st, so March 0 is the last day of February.
    EXPECT_EQ(cal.dateFromComponents({2014, 3, 0, 10, 30, 0}), at(2014, 2, 28));
    EXPECT_EQ(cal.startOfDay(kSunday), 1388851200.0);
    EXPECT_EQ(cal.numberOfDaysInMonth(at(2012, 2, 10)), 29);
    EXPECT_EQ(cal.numberOfDaysInMonth(at(2014, 4, 10)), 30);
}
