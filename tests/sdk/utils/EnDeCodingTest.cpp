// Escaping, Base64, MD5 and HMAC-SHA1 of texts and bytes.
#include "sdk/utils/EnDeCoding.h"

#include <gtest/gtest.h>

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/JsonValue.h"

#include "sdk/utils/KSVStringUtils.h"

using namespace orv::sdk;

namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

TEST(EnDeCodingTest, UrlEncodeKeepsOnlyTheUnreservedCharacters) {
    struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {" &/ü~", "%20%26%2F%C3%BC~"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"北京", "%E5%8C%97%E4%BA%AC"},
        {"a\nb\"<>", "a%0Ab%22%3C%3E"},
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlEncode(c.text), c.escaped);
        EXPECT_EQ(stringByEscapingForURLArgument(c.text), c.escaped);
        EXPECT_EQ(urlDecode(c.escaped), c.text);
    }
}

TEST(EnDeCodingTest, UrlDecodeTurnsPlusIntoBlankAndRefusesBrokenUtf8) {
    struct {
        const char* text;
        std::optional<std::string> decoded;
    } cases[] = {
        {"a+b%20c", "a b c"},
        {"%2B", "+"},           // an escaped plus stays a plus
        {"%e4%b8%ad", "中"},    // lower-case hex digits
        {"100%", "100%"},       // a "%" without two hex digits stays
        {"%zz%4", "%zz%4"},
        {"%ff", std::nullopt},  // not UTF-8
        {"%E4%B8", std::nullopt},
        {"\xff", std::nullopt},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlDecode(c.text), c.decoded) << c.text;
        EXPECT_EQ(stringByUnescapingFromURLArgument(c.text), c.decoded) << c.text;
    }
}

TEST(EnDeCodingTest, Base64OfTextsAndBytes) {
    // The published test vectors.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},     {"fo", "Zm8="},
                                                           {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        EXPECT_EQ(base64Decode(std::string_view(encoded)), plain);
        EXPECT_EQ(base64Encode(std::span<const uint8_t>(bytesOf(plain))), bytesOf(encoded));
        EXPECT_EQ(base64Decode(std::span<const uint8_t>(bytesOf(encoded))), bytesOf(plain));
    }
    EXPECT_EQ(base64Encode(std::string_view("北京")), "5YyX5Lqs");
    EXPECT_EQ(base64Decode(std::string_view("5YyX5Lqs")), "北京");

    for (const char* bad : {"Zg=", "Zg", "Z===", "Zg=a", "Zm9v!A==", "Zm 9v", "=Zm9"}) {
        EXPECT_FALSE(base64Decode(std::string_view(bad))) << bad;
        EXPECT_FALSE(base64Decode(std::span<const uint8_t>(bytesOf(bad)))) << bad;
    }
    // Bytes that are not UTF-8 decode as bytes but not as a text.
    EXPECT_EQ(base64Decode(std::span<const uint8_t>(bytesOf("/w=="))), std::vector<uint8_t>{0xFF});
    EXPECT_FALSE(base64Decode(std::string_view("/w==")));
}

TEST(EnDeCodingTest, Md5OfTextsDigestsTheirGb18030Bytes) {
    // Digests worked out apart from this code, over the texts' GB 18030 bytes.
    EXPECT_EQ(md5Encode("北京"), "7b51d9b09b5f9fd771a7968f347e128b");  // B1 B1 BE A9
    EXPECT_EQ(MD5Encode("北京"), "7B51D9B09B5F9FD771A7968F347E128B");
    const uint8_t gb18030[] = {0xb1, 0xb1, 0xbe, 0xa9, 0xbb, 0xb6, 0xd3, 0xad, 0xc4, 0xe3, 0x2c,
                               0x20, 0x4f, 0x72, 0x76, 0x69, 0x61, 0x6e, 0x74, 0x61, 0x21};
    EXPECT_EQ(md5Encode(std::span<const uint8_t>(gb18030)), "710753220f0e8e2e8e6d266f2ed45c8d");
    EXPECT_EQ(md5Encode("北京欢迎你, Orvianta!"), "710753220f0e8e2e8e6d266f2ed45c8d");
    // Not the digest of the UTF-8 bytes.
    EXPECT_NE(md5Encode("北京"), md5Encode(std::span<const uint8_t>(bytesOf("北京"))));

    // ASCII: GB 18030 and UTF-8 agree.
    EXPECT_EQ(md5Encode(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Encode("1234567890"), "e807f1fcf82d132f9bb018ca6738a19f");
    EXPECT_EQ(md5Encode("1234567890"), md5Encode(std::span<const uint8_t>(bytesOf("1234567890"))));
    EXPECT_EQ(MD5Encode(std::span<const uint8_t>(bytesOf("abc"))), "900150983CD24FB0D6963F7D28E17F72");

    // The text ends at its first zero byte; bytes do not.
    EXPECT_EQ(md5Encode(std::string_view("abc\0def", 7)), md5Encode("abc"));
    EXPECT_NE(md5Encode(std::span<const uint8_t>(bytesOf(std::string_view("abc\0def", 7)))), md5Encode("abc"));
    // Broken UTF-8 has no GB 18030 form.
    EXPECT_EQ(md5Encode("\xe5\x8c"), "");
}

// Signatures are made with GLib's SHA-1 until the network library has loaded OpenSSL, then with
// OpenSSL's: the same digests either way.
TEST(EnDeCodingTest, HmacSha1IsBase64OfTheDigestOfTheTextsUpToZero) {
    auto check = [] {
        EXPECT_EQ(KSVStringUtils::hmac_sha1("key", "The quick brown fox jumps over the lazy dog"),
                  "3nybhbi3iqa8ino29wqQcBydtNk=");
        EXPECT_EQ(KSVStringUtils::hmac_sha1(std::string_view("key\0junk", 8),
                                            std::string_view("The quick brown fox jumps over the lazy dog\0x", 45)),
                  "3nybhbi3iqa8ino29wqQcBydtNk=");
        EXPECT_EQ(KSVStringUtils::hmac_sha1("", "").size(), 28u);
        // A key longer than SHA-1's block is hashed first (RFC 2202's sixth case).
        EXPECT_EQ(KSVStringUtils::hmac_sha1(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
                  "qkrl4VJy0A6VcFY3zoo7Ve1AIRI=");
    };
    {
        SCOPED_TRACE("before the network library");
        check();
    }
    orv::prepareCryptoLibrary();
    ASSERT_NE(orv::loadedCryptoSha1(), nullptr);
    SCOPED_TRACE("with OpenSSL's");
    check();
}

TEST(EnDeCodingTest, IsEmptyString) {
    EXPECT_TRUE(KSVStringUtils::isEmptyString(orv::Json()));
    EXPECT_TRUE(KSVStringUtils::isEmptyString(orv::Json("")));
    EXPECT_TRUE(KSVStringUtils::isEmptyString(orv::Json(5)));
    EXPECT_TRUE(KSVStringUtils::isEmptyString(orv::Json::array({"x"})));
    EXPECT_FALSE(KSVStringUtils::isEmptyString(orv::Json("x")));
    EXPECT_TRUE(KSVStringUtils::isEmptyString(std::optional<std::string>()));
    EXPECT_TRUE(KSVStringUtils::isEmptyString(std::optional<std::string>("")));
    EXPECT_FALSE(KSVStringUtils::isEmptyString(std::optional<std::string>(" ")));
    EXPECT_TRUE(KSVStringUtils::isEmptyString(std::string()));
    EXPECT_TRUE(KSVStringUtils::isEmptyString(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(KSVStringUtils::isEmptyString("a"));
}

}  // namespace
