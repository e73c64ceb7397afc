#include "sdk/utils/KSVJson.h"

#include <gtest/gtest.h>
#include "platform/foundation/JsonValue.h"

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/Json.h"
#include "sdk/click/KSVClick.h"
#include "sdk/login/WZKXAuthHttpRequest.h"
#include "sdk/utils/DictionaryExtending.h"
#include "sdk/utils/KSVJsonUtils.h"
#include "support/ChildCase.h"
#include "support/DeepJson.h"

using namespace orv::sdk;

using orv::Json;

namespace {

std::shared_ptr<KSVJson> parse(const char* text) {
    auto json = KSVJson::jsonWithString(text);
    EXPECT_TRUE(json) << text;
    return json;
}

TEST(KSVJsonTest, OnlyObjectsAndArraysAreHeld) {
    auto text = KSVJson::jsonWithObject(Json("x"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->jsonObj(), nullptr);
    EXPECT_EQ(text->count(), 0u);
    EXPECT_FALSE(text->stringJson());
    EXPECT_EQ(text->intValueForKey("a", 5), 5);
    EXPECT_FALSE(text->copy()->jsonObj());

    EXPECT_TRUE(KSVJson::jsonWithObject(Json::array())->jsonObj());
    EXPECT_FALSE(KSVJson::jsonWithObject(std::shared_ptr<Json>())->jsonObj());

    // Parsing: nothing for no bytes, bad documents, scalar documents, broken UTF-8 and
    // nesting deep enough to threaten the stack of later walks over the document.
    const std::string bad[] = {"", "{", "{\"a\":1,}", "12", "\"x\"", "null", "[\"\xff\"]",
                               std::string(100000, '[') + std::string(100000, ']')};
    for (const auto& b : bad) EXPECT_FALSE(KSVJson::jsonWithString(b)) << b.substr(0, 20);
    EXPECT_TRUE(KSVJson::jsonWithString(std::string(500, '[') + std::string(500, ']')));
    // Brackets inside texts do not count as nesting.
    EXPECT_TRUE(KSVJson::jsonWithString("[\"" + std::string(2000, '[') + "\"]"));
    const uint8_t bytes[] = {'{', '"', 'a', '"', ':', '1', '}'};
    EXPECT_EQ(KSVJson::jsonWithData(std::span<const uint8_t>(bytes))->intValueForKey("a"), 1);
}

TEST(KSVJsonTest, TypedReadsByKeyWithDefaults) {
    auto j = parse(R"({"a":"x","b":7,"c":null,"d":[1,2],"e":"12abc","f":true,"g":2.5,"h":{"k":1},
                     "big":1e12,"neg":"-3"})");
    struct Row {
        const char* key;
        std::string asString;            // stringValueForKey(key)
        std::optional<std::string> raw;  // stringValueForKey(key, nullopt)
        int32_t asInt;                   // intValueForKey(key, 5)
        int64_t asLongLong;              // longlongValueForKey(key, 5)
        double asDouble;                 // doubleValueForKey(key, 2.5)
    } rows[] = {
        {"a", "x", "x", 0, 0, 0.0},
        {"b", "7", "7", 7, 7, 7.0},
        {"c", "", std::nullopt, 5, 5, 2.5},
        {"d", "", std::nullopt, 5, 5, 2.5},
        {"e", "12abc", "12abc", 12, 12, 12.0},
        {"f", "1", "1", 1, 1, 1.0},
        {"g", "2.5", "2.5", 2, 2, 2.5},
        {"h", "", std::nullopt, 5, 5, 2.5},
        {"big", "1000000000000", "1000000000000", INT32_MAX, 1000000000000, 1e12},
        {"neg", "-3", "-3", -3, -3, -3.0},
        {"missing", "", std::nullopt, 5, 5, 2.5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(j->stringValueForKey(r.key), r.asString);
        EXPECT_EQ(j->stringValueForKey(r.key, std::nullopt), r.raw);
        EXPECT_EQ(j->stringValueForKey(r.key, "dflt"), r.raw.value_or("dflt"));
        EXPECT_EQ(j->intValueForKey(r.key, 5), r.asInt);
        EXPECT_EQ(j->longValueForKey(r.key, 5), r.asInt);
        EXPECT_EQ(j->longlongValueForKey(r.key, 5), r.asLongLong);
        EXPECT_EQ(j->doubleValueForKey(r.key, 2.5), r.asDouble);
        EXPECT_FLOAT_EQ(j->floatValueForKey(r.key, 2.5f), static_cast<float>(r.asDouble));
    }
    EXPECT_EQ(j->intValueForKey("missing"), 0);
    EXPECT_EQ(j->doubleValueForKey("c"), 0.0);
    EXPECT_EQ(j->count(), 10u);

    EXPECT_TRUE(j->hasValueForKey("c"));  // a JSON null is a value
    EXPECT_FALSE(j->hasValueForKey("missing"));
    ASSERT_TRUE(j->valueForKey("c"));
    EXPECT_TRUE(j->valueForKey("c")->is_null());
    EXPECT_FALSE(j->valueForKey("missing"));

    EXPECT_TRUE(j->jsonForKey("d"));
    EXPECT_EQ(j->jsonForKey("d")->count(), 2u);
    EXPECT_TRUE(j->jsonForKey("h"));
    EXPECT_FALSE(j->jsonForKey("b"));
    EXPECT_FALSE(j->jsonForKey("c"));
    EXPECT_FALSE(j->jsonForKey("missing"));

    // By-index reads on an object give their defaults.
    EXPECT_FALSE(j->hasValueAtIndex(0));
    EXPECT_EQ(j->intValueAtIndex(0, 9), 9);
    EXPECT_FALSE(j->stringValueAtIndex(0));
}

TEST(KSVJsonTest, TypedReadsByIndexWithDefaultsAndPastTheEnd) {
    auto j = parse(R"(["x", 7, null, {"a":1}, "3.5kg", false])");
    EXPECT_EQ(j->count(), 6u);
    EXPECT_EQ(j->stringValueAtIndex(0), "x");
    EXPECT_EQ(j->stringValueAtIndex(1), "7");
    EXPECT_EQ(j->stringValueAtIndex(5), "0");
    // The short by-index form has no default text; the by-key form on a null gives "".
    EXPECT_EQ(j->stringValueAtIndex(2), std::nullopt);
    EXPECT_EQ(j->stringValueAtIndex(3), std::nullopt);
    EXPECT_EQ(j->stringValueAtIndex(2, "d"), "d");
    EXPECT_EQ(parse(R"({"c":null})")->stringValueForKey("c"), "");

    EXPECT_EQ(j->intValueAtIndex(0, 4), 0);
    EXPECT_EQ(j->intValueAtIndex(1, 4), 7);
    EXPECT_EQ(j->intValueAtIndex(2, 4), 4);
    EXPECT_EQ(j->intValueAtIndex(3, 4), 4);
    EXPECT_EQ(j->longValueAtIndex(4), 3);
    EXPECT_EQ(j->longlongValueAtIndex(1), 7);
    EXPECT_EQ(j->doubleValueAtIndex(4), 3.5);
    EXPECT_EQ(j->floatValueAtIndex(4, 1.f), 3.5f);

    for (std::size_t past : {std::size_t(6), std::size_t(7), std::size_t(-1)}) {
        SCOPED_TRACE(past);
        EXPECT_FALSE(j->hasValueAtIndex(past));
        EXPECT_FALSE(j->valueAtIndex(past));
        EXPECT_FALSE(j->jsonAtIndex(past));
        EXPECT_FALSE(j->stringValueAtIndex(past));
        EXPECT_EQ(j->stringValueAtIndex(past, "d"), "d");
        EXPECT_EQ(j->intValueAtIndex(past), 0);
        EXPECT_EQ(j->intValueAtIndex(past, -1), -1);
        EXPECT_EQ(j->longValueAtIndex(past, -1), -1);
        EXPECT_EQ(j->longlongValueAtIndex(past, -1), -1);
        EXPECT_EQ(j->doubleValueAtIndex(past, 1.5), 1.5);
        EXPECT_EQ(j->floatValueAtIndex(past, 1.5f), 1.5f);
    }
    EXPECT_TRUE(j->jsonAtIndex(3));
    EXPECT_FALSE(j->jsonAtIndex(0));
    // By-key reads on an array give their defaults.
    EXPECT_EQ(j->stringValueForKey("0"), "");
    EXPECT_EQ(j->intValueForKey("0", 3), 3);
}

TEST(KSVJsonTest, NestedWrappersShareTheTreeAndSurviveItsChanges) {
    auto reply = parse(R"({"rc":0,"data":{"list":[{"id":"a"},{"id":"b"}],"has_more":1}})");
    auto list = reply->jsonForKey("data")->jsonForKey("list");
    auto second = list->jsonAtIndex(1);
    ASSERT_TRUE(list && second);

    // Changes through a nested wrapper reach the reply, and the other way round.
    ASSERT_TRUE(list->mutableJsonObj());
    list->mutableJsonObj()->push_back(Json{{"id", "c"}});
    EXPECT_EQ(reply->jsonForKey("data")->jsonForKey("list")->count(), 3u);
    (*reply->mutableJsonObj())["data"]["list"][1]["id"] = "B";
    EXPECT_EQ(second->stringValueForKey("id"), "B");

    // The list grows far past its storage and its parent object gains keys (which moves or
    // copies every value below): the wrappers read on, and under the address sanitizer they
    // read no freed memory.
    Json& data = (*reply->mutableJsonObj())["data"];
    for (int i = 0; i < 200; ++i) data["list"].push_back(Json{{"id", std::to_string(i)}});
    for (int i = 0; i < 20; ++i) data["key" + std::to_string(i)] = i;
    EXPECT_EQ(second->stringValueForKey("id"), "B");
    EXPECT_EQ(list->count(), 203u);
    EXPECT_EQ(list->stringValueForKey("id"), "");  // a list has no keys

    // An element wrapper reads what is at its index now.
    Json& items = data["list"];
    items.insert(items.begin(), Json{{"id", "first"}});
    EXPECT_EQ(second->stringValueForKey("id"), "a");
    items.erase(items.begin() + 1, items.end());
    EXPECT_FALSE(second->jsonObj());
    EXPECT_EQ(second->stringValueForKey("id", "gone"), "gone");
    EXPECT_EQ(second->count(), 0u);

    // A list replaced under its key is read through the old wrapper; a value that is not a
    // container leaves it holding nothing.
    data["list"] = Json::array({1});
    EXPECT_EQ(list->intValueAtIndex(0), 1);
    data["list"] = "text";
    EXPECT_FALSE(list->jsonObj());
    EXPECT_EQ(list->count(), 0u);

    // The wrappers keep the tree alive after the reply's own wrapper is gone.
    auto kept = reply->jsonForKey("data");
    reply.reset();
    EXPECT_EQ(kept->intValueForKey("has_more"), 1);
}

TEST(KSVJsonTest, ReadOnlyWrappersAndCopies) {
    auto shared = std::make_shared<Json>(Json::parse(R"({"list":[{"a":1}]})"));
    auto mutableJson = KSVJson::jsonWithObject(shared);
    EXPECT_TRUE(mutableJson->isMutable());
    EXPECT_EQ(mutableJson->mutableJsonObj(), shared.get());  // shared, not copied

    auto readOnly = KSVJson::jsonWithObject(std::shared_ptr<const Json>(shared));
    EXPECT_FALSE(readOnly->isMutable());
    EXPECT_FALSE(readOnly->mutableJsonObj());
    EXPECT_FALSE(readOnly->jsonForKey("list")->mutableJsonObj());
    EXPECT_TRUE(KSVJson::jsonWithString("[]")->isMutable());
    EXPECT_FALSE(KSVJson::jsonWithObject(KSVJsonUtils::parseJsonString("[]"))->isMutable());

    auto copy = mutableJson->copy();
    EXPECT_FALSE(copy->isMutable());
    (*shared)["list"][0]["a"] = 2;
    (*shared)["extra"] = true;
    EXPECT_EQ(copy->jsonForKey("list")->jsonAtIndex(0)->intValueForKey("a"), 1);
    EXPECT_FALSE(copy->hasValueForKey("extra"));
    EXPECT_EQ(mutableJson->jsonForKey("list")->jsonAtIndex(0)->intValueForKey("a"), 2);
}

// Every reader of outside text in the SDK takes the platform's nesting limit: exactly at the
// limit a document is read, one level deeper it is refused, and a hostile depth is refused
// without building anything (copying such a value would overflow the stack).
TEST(KSVJsonTest, EveryReaderRefusesDocumentsNestedPastTheLimit) {
    using orv::test::deeplyNestedJson;
    struct Reader {
        const char* name;
        std::function<bool(const std::string&)> reads;
    };
    const Reader readers[] = {
        {"parseJsonContainer", [](const std::string& t) { return orv::parseJsonContainer(t) != nullptr; }},
        {"parseJsonString", [](const std::string& t) { return KSVJsonUtils::parseJsonString(t) != nullptr; }},
        {"mutableParseJsonData", [](const std::string& t) { return KSVJsonUtils::mutableParseJsonData(t) != nullptr; }},
        {"jsonWithString", [](const std::string& t) { return KSVJson::jsonWithString(t) != nullptr; }},
        {"jsonMutableObject", [](const std::string& t) { return jsonMutableObject(t) != nullptr; }},
        {"KSVClick::parseJsonString", [](const std::string& t) { return !KSVClick::parseJsonString(t).is_null(); }},
        {"WZKXAuthHttpRequest::parseJsonData",
         [](const std::string& t) { return WZKXAuthHttpRequest("http://127.0.0.1/").parseJsonData(t) != nullptr; }},
        {"listEntryIdsOfJsonText",
         [](const std::string& t) { return KSVJsonUtils::listEntryIdsOfJsonText(t, "list", "id", 10).has_value(); }},
    };
    const int limit = orv::kMaxNestingDepth;
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        for (bool objects : {false, true}) {
            EXPECT_TRUE(reader.reads(deeplyNestedJson(limit, objects)));
            EXPECT_FALSE(reader.reads(deeplyNestedJson(limit + 1, objects)));
            EXPECT_FALSE(reader.reads(deeplyNestedJson(orv::test::kHostileDepth, objects)));
        }
        // Brackets inside texts do not count; a stray closing one does not buy depth back.
        EXPECT_TRUE(reader.reads("[\"" + std::string(2000, '[') + "\"]"));
        EXPECT_FALSE(reader.reads("]" + deeplyNestedJson(limit + 1)));
    }
}

// The ids of a list's entries, read as the parser walks the text: what the items made of the
// parsed list would answer for "id", the entries past the bound left out.
TEST(KSVJsonTest, TheIdsOfAListAreReadWithoutItsTree) {
    using Ids = std::optional<std::vector<std::string>>;
    using List = std::vector<std::string>;
    struct Case {
        std::string text;
        size_t bound;
        Ids ids;
    };
    const Case cases[] = {
        {R"({"has_more":0,"list":[{"id":"1","title":"a"},{"id":2},{"id":2.5},{"id":true},{"id":null},{"title":"b"}]})",
         10, List{"1", "2", "2.5", "1", "", ""}},
        // Entries that are no objects, ids that are containers or lie deeper, an id given twice.
        {R"({"list":[7,"x",[{"id":"9"}],{"id":{"id":"9"}},{"meta":{"id":"9"}},{"id":"a","id":"b"}]})", 10,
         List{"", "", "", "", "", "b"}},
        {R"({"list":[{"id":"1"}],"n":{"list":[{"id":"3"}]},"list":[{"id":"2"}]})", 10, List{"2"}},
        {R"({"list":[{"id":"1"},{"id":"2"},{"id":"3"}],"has_more":1})", 2, List{"1", "2"}},
        // No list: another key, no array, deeper down, a document that is an array.
        {R"({"lists":[{"id":"1"}]})", 10, List{}},
        {R"({"list":[{"id":"1"}],"list":{"id":"1"}})", 10, List{}},
        {R"({"data":{"list":[{"id":"1"}]}})", 10, List{}},
        {R"([{"list":[{"id":"1"}]}])", 10, List{}},
        // No document the parses take.
        {"", 10, std::nullopt},
        {R"({"list":[{"id":"1"})", 10, std::nullopt},
        {R"({"list":[{"id":"1"}]} {})", 10, std::nullopt},
        {R"("list")", 10, std::nullopt},
        {"{\"list\":[{\"id\":\"\xff\"}]}", 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KSVJsonUtils::listEntryIdsOfJsonText(c.text, "list", "id", c.bound), c.ids);
        // The same as the parsed document's items say.
        if (auto parsed = KSVJson::jsonWithString(c.text); parsed && c.bound == 10) {
            List fromTree;
            if (auto list = parsed->jsonObj()->is_object() ? parsed->jsonForKey("list") : nullptr;
                list && list->jsonObj()->is_array())
                for (size_t i = 0; i < list->count(); ++i) {
                    auto entry = list->jsonAtIndex(i);
                    fromTree.push_back(entry ? entry->stringValueForKey("id") : "");
                }
            EXPECT_EQ(c.ids, Ids(fromTree));
        }
    }
}

TEST(KSVJsonTest, WritingIsCompactAndKeepsInsertionOrder) {
    auto j = parse(R"({ "z" : 1, "a" : [ true, null, 2.5, "北京/\"q\"" ], "m" : {} })");
    EXPECT_EQ(j->stringJson(), R"({"z":1,"a":[true,null,2.5,"北京/\"q\""],"m":{}})");
    EXPECT_EQ(j->jsonForKey("a")->stringJson(), R"([true,null,2.5,"北京/\"q\""])");
    EXPECT_NE(j->description().find("\"z\": 1"), std::string::npos);
    EXPECT_EQ(KSVJson().description(), "");

    EXPECT_FALSE(KSVJsonUtils::stringEncodingJsonObject(Json()));
    EXPECT_TRUE(KSVJsonUtils::dataEncodingJsonObject(Json()).empty());
    auto bytes = KSVJsonUtils::dataEncodingJsonObject(Json::parse(R"({"a":"中"})"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "{\"a\":\"中\"}");
    // A text that holds broken UTF-8 is written, with U+FFFD, rather than failing.
    EXPECT_EQ(KSVJsonUtils::stringEncodingJsonObject(Json::array({std::string("a\xff")})), "[\"a\xEF\xBF\xBD\"]");

    EXPECT_TRUE(KSVJsonUtils::mutableParseJsonString("{}"));
    EXPECT_FALSE(KSVJsonUtils::parseJsonData(std::string_view()));
    EXPECT_EQ(jsonObject("[1,2]")->size(), 2u);
    EXPECT_FALSE(jsonObject("nope"));
    EXPECT_TRUE(jsonMutableObject("{\"a\":{}}")->at("a").is_object());
}

// Parameters as the request writers build them; its JSON text is a data identifier and a
// cache key, so it must not vary between processes.
Json sampleParameters() {
    Json p = Json::object();
    setURLStringValue(p, "北京 & 上海", "keyword");
    setIntValue(p, 20, "count");
    setURLStringValue(p, 3, "page");
    setBoolValue(p, true, "has_more");
    setFloatValue(p, 0.1f, "ratio");
    setDoubleValue(p, 39.9042, "lat");
    for (int i = 0; i < 40; ++i) setURLStringValue(p, "v" + std::to_string(i), "k" + std::to_string(40 - i));
    p["nested"] = Json::parse(R"({"b":[1,{"y":2,"x":1}],"a":null})");
    return p;
}

ORV_CHILD_CASE(KSVJsonWriteSampleParameters) {
    std::ofstream(std::getenv("ORV_JSON_SAMPLE_OUT")) << *KSVJsonUtils::stringEncodingJsonObject(sampleParameters());
}

TEST(KSVJsonTest, SameDictionaryGivesSameTextInAnotherProcess) {
    namespace fs = std::filesystem;
    fs::path out = fs::path(std::getenv("ORVIANTA_HOME")) / "child-sample.json";
    ASSERT_EQ(orv::test::runChildCase("KSVJsonWriteSampleParameters", {{"ORV_JSON_SAMPLE_OUT", out.string()}}), 0);

    std::stringstream child;
    child << std::ifstream(out).rdbuf();
    std::string mine = *KSVJsonUtils::stringEncodingJsonObject(sampleParameters());
    EXPECT_EQ(child.str(), mine);
    EXPECT_TRUE(mine.starts_with(R"({"keyword":"%E5%8C%97%E4%BA%AC%20%26%20%E4%B8%8A%E6%B5%B7",)"
                                 R"("count":20,"page":"3","has_more":true,"ratio":0.1,"lat":39.9042,"k40":"v0",)"))
        << mine;
}

}  // namespace
