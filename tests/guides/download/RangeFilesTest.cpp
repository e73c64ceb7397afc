// The ranged file server that the downloads run against (and that people run in the local
// service): one range by RFC 7233, "If-Range", and reads that never leave the file.
#include <gtest/gtest.h>

#include "guides/download/DownloadFixture.h"
#include "platform/net/HttpClient.h"
#include "support/WaitBound.h"

using namespace orv::guides;

namespace {

using orv::test::RangeAnswer;
using orv::test::resolveRange;

// Checks the range arithmetic alone, without a server. The end is inclusive and is cut to the last
// byte: "bytes=1000-5000" of 2002 ends at 2001, so the length is 2001 - 1000 + 1 = 1002. A suffix
// counts back from the end: "bytes=-10" starts at 2002 - 10 = 1992, and one longer than the file
// starts at 0.
TEST(RangeFilesRule, ResolvesOneRangeOfAFile) {
    struct Case {
        const char* header;
        uint64_t size;
        // An empty {} is the default answer, expected both for no header and for a header that is
        // ignored.
        RangeAnswer answer;
    } cases[] = {
        {"", 2002, {}},
        {"bytes=1-1", 2002, {RangeAnswer::Part, 1, 1}},
        {"bytes=1000-5000", 2002, {RangeAnswer::Part, 1000, 1002}},
        {"bytes=2001-", 2002, {RangeAnswer::Part, 2001, 1}},
        {"bytes=2002-", 2002, {RangeAnswer::Unsatisfiable}},
        {"bytes=999999999-", 2002, {RangeAnswer::Unsatisfiable}},
        {"bytes=99999999999999999999999-", 2002, {RangeAnswer::Unsatisfiable}},
        {"bytes=0-99999999999999999999999", 2002, {RangeAnswer::Part, 0, 2002}},
        {"bytes=-0", 2002, {RangeAnswer::Unsatisfiable}},
        {"bytes=-10", 2002, {RangeAnswer::Part, 1992, 10}},
        {"bytes=-5000", 2002, {RangeAnswer::Part, 0, 2002}},
        {"bytes=1-1", 1, {RangeAnswer::Unsatisfiable}},
        {"bytes=0-", 0, {RangeAnswer::Unsatisfiable}},
        {"bytes=-1", 0, {RangeAnswer::Unsatisfiable}},
        // Ignored: malformed, a backward range, several ranges, another unit.
        {"bytes=5-3", 2002, {}},
        {"bytes=-", 2002, {}},
        {"bytes=1-2x", 2002, {}},
        {"bytes=0-1,5-6", 2002, {}},
        {"items=0-1", 2002, {}},
    };
    for (const auto& c : cases) {
        auto got = resolveRange(c.header, c.size);
        EXPECT_EQ(got.kind, c.answer.kind) << c.header << " of " << c.size;
        // Compared for refused and ignored ranges too, so those answers must leave first and
        // length at their default values.
        EXPECT_EQ(got.first, c.answer.first) << c.header << " of " << c.size;
        EXPECT_EQ(got.length, c.answer.length) << c.header << " of " << c.size;
    }
}

// Runs a ranged file server for each test and asks it over real HTTP, so header parsing and body
// delivery are covered along with the range rule.
class RangeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sandbox comes first because a test may write the file it serves into the documents
        // directory. If the server does not start, the ASSERT keeps the test body from running.
        EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
        ASSERT_TRUE(files.start());
    }
    void TearDown() override { files.stop(); }

    // Turns the asynchronous send into a plain call: it runs the main run loop until the callback
    // has stored the response. An empty range or ifRange sends no such header at all, which is
    // different from sending an empty one.
    orv::HttpResponse get(const std::string& name, const std::string& range,
                          const std::string& ifRange = "") {
        orv::HttpRequest r;
        r.url = files.url(name);
        // Bodies are compared byte for byte with the file, so a compressed answer is not accepted.
        r.acceptCompressed = false;
        if (!range.empty()) r.headers.set("Range", range);
        if (!ifRange.empty()) r.headers.set("If-Range", ifRange);
        orv::HttpResponse out;
        bool done = false;
        orv::HttpClient::shared().send(std::move(r), [&](const orv::HttpResponse& response) {
            out = response;
            done = true;
        });
        EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return done; }, orv::test::kWaitBound));
        return out;
    }

    orv::test::RangeFiles files;
};

// The same answers from memory and from a file on the disk, whose reads would otherwise run
// past its end.
TEST_F(RangeFilesTest, RangesPastTheEndAreClampedOrRefused) {
    std::string bytes = downloadTestBytes(2002, 3);
    files.put("memory.bin", bytes);
    std::string onDisk = orv::joinPath(orv::Sandbox::documentsDirectory(), "disk.bin");
    // The write returns its error, so a false value here means success.
    ASSERT_FALSE(orv::writeFileAtomically(onDisk, bytes));
    files.putFile("disk.bin", onDisk);
    files.put("empty.bin", "");
    struct Case {
        const char* range;
        int status;
        const char* contentRange;
        // Not read for status 416, whose rows leave both at 0.
        size_t first, length;  // of the body within the file
    } cases[] = {
        {"bytes=1000-5000", 206, "bytes 1000-2001/2002", 1000, 1002},
        {"bytes=999999999-", 416, "bytes */2002", 0, 0},
        {"bytes=-0", 416, "bytes */2002", 0, 0},
        {"bytes=-5000", 206, "bytes 0-2001/2002", 0, 2002},
        {"bytes=2001-2001", 206, "bytes 2001-2001/2002", 2001, 1},
        // Numbers past the HTTP library's own reading: the last byte is the end of the file.
        {"bytes=0-18446744073709551615", 206, "bytes 0-2001/2002", 0, 2002},
        {"bytes=2000-99999999999999999999999", 206, "bytes 2000-2001/2002", 2000, 2},
        {"bytes=18446744073709551615-", 416, "bytes */2002", 0, 0},
        {"bytes=0-1,5-6", 200, "", 0, 2002},
        {"", 200, "", 0, 2002},
    };
    // Both names hold the same 2002 bytes, so one table serves for the two sources.
    for (const char* name : {"memory.bin", "disk.bin"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.range);
            auto r = get(name, c.range);
            ASSERT_FALSE(r.error) << r;
            EXPECT_EQ(r.status, c.status);
            // Rows answered with 200 expect "", which is what a header that is not there reads as.
            EXPECT_EQ(r.headers.value("Content-Range"), c.contentRange);
            if (c.status != 416) {
                EXPECT_EQ(r.body.size(), c.length);
                EXPECT_TRUE(r.body == bytes.substr(c.first, c.length));
            }
        }
    }
    // An empty file has no byte that a range could name, so even a one-byte probe is refused, with
    // size 0 in Content-Range. Without a range the same file is an ordinary 200 with an empty
    // body.
    auto probe = get("empty.bin", "bytes=1-1");
    EXPECT_EQ(probe.status, 416);
    EXPECT_EQ(probe.headers.value("Content-Range"), "bytes */0");
    auto whole = get("empty.bin", "");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, "");
}

TEST_F(RangeFilesTest, IfRangeWithAnotherValidatorGetsTheWholeFile) {
    std::string bytes = downloadTestBytes(2002, 4);
    files.put("f.bin", bytes);
    // A one-byte request is enough to learn the file's validators, which the table then sends back
    // as If-Range.
    auto head = get("f.bin", "bytes=1-1");
    std::string eTag = head.headers.value("ETag"), date = head.headers.value("Last-Modified");
    ASSERT_FALSE(eTag.empty() || date.empty());
    struct Case {
        std::string ifRange;
        // 206 means the validator matched and the range was honoured. The weak form "W/" of the
        // very same ETag does not match, and neither does a date other than the file's own
        // Last-Modified.
        int status;
    } cases[] = {{eTag, 206}, {date, 206}, {"\"other\"", 200}, {"W/" + eTag, 200},
                 {"Sun, 02 Aug 2026 10:00:00 GMT", 200}};
    for (const auto& c : cases) {
        auto r = get("f.bin", "bytes=10-19", c.ifRange);
        EXPECT_EQ(r.status, c.status) << c.ifRange;
        // A mismatch must bring the file from byte 0: a client that appended such a body to its
        // partial file would spoil it, so status and body are checked together.
        EXPECT_TRUE(r.body == (c.status == 206 ? bytes.substr(10, 10) : bytes)) << c.ifRange;
    }
    // With this switch the server sends the part although the validator differs, which lets a test
    // play a server that does not know If-Range.
    files.setIgnoreIfRange(true);
    EXPECT_EQ(get("f.bin", "bytes=10-19", "\"other\"").status, 206);
}

}  // namespace
