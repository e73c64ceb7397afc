#pragma once
// The platform's value semantics, in one place: how texts and JSON values read as numbers and
// flags, how numbers become texts, case-insensitive comparison, text lengths as the phone
// counted them, and the dictionary form of geometry values. Every layer reads values through
// these functions, so that "12abc" reads as 12 everywhere and not only where someone remembered.
//
// Thread-safety: any thread (pure functions).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Json.h"

namespace orv {

namespace detail {
// Json converts itself implicitly to a text, which would turn intValue(json) into a throw at run
// time for numbers. The readers below refuse Json arguments at compile time instead; JSON
// values go through the *Reading functions.
template <class T>
concept IsJson = std::same_as<std::remove_cvref_t<T>, Json>;
}  // namespace detail

// ---- Readings of texts ---------------------------------------------------------------------
// Leading white space (blank, tab, line breaks) is skipped, then an optional sign, then the
// digits up to the first other character: "  -12abc" reads as -12, "abc" and "" as 0.

// Clamps to INT32_MIN / INT32_MAX when the digits do not fit.
int32_t intValue(std::string_view text);
// Clamps to INT64_MIN / INT64_MAX when the digits do not fit.
int64_t longLongValue(std::string_view text);
// Decimal reals with an optional fraction and exponent ("1.5e3", ".5", "5."); no hexadecimal,
// no "inf" or "nan". Too large a value reads as an infinity, too small a one as 0.
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// The text when it is one decimal real (as doubleValue reads it) and nothing else, white
// space around it allowed: " 60.00 " is 60; "", "60元", "0x3C", "inf" and a value too large
// for a double are nothing.
std::optional<double> strictDoubleValue(std::string_view text);
// True when, after white space, an optional sign and any leading zeros, the next character is
// one of "YyTt" or a digit 1-9: "YES", "true", "007", "-1" are true; "0", "no", "" are false.
bool boolValue(std::string_view text);

template <detail::IsJson T> int32_t intValue(T&&) = delete;
template <detail::IsJson T> int64_t longLongValue(T&&) = delete;
template <detail::IsJson T> double doubleValue(T&&) = delete;
template <detail::IsJson T> float floatValue(T&&) = delete;
template <detail::IsJson T> bool boolValue(T&&) = delete;

// ---- Readings of JSON values -----------------------------------------------------------------
// Numbers, booleans and texts offer readings; null, objects and arrays do not, and the *Reading
// functions answer nothing for them so that callers can apply their own defaults.
// - texts read by the text rules above;
// - booleans read as 1 / 0;
// - integers out of the asked type's range clamp to it; reals read as integers are cut toward
//   zero and clamp (NaN reads as 0);
// - a flag of a number is true when the number is not 0.
bool hasReading(const Json& value);
std::optional<int32_t> intReading(const Json& value);
std::optional<int64_t> longLongReading(const Json& value);
std::optional<double> doubleReading(const Json& value);
std::optional<float> floatReading(const Json& value);
std::optional<bool> boolReading(const Json& value);
// The text reading: a text as it is; a number or a boolean as numberText() gives it.
std::optional<std::string> stringReading(const Json& value);

// ---- Numbers as texts ----------------------------------------------------------------------
// Integers in decimal; flags as "1" / "0"; reals in the shortest form that reads back to the
// same value, without a trailing ".0": 0.1 -> "0.1", 3.0 -> "3", 1e21 -> "1e+21". A float is
// written as the shortest float, so 0.1f gives "0.1" and not its double expansion.
std::string numberText(bool value);
std::string numberText(double value);
std::string numberText(float value);
std::string integerText(int64_t value);
std::string integerText(uint64_t value);
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string numberText(T value) {
    if constexpr (std::is_signed_v<T>)
        return integerText(static_cast<int64_t>(value));
    else
        return integerText(static_cast<uint64_t>(value));
}

// ---- Case-insensitive comparison -------------------------------------------------------------
// Folds ASCII letters only; every other byte (all of non-ASCII UTF-8) compares as it is. That
// is enough for the keys, schemes and host names compared this way. Answers -1, 0 or 1, ordered
// by the folded bytes.
int caseInsensitiveCompare(std::string_view a, std::string_view b);
bool caseInsensitiveEquals(std::string_view a, std::string_view b);
// The text with its ASCII letters in lower case, by the same folding: unlike std::tolower it
// does not follow the process's locale.
std::string asciiLowercase(std::string_view text);

// ---- Lengths of UTF-8 texts ----------------------------------------------------------------
// Lengths as the phone counted characters: UTF-16 units (a character beyond U+FFFF counts 2),
// or code points where characters are meant. A byte that is not part of valid UTF-8 counts as
// one character (the replacement character it would be shown as).
std::size_t utf16Length(std::string_view text);
std::size_t codePointLength(std::string_view text);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); the empty text is valid.
bool isValidUtf8(std::string_view text);
// Decodes the UTF-8 character at text[i] into *out; answers its byte count, or 0 when the byte
// there does not start a well-formed character.
std::size_t utf8Sequence(std::string_view text, std::size_t i, char32_t* out);
// Appends the UTF-16 units of a UTF-8 text to out, each byte that is not part of valid UTF-8
// as one U+FFFD (the lengths above count the same units).
void appendUtf16(std::string_view text, std::u16string& out);

// ---- Geometry values and their dictionary form -------------------------------------------------
// Point, Size and Rect themselves live in Geometry.h.

// The platform's dictionary form: {"X", "Y"}, {"Width", "Height"}, {"X", "Y", "Width",
// "Height"}, each a JSON number.
Json dictionaryRepresentation(const Point& point);
Json dictionaryRepresentation(const Size& size);
Json dictionaryRepresentation(const Rect& rect);
// Nothing unless the value is an object holding every needed key as a number (texts do not
// count here, as on the phone).
std::optional<Point> pointFromDictionaryRepresentation(const Json& value);
std::optional<Size> sizeFromDictionaryRepresentation(const Json& value);
std::optional<Rect> rectFromDictionaryRepresentation(const Json& value);

}  // namespace orv
