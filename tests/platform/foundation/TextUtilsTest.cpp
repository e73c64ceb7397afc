/*
 * Checks the text helpers for trimming, percent coding, hex and URL joining, and the MD5 digest,
 * against fixed inputs and outputs. Apart from the hex test, the tests walk a table of rows and
 * print the input on a mismatch, so a new case is usually one new row. The digest test leans on
 * hexText to turn the raw bytes of the piecewise digest into text, so a fault in hexText shows up
 * there as well.
 */
#include "platform/foundation/TextUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Digest.h"

namespace {

// A second keep rule beside isUrlUnreserved. It is narrower, so "10-1" comes out as "10%2D1"
// although '-' is unreserved in URLs.
bool digitsOnly(unsigned char c) { return c >= '0' && c <= '9'; }

TEST(TextUtils, TrimmedStripsTheBlanksAskedForAtBothEnds) {
    struct Case {
        // A std::string built with an explicit length can hold a NUL byte; a const char* row would
        // end at it.
        std::string text;
        std::string blanks;
        std::string trimmed;
    };
    const Case cases[] = {
        {"", std::string(orv::kAsciiWhitespace), ""},
        {" \t\n\r\v\f", std::string(orv::kAsciiWhitespace), ""},
        {"\n 北京 \r\n", std::string(orv::kAsciiWhitespace), "北京"},
        {"\v1 2\f", std::string(orv::kAsciiWhitespace), "1 2"},
        {"a", std::string(orv::kAsciiWhitespace), "a"},
        // XML's white space leaves a vertical tab; a header value keeps inner blanks.
        {"\v 1 \n", " \t\n\r", "\v 1"},
        {" text/html ; q=1\r\n", " \t\r\n", "text/html ; q=1"},
        // Only the blanks: a lone NUL byte stays.
        {std::string("\0 ", 2), std::string(orv::kAsciiWhitespace), std::string("\0", 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orv::trimmed(c.text, c.blanks), c.trimmed) << "[" << c.text << "]";
}

TEST(TextUtils, PercentEncodingKeepsTheCallersBytesAndEscapesTheRestInUpperCaseHex) {
    struct Case {
        std::string text;
        orv::PercentKeep keep;
        std::string encoded;
    };
    const Case cases[] = {
        {"", orv::isUrlUnreserved, ""},
        {"aZ09-._~", orv::isUrlUnreserved, "aZ09-._~"},
        {"a b&c=d/e+f", orv::isUrlUnreserved, "a%20b%26c%3Dd%2Fe%2Bf"},
        {"北", orv::isUrlUnreserved, "%E5%8C%97"},
        {std::string("\0\xff", 2), orv::isUrlUnreserved, "%00%FF"},
        {"+86 10-1", digitsOnly, "%2B86%2010%2D1"},
    };
    for (const Case& c : cases) EXPECT_EQ(orv::percentEncoded(c.text, c.keep), c.encoded) << c.text;
    // What the output already holds is left alone: the '=' in "x=" stays bare and only "1 2" is
    // encoded after it.
    std::string out = "x=";
    orv::appendPercentEncoded(out, "1 2", orv::isUrlUnreserved);
    EXPECT_EQ(out, "x=1%202");
}

TEST(TextUtils, PercentDecodingUndoesTheEscapesItCanRead) {
    struct Case {
        std::string text;
        // When set, a bare plus becomes a blank but an escaped one stays a plus: "1+1%2B" gives "1
        // 1+". Swapping pluses after the unescaping would wrongly give "1 1 ".
        bool plusIsBlank;
        std::string decoded;
    };
    const Case cases[] = {
        {"", false, ""},
        {"a%20b%2fc%2F", false, "a b/c/"},
        {"%E5%8C%97", false, "北"},
        {"1+1", false, "1+1"},
        {"1+1%2B", true, "1 1+"},
        // Escapes without two hex digits stay as they are.
        {"%", false, "%"},
        {"%4", false, "%4"},
        {"%zz%4g", false, "%zz%4g"},
        {"50%", false, "50%"},
        {"%00", false, std::string("\0", 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(orv::percentDecoded(c.text, c.plusIsBlank), c.decoded) << c.text;
}

TEST(TextUtils, HexText) {
    // 0x00 and 0x0f show that a byte takes two digits even when the first is zero.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(orv::hexText(bytes, sizeof bytes), "000fa5ff");
    EXPECT_EQ(orv::hexText(bytes, sizeof bytes, true), "000FA5FF");
    EXPECT_EQ(orv::hexText(bytes, 0), "");
}

TEST(TextUtils, UrlWithPathJoinsTheHostAndThePathWithOneSlash) {
    struct Case {
        const char* base;
        const char* path;
        const char* url;
    };
    // Slashes on both sides of the joint collapse into one, while those further in, such as the
    // one in "?a=/b", are kept. An empty path still yields the closing slash.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "/nb/orvianta/mdd.php", "http://127.0.0.1:8080/nb/orvianta/mdd.php"},
        {"http://127.0.0.1:8080/", "/nb/orvianta/mdd.php", "http://127.0.0.1:8080/nb/orvianta/mdd.php"},
        {"http://127.0.0.1:8080//", "nb/x.php", "http://127.0.0.1:8080/nb/x.php"},
        {"http://h/base", "//x.php?a=/b", "http://h/base/x.php?a=/b"},
        {"http://h", "", "http://h/"},
    };
    for (const Case& c : cases) EXPECT_EQ(orv::urlWithPath(c.base, c.path), c.url) << c.base << " + " << c.path;
}

TEST(Digest, Md5OfBytesAtHandAndFedInPieces) {
    // RFC 1321's test suite.
    struct Case {
        std::string text;
        const char* md5;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orv::md5Hex(c.text), c.md5) << c.text;
        orv::Md5 pieces;
        // One byte per call makes the 80-byte text cross MD5's 64-byte block boundary between
        // updates. The empty text makes no call, so finish() on a fresh object must give the
        // digest of nothing.
        for (char ch : c.text) ASSERT_TRUE(pieces.update(&ch, 1));
        const auto digest = pieces.finish();
        // Must stop the test on failure, because the next line dereferences the digest.
        ASSERT_TRUE(digest) << c.text;
        EXPECT_EQ(orv::hexText(digest->data(), digest->size()), c.md5) << c.text;
        // Finished: nothing more is taken.
        EXPECT_FALSE(pieces.finish());
        EXPECT_FALSE(pieces.update("x", 1));
    }
    EXPECT_EQ(orv::md5Hex("abc", true), "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
