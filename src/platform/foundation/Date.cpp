/*
 * Turns calendar days into day numbers and back, finds the offset from Greenwich in force at a
 * moment, and supplies the words and patterns for writing dates in Chinese or English. A zone is
 * one block of rules, built from a fixed offset, a POSIX rule text or a zoneinfo file, and the
 * queries ask that block about a date. Zones found by name and the system zone are kept in one
 * shared state behind a mutex, while the rules themselves are const once handed out. Files are
 * read with the mutex released, so the system zone is looked up, read and then looked up again.
 * Locales point at one of two tables that live as long as the process, with the chosen locale
 * behind a mutex of its own.
 */
#include "platform/foundation/Date.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <ostream>

#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace orv {

// ---------------------------------------------------------------------------------------------
// Day numbers
// ---------------------------------------------------------------------------------------------

namespace civil {

// Days since 1970-01-01, negative before it. Years are counted from March, so the leap day falls
// at the end of a year and month lengths follow one formula. 1970-01-01 becomes year 1969, era 4,
// year 369 of the era, day 306: 4 * 146097 + 135080 - 719468 = 0.
int64_t daysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is shifted by 399 first to round down;
    // yoe then stays within 0..399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // March counts as month 0 and February as 11; (153 * m + 2) / 5 gives the days before month m,
    // such as 31 for April and 306 for January.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years. Day 0 becomes 719468: era 4, doe
// 135080, yoe 369, doy 306, mp 10, which is 1 January, and the year goes up by one to 1970.
void civilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Takes out the leap days passed so far in the era before dividing by 365; without this the
    // last days of a leap year would count as the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Answers 1 for Sunday to 7 for Saturday.
int weekdayFromDays(int64_t days) {
    // 1970-01-01 was a Thursday (5).
    int64_t w = (days + 4) % 7;
    // The remainder of a negative number is negative: day -5 gives -1, which becomes 6 and so
    // Saturday (7), the weekday of 1969-12-27.
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1..12 has 0 days; the test also keeps the table index in range.
int daysInMonth(int64_t year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Makes a date fit for conversion to int64_t, which is undefined for NaN, infinities and values
// out of range. NaN and both infinities become 0; other values are held within 1e14 seconds of
// 1970, about three million years.
double saneDate(double date) {
    constexpr double kLimit = 1e14;
    if (!std::isfinite(date)) return 0;
    return std::clamp(date, -kLimit, kLimit);
}

}  // namespace civil

// ---------------------------------------------------------------------------------------------
// Zone rules: a transition table (zoneinfo files) and/or a POSIX rule for the rest of time
// ---------------------------------------------------------------------------------------------

namespace {

constexpr char kTag[] = "TimeZone";

struct LocalType {
    int32_t offset = 0;
    bool dst = false;
    std::string abbreviation;
};

// One end of a daylight-saving period in a POSIX rule.
struct ChangeRule {
    // Jn never counts 29 February, so J60 is 1 March in any year; the zero-based form does count
    // it, so the same number can mean different dates in leap years.
    enum class Kind { JulianNoLeap, ZeroBased, MonthWeekDay } kind = Kind::MonthWeekDay;
    int day = 0;  // Jn: 1..365; n: 0..365; M: weekday 0 (Sunday) ..6
    int month = 0;
    int week = 0;
    int32_t time = 7200;  // local seconds after midnight (may be negative or past 24 h)

    int64_t dayOfYear(int64_t year) const {  // days since 1970 of the rule's day in `year`
        const int64_t jan1 = civil::daysFromCivil(year, 1, 1);
        switch (kind) {
            case Kind::JulianNoLeap:
                // From J60 on, a leap year needs one more day to step over 29 February.
                return jan1 + day - 1 + (civil::isLeapYear(year) && day >= 60 ? 1 : 0);
            case Kind::ZeroBased: return jan1 + day;
            case Kind::MonthWeekDay: {
                const int64_t first = civil::daysFromCivil(year, month, 1);
                const int firstWeekday = civil::weekdayFromDays(first) - 1;
                // Finds the first wanted weekday of the month, then adds whole weeks. For M3.2.0
                // in 2024, 1 March is a Friday (5): 1 + (0 - 5 + 7) % 7 + 7 = 10 March.
                int d = 1 + (day - firstWeekday + 7) % 7 + (week - 1) * 7;
                // Week 5 means the last such weekday. M10.5.0 in 2024 first gives 34, past the 31
                // days of October, and so 27. The value is at most 35, so one step back is enough
                // even in February.
                if (d > civil::daysInMonth(year, month)) d -= 7;
                return first + d - 1;
            }
        }
        // Reached only for a kind outside the enum.
        return jan1;
    }
};

struct PosixRule {
    LocalType standard;
    std::optional<LocalType> daylight;
    ChangeRule start, end;

    // Works out both changes for the year of the date, read in standard time, and tells which side
    // of them the date lies on.
    LocalType at(double date) const {
        if (!daylight) return standard;
        int64_t year;
        int month, day;
        civil::civilFromDays(static_cast<int64_t>(std::floor((date + standard.offset) / 86400.0)),
                             year, month, day);
        // The start is written in standard time and the end in daylight time, so each is turned to
        // UTC with the offset in force just before it. For New York in 2024, 02:00 on 10 March is
        // 07:00 UTC, but 02:00 on 3 November is 06:00 UTC.
        const double begins =
            static_cast<double>(start.dayOfYear(year)) * 86400.0 + start.time - standard.offset;
        const double ends =
            static_cast<double>(end.dayOfYear(year)) * 86400.0 + end.time - daylight->offset;
        // South of the equator daylight time runs over the new year, so the start falls later in
        // the year than the end; the test is then for not being in the winter gap between end and
        // start.
        const bool inDst =
            begins < ends ? (date >= begins && date < ends) : !(date >= ends && date < begins);
        return inDst ? *daylight : standard;
    }
};

// A small reader over POSIX TZ text.
class RuleReader {
public:
    explicit RuleReader(const std::string& text) : text_(text) {}

    // Reads a standard name and offset, then optionally a daylight name, its offset and the two
    // change dates. Any part that fails, or text left over, gives nullopt rather than half a rule.
    // "EST5EDT,M3.2.0,M11.1.0" gives -18000 for standard and -14400 for daylight time.
    std::optional<PosixRule> read() {
        PosixRule rule;
        if (!name(rule.standard.abbreviation)) return std::nullopt;
        auto stdOffset = offset();
        if (!stdOffset) return std::nullopt;
        rule.standard.offset = -*stdOffset;  // POSIX counts west of Greenwich as positive
        if (done()) return rule;
        LocalType daylight;
        daylight.dst = true;
        if (!name(daylight.abbreviation)) return std::nullopt;
        // Without an offset of its own, daylight time is one hour ahead of standard time.
        daylight.offset = rule.standard.offset + 3600;
        if (!done() && peek() != ',') {
            auto dstOffset = offset();
            if (!dstOffset) return std::nullopt;
            daylight.offset = -*dstOffset;
        }
        rule.daylight = daylight;
        if (done()) {
            // No change dates given: the rule the C library assumes (second Sunday in March to
            // the first Sunday in November).
            rule.start = {ChangeRule::Kind::MonthWeekDay, 0, 3, 2, 7200};
            rule.end = {ChangeRule::Kind::MonthWeekDay, 0, 11, 1, 7200};
            return rule;
        }
        // change() steps over the comma without looking at it, so the comma has to be checked here
        // first.
        if (peek() != ',' || !change(rule.start)) return std::nullopt;
        if (peek() != ',' || !change(rule.end)) return std::nullopt;
        if (!done()) return std::nullopt;
        return rule;
    }

private:
    bool done() const { return at_ >= text_.size(); }
    char peek() const { return done() ? '\0' : text_[at_]; }

    bool name(std::string& out) {
        // The quoted form allows digits and signs in a name: "<+08>-8" has the name "+08". The
        // brackets are not kept, and the name still needs three characters.
        if (peek() == '<') {
            const size_t close = text_.find('>', at_);
            if (close == std::string::npos) return false;
            out = text_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
            return out.size() >= 3;
        }
        const size_t from = at_;
        while (!done() && std::isalpha(static_cast<unsigned char>(peek()))) ++at_;
        out = text_.substr(from, at_ - from);
        return out.size() >= 3;
    }

    // Reads at most maxDigits digits, which also keeps the value from overflowing. Further digits
    // stay unread and make the next step of the parse fail; no digit at all gives nullopt.
    std::optional<int> number(int maxDigits) {
        int value = 0, digits = 0;
        while (!done() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10 + (peek() - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds.
    std::optional<int32_t> offset() {
        int sign = 1;
        if (peek() == '+' || peek() == '-') {
            sign = peek() == '-' ? -1 : 1;
            ++at_;
        }
        auto hours = number(3);
        // Up to 167 hours are taken because change() reads its times here too, and those may lie
        // days away from the rule's day.
        if (!hours || *hours > 167) return std::nullopt;
        int32_t seconds = *hours * 3600;
        // Minutes on the first pass, seconds on the second; seconds can only follow minutes.
        // "-5:30" gives 18000 + 1800, and the sign then applies to the sum: -19800.
        for (int factor : {60, 1}) {
            if (peek() != ':') break;
            ++at_;
            auto part = number(2);
            if (!part || *part > 59) return std::nullopt;
            seconds += *part * factor;
        }
        return sign * seconds;
    }

    // Reads one change date and its optional time. The caller must have seen the comma; on false
    // the rule may be partly filled, and read() drops it.
    bool change(ChangeRule& rule) {
        ++at_;  // the comma
        if (peek() == 'J') {
            ++at_;
            auto n = number(3);
            if (!n || *n < 1 || *n > 365) return false;
            rule.kind = ChangeRule::Kind::JulianNoLeap;
            rule.day = *n;
        } else if (peek() == 'M') {
            ++at_;
            auto month = number(2);
            if (!month || *month < 1 || *month > 12 || peek() != '.') return false;
            ++at_;
            auto week = number(1);
            if (!week || *week < 1 || *week > 5 || peek() != '.') return false;
            ++at_;
            auto weekday = number(1);
            if (!weekday || *weekday > 6) return false;
            rule.kind = ChangeRule::Kind::MonthWeekDay;
            rule.month = *month;
            rule.week = *week;
            rule.day = *weekday;
        } else {
            auto n = number(3);
            if (!n || *n > 365) return false;
            rule.kind = ChangeRule::Kind::ZeroBased;
            rule.day = *n;
        }
        // A change without a "/time" part happens at 02:00 local time.
        rule.time = 7200;
        if (peek() == '/') {
            ++at_;
            auto time = offset();
            if (!time) return false;
            rule.time = *time;
        }
        return true;
    }

    // Held by reference, so the text must outlive the reader. A temporary string works only when
    // read() is called in the same expression, as tzifRules does for the footer.
    const std::string& text_;
    size_t at_ = 0;
};

// The fixed-width form used for zone names: 28800 gives "GMT+0800" and -19800 gives "GMT-0530".
// The sign is written apart from the digits because dividing a negative offset would give negative
// parts. Odd seconds are left out.
std::string gmtName(int32_t offset) {
    if (offset == 0) return "GMT";
    const int32_t a = std::abs(offset);
    char buf[32];
    std::snprintf(buf, sizeof buf, "GMT%c%02d%02d", offset < 0 ? '-' : '+', a / 3600,
                  (a / 60) % 60);
    return buf;
}

}  // namespace

// The short form for display: 28800 gives "GMT+8" and 20700 gives "GMT+5:45". Minutes appear only
// when they are not zero.
std::string gmtOffsetText(int32_t offset) {
    if (offset == 0) return "GMT";
    const int32_t a = std::abs(offset);
    std::string text = std::string("GMT") + (offset < 0 ? "-" : "+") + std::to_string(a / 3600);
    if ((a / 60) % 60 != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ":%02d", (a / 60) % 60);
        text += buf;
    }
    return text;
}

// Shared between TimeZone copies through a pointer to const, so queries need no lock. transitions
// and transitionType run in parallel, and types must not be empty, since at() falls back on its
// first entry.
struct TimeZone::Rules {
    std::string name;
    std::vector<int64_t> transitions;     // UTC seconds, ascending
    std::vector<uint8_t> transitionType;  // index into types, one per transition
    std::vector<LocalType> types;         // at least one
    std::optional<PosixRule> footer;      // for moments past the last transition
    std::string source;                   // the bytes the rules came from (for equality)

    LocalType at(double date) const {
        // Must come first: the footer and the search below both convert the date to an integer.
        date = civil::saneDate(date);
        if (transitions.empty()) return footer ? footer->at(date) : types.front();
        // Before the first transition no change applies yet, so the first type stands for all
        // earlier time.
        if (date < static_cast<double>(transitions.front())) return types.front();
        if (footer && date >= static_cast<double>(transitions.back())) return footer->at(date);
        // Finds the first transition later than the date; the one before it is in force. With
        // transitions 100 and 200, date 150 uses type entry 0 and date 200 already uses entry 1.
        // The test against the first transition above keeps the index from going below 0.
        const auto next = std::upper_bound(transitions.begin(), transitions.end(),
                                           static_cast<int64_t>(std::floor(date)));
        return types[transitionType[static_cast<size_t>(next - transitions.begin()) - 1]];
    }
};

namespace {

using RulesPtr = std::shared_ptr<const TimeZone::Rules>;

// The offset goes into source, so two zones made separately with the same name and offset compare
// equal.
RulesPtr fixedRules(std::string name, int32_t offset) {
    auto rules = std::make_shared<TimeZone::Rules>();
    rules->name = std::move(name);
    rules->types.push_back({offset, false, ""});
    rules->source = "fixed:" + std::to_string(offset);
    return rules;
}

// Null when the text is not a complete POSIX rule. There are no transitions, so at() takes its
// answers from the footer.
RulesPtr posixRules(std::string name, const std::string& text) {
    auto rule = RuleReader(text).read();
    if (!rule) return nullptr;
    auto rules = std::make_shared<TimeZone::Rules>();
    rules->name = std::move(name);
    // Copied before the rule is moved into the footer on the next line; it keeps types from being
    // empty.
    rules->types.push_back(rule->standard);
    rules->footer = std::move(*rule);
    rules->source = "posix:" + text;
    return rules;
}

// Reads do not check the bounds: callers ask has() for the whole block first. The data is held by
// reference and must outlive the reader.
class ByteReader {
public:
    explicit ByteReader(const std::string& data) : data_(data) {}
    bool has(size_t n) const { return at_ + n <= data_.size(); }
    void skip(size_t n) { at_ += n; }
    size_t position() const { return at_; }
    int64_t bigEndian(size_t width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<uint8_t>(data_[at_ + i]);
        at_ += width;
        // Four-byte values are signed and have to be widened as such: FF FF 8F 80 is -28800, not
        // 4294938496.
        if (width == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
        return static_cast<int64_t>(v);
    }
    uint8_t byte() { return static_cast<uint8_t>(data_[at_++]); }

private:
    const std::string& data_;
    size_t at_ = 0;
};

// The counts from a zoneinfo header, which give the size of the data block after it.
struct TzifHeader {
    char version = 0;
    int64_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;

    // Bytes in the data block, where a time takes 4 or 8 bytes (timeWidth) and a type takes 6:
    // offset, daylight flag and abbreviation index. With 2 transitions, 2 types, 8 characters and
    // 8-byte times that is 16 + 2 + 12 + 8 = 38.
    size_t bodySize(size_t timeWidth) const {
        return static_cast<size_t>(
            timecnt * static_cast<int64_t>(timeWidth) + timecnt + typecnt * 6 + charcnt +
            leapcnt * static_cast<int64_t>(timeWidth + 4) + isstdcnt + isutcnt);
    }
};

// On success the reader stands at the first byte of the data block. The 44 bytes are 4 of magic, 1
// of version, 15 reserved and six counts of 4.
std::optional<TzifHeader> readHeader(ByteReader& in) {
    if (!in.has(44)) return std::nullopt;
    TzifHeader h;
    std::string magic;
    for (int i = 0; i < 4; ++i) magic.push_back(static_cast<char>(in.byte()));
    if (magic != "TZif") return std::nullopt;
    h.version = static_cast<char>(in.byte());
    in.skip(15);
    h.isutcnt = in.bigEndian(4);
    h.isstdcnt = in.bigEndian(4);
    h.leapcnt = in.bigEndian(4);
    h.timecnt = in.bigEndian(4);
    h.typecnt = in.bigEndian(4);
    h.charcnt = in.bigEndian(4);
    // The counts are read as signed numbers, so negative ones must go before they serve as sizes.
    // At least one type is needed by at(), and more than 256 could not be reached by the one-byte
    // index.
    if (h.isutcnt < 0 || h.isstdcnt < 0 || h.leapcnt < 0 || h.timecnt < 0 || h.typecnt < 1 ||
        h.typecnt > 256 || h.charcnt < 0)
        return std::nullopt;
    return h;
}

// Reads a zoneinfo (TZif) file's contents; the 64-bit block and the footer rule when present.
RulesPtr tzifRules(std::string name, const std::string& data) {
    ByteReader in(data);
    auto header = readHeader(in);
    if (!header) return nullptr;
    size_t timeWidth = 4;
    // From version 2 on, the 32-bit block is followed by a second header and the same data with
    // 64-bit times; the first block is skipped and the second used.
    if (header->version >= '2') {
        if (!in.has(header->bodySize(4))) return nullptr;
        in.skip(header->bodySize(4));
        header = readHeader(in);
        if (!header) return nullptr;
        timeWidth = 8;
    }
    // This one check covers the unchecked reads below, up to the end of the block.
    if (!in.has(header->bodySize(timeWidth))) return nullptr;
    auto rules = std::make_shared<TimeZone::Rules>();
    rules->name = std::move(name);
    rules->source = data;
    for (int64_t i = 0; i < header->timecnt; ++i)
        rules->transitions.push_back(in.bigEndian(timeWidth));
    for (int64_t i = 0; i < header->timecnt; ++i) {
        const uint8_t type = in.byte();
        // at() uses this value as an index into types without a check, so a file with a bad one is
        // refused whole.
        if (type >= header->typecnt) return nullptr;
        rules->transitionType.push_back(type);
    }
    std::vector<uint8_t> abbreviationIndex;
    for (int64_t i = 0; i < header->typecnt; ++i) {
        LocalType type;
        type.offset = static_cast<int32_t>(in.bigEndian(4));
        type.dst = in.byte() != 0;
        abbreviationIndex.push_back(in.byte());
        rules->types.push_back(type);
    }
    // The abbreviations are zero-terminated strings in one run, and each type holds the position
    // where its own begins: in "LMT", zero, "CST", zero, position 4 gives "CST". A position past
    // the run leaves the abbreviation empty.
    const std::string chars = data.substr(in.position(), static_cast<size_t>(header->charcnt));
    for (size_t i = 0; i < rules->types.size(); ++i) {
        if (abbreviationIndex[i] < chars.size())
            rules->types[i].abbreviation = std::string(chars.c_str() + abbreviationIndex[i]);
    }
    // Taking the substring did not move the reader, so the characters are skipped here along with
    // the leap seconds and indicators; the footer is then the next byte.
    in.skip(static_cast<size_t>(header->charcnt) +
            static_cast<size_t>(header->leapcnt) * (timeWidth + 4) +
            static_cast<size_t>(header->isstdcnt + header->isutcnt));
    // The binary search in at() needs ascending times.
    if (!std::is_sorted(rules->transitions.begin(), rules->transitions.end())) return nullptr;
    // The footer is a POSIX rule between two newlines, found only after the 64-bit block. If it is
    // empty or cannot be read the zone is still used, and the last transition's type goes on for
    // all later time.
    if (timeWidth == 8 && in.has(1) && in.byte() == '\n') {
        const size_t from = in.position();
        const size_t close = data.find('\n', from);
        if (close != std::string::npos && close > from) {
            auto footer = RuleReader(data.substr(from, close - from)).read();
            if (footer) rules->footer = std::move(*footer);
        }
    }
    return rules;
}

// nullopt means the file could not be read; an empty file gives an empty string, which tzifRules
// then refuses for want of a header.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// TZDIR takes the place of the usual folder; set but empty, it counts as not set.
std::string zoneinfoFolder() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// Zone names are relative paths under the zoneinfo folder; anything else (absolute paths,
// "..", odd characters) would let a setting or a reply read files outside it.
bool isZoneName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/')
        return false;
    // A dot is not among the characters let through, so "." and ".." already fail here.
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' &&
            c != '+')
            return false;
    }
    return name.find("//") == std::string::npos;
}

// "GMT", "UTC", "GMT+8", "GMT+08", "GMT+0800", "GMT-05:30", "UTC+8".
std::optional<int32_t> fixedOffset(const std::string& name) {
    if (name.rfind("GMT", 0) != 0 && name.rfind("UTC", 0) != 0) return std::nullopt;
    std::string rest = name.substr(3);
    // A bare "GMT" or "UTC" is offset 0.
    if (rest.empty()) return 0;
    if (rest[0] != '+' && rest[0] != '-') return std::nullopt;
    const int sign = rest[0] == '-' ? -1 : 1;
    rest.erase(0, 1);
    size_t colon = rest.find(':');
    int hours = 0, minutes = 0;
    auto allDigits = [](const std::string& s) {
        return !s.empty() &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (colon != std::string::npos) {
        const std::string h = rest.substr(0, colon), m = rest.substr(colon + 1);
        // The digit and length checks come before std::stoi, which would throw on other text or on
        // a number too large.
        if (!allDigits(h) || h.size() > 2 || !allDigits(m) || m.size() != 2) return std::nullopt;
        hours = std::stoi(h);
        minutes = std::stoi(m);
    } else {
        // One or two digits are hours, four are hours and minutes; three could be split either way
        // and are refused. "GMT+0530" gives 5 * 3600 + 30 * 60 = 19800.
        if (!allDigits(rest) || rest.size() > 4 || rest.size() == 3) return std::nullopt;
        if (rest.size() <= 2) {
            hours = std::stoi(rest);
        } else {
            hours = std::stoi(rest.substr(0, 2));
            minutes = std::stoi(rest.substr(2));
        }
    }
    if (hours > 18 || minutes > 59) return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

// The mutex guards the three pointers and the map, not the rules behind them, which are const; a
// copied pointer can be used after unlocking.
struct ZoneState {
    std::mutex lock;
    std::map<std::string, RulesPtr> named;  // zones read from zoneinfo, by name
    RulesPtr detected;                      // the device's zone, read once
    RulesPtr chosen;                        // setDefaultTimeZone
};

ZoneState& zoneState() {
    static ZoneState state;
    return state;
}

// Fixed offsets are answered first and touch no file. Other names come from the cache or from the
// zoneinfo folder; null means a bad name or a file that cannot be used. Failures are not
// remembered, so a file added later is found.
RulesPtr namedRules(const std::string& name) {
    if (auto offset = fixedOffset(name)) {
        if (name == "UTC" || name == "GMT") return fixedRules(name, 0);
        // The different spellings share one name: "UTC+8", "GMT+8" and "GMT+08:00" all become
        // "GMT+0800".
        return fixedRules(gmtName(*offset), *offset);
    }
    if (!isZoneName(name)) return nullptr;
    for (size_t from = 0; from <= name.size();) {
        size_t slash = name.find('/', from);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(from, slash - from);
        if (part == "." || part == ".." || part.empty()) return nullptr;
        from = slash + 1;
    }
    ZoneState& state = zoneState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        auto found = state.named.find(name);
        if (found != state.named.end()) return found->second;
    }
    auto data = readFile(zoneinfoFolder() + "/" + name);
    if (!data) return nullptr;
    RulesPtr rules = tzifRules(name, *data);
    if (!rules) return nullptr;
    std::lock_guard<std::mutex> guard(state.lock);
    // Two threads may have read the same file at once, since reading is done unlocked. The map
    // keeps the first result; the other thread returns its own copy, which compares equal as long
    // as the file's bytes are the same.
    state.named.emplace(name, rules);
    return rules;
}

// The name of /etc/localtime: its link target below "zoneinfo/", else /etc/timezone.
std::string localtimeName() {
    char target[512];
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) {
        // readlink() writes no terminating zero, so the length it returned has to be used.
        const std::string path(target, static_cast<size_t>(n));
        const size_t at = path.find("zoneinfo/");
        // 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Asia/Shanghai" gives
        // "Asia/Shanghai".
        if (at != std::string::npos) return path.substr(at + 9);
    }
    if (auto text = readFile("/etc/timezone")) {
        std::string name = text->substr(0, text->find('\n'));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        if (!name.empty()) return name;
    }
    return "localtime";
}

// Reads a TZ-style value, with or without its leading colon. Null tells the caller to use UTC; a
// value that is empty after the colon does so without a warning.
RulesPtr rulesFromSetting(const std::string& variable, std::string value) {
    if (!value.empty() && value.front() == ':') value.erase(0, 1);
    if (value.empty()) return nullptr;
    RulesPtr rules;
    if (value.front() == '/') {
        // An absolute path is the machine owner's own choice of file, as the C library reads it.
        if (auto data = readFile(value)) {
            const size_t at = value.find("zoneinfo/");
            rules = tzifRules(at == std::string::npos ? value : value.substr(at + 9), *data);
        }
    } else {
        // A zone file wins over reading the value as a rule. "CST-8" passes as a zone name, and
        // only when no such file loads is it parsed as POSIX text.
        rules = namedRules(value);
        if (!rules) rules = posixRules(value, value);
    }
    if (!rules)
        logWarning(kTag, variable + " names a time zone that cannot be loaded (\"" + value +
                             "\"); using UTC");
    return rules;
}

// The first variable that is set and not empty decides. If its value cannot be loaded the answer
// is UTC, without trying the next variable or /etc/localtime.
RulesPtr detectSystemRules() {
    for (const char* variable : {"ORVIANTA_TZ", "TZ"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        if (RulesPtr rules = rulesFromSetting(variable, value)) return rules;
        return fixedRules("UTC", 0);
    }
    if (auto data = readFile("/etc/localtime")) {
        if (RulesPtr rules = tzifRules(localtimeName(), *data)) return rules;
        logWarning(kTag, "/etc/localtime is not a zoneinfo file; using UTC");
    }
    return fixedRules("UTC", 0);
}

}  // namespace

// The rules must not be null, as the queries follow the pointer unchecked; the factories below
// test for null before they come here.
TimeZone::TimeZone(std::shared_ptr<const Rules> rules) : rules_(std::move(rules)) {}

TimeZone TimeZone::utc() {
    static const RulesPtr rules = fixedRules("UTC", 0);
    return TimeZone(rules);
}

// The name leaves out odd seconds, but the offset itself keeps them, so zones for 28800 and 28830
// share a name and are still unequal.
TimeZone TimeZone::forSecondsFromGMT(int32_t seconds) {
    return TimeZone(fixedRules(gmtName(seconds), seconds));
}

std::optional<TimeZone> TimeZone::withName(const std::string& name) {
    if (RulesPtr rules = namedRules(name)) return TimeZone(rules);
    return std::nullopt;
}

std::optional<TimeZone> TimeZone::withPosixRule(const std::string& rule) {
    if (RulesPtr rules = posixRules(rule, rule)) return TimeZone(rules);
    return std::nullopt;
}

// The zone set by setDefaultTimeZone() comes first, then the detected one, which is read at the
// first need and kept.
TimeZone TimeZone::systemTimeZone() {
    ZoneState& state = zoneState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.chosen) return TimeZone(state.chosen);
        if (state.detected) return TimeZone(state.detected);
    }
    // Detection reads files and may log; keep it outside the lock (namedRules takes it too).
    RulesPtr detected = detectSystemRules();
    std::lock_guard<std::mutex> guard(state.lock);
    // Looked at again because another thread may have chosen or detected a zone while the lock was
    // released. The first detection stored is the one that stays, so racing callers get the same
    // rules.
    if (state.chosen) return TimeZone(state.chosen);
    if (!state.detected) state.detected = detected;
    return TimeZone(state.detected);
}

// nullopt drops the choice and makes the detected zone count again.
void TimeZone::setDefaultTimeZone(std::optional<TimeZone> zone) {
    ZoneState& state = zoneState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.chosen = zone ? zone->rules_ : nullptr;
}

// Forgets only the detected zone, so the next systemTimeZone() without a chosen zone reads the
// settings again. TimeZone objects already handed out keep their old rules.
void TimeZone::resetSystemTimeZone() {
    ZoneState& state = zoneState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.detected = nullptr;
}

const std::string& TimeZone::name() const { return rules_->name; }

int32_t TimeZone::secondsFromGMT(Date date) const { return rules_->at(date).offset; }

bool TimeZone::isDaylightSavingTime(Date date) const { return rules_->at(date).dst; }

std::string TimeZone::abbreviation(Date date) const {
    const LocalType type = rules_->at(date);
    return type.abbreviation.empty() ? gmtName(type.offset) : type.abbreviation;
}

// Finds the moment at which clocks in this zone show the given reading, counted as if it were UTC.
// A reading can occur once, twice (clocks set back) or not at all (clocks set forward), so several
// offsets are tried and each is checked against its own result.
Date TimeZone::dateFromLocalSeconds(double local) const {
    // Offsets on either side of any change near this reading; transitions are far more than a
    // day apart in every real zone.
    const int32_t before = secondsFromGMT(local - 86400);
    const int32_t after = secondsFromGMT(local + 86400);
    // Takes the reading as UTC for a first offset, then asks again at the moment that offset
    // gives.
    const int32_t guess = secondsFromGMT(local - secondsFromGMT(local));
    // In New York on 3 November 2024, 01:30 fits both 05:30 and 06:30 UTC, and the earlier is
    // kept. On 10 March 02:30 fits neither offset, so the one before the change is used: 07:30
    // UTC, which clocks show as 03:30.
    std::optional<double> best;
    for (int32_t offset : {before, after, guess}) {
        const double candidate = local - offset;
        // An offset counts only if it is really in force at the moment it leads to.
        if (secondsFromGMT(candidate) != offset) continue;
        if (!best || candidate < *best) best = candidate;
    }
    // A skipped reading: count it with the offset before the jump, which lands past it.
    return best ? *best : local - before;
}

// Gives text such as "Asia/Shanghai (GMT+8) offset 28800", with " (Daylight)" added when daylight
// time is in force on that date.
std::string TimeZone::description(Date date) const {
    std::string text = name() + " (" + gmtOffsetText(secondsFromGMT(date)) + ") offset " +
                       std::to_string(secondsFromGMT(date));
    if (isDaylightSavingTime(date)) text += " (Daylight)";
    return text;
}

// The same block of rules is equal at once; otherwise both the name and the source bytes must
// match. One file loaded under two names therefore gives two unequal zones.
bool TimeZone::operator==(const TimeZone& other) const {
    return rules_ == other.rules_ ||
           (rules_->name == other.rules_->name && rules_->source == other.rules_->source);
}

std::ostream& operator<<(std::ostream& out, const TimeZone& zone) {
    return out << "TimeZone(" << zone.name() << ")";
}

// ---------------------------------------------------------------------------------------------
// Locales
// ---------------------------------------------------------------------------------------------

struct Locale::Names {
    // Weekdays start at Sunday and months at January, so a weekday from weekdayFromDays() needs 1
    // taken off to serve as an index here.
    std::vector<std::string> weekdays, shortWeekdays, months, shortMonths;
    std::string am, pm;
    std::array<std::string, 5> datePatterns;  // by DateStyle
    std::array<std::string, 5> timePatterns;
};

namespace {

// Built at the first call and never moved, because Locale objects keep a plain pointer to it. The
// values follow the order of the fields in Names; swapping two fields of the same type there would
// still compile and mix up the texts.
const Locale::Names& chineseNames() {
    static const Locale::Names names{
        {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"},
        {"周日", "周一", "周二", "周三", "周四", "周五", "周六"},
        {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月",
         "十二月"},
        {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"},
        "上午",
        "下午",
        {"", "y/M/d", "y年M月d日", "y年M月d日", "y年M月d日 EEEE"},
        {"", "HH:mm", "HH:mm:ss", "z HH:mm:ss", "z HH:mm:ss"}};
    return names;
}

// Serves each language other than Chinese, not only English.
const Locale::Names& englishNames() {
    static const Locale::Names names{
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        {"January", "February", "March", "April", "May", "June", "July", "August", "September",
         "October", "November", "December"},
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        "AM",
        "PM",
        {"", "M/d/yy", "MMM d, y", "MMMM d, y", "EEEE, MMMM d, y"},
        {"", "h:mm a", "h:mm:ss a", "h:mm:ss a z", "h:mm:ss a z"}};
    return names;
}

// Splits at underscores and gives at least one part, even for an empty identifier, so callers may
// use front() unchecked. "zh_Hans_CN" gives "zh", "Hans" and "CN".
std::vector<std::string> identifierParts(const std::string& identifier) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : identifier) {
        if (c == '_') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

struct LocaleState {
    std::mutex lock;
    std::optional<Locale> chosen;
};

LocaleState& localeState() {
    static LocaleState state;
    return state;
}

}  // namespace

// The names are not owned and must outlive the locale and its copies.
Locale::Locale(std::string identifier, const Names* names)
    : identifier_(std::move(identifier)), names_(names) {}

// Accepts both "zh-CN" and "zh_CN" and stores the underscore form. The lowercase copy serves only
// to pick the names: "ZH-CN" is stored as "ZH_CN" and still gets the Chinese ones.
Locale Locale::withIdentifier(const std::string& identifier) {
    std::string id = identifier;
    std::replace(id.begin(), id.end(), '-', '_');
    std::string language = asciiLowercase(identifierParts(id).front());
    return Locale(id, language == "zh" ? &chineseNames() : &englishNames());
}

// Returns a copy, so a later setCurrentLocale() does not alter a locale already in use. Without a
// choice it is zh_CN, whatever the system's own setting.
Locale Locale::currentLocale() {
    LocaleState& state = localeState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.chosen ? *state.chosen : withIdentifier("zh_CN");
}

void Locale::setCurrentLocale(std::optional<Locale> locale) {
    LocaleState& state = localeState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.chosen = std::move(locale);
}

std::string Locale::languageCode() const { return identifierParts(identifier_).front(); }

// The first part after the language that looks like a region: two capital letters or three digits.
// "zh_Hans_CN" passes over "Hans" and gives "CN", and "es_419" gives "419"; lowercase regions are
// not recognised.
std::string Locale::countryCode() const {
    const auto parts = identifierParts(identifier_);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const bool letters = p.size() == 2 && std::isupper(static_cast<unsigned char>(p[0])) &&
                             std::isupper(static_cast<unsigned char>(p[1]));
        const bool digits = p.size() == 3 && std::all_of(p.begin(), p.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
        if (letters || digits) return p;
    }
    return "";
}

const std::vector<std::string>& Locale::weekdaySymbols() const { return names_->weekdays; }
const std::vector<std::string>& Locale::shortWeekdaySymbols() const {
    return names_->shortWeekdays;
}
const std::vector<std::string>& Locale::monthSymbols() const { return names_->months; }
const std::vector<std::string>& Locale::shortMonthSymbols() const { return names_->shortMonths; }
const std::string& Locale::amSymbol() const { return names_->am; }
const std::string& Locale::pmSymbol() const { return names_->pm; }

// The style is used as an index without a check, so DateStyle values must stay within the five
// entries; the same holds for timePattern().
std::string Locale::datePattern(DateStyle style) const {
    return names_->datePatterns[static_cast<size_t>(style)];
}

std::string Locale::timePattern(DateStyle style) const {
    return names_->timePatterns[static_cast<size_t>(style)];
}

// Uses the numbering of weekdayFromDays(): 1 is Sunday, 2 is Monday, so en_US gives 1 and en_GB
// gives 2. The array size must match the list, since unfilled entries would be null pointers,
// which cannot be compared with a string.
int Locale::firstWeekday() const {
    // Regions whose weeks start on Sunday; the rest of the world starts on Monday.
    static const std::array<const char*, 22> kSundayRegions = {
        "",   "US", "CN", "CA", "JP", "TW", "HK", "MO", "KR", "IL", "IN",
        "BR", "MX", "PH", "SA", "TH", "ZA", "AU", "SG", "ID", "PE", "CO"};
    const std::string country = countryCode();
    for (const char* region : kSundayRegions)
        if (country == region) return 1;
    return 2;
}

std::ostream& operator<<(std::ostream& out, const Locale& locale) {
    return out << "Locale(" << locale.identifier() << ")";
}

}  // namespace orv
