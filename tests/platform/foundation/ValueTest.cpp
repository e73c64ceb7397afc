/*
 * Pins down how loosely typed values are read: texts and JSON values as numbers, booleans and
 * strings, numbers written back as texts, and the comparing, measuring and converting of texts.
 * Most tests run a table in which one row holds an input and its expected results, with a trace
 * naming the row on failure. The lenient text readers fall back to 0 or false, whereas the strict
 * reader and the JSON readers return an empty optional when there is nothing to read. Geometry
 * closes the file with a round trip through a JSON dictionary.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>
#include "platform/foundation/JsonValue.h"

#include <cmath>
#include <limits>

using orv::Json;

namespace {

// The numeric readers skip leading blanks, take a sign and as much of a number as follows, and
// ignore the rest; without a number they give 0. Integers know no exponent, so "1e3" is 1 as an
// integer but 1000 as a double. Values out of range stop at the limit of the type: "2147483648" is
// 2147483647 as an int and unchanged as a long long.
struct TextCase {
    const char* text;
    // Rows spell the lowest value as -2147483647 - 1 because C++ has no negative literals and
    // 2147483648 does not fit a 32-bit int.
    int32_t asInt;
    int64_t asLongLong;
    double asDouble;
    // Not derived from the numbers. After blanks, a sign and zeros, the next character decides: a
    // digit 1 to 9 or a Y or T in either case means true. So " -00y" is true with the number 0,
    // and ".5" is false with the number 0.5.
    bool asBool;
};

// One row per text: what every reader makes of it.
const TextCase kTexts[] = {
    {"", 0, 0, 0.0, false},
    {"abc", 0, 0, 0.0, false},
    {"12", 12, 12, 12.0, true},
    {"  \t\n-12abc", -12, -12, -12.0, true},
    {"+7", 7, 7, 7.0, true},
    {"12.9", 12, 12, 12.9, true},
    {"1e3", 1, 1, 1000.0, true},
    {"1e", 1, 1, 1.0, true},
    {".5", 0, 0, 0.5, false},
    {"5.", 5, 5, 5.0, true},
    {"- 3", 0, 0, 0.0, false},
    {"0x1F", 0, 0, 0.0, false},
    {"inf", 0, 0, 0.0, false},
    {"007", 7, 7, 7.0, true},
    {"000", 0, 0, 0.0, false},
    {"-1", -1, -1, -1.0, true},
    {"YES", 0, 0, 0.0, true},
    {"yes", 0, 0, 0.0, true},
    {"true", 0, 0, 0.0, true},
    {"T", 0, 0, 0.0, true},
    {"no", 0, 0, 0.0, false},
    {"false", 0, 0, 0.0, false},
    {" -00y", 0, 0, 0.0, true},
    {"2147483647", 2147483647, 2147483647LL, 2147483647.0, true},
    {"2147483648", 2147483647, 2147483648LL, 2147483648.0, true},
    {"-2147483649", -2147483647 - 1, -2147483649LL, -2147483649.0, true},
    {"9223372036854775807", 2147483647, std::numeric_limits<int64_t>::max(), 9223372036854775807.0, true},
    {"99999999999999999999", 2147483647, std::numeric_limits<int64_t>::max(), 1e20, true},
    {"-9223372036854775808", -2147483647 - 1, std::numeric_limits<int64_t>::min(), -9223372036854775808.0, true},
    {"-99999999999999999999", -2147483647 - 1, std::numeric_limits<int64_t>::min(), -1e20, true},
    {"中文12", 0, 0, 0.0, false},
};

TEST(ValueTest, TextReadingsFollowThePlatformRules) {
    for (const auto& c : kTexts) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(orv::intValue(c.text), c.asInt);
        EXPECT_EQ(orv::longLongValue(c.text), c.asLongLong);
        EXPECT_DOUBLE_EQ(orv::doubleValue(c.text), c.asDouble);
        // Float has no column of its own; the expected double is narrowed instead.
        EXPECT_FLOAT_EQ(orv::floatValue(c.text), static_cast<float>(c.asDouble));
        EXPECT_EQ(orv::boolValue(c.text), c.asBool);
    }
}

// A text that must be a number and nothing else (a price, a coordinate) reads only when it is
// one, in the "C" form whatever the process locale.
TEST(ValueTest, StrictRealReadingsTakeOneNumberAndNothingElse) {
    const struct {
        const char* text;
        // Empty means "not a number", which keeps a bad text apart from a genuine 0. Blanks around
        // the number are allowed, but "1e", which the lenient reader takes as 1, is refused, and
        // so is "1e400", which does not fit a double.
        std::optional<double> value;
    } cases[] = {
        {"60", 60.0},          {" 60.00\t", 60.0},   {"-39.9163", -39.9163}, {"+.5", 0.5},
        {"5.", 5.0},           {"1.5e3", 1500.0},    {"", std::nullopt},     {" ", std::nullopt},
        {"60元", std::nullopt}, {"6 0", std::nullopt}, {"1e", std::nullopt},   {"0x3C", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt}, {"60,5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(orv::strictDoubleValue(c.text), c.value);
    }
}

TEST(ValueTest, RealTextsAtTheEdgesOfTheRange) {
    // The lenient reader does not refuse texts beyond the range: too large gives infinity, too
    // small gives 0.
    EXPECT_TRUE(std::isinf(orv::doubleValue("1e400")));
    EXPECT_EQ(orv::doubleValue("1e-400"), 0.0);
    // 1e40 fits a double but exceeds the largest float, about 3.4e38.
    EXPECT_TRUE(std::isinf(orv::floatValue("1e40")));
    // The float reading rounds the text once, not through a double.
    EXPECT_EQ(orv::floatValue("0.1"), 0.1f);
}

// Null, lists and dictionaries have no reading of any type, so a row's columns are either all set
// or all empty. A text that holds no number still has readings: "abc" gives 0 and false.
struct JsonCase {
    const char* json;
    std::optional<int32_t> asInt;
    std::optional<int64_t> asLongLong;
    std::optional<double> asDouble;
    // A JSON number is true when it is not zero, so 0.1 is true even though its integer reading is
    // 0. A JSON text follows the rules for texts.
    std::optional<bool> asBool;
    std::optional<std::string> asString;
};

// Large numbers stop at the limit instead of wrapping: 4294967296 is 2 to the 32nd, whose low 32
// bits are all zero, yet the int reading is 2147483647.
const JsonCase kJsonValues[] = {
    {"12", 12, 12, 12.0, true, "12"},
    {"-3", -3, -3, -3.0, true, "-3"},
    {"0", 0, 0, 0.0, false, "0"},
    {"3.0", 3, 3, 3.0, true, "3"},
    {"0.1", 0, 0, 0.1, true, "0.1"},
    {"-2.7", -2, -2, -2.7, true, "-2.7"},
    {"1e21", 2147483647, std::numeric_limits<int64_t>::max(), 1e21, true, "1e+21"},
    {"-1e300", -2147483647 - 1, std::numeric_limits<int64_t>::min(), -1e300, true, "-1e+300"},
    {"4294967296", 2147483647, 4294967296LL, 4294967296.0, true, "4294967296"},
    {"18446744073709551615", 2147483647, std::numeric_limits<int64_t>::max(), 18446744073709551615.0, true,
     "18446744073709551615"},
    {"true", 1, 1, 1.0, true, "1"},
    {"false", 0, 0, 0.0, false, "0"},
    {"\"12abc\"", 12, 12, 12.0, true, "12abc"},
    {"\"abc\"", 0, 0, 0.0, false, "abc"},
    {"\"\"", 0, 0, 0.0, false, ""},
    {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"[1]", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"{\"a\":1}", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
};

TEST(ValueTest, JsonReadingsAndTheirAbsence) {
    for (const auto& c : kJsonValues) {
        SCOPED_TRACE(std::string("json ") + c.json);
        Json v = Json::parse(c.json);
        // The int column can stand for all the others here because a row never mixes set and empty
        // columns.
        EXPECT_EQ(orv::hasReading(v), c.asInt.has_value());
        EXPECT_EQ(orv::intReading(v), c.asInt);
        EXPECT_EQ(orv::longLongReading(v), c.asLongLong);
        EXPECT_EQ(orv::doubleReading(v), c.asDouble);
        EXPECT_EQ(orv::boolReading(v), c.asBool);
        EXPECT_EQ(orv::stringReading(v), c.asString);
        // Only the presence of a float reading is checked, not its value.
        EXPECT_EQ(orv::floatReading(v).has_value(), c.asDouble.has_value());
    }
    // A NaN that reached a value in code reads as 0, never as an undefined conversion.
    EXPECT_EQ(orv::intReading(Json(std::nan(""))), 0);
}

TEST(ValueTest, NumbersAsTexts) {
    EXPECT_EQ(orv::numberText(0.1), "0.1");
    EXPECT_EQ(orv::numberText(3.0), "3");
    EXPECT_EQ(orv::numberText(-0.5), "-0.5");
    // Sixteen digits are enough for this value to read back unchanged, so no seventeenth is
    // written.
    EXPECT_EQ(orv::numberText(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(orv::numberText(123456789012.0), "123456789012");
    // Plain decimals as "%g" with seventeen digits would lay them out, with the fewest digits.
    EXPECT_EQ(orv::numberText(1e12), "1000000000000");
    EXPECT_EQ(orv::numberText(1e16), "10000000000000000");
    // Exponent form starts at an exponent of 17, so 1e16 is still written out. At the small end
    // 0.0001 is the last plain power of ten, and exponents have at least two digits, as in
    // "1e-05".
    EXPECT_EQ(orv::numberText(1.5e17), "1.5e+17");
    EXPECT_EQ(orv::numberText(0.0001), "0.0001");
    EXPECT_EQ(orv::numberText(0.00001), "1e-05");
    EXPECT_EQ(orv::numberText(-1.25e-7), "-1.25e-07");
    EXPECT_EQ(orv::numberText(12.5), "12.5");
    EXPECT_EQ(orv::numberText(1e300), "1e+300");
    EXPECT_EQ(orv::numberText(-0.0), "-0");
    // A float needs its own shortest form; widened to a double first, it would print as
    // 0.10000000149011612.
    EXPECT_EQ(orv::numberText(0.1f), "0.1");
    EXPECT_EQ(orv::numberText(true), "1");
    EXPECT_EQ(orv::numberText(false), "0");
    EXPECT_EQ(orv::numberText(42), "42");
    // Integers must not pass through a double, which is exact only up to 2 to the 53rd and would
    // spoil the last digits of the uint64_t maximum.
    EXPECT_EQ(orv::numberText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(orv::numberText(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    // Every real text reads back to the same value.
    for (double d : {0.1, 1e-7, 2.5e300, 1.0 / 7.0, 1e21})
        EXPECT_EQ(orv::doubleValue(orv::numberText(d)), d) << d;
}

TEST(ValueTest, CaseInsensitiveComparisonFoldsAsciiOnly) {
    struct {
        const char* a;
        const char* b;
        // Exactly -1, 0 or 1, since the test compares the value and not just its sign. A text that
        // is a prefix of the other sorts first, as "ab" does before "AB c".
        int result;
    } cases[] = {
        {"Orvianta", "orvIANTA", 0},
        {"abc", "ABD", -1},
        {"b", "A", 1},
        {"ab", "AB c", -1},
        {"", "", 0},
        {"", "a", -1},
        {"中文", "中文", 0},
        {"É", "é", -1},  // not folded: the bytes C3 89 sort before C3 A9
        {"[", "a", -1},  // folding to lower case puts "[" before the letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(orv::caseInsensitiveCompare(c.a, c.b), c.result);
        // Swapping the arguments must flip the sign, or sorting with this comparison would be
        // inconsistent.
        EXPECT_EQ(orv::caseInsensitiveCompare(c.b, c.a), -c.result);
        EXPECT_EQ(orv::caseInsensitiveEquals(c.a, c.b), c.result == 0);
    }
    // Only the letters A to Z change; the bytes of "É" pass through, so "ÉTÉ" becomes "ÉtÉ" and
    // the UTF-8 stays intact.
    EXPECT_EQ(orv::asciiLowercase("OrvIANTA-2 [Z] ÉTÉ 北京"), "orvianta-2 [z] ÉtÉ 北京");
    EXPECT_EQ(orv::asciiLowercase(""), "");
}

TEST(ValueTest, LengthsCountUtf16UnitsAndCodePoints) {
    struct {
        // Some rows split the literal, as in "\xFF" "a", because a hex escape takes in every hex
        // digit that follows and would swallow the a.
        std::string text;
        std::size_t utf16;
        std::size_t codePoints;
        // The converted text must be as long as utf16 says. Each byte that is not part of a valid
        // sequence becomes one U+FFFD, so the cut two-byte sequence gives two.
        std::u16string units;
    } cases[] = {
        {"", 0, 0, u""},
        {"abc", 3, 3, u"abc"},
        {"北京", 2, 2, u"北京"},
        {"ü~", 2, 2, u"ü~"},
        {"a\xF0\x9F\x98\x80", 3, 2, u"a\U0001F600"},  // an emoji takes two UTF-16 units
        {"\xFF" "a", 2, 2, u"\uFFFDa"},                 // a stray byte counts as one character
        {"\xE4\xB8", 2, 2, u"\uFFFD\uFFFD"},            // a cut sequence: each byte on its own
        {"\xC0\xAF", 2, 2, u"\uFFFD\uFFFD"},            // an overlong "/" is not a character
        {"\xC0\x80" "a", 3, 3, u"\uFFFD\uFFFDa"},        // nor is an overlong U+0000
        {"\xED\xA0\x80", 3, 3, u"\uFFFD\uFFFD\uFFFD"},   // nor a UTF-16 surrogate written as UTF-8
        {std::string("a\0b", 3), 3, 3, std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(orv::utf16Length(c.text), c.utf16);
        EXPECT_EQ(orv::codePointLength(c.text), c.codePoints);
        // Starting with a character already in place shows that the conversion appends and does
        // not overwrite.
        std::u16string units = u">";
        orv::appendUtf16(c.text, units);
        EXPECT_TRUE(units == u">" + c.units);
    }
}

TEST(ValueTest, GeometryRoundTripsThroughItsDictionaryForm) {
    orv::Rect r{{1.5, -2}, {320, 480}};
    Json j = orv::dictionaryRepresentation(r);
    // Comparing the dumped text fixes the key order too, and the ".0" shows that whole numbers are
    // stored as reals.
    EXPECT_EQ(j.dump(), R"({"X":1.5,"Y":-2.0,"Width":320.0,"Height":480.0})");
    EXPECT_EQ(orv::rectFromDictionaryRepresentation(j), r);
    // The point and size readers accept the full rectangle dictionary and pass over the keys they
    // do not need.
    EXPECT_EQ(orv::pointFromDictionaryRepresentation(j), r.origin);
    EXPECT_EQ(orv::sizeFromDictionaryRepresentation(j), r.size);
    EXPECT_EQ(orv::pointFromDictionaryRepresentation(Json::parse(R"({"X":1,"Y":2})")), (orv::Point{1, 2}));

    // Refused in turn are a text, a dictionary without Height, a coordinate given as text, and a
    // list. This is stricter than doubleReading, which would take "1" as a number.
    EXPECT_FALSE(orv::rectFromDictionaryRepresentation(Json("{X:1}")));
    EXPECT_FALSE(orv::rectFromDictionaryRepresentation(Json::parse(R"({"X":1,"Y":2,"Width":3})")));
    EXPECT_FALSE(orv::pointFromDictionaryRepresentation(Json::parse(R"({"X":"1","Y":2})")));
    EXPECT_FALSE(orv::sizeFromDictionaryRepresentation(Json::array({1, 2})));
}

}  // namespace
