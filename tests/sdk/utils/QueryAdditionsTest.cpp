#include "sdk/utils/QueryAdditions.h"

#include <gtest/gtest.h>
#include "platform/foundation/JsonValue.h"

using namespace orv::sdk;

using orv::Json;

namespace {

TEST(QueryAdditionsTest, ParsingTable) {
    struct {
        const char* query;
        bool decode;
        const char* parameters;  // JSON text; "null" for nothing
    } cases[] = {
        {"a=1&b&c=x%20y&a=2", true, R"({"a":"2","c":"x y"})"},
        {"a=1&b&c=x%20y&a=2", false, R"({"a":"2","c":"x%20y"})"},
        {"", true, "null"},
        {"&&", true, "{}"},
        // Values keep every "=" after the first: signatures and Base64 texts end in "=".
        {"u=a=b&sig=3nyb+tNk%3D=", true, R"({"u":"a=b","sig":"3nyb tNk=="})"},
        {"sig=abc==&x=1", false, R"({"sig":"abc==","x":"1"})"},
        {"next=/p?q=1&r=2", true, R"({"next":"/p?q=1","r":"2"})"},
        // Keys are never unescaped; empty keys and values are pairs too.
        {"a%20b=1&=v&e=", true, R"({"a%20b":"1","":"v","e":""})"},
        {"city=%E5%8C%97%E4%BA%AC&q=a+b", true, R"({"city":"北京","q":"a b"})"},
        // A value whose escapes are not UTF-8 is dropped rather than stored as nothing.
        {"bad=%ff&ok=1", true, R"({"ok":"1"})"},
        {"bad=%ff&ok=1", false, R"({"bad":"%ff","ok":"1"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.decode ? " decoded" : " raw"));
        Json parsed = parseDicFromUrlQueryStr(c.query, c.decode);
        EXPECT_EQ(parsed.dump(), Json::parse(c.parameters).dump());
        Json again = c.decode ? decodedParametersForQuery(c.query) : rawDicParametersForQueryParameters(c.query);
        EXPECT_EQ(again, parsed);
    }
}

TEST(QueryAdditionsTest, BuildingTable) {
    Json dic = Json::parse(R"({"k":"a b","e":"","n":3,"f":false,"o":{"x":1},"z":null,"":"v","w":"%2F/"})");
    EXPECT_EQ(queryStringForRawDicParameters(dic), "k=a%20b&n=3&f=0&w=%252F%2F");
    EXPECT_EQ(queryStringForDicParameters(dic), "k=a b&n=3&f=0&w=%2F/");
    EXPECT_EQ(buildUrlQueryStrFromDic(dic, false), queryStringForRawDicParameters(dic));
    EXPECT_EQ(buildUrlQueryStrFromDic(dic, true), queryStringForDicParameters(dic));
    // Order is the dictionary's insertion order, not the keys' order.
    EXPECT_EQ(queryStringForDicParameters(Json::parse(R"({"z":"1","a":"2"})")), "z=1&a=2");
    EXPECT_EQ(queryStringForRawDicParameters(Json::parse(R"({"k":"a b","e":""})")), "k=a%20b");
    for (const Json& notDict : {Json(), Json::array({"a"}), Json("a=b")})
        EXPECT_EQ(queryStringForDicParameters(notDict), "");
    EXPECT_EQ(queryStringForDicParameters(Json::object()), "");
}

TEST(QueryAdditionsTest, BuiltQueriesParseBackToTheSameParameters) {
    Json dic = Json::parse(R"({"q":"a=b&c","city":"北京","plus":"1+1","pct":"100%","sig":"x/y+z=="})");
    EXPECT_EQ(decodedParametersForQuery(queryStringForRawDicParameters(dic)), dic);
}

TEST(QueryAdditionsTest, StringValueOfObj) {
    EXPECT_EQ(stringValueOfObj(Json("x")), "x");
    EXPECT_EQ(stringValueOfObj(Json(12)), "12");
    EXPECT_EQ(stringValueOfObj(Json(0.5)), "0.5");
    EXPECT_EQ(stringValueOfObj(Json(true)), "1");
    EXPECT_EQ(stringValueOfObj(Json()), std::nullopt);
    EXPECT_EQ(stringValueOfObj(Json::object()), std::nullopt);
}

}  // namespace

namespace {

// Eighty thousand parameters read in one pass: every pair in its order, a repeated key's last
// value in its first place.
TEST(QueryAdditionsTest, AQueryOfEightyThousandParametersIsReadWhole) {
    constexpr size_t kCount = 80000;
    std::string query;
    for (size_t i = 0; i < kCount; ++i) query += "k" + std::to_string(i) + "=v" + std::to_string(i) + "&";
    query += "k0=again&k79999=last";
    const Json parsed = decodedParametersForQuery(query);
    ASSERT_TRUE(parsed.is_object());
    ASSERT_EQ(parsed.size(), kCount);
    EXPECT_EQ(parsed.begin().key(), "k0");
    EXPECT_EQ(parsed["k0"], "again");
    EXPECT_EQ(parsed["k40000"], "v40000");
    EXPECT_EQ((--parsed.end()).key(), "k79999");
    EXPECT_EQ(parsed["k79999"], "last");
}

}  // namespace
