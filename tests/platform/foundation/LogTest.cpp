#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"

namespace {

struct Captured {
    orv::LogLevel level;
    std::string tag;
    std::string line;
};

// Installs a capturing sink for the test's life and puts the defaults back afterwards.
class LogCapture {
public:
    LogCapture() {
        orv::setLogSink([this](orv::LogLevel level, const std::string& tag, const std::string& line) {
            lines.push_back({level, tag, line});
        });
    }
    ~LogCapture() {
        orv::setLogSink({});
        orv::setLogLevel(orv::LogLevel::Info);
    }
    std::vector<Captured> lines;
};

struct RedactionCase {
    const char* input;
    const char* expected;
};

}  // namespace

TEST(Log, RedactsSecretValuesInEveryForm) {
    const RedactionCase cases[] = {
        // query and form text
        {"password=abc&user=bob", "password=***&user=bob"},
        {"GET /a?oauth_token=t0k&oauth_signature=s1g%3D&n=1",
         "GET /a?oauth_token=***&oauth_signature=***&n=1"},
        {"pwd=a%26b&x=1", "pwd=***&x=1"},
        {"Password=X", "Password=***"},
        {"sign=abc keychain_token=k passwd=p", "sign=*** keychain_token=*** passwd=***"},
        {"consumer_secret=c oauth_token_secret=s secret=z",
         "consumer_secret=*** oauth_token_secret=*** secret=***"},
        {"password=\"a b c\" next", "password=\"***\" next"},
        {"password=&x=1", "password=&x=1"},
        // names of the same kind: a suffix after "_" or a case step
        {"access_token=abc&oauth_consumer_secret=x", "access_token=***&oauth_consumer_secret=***"},
        {"accessToken=abc consumerSecret: q", "accessToken=*** consumerSecret: ***"},
        // "k: v"
        {"x_auth_password: hunter2, user: bob", "x_auth_password: ***, user: bob"},
        // JSON texts, compact and indented, text and number values
        {"{\"token\":\"abc\",\"name\":\"n\"}", "{\"token\":\"***\",\"name\":\"n\"}"},
        {"{\"pwd\": 123456, \"n\":1}", "{\"pwd\": ***, \"n\":1}"},
        {"{\"secret\":\"a\\\"b\",\"x\":1}", "{\"secret\":\"***\",\"x\":1}"},
        {"{\"msg\":\"{\\\"token\\\":\\\"abc\\\"}\"}", "{\"msg\":\"{\\\"token\\\":\\\"***\\\"}\"}"},
        // an OAuth header and a signature base text (percent-encoded pairs)
        {"Authorization: OAuth oauth_consumer_key=\"key\", oauth_token=\"tok\", "
         "oauth_signature=\"sig%3D\"",
         "Authorization: OAuth oauth_consumer_key=\"key\", oauth_token=\"***\", "
         "oauth_signature=\"***\""},
        {"POST&http%3A%2F%2Fh%2Fp&oauth_token%3Dtok%26x_auth_password%3Dp%2540ss%26"
         "x_auth_username%3Dbob",
         "POST&http%3A%2F%2Fh%2Fp&oauth_token%3D***%26x_auth_password%3D***%26"
         "x_auth_username%3Dbob"},
        // look-alikes stay as they are
        {"design=1 sign_in=ok signed=1 oauth_signature_method=HMAC-SHA1 token_type=bearer",
         "design=1 sign_in=ok signed=1 oauth_signature_method=HMAC-SHA1 token_type=bearer"},
        {"the token expired", "the token expired"},
        {"{\"token\":{\"a\":1}}", "{\"token\":{\"a\":1}}"},
        {"", ""},
        {"password=", "password="},
        {"\"token\"", "\"token\""},
    };
    for (const auto& c : cases) EXPECT_EQ(orv::redactSecrets(c.input), c.expected) << c.input;
}

TEST(Log, SinkGetsTheRedactedLineAtOrAboveTheLevel) {
    LogCapture capture;
    orv::setLogLevel(orv::LogLevel::Info);
    orv::logDebug("KSVSDK", "hidden");
    orv::logInfo("KSVSDK", "login password=abc");
    orv::logWarning("KSVClick", "w");
    orv::setLogLevel(orv::LogLevel::Error);
    orv::logWarning("KSVClick", "dropped");
    orv::logError("KSVClick", "e");
    orv::setLogLevel(orv::LogLevel::Debug);
    orv::logDebug("KSVSDK", "now shown");

    ASSERT_EQ(capture.lines.size(), 4u);
    EXPECT_EQ(capture.lines[0].line, "INFO [KSVSDK] login password=***");
    EXPECT_EQ(capture.lines[0].tag, "KSVSDK");
    EXPECT_EQ(capture.lines[1].line, "WARNING [KSVClick] w");
    EXPECT_EQ(capture.lines[2].line, "ERROR [KSVClick] e");
    EXPECT_EQ(capture.lines[2].level, orv::LogLevel::Error);
    EXPECT_EQ(capture.lines[3].line, "DEBUG [KSVSDK] now shown");
}

TEST(Log, ControlsAndBytesThatAreNoUtf8AreWrittenEscaped) {
    using namespace std::string_literals;
    struct EscapeCase {
        std::string message;
        std::string line;
    };
    const EscapeCase cases[] = {
        {"a\nb\rc\td", R"(a\nb\rc\td)"},
        {"\x1b[2J\x1b]0;title\x07 bell", R"(\x1b[2J\x1b]0;title\x07 bell)"},
        {"\x01\x1f del\x7f", R"(\x01\x1f del\x7f)"},
        // C1 controls as UTF-8 (a terminal takes U+009B for ESC [); U+00A0 and after stay
        {"next\xc2\x85line \xc2\x9b" "31m \xc2\xa0\xc3\xa9", R"(next\u0085line \u009b31m )" "\xc2\xa0\xc3\xa9"},
        {"北京 東京 🗺", "北京 東京 🗺"},
        // the marks that reorder what a terminal shows after them: "gnp.exe" would show as
        // "exe.png"; U+200D (a joiner) and U+2070 stay
        {"photo\xe2\x80\xaegnp.exe", R"(photo\u202egnp.exe)"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", R"(\u202a\u202b\u202c\u202d)"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", R"(\u2066\u2067\u2068\u2069)"},
        {"\xe2\x80\x8e\xe2\x80\x8f line\xe2\x80\xa8next\xe2\x80\xa9", R"(\u200e\u200f line\u2028next\u2029)"},
        {"\xe2\x80\x8d\xe2\x81\xb0\xe2\x80\xa7", "\xe2\x80\x8d\xe2\x81\xb0\xe2\x80\xa7"},
        // no UTF-8: stray bytes, a cut character, an overlong form, a surrogate
        {"\xff\xfe", R"(\xff\xfe)"},
        {"\xe5\x8c end", R"(\xe5\x8c end)"},
        {"\xc0\xaf", R"(\xc0\xaf)"},
        {"\xed\xa0\x80", R"(\xed\xa0\x80)"},
        // the healing of a store logs the bytes of a file it found in a mark's place
        {"maindb.sqlite.unsound: quick check: \x1b[31m\x07\0\r*** in database main ***"s,
         R"(maindb.sqlite.unsound: quick check: \x1b[31m\x07\x00\r*** in database main ***)"},
        // escaped after redaction: a secret is hidden whatever follows it
        {"token=abc\x1b" "def password=p\nq", R"(token=*** password=***\nq)"},
    };
    LogCapture capture;
    for (const auto& c : cases) {
        orv::logWarning("T", c.message);
        ASSERT_FALSE(capture.lines.empty());
        EXPECT_EQ(capture.lines.back().line, "WARNING [T] " + c.line) << c.line;
    }
}

// Every line is cut at the bound, at a whole character or escape, and says how much it left
// out; a secret is hidden before the cut, so no part of it shows on either side.
TEST(Log, LongLinesAreCutAtTheBoundWithAMark) {
    LogCapture capture;
    const std::string head = "INFO [T] ";
    const size_t bound = orv::kLogLineMaxBytes;
    const auto cutMark = [](size_t left) { return " ... [" + std::to_string(left) + " more bytes cut]"; };

    const std::string huge(10u << 20, 'u');  // a push's "url:" command of 10 MB
    orv::logInfo("T", huge);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].line, head + huge.substr(0, bound - head.size()) + cutMark(head.size() + huge.size() - bound));

    const std::string exact(bound - head.size(), 'x');  // at the bound: whole, no mark
    orv::logInfo("T", exact);
    EXPECT_EQ(capture.lines.back().line, head + exact);

    // 3-byte characters and 4-byte escapes: never one cut in two
    std::string cjk;
    for (int i = 0; i < 2000; ++i) cjk += "京";
    orv::logInfo("T", cjk);
    const std::string& cjkLine = capture.lines.back().line;
    const size_t shownChars = (bound - head.size()) / 3;
    EXPECT_EQ(cjkLine, head + cjk.substr(0, shownChars * 3) + cutMark(cjk.size() - shownChars * 3));

    orv::logInfo("T", "x" + std::string(2000, '\x1b'));
    const std::string& escLine = capture.lines.back().line;
    const size_t shownEscapes = (bound - head.size() - 1) / 4;
    std::string escapes;
    for (size_t i = 0; i < shownEscapes; ++i) escapes += "\\x1b";
    EXPECT_EQ(escLine, head + "x" + escapes + cutMark(2000 - shownEscapes));

    // a secret that begins before the bound and ends long after it
    orv::logInfo("T", std::string(bound - 20, 'p') + " token=" + std::string(8000, 'S') + " user=bob");
    const std::string& secretLine = capture.lines.back().line;
    EXPECT_EQ(secretLine.find('S'), std::string::npos);
    EXPECT_NE(secretLine.find(" token=***"), std::string::npos);
    EXPECT_NE(secretLine.find(" more bytes cut]"), std::string::npos);
    EXPECT_LE(secretLine.size(), bound + cutMark(0).size() + 8);
}

TEST(Log, ManyThreadsLogWholeLines) {
    LogCapture capture;  // the sink itself takes no lock: log() serialises the calls
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) orv::logInfo("T", std::to_string(t) + " token=" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    ASSERT_EQ(capture.lines.size(), 1600u);
    for (const auto& c : capture.lines) EXPECT_NE(c.line.find(" token=***"), std::string::npos);
}

TEST(Log, EnvironmentSetsTheLevel) {
    // In a fresh process: the level is read from the environment at the first line logged.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ORVIANTA_LOG", "debug", 1);
            bool seen = false;
            orv::setLogSink([&](orv::LogLevel, const std::string&, const std::string&) { seen = true; });
            orv::logDebug("T", "x");
            std::_Exit(seen ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            setenv("ORVIANTA_LOG", "error", 1);
            int seen = 0;
            orv::setLogSink([&](orv::LogLevel, const std::string&, const std::string&) { ++seen; });
            orv::logWarning("T", "x");
            orv::logError("T", "y");
            std::_Exit(seen == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
