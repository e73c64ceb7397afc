// The base text both signers share, spelled out byte for byte; each signer's own fields are
// checked against the local service's independent reading in their own tests.
#include <gtest/gtest.h>

#include "sdk/utils/OAuthBaseText.h"

using orv::sdk::oauthBaseText;
using orv::sdk::oauthSigningKey;

namespace {

TEST(OAuthBaseTextTest, KeysSortWithoutCaseAndEverythingIsEscapedTwiceInTheParameterText) {
    struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* url;
        bool post;
        const char* base;
    } cases[] = {
        {"key order without case", {{"b", "2"}, {"A", "1"}}, "http://h.test/p?q", true,
         "POST&http%3A%2F%2Fh.test%2Fp%3Fq&A%3D1%26b%3D2"},
        {"equal keys keep their order", {{"k", "first"}, {"K", "second"}, {"j", ""}}, "u", false,
         "GET&u&j%3D%26k%3Dfirst%26K%3Dsecond"},
        {"non-ASCII and blanks", {{"q", "北 京"}}, "u", false, "GET&u&q%3D%25E5%258C%2597%2520%25E4%25BA%25AC"},
        {"no parameters", {}, "u", false, "GET&u&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(oauthBaseText(c.pairs, c.url, c.post), c.base);
    }
    EXPECT_EQ(oauthSigningKey("c&s", ""), "c%26s&");
    EXPECT_EQ(oauthSigningKey("cs", "t s"), "cs&t%20s");
}

}  // namespace
