/*
 * Turns dates into text and text into dates by following a pattern of field letters and quoted
 * literals. The pattern is split once into tokens, and formatting and parsing both walk that same
 * list, so a new pattern has to be split again before it takes effect. Formatting breaks the date
 * into calendar fields in the formatter's zone and appends one piece per token. Parsing moves a
 * single position through the text, gathers what it finds in a Reading, and builds the date only
 * after the whole text has matched. Any mismatch or out-of-range field gives no date at all.
 */
#include "platform/foundation/DateFormatter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace orv {

namespace {

using Token = DateFormatter::Token;

// The '\0' test is needed because strchr also finds the terminator of its search string, so a zero
// byte in a pattern would otherwise count as a field.
bool isFieldLetter(char c) { return c != '\0' && std::strchr("yMLdHhkKmsSEaZz", c) != nullptr; }

// Tells digit fields from name fields: "MM" is a number, "MMM" and longer a month name. Parsing
// also asks this about the following token to decide whether a field must have a fixed width.
bool isNumeric(const Token& t) {
    switch (t.field) {
        case 'y':
        case 'd':
        case 'H':
        case 'h':
        case 'k':
        case 'K':
        case 'm':
        case 's':
        case 'S': return true;
        case 'M':
        case 'L': return t.count <= 2;
        default: return false;
    }
}

// Splits a pattern into runs of one field letter and literal text, which carries field 0. Empty
// literals are dropped and neighbouring ones merged, so two literal tokens never stand side by
// side: " 'o''clock'" becomes the single literal " o'clock". Letters that are not field letters
// are kept as text.
std::vector<Token> tokenize(const std::string& pattern) {
    std::vector<Token> tokens;
    auto literal = [&tokens](std::string_view text) {
        if (text.empty()) return;
        if (!tokens.empty() && tokens.back().field == 0)
            tokens.back().literal += text;
        else
            tokens.push_back({0, 0, std::string(text)});
    };
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // Outside a quoted run, two quotes in a row mean one apostrophe and open nothing.
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                literal("'");
                i += 2;
                continue;
            }
            // A quoted run; one left open runs to the end of the pattern.
            std::string text;
            for (++i; i < pattern.size(); ++i) {
                if (pattern[i] != '\'') {
                    text += pattern[i];
                } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                    text += '\'';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            literal(text);
            continue;
        }
        if (isFieldLetter(c)) {
            size_t end = i;
            while (end < pattern.size() && pattern[end] == c) ++end;
            tokens.push_back({c, static_cast<int>(end - i), ""});
            i = end;
            continue;
        }
        // Literal text is taken byte by byte; merging in the lambda puts multi-byte UTF-8
        // characters such as 年 back together.
        literal(std::string_view(&pattern[i], 1));
        ++i;
    }
    return tokens;
}

// The width counts digits only, so a minus sign comes on top: -5 at width 4 gives "-0005". Longer
// values are never cut.
std::string padded(int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// "+0800", "+08:00", "GMT+08:00".
std::string offsetText(int32_t offset, bool colon, bool gmt) {
    // The sign is written separately from the magnitude, because -1800 has zero whole hours and
    // would lose it; it comes out as "-0030". Seconds within the offset are dropped.
    const int32_t a = std::abs(offset);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s%c%02d%s%02d", gmt ? "GMT" : "", offset < 0 ? '-' : '+',
                  a / 3600, colon ? ":" : "", (a / 60) % 60);
    return buf;
}

// The letter and its count pick the form. For +28800, "Z" to "ZZZ" give "+0800", "ZZZZ" and "zzzz"
// give "GMT+08:00", and "ZZZZZ" gives "+08:00". The offset is looked up at the date itself, so
// daylight-saving time shows.
std::string zoneText(const Token& t, const TimeZone& zone, Date date) {
    const int32_t offset = zone.secondsFromGMT(date);
    if (t.field == 'Z') {
        if (t.count <= 3) return offsetText(offset, false, false);
        if (t.count == 4) return offset == 0 ? "GMT" : offsetText(offset, true, true);
        return offset == 0 ? "Z" : offsetText(offset, true, false);
    }
    if (t.count >= 4) return offset == 0 ? "GMT" : offsetText(offset, true, true);
    const std::string abbreviation = zone.abbreviation(date);
    // Only an all-letter abbreviation is printed as it is; one like "GMT+0800" is replaced by the
    // short offset form, "GMT+8". The cast matters because isalpha is undefined for negative char
    // values.
    const bool letters = std::all_of(abbreviation.begin(), abbreviation.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c));
    });
    return letters && abbreviation != "GMT" ? abbreviation : gmtOffsetText(offset);
}

// Expects `at` to be no greater than text.size(); beyond that the unsigned subtraction would wrap
// round.
bool startsWithNoCase(const std::string& text, size_t at, const std::string& word) {
    if (word.empty() || text.size() - at < word.size()) return false;
    return caseInsensitiveEquals(std::string_view(text).substr(at, word.size()), word);
}

// The index of the longest name found at `at` (names may share a beginning: "十一月", "十月").
std::optional<size_t> matchName(const std::string& text, size_t& at,
                                const std::vector<const std::vector<std::string>*>& lists) {
    std::optional<size_t> best;
    size_t bestLength = 0;
    for (const auto* names : lists) {
        for (size_t i = 0; i < names->size(); ++i) {
            const std::string& name = (*names)[i];
            // Taking the first hit would stop at "Jan" in "January" and leave "uary" to fail the
            // next token. On equal length the earlier list wins. The index is the position within
            // its own list, so all lists passed together must share one order.
            if (name.size() > bestLength && startsWithNoCase(text, at, name)) {
                best = i;
                bestLength = name.size();
            }
        }
    }
    at += bestLength;
    return best;
}

// Reads between `least` and `most` ASCII digits and leaves any further ones for the next token. On
// failure `at` does not move; on success `count` tells how many digits were typed, which the value
// alone cannot show ("05" and "5" are both 5).
std::optional<int> readDigits(const std::string& text, size_t& at, size_t least, size_t most,
                              size_t* count = nullptr) {
    int64_t value = 0;
    size_t n = 0;
    while (n < most && at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') {
        value = value * 10 + (text[at + n] - '0');
        ++n;
    }
    if (n < least) return std::nullopt;
    at += n;
    if (count) *count = n;
    return static_cast<int>(value);
}

// "Z", "+0800", "+08:00", "+08", "GMT", "GMT+8", "GMT+08:00", "UTC...".
std::optional<int32_t> readZone(const std::string& text, size_t& at) {
    // Works on a copy of the position, so `at` moves only once a complete zone has been accepted.
    size_t p = at;
    bool gmt = false;
    if (p < text.size() && text[p] == 'Z') {
        at = p + 1;
        return 0;
    }
    if (text.compare(p, 3, "GMT") == 0 || text.compare(p, 3, "UTC") == 0) {
        p += 3;
        gmt = true;
    }
    if (p >= text.size() || (text[p] != '+' && text[p] != '-')) {
        if (!gmt) return std::nullopt;
        at = p;
        return 0;
    }
    const int sign = text[p] == '-' ? -1 : 1;
    ++p;
    size_t digits = 0;
    auto hours = readDigits(text, p, 1, 4, &digits);
    if (!hours) return std::nullopt;
    int minutes = 0;
    // Three or four digits hold hours and minutes together: "-0530" reads as 530, splits into 5
    // and 30, and returns -19800. One or two digits are hours alone, with minutes possible after a
    // colon.
    if (digits == 4 || digits == 3) {
        minutes = *hours % 100;
        hours = *hours / 100;
    } else if (p < text.size() && text[p] == ':') {
        ++p;
        auto m = readDigits(text, p, 2, 2);
        if (!m) return std::nullopt;
        minutes = *m;
    } else if (!gmt && digits != 2) {
        return std::nullopt;
    }
    if (*hours > 18 || minutes > 59) return std::nullopt;
    at = p;
    return sign * (*hours * 3600 + minutes * 60);
}

// What a text names, field by field, before it becomes a date.
struct Reading {
    // Optional members record whether the text gave the field at all, which later decides the hour
    // and the zone. The plain ones start at the value used when the pattern lacks the field, such
    // as month 1 and day 1.
    std::optional<int64_t> year;
    bool twoDigitYear = false;
    int month = 1, day = 1, minute = 0, second = 0;
    double fraction = 0;
    std::optional<int> hour24, hour12, hour1to24, hour0to11;
    std::optional<bool> pm;
    std::optional<int32_t> offset;
};

// Reads one token's value into `r` and advances `at`. A value is stored before its range is
// tested, so after a false return `r` and `at` must be discarded, as dateFromString does.
bool readField(const Token& t, bool exactWidth, const std::string& text, size_t& at,
               const Locale& locale, Reading& r) {
    if (isNumeric(t)) {
        const size_t width = static_cast<size_t>(t.count);
        size_t least = exactWidth ? width : 1;
        // Without a fixed width, years and fractions may take up to nine digits, the most that
        // always fit an int. Other fields take at least two, so "H" still reads "15".
        size_t most = exactWidth
                          ? width
                          : (t.field == 'y' || t.field == 'S' ? 9 : std::max<size_t>(width, 2));
        size_t digits = 0;
        auto value = readDigits(text, at, least, most, &digits);
        if (!value) return false;
        switch (t.field) {
            case 'y':
                r.year = *value;
                // Only exactly two digits under "yy" are widened to a century; "2024" under "yy"
                // is kept as the full year.
                r.twoDigitYear = t.count == 2 && digits == 2;
                return true;
            case 'M':
            case 'L': r.month = *value; return *value >= 1 && *value <= 12;
            case 'd': r.day = *value; return *value >= 1 && *value <= 31;
            case 'H': r.hour24 = *value; return *value <= 23;
            case 'h': r.hour12 = *value; return *value >= 1 && *value <= 12;
            case 'k': r.hour1to24 = *value; return *value >= 1 && *value <= 24;
            case 'K': r.hour0to11 = *value; return *value <= 11;
            case 'm': r.minute = *value; return *value <= 59;
            case 's': r.second = *value; return *value <= 59;
            case 'S':
                // Divides by the number of digits typed, not the pattern's count: "5" is 0.5 and
                // "05" is 0.05, even under "SSS".
                r.fraction = *value / std::pow(10.0, static_cast<double>(digits));
                return true;
            default: return false;
        }
    }
    switch (t.field) {
        case 'M':
        case 'L': {
            auto month = matchName(text, at, {&locale.monthSymbols(), &locale.shortMonthSymbols()});
            if (!month) return false;
            r.month = static_cast<int>(*month) + 1;
            return true;
        }
        // The weekday must be a known name, but its index is dropped: the date comes from the
        // other fields alone.
        case 'E':
            return matchName(text, at, {&locale.weekdaySymbols(), &locale.shortWeekdaySymbols()})
                .has_value();
        case 'a': {
            const std::vector<std::string> marks = {locale.amSymbol(), locale.pmSymbol()};
            auto mark = matchName(text, at, {&marks});
            if (!mark) return false;
            r.pm = *mark == 1;
            return true;
        }
        case 'Z':
        case 'z': r.offset = readZone(text, at); return r.offset.has_value();
        default: return false;
    }
}

// A two-digit year names the year of that ending within 80 years before and 20 after today.
int64_t widenTwoDigitYear(int64_t yy, const TimeZone& zone) {
    const int64_t base = Calendar(zone).components(Clock::now()).year - 80;
    // Puts yy into the century of `base`, then moves it up by 100 if it falls before `base`. With
    // 2024 as the current year, base is 1944: 30 gives 1930 and so 2030, while 44 stays 1944.
    int64_t year = base - ((base % 100) + 100) % 100 + yy;
    if (year < base) year += 100;
    return year;
}

}  // namespace

// The device's zone and locale are read here, at construction, not at each formatting call.
DateFormatter::DateFormatter(std::string pattern)
    : DateFormatter(std::move(pattern), TimeZone::systemTimeZone(), Locale::currentLocale()) {}

// tokens_ is built from pattern_, not from the moved-from parameter, so the class must declare
// pattern_ before tokens_: members are initialised in declaration order.
DateFormatter::DateFormatter(std::string pattern, TimeZone zone, Locale locale)
    : pattern_(std::move(pattern)),
      tokens_(tokenize(pattern_)),
      zone_(std::move(zone)),
      locale_(std::move(locale)) {}

DateFormatter DateFormatter::withStyles(DateStyle dateStyle, DateStyle timeStyle, TimeZone zone,
                                        Locale locale) {
    // Both patterns are fetched before `locale` is moved into the result. The space is added only
    // when both parts exist, so a None date style leaves no leading blank.
    std::string pattern = locale.datePattern(dateStyle);
    const std::string time = locale.timePattern(timeStyle);
    if (!pattern.empty() && !time.empty()) pattern += " ";
    pattern += time;
    return DateFormatter(pattern, std::move(zone), std::move(locale));
}

// Both members change together, since formatting and parsing read only the tokens. No lock is
// taken, so this must not overlap with use of the same formatter on another thread.
void DateFormatter::setDateFormat(std::string pattern) {
    pattern_ = std::move(pattern);
    tokens_ = tokenize(pattern_);
}

std::string DateFormatter::stringFromDate(Date date) const {
    // Must come first: components and the zone lookup below then both see a finite date within
    // range.
    date = civil::saneDate(date);
    const DateComponents c = Calendar(zone_).components(date);
    std::string out;
    for (const Token& t : tokens_) {
        switch (t.field) {
            case 0: out += t.literal; break;
            case 'y':
                // The double remainder keeps two-digit years non-negative: year -5 gives 95.
                out += t.count == 2 ? padded(((c.year % 100) + 100) % 100, 2)
                                    : padded(c.year, t.count);
                break;
            case 'M':
            case 'L':
                if (t.count <= 2)
                    out += padded(c.month, t.count);
                else if (t.count == 3)
                    out += locale_.shortMonthSymbols()[static_cast<size_t>(c.month - 1)];
                else
                    out += locale_.monthSymbols()[static_cast<size_t>(c.month - 1)];
                break;
            case 'd': out += padded(c.day, t.count); break;
            case 'H': out += padded(c.hour, t.count); break;
            // The four hour letters differ at the ends of the range: hour 0 is 12 under "h", 24
            // under "k" and 0 under "H" and "K"; hour 12 is 12 under "h" and 0 under "K".
            case 'h': out += padded(c.hour % 12 == 0 ? 12 : c.hour % 12, t.count); break;
            case 'k': out += padded(c.hour == 0 ? 24 : c.hour, t.count); break;
            case 'K': out += padded(c.hour % 12, t.count); break;
            case 'm': out += padded(c.minute, t.count); break;
            case 's': out += padded(c.second, t.count); break;
            case 'S': {
                // Truncated, never rounded up into the next second.
                const double scaled = std::floor(c.fraction * std::pow(10.0, t.count));
                // Padding keeps the place value: a fraction of 0.05 under "SSS" is 50 and must be
                // written "050".
                out += padded(static_cast<int64_t>(scaled), t.count);
                break;
            }
            case 'E': {
                const auto& names =
                    t.count >= 4 ? locale_.weekdaySymbols() : locale_.shortWeekdaySymbols();
                out += names[static_cast<size_t>(c.weekday - 1)];
                break;
            }
            case 'a': out += c.hour < 12 ? locale_.amSymbol() : locale_.pmSymbol(); break;
            case 'Z':
            case 'z': out += zoneText(t, zone_, date); break;
            default: break;
        }
    }
    return out;
}

// Tokens are matched strictly in order, with no backtracking. `at` never passes the end of the
// text, which the compare calls and startsWithNoCase rely on.
std::optional<Date> DateFormatter::dateFromString(const std::string& text) const {
    Reading r;
    size_t at = 0;
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const Token& t = tokens_[i];
        if (t.field == 0) {
            if (text.compare(at, t.literal.size(), t.literal) != 0) return std::nullopt;
            at += t.literal.size();
            continue;
        }
        // A number directly followed by another has no separator to end it, so it must fill its
        // exact width; in "yyyyMMdd" the year would otherwise swallow all of "20240305". The last
        // number stays flexible, so "2024035" reads as 5 March.
        const bool exactWidth = isNumeric(t) && i + 1 < tokens_.size() && isNumeric(tokens_[i + 1]);
        if (!readField(t, exactWidth, text, at, locale_, r)) return std::nullopt;
    }
    // Text left over after the last token makes the whole reading fail.
    if (at != text.size()) return std::nullopt;

    DateComponents c;
    if (r.year) c.year = r.twoDigitYear ? widenTwoDigitYear(*r.year, zone_) : *r.year;
    c.month = r.month;
    c.day = r.day;
    // readField only limits days to 31; the month's real length needs the final year, so 29
    // February can be judged only here.
    if (c.day > civil::daysInMonth(c.year, c.month)) return std::nullopt;
    // The AM/PM mark counts only without a 24-hour field. "12" under "h" becomes 0 before the half
    // day is added, so 12 AM is 0 and 12 PM is 12. A PM mark with no hour gives noon.
    const int half = r.pm.value_or(false) ? 12 : 0;
    if (r.hour24)
        c.hour = *r.hour24;
    else if (r.hour1to24)
        c.hour = *r.hour1to24 % 24;
    else if (r.hour12)
        c.hour = *r.hour12 % 12 + half;
    else if (r.hour0to11)
        c.hour = *r.hour0to11 + half;
    else
        c.hour = half;
    c.minute = r.minute;
    c.second = r.second;
    c.fraction = r.fraction;
    // An offset in the text takes precedence over the formatter's zone, so the same text names the
    // same moment whatever zone_ is.
    if (r.offset) return Calendar(TimeZone::forSecondsFromGMT(*r.offset)).dateFromComponents(c);
    return Calendar(zone_).dateFromComponents(c);
}

}  // namespace orv
