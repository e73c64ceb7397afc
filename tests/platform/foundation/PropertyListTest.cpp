/*
 * Checks property lists by pushing values through writing and reading and comparing the ends. One
 * sample value holding the different kinds goes through XML text, through a file and into JSON.
 * Fixed documents pin the exact text written and the looser forms that are still read, and broken
 * ones must come back as an error value. Values nested right at and just past the depth limit show
 * that reading and writing agree on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "platform/foundation/JsonValue.h"
#include <string>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"

using orv::Plist;
using orv::PropertyList;

namespace {

// The order of the set() calls matters: the JSON test expects "text" as the first key and "list"
// as the last, so a new entry belongs between them.
Plist everyKind() {
    Plist root;
    root.set("text", Plist::string("a & b < c > d \" e ' f"));
    root.set("中文", Plist::string("北京 #?"));
    root.set("empty", Plist::string(""));
    // The smallest 64-bit integer. It is written as a subtraction because 9223372036854775808
    // alone does not fit a long long, even with a minus in front.
    root.set("negative", Plist::integer(-9223372036854775807LL - 1));
    // 0.1 has no exact binary form, so the round trip compares equal only if enough digits are
    // written to read the same double back.
    root.set("real", Plist::real(0.1));
    root.set("yes", Plist::boolean(true));
    root.set("no", Plist::boolean(false));
    root.set("date", Plist::date(1382054400));  // 2013-10-18
    // The length is given because the first byte is NUL, which would otherwise end the string at
    // once. The literal is split before "abc" because those letters are hex digits and would be
    // read as part of \xff.
    root.set("data", Plist::data(std::string("\0\x01\xfe\xff" "abc", 7)));
    Plist list = Plist::array({Plist::integer(1), Plist::array(), Plist::dictionary()});
    list.append(Plist::dictionary({{"k", Plist::string("v")}}));
    root.set("list", list);
    return root;
}

}  // namespace

TEST(PropertyList, EveryKindSurvivesWritingAndReading) {
    Plist original = everyKind();
    orv::PlistResult back = PropertyList::parse(PropertyList::serialize(original));
    ASSERT_EQ(back.error, nullptr) << back.error->description();
    EXPECT_EQ(back.value, original) << back.value;

    std::string path = orv::joinPath(orv::Sandbox::homeDirectory(), "every.plist");
    ASSERT_EQ(PropertyList::writeFile(path, original), nullptr);
    EXPECT_EQ(PropertyList::readFile(path).value, original);
}

// Compares the whole text, so header, key order and indentation are all fixed: entries of the
// outer dictionary get one tab, items of the array inside it two. An empty array is written as a
// single closed tag.
TEST(PropertyList, WritesTheUsualTabIndentedDocument) {
    Plist root;
    root.set("name", Plist::string("<x>"));
    root.set("list", Plist::array({Plist::boolean(true), Plist::real(2.5)}));
    root.set("none", Plist::array());
    EXPECT_EQ(PropertyList::serialize(root),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>name</key>\n"
              "\t<string>&lt;x&gt;</string>\n"
              "\t<key>list</key>\n"
              "\t<array>\n"
              "\t\t<true/>\n"
              "\t\t<real>2.5</real>\n"
              "\t</array>\n"
              "\t<key>none</key>\n"
              "\t<array/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PropertyList, ReadsWhatOtherWritersProduce) {
    // The document starts with a byte order mark, and its DOCTYPE has a bracketed part with a '>'
    // of its own, so skipping to the first '>' would stop too early.
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\" [ <!ENTITY e \"v\"> ]>\n"
        "<!-- rows of the settings tab -->\n"
        "<plist version=\"1.0\"><dict>\n"
        "  <key>entities</key><string>&amp;&lt;&gt;&quot;&apos;&#20013;&#x6587;</string>\n"
        "  <key>cdata</key><string><![CDATA[<b>&amp;</b>]]> tail</string>\n"
        "  <key>selfClosed</key><string/>\n"
        "  <key>commented</key><string>a<!-- gone -->b</string>\n"
        "  <key>spaced</key><integer> +42 </integer>\n"
        "  <key>flag</key><false></false>\n"
        "  <key>data</key><data>\n\tAAH+\n\t/w==\n</data>\n"
        "  <key>frac</key><date>1970-01-01T00:00:01.5Z</date>\n"
        "  <key>old</key><date>1969-12-31T23:59:59Z</date>\n"
        "  <key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>\n"
        "  <key>inf</key><real>-infinity</real>\n"
        "</dict></plist>\n";
    orv::PlistResult r = PropertyList::parse(xml);
    ASSERT_EQ(r.error, nullptr) << r.error->description();
    const Plist& v = r.value;
    EXPECT_EQ(v.find("entities")->stringValue(), "&<>\"'中文");
    // Inside CDATA nothing is decoded, so &amp; keeps its five characters, and the ordinary text
    // after it joins the same string.
    EXPECT_EQ(v.find("cdata")->stringValue(), "<b>&amp;</b> tail");
    EXPECT_EQ(v.find("selfClosed")->stringValue(), "");
    EXPECT_EQ(v.find("commented")->stringValue(), "ab");
    EXPECT_EQ(v.find("spaced")->integerValue(), 42);
    EXPECT_TRUE(v.find("flag")->is(Plist::Type::Boolean));
    // The tabs and line breaks inside the element are skipped: AAH+ gives 00 01 fe, and /w== gives
    // the single byte ff.
    EXPECT_EQ(v.find("data")->dataValue(), std::string("\0\x01\xfe\xff", 4));
    EXPECT_DOUBLE_EQ(v.find("frac")->dateValue(), 1.5);
    // One second before the epoch, so dates before 1970 are negative rather than refused.
    EXPECT_DOUBLE_EQ(v.find("old")->dateValue(), -1);
    EXPECT_EQ(v.find("dup")->integerValue(), 2);
    EXPECT_EQ(v.dictionaryValue().size(), 11u);  // the duplicate replaced, in place
    EXPECT_TRUE(std::isinf(v.find("inf")->realValue()));

    // A bare value without the plist element is a document too.
    EXPECT_EQ(PropertyList::parse("<array><string>x</string></array>").value,
              Plist::array({Plist::string("x")}));
}

TEST(PropertyList, MalformedInputGivesAnErrorValue) {
    // Each entry breaks one rule. Among the less obvious: D800 is a surrogate and no character,
    // 99999999999999999999 exceeds 64 bits, 2013 had no 29 February, a key alone is not a value,
    // and a document holds one root.
    const std::vector<std::string> bad = {
        "",
        "just text",
        "<plist version=\"1.0\"/>",
        "<plist><dict><key>a</key></dict></plist>",
        "<dict><string>x</string></dict>",
        "<dict><key>a</key>",
        "<array><string>a</string>",
        "<string>abc",
        "<string>a<b/></string>",
        "<string>&bogus;</string>",
        "<string>&#0;</string>",
        "<string>&#xD800;</string>",
        "<string>&amp</string>",
        "<integer>12a</integer>",
        "<integer>99999999999999999999</integer>",
        "<integer></integer>",
        "<real>one</real>",
        "<date>2013-13-01T00:00:00Z</date>",
        "<date>2013-02-29T00:00:00Z</date>",
        "<date>2013-10-18 00:00:00</date>",
        "<data>@@@@</data>",
        "<true>x</true>",
        "<foo/>",
        "<key>a</key>",
        "<string>a</string><string>b</string>",
        "<plist><string>a</string></plistx>",
        "<!-- unterminated",
        "<string attr=\"unterminated>x</string>",
        std::string(100000, '<'),
    };
    for (const std::string& xml : bad) {
        orv::PlistResult r = PropertyList::parse(xml);
        // Has to be an ASSERT, as the next lines dereference the error. The excerpt keeps the
        // entry of 100000 characters from flooding the message.
        ASSERT_NE(r.error, nullptr) << "accepted: " << xml.substr(0, 80);
        EXPECT_EQ(r.error->domain, orv::kPlistErrorDomain);
        EXPECT_FALSE(r.error->infoString("message").empty());
    }

    // Deep nesting is refused, not a stack overflow.
    std::string deep;
    // No tag is closed, so an error is due in any case; the point is that parse() returns at all.
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    EXPECT_NE(PropertyList::parse(deep).error, nullptr);

    EXPECT_NE(PropertyList::readFile("/nonexistent/x.plist").error, nullptr);
}

// Containers `levels` deep around a text, in both forms.
Plist nestedPlist(int levels) {
    // Built from the inside out, and the text counts as no level: nestedPlist(2) is [["core"]].
    Plist value = Plist::string("core");
    for (int i = 0; i < levels; ++i) value = Plist::array({std::move(value)});
    return value;
}
orv::Json nestedJson(int levels) {
    orv::Json value = "core";
    for (int i = 0; i < levels; ++i) value = orv::Json::array({std::move(value)});
    return value;
}

// Reading and writing share JSON's nesting limit: what is written is read back, and what could
// not be read back is refused when written, leaving the earlier file in place.
TEST(PropertyList, WritesOnlyWhatItReadsBack) {
    const std::string path = orv::Sandbox::temporaryDirectory() + "/nesting.plist";
    ASSERT_EQ(orv::makeDirectories(orv::Sandbox::temporaryDirectory()), nullptr);
    const int limit = orv::kMaxNestingDepth;
    // Exactly the limit must still pass, in both forms; one level more is refused below.
    ASSERT_EQ(PropertyList::writeFile(path, nestedPlist(limit)), nullptr);
    orv::PlistResult back = PropertyList::readFile(path);
    ASSERT_EQ(back.error, nullptr);
    EXPECT_EQ(back.value, nestedPlist(limit));
    ASSERT_EQ(PropertyList::writeJsonFile(path, nestedJson(limit)), nullptr);
    EXPECT_EQ(PropertyList::readJsonFile(path), nestedJson(limit));

    // Both refused writes aim at the path that holds the JSON file just written, so reading that
    // file back afterwards shows they did not touch it.
    orv::ErrorPtr refused = PropertyList::writeFile(path, nestedPlist(limit + 1));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->domain, orv::kPlistErrorDomain);
    EXPECT_NE(PropertyList::writeJsonFile(path, nestedJson(limit + 1)), nullptr);
    EXPECT_EQ(PropertyList::readJsonFile(path), nestedJson(limit));
    // Goes round writeFile(): whatever text comes of a value one level too deep, parse() must not
    // accept it.
    EXPECT_NE(PropertyList::parse(PropertyList::serialize(nestedPlist(limit + 1))).error, nullptr);
}

TEST(PropertyList, ConvertsToAndFromJson) {
    orv::Json json = everyKind().toJson();
    // JSON has no kind for dates or bytes, so both turn into strings: 1382054400 seconds become
    // midnight UTC of that day, and the seven bytes become base64.
    EXPECT_EQ(json["date"], "2013-10-18T00:00:00Z");
    EXPECT_EQ(json["data"], "AAH+/2FiYw==");
    EXPECT_EQ(json["negative"], INT64_MIN);
    EXPECT_EQ(json["list"].dump(), R"([1,[],{},{"k":"v"}])");
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // Keys keep the order they were set in; sorted, "data" would come first.
    EXPECT_EQ(keys.front(), "text");
    EXPECT_EQ(keys.back(), "list");

    // Through XML and back, JSON values keep their kinds and order.
    orv::Json values = orv::Json::parse(R"({"z":1,"a":[true,2.5,"x",{"n":-3}],"big":18446744073709551615})");
    auto xml = PropertyList::serializeJson(values);
    ASSERT_TRUE(xml);
    orv::Json back = PropertyList::parseJson(*xml);
    EXPECT_EQ(back["z"], 1);
    EXPECT_EQ(back["a"], values["a"]);
    EXPECT_EQ(back.begin().key(), "z");
    // 18446744073709551615 is beyond a signed 64-bit integer, so it is compared as a double, which
    // does not hold its last digits exactly.
    EXPECT_DOUBLE_EQ(back["big"].get<double>(), 18446744073709551615.0);

    orv::ErrorPtr error;
    // A property list has no null, so one null deep inside refuses the whole value instead of
    // being dropped.
    EXPECT_EQ(PropertyList::serializeJson(orv::Json::parse(R"({"a":[null]})"), &error), std::nullopt);
    EXPECT_NE(error, nullptr);
    EXPECT_TRUE(PropertyList::parseJson("<broken", &error).is_null());
    EXPECT_NE(error, nullptr);
}
