/*
 * Turns texts and JSON values into numbers, flags and texts, and measures and compares texts. Text
 * readings rest on two scanners, one for integers and one for decimal reals; the JSON readings
 * pick a case by stored type and pass strings on to the text readings, so both give the same
 * answers. Everything about characters goes through one UTF-8 decoder, which reports a malformed
 * byte as length 0 and leaves the caller to decide what that means. The only shared state is a "C"
 * locale object, created on first use.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace orv {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return text.substr(i);
}

// The digits of an integer reading, clamped to [lo, hi].
int64_t readInteger(std::string_view text, int64_t lo, int64_t hi) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulate toward the sign's side so that INT64_MIN itself is reachable.
    int64_t value = 0;
    // Stops at the first character that is not a digit, so "12abc" gives 12 and a text without
    // digits leaves 0.
    for (char c : text) {
        if (!isDigit(c)) break;
        int d = c - '0';
        if (negative) {
            // Tests before multiplying, so the product cannot overflow. Division cuts toward zero,
            // which makes the bound exact: for int32 and d = 8 it is -214748364, so -2147483648 is
            // still reached; for d = 9 it is -214748363 and the same value clamps.
            if (value < (lo + d) / 10) return lo;
            value = value * 10 - d;
            if (value < lo) return lo;
        } else {
            // The mirror of the negative test: for int32 and d = 7 the bound is 214748364, so
            // 2147483647 passes, while a last digit of 8 lowers the bound to 214748363 and clamps.
            if (value > (hi - d) / 10) return hi;
            value = value * 10 + d;
            if (value > hi) return hi;
        }
    }
    return value;
}

// The longest prefix (after blanks) that is a decimal real: sign, digits, fraction, exponent.
// Empty when there is no digit before the exponent.
std::string_view realPrefix(std::string_view text) {
    text = skipBlanks(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" are numbers but "." and
    // "-" are not.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with j and moves i only once an exponent digit is found: "2e5x" yields
        // "2e5", while "2e+" yields just "2".
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return text.substr(0, i);
}

// strtod follows the process locale, which a text library may have changed; the readings are
// always in the "C" form with a "." decimal point.
locale_t cLocale() {
    // Initialised once, even when several threads arrive together, and kept for the life of the
    // process because every later reading uses it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

template <class T>
T clampReal(double v) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    // Compare in double: the bounds of int32 are exact there, and for int64 the largest double
    // below 2^63 is the last one that converts without overflow.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // INT64_MAX has no exact double and rounds up to 2^63, so the test below must be >=: a value
    // of exactly 2^63 would otherwise overflow in the cast.
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

template <class T>
T clampInteger(int64_t v) {
    if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

template <class T>
T clampUnsigned(uint64_t v) {
    // The limit is widened to unsigned so that both sides compare as uint64_t; a stored 2^63
    // therefore gives INT64_MAX rather than a negative number. No lower bound is needed.
    if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Integer readings of a JSON value, for T = int32_t or int64_t.
template <class T>
std::optional<T> integerReading(const Json& value) {
    // Signed and unsigned integers are separate JSON types, and each must be fetched as its own
    // type: an unsigned value above INT64_MAX would wrap if read as int64_t.
    switch (value.type()) {
    case Json::value_t::number_integer:
        return clampInteger<T>(value.get<int64_t>());
    case Json::value_t::number_unsigned:
        return clampUnsigned<T>(value.get<uint64_t>());
    case Json::value_t::number_float:
        return clampReal<T>(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::string: {
        const auto& s = value.get_ref<const std::string&>();
        // The limits of T go into the scan itself, so the result already fits and the cast loses
        // nothing.
        return static_cast<T>(readInteger(s, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

// Requires i < text.size(), since the first byte is read unchecked. On a 0 answer *out is left
// untouched, so callers must look at the count first. Example: the bytes E5 85 83 start with cp =
// 5, then become 0x145 and finally 0x5143, with a count of 3.
std::size_t utf8Sequence(std::string_view text, std::size_t i, char32_t* out) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = b(i);
    std::size_t n;
    char32_t cp;
    if (c < 0x80) {
        *out = c;
        // The lead ranges below leave out C0 and C1, which could only begin overlong forms, and F5
        // and above, which would pass U+10FFFF. A stray continuation byte (80 to BF) falls through
        // to the 0 answer too.
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads the following bytes without a bounds check; a
    // sequence cut off by the end of the text is malformed.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *out = cp;
    return n;
}

namespace {

// Calls f once per character, in order. A malformed position yields U+FFFD and advances a single
// byte, so the walk always ends and resumes at the next possible lead byte: a text ending in the
// cut-off bytes E5 85 gives two replacement characters.
template <class F>
void forEachCharacter(std::string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0xFFFD;
        std::size_t n = utf8Sequence(text, i, &cp);
        if (n == 0) {
            cp = 0xFFFD;
            n = 1;
        }
        f(cp);
        i += n;
    }
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Nothing when the key is missing or its value is not a number; a boolean does not count as one.
std::optional<double> numberMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The fewest digits that read back to the same value, laid out as printf's "%g" lays out
// seventeen significant digits: plain decimals for exponents from -4 to 16, else "1e+21".
template <class T>
std::string shortestRealText(T value) {
    // NaN, the infinities and zero are answered first because the digit handling below expects a
    // finite value in the form d.ddde+XX.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    std::array<char, 64> buf;
    // Without a precision argument to_chars picks the shortest digits for the type T itself, which
    // is why float and double need their own instantiations. The output has no terminator, so its
    // length comes from r.ptr.
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string_view sci(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));  // -d.ddde+XX
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    std::string digits(1, sci[0]);
    // Drops the point: "1.25e+01" gives the digits "125" with exponent 1. With a single digit
    // there is no point, and 'e' stands at index 1.
    if (e > 1) digits += sci.substr(2, e - 2);
    std::string_view expText = sci.substr(e + 1);
    bool negativeExp = expText.front() == '-';
    int exp = 0;
    // Starts after the sign because from_chars does not accept a leading '+'.
    std::from_chars(expText.data() + 1, expText.data() + expText.size(), exp);
    if (negativeExp) exp = -exp;

    const int n = static_cast<int>(digits.size());
    if (exp < -4 || exp >= 17) {
        out += digits[0];
        if (n > 1) out += '.' + digits.substr(1);
        out += negativeExp ? "e-" : "e+";
        // Copies the exponent digits as to_chars wrote them, at least two, so 0.00001 becomes
        // "1e-05".
        out += std::string(expText.substr(1));
    } else if (exp < 0) {
        // For 0.00015 the digits are "15" and exp is -4: three zeros follow the point.
        out += "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    } else if (n <= exp + 1) {
        // A whole number is padded up to its last place: 1500 has the digits "15" and exp 3, so
        // two zeros are added and no point is written.
        out += digits + std::string(static_cast<std::size_t>(exp + 1 - n), '0');
    } else {
        // The point goes after exp + 1 digits: "125" with exp 1 becomes "12.5".
        out += digits.substr(0, static_cast<std::size_t>(exp + 1)) + '.' + digits.substr(static_cast<std::size_t>(exp + 1));
    }
    return out;
}

}  // namespace

// ---- Texts ------------------------------------------------------------------------------------

int32_t intValue(std::string_view text) {
    return static_cast<int32_t>(
        readInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t longLongValue(std::string_view text) {
    return readInteger(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

double doubleValue(std::string_view text) {
    // The copy supplies the terminator strtod_l needs, which a string_view does not promise. It
    // also limits strtod_l to the scanned prefix, so its hexadecimal, "inf" and "nan" forms cannot
    // get through.
    std::string prefix(realPrefix(text));
    if (prefix.empty()) return 0.0;
    return strtod_l(prefix.c_str(), nullptr, cLocale());
}

std::optional<double> strictDoubleValue(std::string_view text) {
    text = skipBlanks(text);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    const std::string_view prefix = realPrefix(text);
    // Both blanks ends are already trimmed, so a prefix shorter than the text means something
    // follows the number.
    if (prefix.empty() || prefix.size() != text.size()) return std::nullopt;
    const double value = strtod_l(std::string(prefix).c_str(), nullptr, cLocale());
    // A text such as "1e999" has a valid form but overflows to infinity, and is refused here.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

float floatValue(std::string_view text) {
    std::string prefix(realPrefix(text));
    if (prefix.empty()) return 0.0f;
    // Converts straight to float; going through double could round twice and land on a
    // neighbouring float.
    return strtof_l(prefix.c_str(), nullptr, cLocale());
}

bool boolValue(std::string_view text) {
    text = skipBlanks(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Nothing left after the sign and zeros, as in "", "-" or "000", is false. Only the next
    // character counts otherwise, so "0.5" is false here although doubleValue() gives 0.5.
    if (i >= text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// ---- JSON values ------------------------------------------------------------------------------

bool hasReading(const Json& value) { return value.is_number() || value.is_boolean() || value.is_string(); }

std::optional<int32_t> intReading(const Json& value) { return integerReading<int32_t>(value); }

std::optional<int64_t> longLongReading(const Json& value) { return integerReading<int64_t>(value); }

std::optional<double> doubleReading(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) return doubleValue(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<float> floatReading(const Json& value) {
    // Texts go to floatValue() before the double path is tried, which keeps their single rounding;
    // numbers and booleans are narrowed from double.
    if (value.is_string()) return floatValue(value.get_ref<const std::string&>());
    if (auto d = doubleReading(value)) return static_cast<float>(*d);
    return std::nullopt;
}

std::optional<bool> boolReading(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<int64_t>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<uint64_t>() != 0;
    case Json::value_t::number_float:
        // NaN differs from 0, so it reads as true here, while the integer readings give 0 for it.
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        return boolValue(value.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

std::optional<std::string> stringReading(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return value.get<std::string>();
    case Json::value_t::boolean:
        return numberText(value.get<bool>());
    case Json::value_t::number_integer:
        return integerText(value.get<int64_t>());
    case Json::value_t::number_unsigned:
        return integerText(value.get<uint64_t>());
    case Json::value_t::number_float:
        return numberText(value.get<double>());
    default:
        return std::nullopt;
    }
}

// ---- Numbers as texts --------------------------------------------------------------------------

std::string numberText(bool value) { return value ? "1" : "0"; }

std::string numberText(double value) { return shortestRealText(value); }

std::string numberText(float value) { return shortestRealText(value); }

std::string integerText(int64_t value) { return std::to_string(value); }
std::string integerText(uint64_t value) { return std::to_string(value); }

// ---- Comparison ------------------------------------------------------------------------------

int caseInsensitiveCompare(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compares as unsigned bytes, so non-ASCII bytes sort after ASCII whether or not char is
        // signed on the platform.
        auto x = static_cast<unsigned char>(foldAscii(a[i]));
        auto y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // With equal folded bytes up to the shorter length, the shorter text comes first: "ab" before
    // "ABC".
    return a.size() < b.size() ? -1 : 1;
}

bool caseInsensitiveEquals(std::string_view a, std::string_view b) {
    // Folding never changes a length, so texts of different sizes are rejected without comparing
    // bytes.
    return a.size() == b.size() && caseInsensitiveCompare(a, b) == 0;
}

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = foldAscii(c);
    return out;
}

// ---- Lengths ---------------------------------------------------------------------------------

std::size_t utf16Length(std::string_view text) {
    std::size_t n = 0;
    forEachCharacter(text, [&](char32_t cp) { n += cp > 0xFFFF ? 2 : 1; });
    return n;
}

std::size_t codePointLength(std::string_view text) {
    std::size_t n = 0;
    forEachCharacter(text, [&](char32_t) { ++n; });
    return n;
}

void appendUtf16(std::string_view text, std::u16string& out) {
    forEachCharacter(text, [&](char32_t cp) {
        if (cp > 0xFFFF) {
            // Splits the 20 bits left after the subtraction into a surrogate pair: U+1F600 becomes
            // 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    });
}

bool isValidUtf8(std::string_view text) {
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        // Uses the decoder directly, since forEachCharacter() would hide a malformed byte behind
        // U+FFFD.
        std::size_t n = utf8Sequence(text, i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// ---- Geometry ----------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "{" << numberText(p.x) << ", " << numberText(p.y) << "}";
}
std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << "{" << numberText(s.width) << ", " << numberText(s.height) << "}";
}
std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << "{" << r.origin << ", " << r.size << "}"; }

Json dictionaryRepresentation(const Point& point) {
    Json j = Json::object();
    j["X"] = point.x;
    j["Y"] = point.y;
    return j;
}

Json dictionaryRepresentation(const Size& size) {
    Json j = Json::object();
    j["Width"] = size.width;
    j["Height"] = size.height;
    return j;
}

// The four keys sit side by side in one object rather than nested, so the point and size readers
// can each take their part from it.
Json dictionaryRepresentation(const Rect& rect) {
    Json j = Json::object();
    j["X"] = rect.origin.x;
    j["Y"] = rect.origin.y;
    j["Width"] = rect.size.width;
    j["Height"] = rect.size.height;
    return j;
}

std::optional<Point> pointFromDictionaryRepresentation(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto x = numberMember(value, "X"), y = numberMember(value, "Y");
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

std::optional<Size> sizeFromDictionaryRepresentation(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto w = numberMember(value, "Width"), h = numberMember(value, "Height");
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

std::optional<Rect> rectFromDictionaryRepresentation(const Json& value) {
    // Both helpers check for an object themselves and ignore keys they do not need; if either part
    // is incomplete, there is no rectangle.
    auto origin = pointFromDictionaryRepresentation(value);
    auto size = sizeFromDictionaryRepresentation(value);
    if (!origin || !size) return std::nullopt;
    return Rect{*origin, *size};
}

}  // namespace orv
