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
