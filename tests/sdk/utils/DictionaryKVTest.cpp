// Typed reads (ConcreteKV) and writes (DictionaryExtending) on JSON dictionaries.
#include <gtest/gtest.h>
#include "platform/foundation/JsonValue.h"

#include "sdk/utils/ConcreteKV.h"
#include "sdk/utils/DictionaryExtending.h"
#include "sdk/utils/KSVJsonUtils.h"

using namespace orv::sdk;

using orv::Json;

namespace {

TEST(DictionaryKVTest, TypedReadsFollowTheConversionRules) {
    // One value of each kind, so a read that meets the wrong kind shows its fallback instead of
    // failing.
    Json d = Json::parse(R"({"s":"x","n":7,"z":null,"l":[1],"t":"YES","f":"0","b":false,"r":2.75,
                             "u":"a%20b+c","bad":"%ff","sel":"reloadData:","e":""})");
    EXPECT_EQ(stringValueForKey(d, "s"), "x");
    EXPECT_EQ(stringValueForKey(d, "n"), "7");
    EXPECT_EQ(stringValueForKey(d, "z"), "");
    EXPECT_EQ(stringValueForKey(d, "missing"), "");
    // Only this call tells a null from a missing key, as the text read gives "" for both.
    EXPECT_TRUE(hasValueForKey(d, "z"));
    EXPECT_FALSE(hasValueForKey(d, "missing"));

    EXPECT_EQ(intValueForKey(d, "s"), 0);
    EXPECT_EQ(intValueForKey(d, "n"), 7);
    EXPECT_EQ(intValueForKey(d, "l"), 0);
    // The fraction is cut off, not rounded: 2.75 reads as 2, not 3.
    EXPECT_EQ(longValueForKey(d, "r"), 2);
    EXPECT_EQ(longLongValueForKey(d, "n"), 7);
    EXPECT_EQ(doubleValueForKey(d, "r"), 2.75);
    EXPECT_EQ(floatValueForKey(d, "r"), 2.75f);
    EXPECT_EQ(doubleValueForKey(d, "z"), 0.0);

    // Texts are judged by content, so "YES" is true though it holds no number and "0" is false
    // though it is not empty.
    EXPECT_TRUE(boolValueForKey(d, "t"));
    EXPECT_FALSE(boolValueForKey(d, "f"));
    EXPECT_FALSE(boolValueForKey(d, "b"));
    EXPECT_TRUE(boolValueForKey(d, "n"));
    EXPECT_FALSE(boolValueForKey(d, "l"));

    EXPECT_EQ(cStringForKey(d, "n"), "7");
    // Unlike stringValueForKey, which gives "" here, a null yields no C string at all.
    EXPECT_EQ(cStringForKey(d, "z"), std::nullopt);
    EXPECT_EQ(selectorForKey(d, "sel"), "reloadData:");
    EXPECT_EQ(selectorForKey(d, "e"), std::nullopt);
    EXPECT_EQ(selectorForKey(d, "missing"), std::nullopt);
    // Both "%20" and "+" become blanks. The byte from "%ff" is not UTF-8, so that read gives
    // nothing, while a missing key gives an empty text.
    EXPECT_EQ(urlValueForKey(d, "u"), "a b c");
    EXPECT_EQ(urlValueForKey(d, "bad"), std::nullopt);
    EXPECT_EQ(urlValueForKey(d, "missing"), "");

    // Something other than a dictionary reads as an empty one.
    for (const Json& notDict : {Json(), Json::array({1}), Json("s")}) {
        // Key "0" must not be taken as an index, or the list [1] would answer 1 here.
        EXPECT_EQ(intValueForKey(notDict, "0"), 0);
        EXPECT_EQ(stringValueForKey(notDict, "0"), "");
        EXPECT_FALSE(hasValueForKey(notDict, "0"));
    }
}

TEST(DictionaryKVTest, GeometryIsWrittenAndReadInItsDictionaryForm) {
    // Starts as null, not as an object; the first setter turns it into a dictionary.
    Json d;
    setRect(d, orv::Rect{{10, 20}, {300, 44.5}}, "frame");
    setPoint(d, orv::Point{-1, 2}, "center");
    setSize(d, orv::Size{3, 4}, "size");
    // Comparing the text also fixes the member order and shows that whole numbers stay floating
    // point, 10 being written as 10.0.
    EXPECT_EQ(d["frame"].dump(), R"({"X":10.0,"Y":20.0,"Width":300.0,"Height":44.5})");
    EXPECT_EQ(rectValueForKey(d, "frame"), (orv::Rect{{10, 20}, {300, 44.5}}));
    EXPECT_EQ(pointValueForKey(d, "center"), (orv::Point{-1, 2}));
    EXPECT_EQ(sizeValueForKey(d, "size"), (orv::Size{3, 4}));

    d["text"] = "{{0,0},{1,1}}";
    // Height is absent, so the whole rect falls back to the default rather than being filled from
    // the three members present.
    d["partial"] = Json::parse(R"({"X":1,"Y":1,"Width":1})");
    EXPECT_EQ(rectValueForKey(d, "text"), orv::Rect{});
    EXPECT_EQ(rectValueForKey(d, "partial"), orv::Rect{});
    EXPECT_EQ(rectValueForKey(d, "missing"), orv::Rect{});
    EXPECT_EQ(sizeValueForKey(d, "center"), orv::Size{});
}

TEST(DictionaryKVTest, NumberWritesKeepTheirTypeAndValue) {
    Json d;
    setIntValue(d, -7, "i");
    setBoolValue(d, true, "b");
    setDoubleValue(d, 0.25, "d");
    // Widened to a double without care, 0.1f would be written as 0.10000000149011612; the text
    // expected below is 0.1.
    setFloatValue(d, 0.1f, "f");
    // This is 2^53 + 1, which a double cannot hold; a detour through one would end in 992 instead
    // of 993.
    setLongLongValue(d, 9007199254740993LL, "ll");
    setLongValue(d, 5000000000LL, "l");
    EXPECT_EQ(KSVJsonUtils::stringEncodingJsonObject(d),
              R"({"i":-7,"b":true,"d":0.25,"f":0.1,"ll":9007199254740993,"l":5000000000})");
    EXPECT_EQ(floatValueForKey(d, "f"), 0.1f);
    // A 64-bit argument is kept whole; only a 32-bit reader clamps it.
    EXPECT_EQ(longLongValueForKey(d, "l"), 5000000000LL);
    EXPECT_EQ(longValueForKey(d, "l"), INT32_MAX);

    // Writes into something other than a dictionary are ignored.
    Json list = Json::array();
    setIntValue(list, 1, "i");
    setURLStringValue(list, "x", "k");
    EXPECT_EQ(list, Json::array());
}

TEST(DictionaryKVTest, CStringAndSelectorWrites) {
    // Every key starts with a value, so one that is absent afterwards was removed by the write,
    // not just skipped.
    Json d = Json::parse(R"({"a":"old","b":"old","c":"old","d":"old"})");
    setCString(d, "北京", "a");
    setCString(d, nullptr, "b");
    setCString(d, "", "c");
    setCString(d, "\xff\xfe", "d");  // no text can be made of these bytes
    EXPECT_EQ(d, Json::parse(R"({"a":"北京"})"));

    setSelector(d, "didSelect:", "sel");
    // An empty selector leaves the old value in place, whereas an empty C string removes the key.
    setSelector(d, "", "a");
    EXPECT_EQ(selectorForKey(d, "sel"), "didSelect:");
    EXPECT_EQ(stringValueForKey(d, "a"), "北京");
}

TEST(DictionaryKVTest, UrlStringWritesEscapeTextsAndNumbersAndIgnoreTheRest) {
    Json d;
    setURLStringValue(d, " &/ü~", "text");
    setURLStringValue(d, 3, "n");
    setURLStringValue(d, 2.5, "r");
    // Booleans are stored as the text "1", not as a JSON true.
    setURLStringValue(d, true, "flag");
    setURLStringValue(d, "keep", "kept");
    // Containers and null neither replace "keep" nor create the key "absent".
    setURLStringValue(d, Json::array({1}), "kept");
    setURLStringValue(d, Json(), "kept");
    setURLStringValue(d, Json::object(), "absent");
    EXPECT_EQ(KSVJsonUtils::stringEncodingJsonObject(d),
              R"({"text":"%20%26%2F%C3%BC~","n":"3","r":"2.5","flag":"1","kept":"keep"})");
}

}  // namespace
