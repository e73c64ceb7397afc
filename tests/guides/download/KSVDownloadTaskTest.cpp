// The download task's pure parts: the head checker, its validator rule and range merging.
#include <gtest/gtest.h>

#include "guides/download/KSVDownloadTask.h"

using namespace orv::guides;

// Runs the task's pure functions over tables of cases, with no server, disk or run loop. The first
// two tests build reply headers and read them through the head checker; the others pass ranges as
// offset and length pairs to the functions that merge them, size the next piece and compare a
// record with its partial file.
TEST(KSVDownloadHeadChecker, ReadsContentRange) {
    // An offset that cannot be read is -1, and an unknown total, such as "*", is 0. The current
    // length is the end offset plus one, as offsets count from zero: 2999999 gives 3000000.
    // Without an end it is 0.
    struct Case {
        const char* value;
        int64_t begin, end, length, cur;
    } cases[] = {
        {"bytes 1-1/9000001", 1, 1, 9000001, 1},
        {"bytes 0-2999999/9000001", 0, 2999999, 9000001, 3000000},
        {"bytes 1-1/*", 1, 1, 0, 1},
        {"", -1, -1, 0, 0},
        {"bytes 5", 5, -1, 0, 0},
    };
    for (const auto& c : cases) {
        orv::HttpHeaders h;
        h.set("Content-Range", c.value);
        auto checker = KSVDownloadHeadChecker::checkWithHeadDict(h);
        EXPECT_EQ(checker.beginOffset, c.begin) << c.value;
        EXPECT_EQ(checker.endOffset, c.end) << c.value;
        EXPECT_EQ(checker.fileLength, c.length) << c.value;
        EXPECT_EQ(checker.curLength, c.cur) << c.value;
    }
}

TEST(KSVDownloadHeadChecker, ValidatorRule) {
    // Lower-case fields are the reply's validators, upper-case ones those remembered. Both pairs
    // must match, and one present on a single side counts as a difference; with none on either
    // side the file counts as the same.
    struct Case {
        const char *e, *l, *E, *L;
        bool same;
    } cases[] = {
        {"\"a\"", "Mon", "\"a\"", "Mon", true},   {"\"b\"", "Mon", "\"a\"", "Mon", false},
        {"\"a\"", "Mon", "", "Mon", false},       {"", "Mon", "\"a\"", "Mon", false},
        {"", "", "", "", true},                   {"\"a\"", "Tue", "\"a\"", "Mon", false},
        {"\"a\"", "", "\"a\"", "Mon", false},     {"\"a\"", "", "\"a\"", "", true},
    };
    for (const auto& c : cases) {
        orv::HttpHeaders h;
        // An empty string stands for a header that is not sent at all, not for one with an empty
        // value.
        if (*c.e) h.set("ETag", c.e);
        if (*c.l) h.set("Last-Modified", c.l);
        EXPECT_EQ(KSVDownloadHeadChecker::checkWithHeadDict(h).checkNewestByETag(c.E, c.L), c.same)
            << c.e << " " << c.l << " / " << c.E << " " << c.L;
    }
}

TEST(KSVDownloadRanges, MergeDropsDuplicatesAndEmpties) {
    std::vector<KSVDownloadRange> in = {{6000000, 3000001}, {0, 100}, {0, 100}, {50, 100},
                                        {200, 0},           {150, 50}, {3000000, 10}};
    // {0, 100} and {50, 100} overlap into 0 to 150, and {150, 50} touches that end, which gives
    // {0, 200}. The result is sorted by offset.
    std::vector<KSVDownloadRange> out = {{0, 200}, {3000000, 10}, {6000000, 3000001}};
    EXPECT_EQ(KSVDownloadMergeRanges(in), out);
}

TEST(KSVDownloadRanges, PieceOfARangeIsAllOfAShortOneElseHalf) {
    constexpr uint64_t MB = 1024 * 1024;
    // Half is rounded up and kept between 4 and 32 MB: 6 MB gives 4, 10 MB + 1 gives 5 MB + 1, and
    // 85 MB gives 32. Up to 4 MB the whole remainder is taken.
    struct Case {
        uint64_t remaining, piece;
    } cases[] = {
        {0, 0},           {1, 1},           {3000001, 3000001}, {4 * MB, 4 * MB},
        {6 * MB, 4 * MB}, {8 * MB, 4 * MB}, {10 * MB + 1, 5 * MB + 1}, {64 * MB, 32 * MB},
        {85 * MB, 32 * MB},
    };
    for (const auto& c : cases) EXPECT_EQ(KSVDownloadPieceLength(c.remaining), c.piece) << c.remaining;
}

// A record is trusted only while the partial file holds every byte it counts as written.
TEST(KSVDownloadRanges, RecordFitsItsPartialFile) {
    constexpr uint64_t kMax = UINT64_MAX;
    // The file must reach the end of the last written byte. With {500, 500} open that is 500, but
    // with {100, 200} open the tail is written, so it takes all 1000. In the wrapping case offset
    // plus length overflows to 4, which a plain comparison of the sum with the file length would
    // accept.
    struct Case {
        const char* what;
        std::vector<KSVDownloadRange> missing;
        uint64_t fileLength, fileSize;
        bool fits;
    } cases[] = {
        {"tail missing, file up to it", {{500, 500}}, 1000, 500, true},
        {"tail missing, file cut one byte short", {{500, 500}}, 1000, 499, false},
        {"tail missing, file at full length", {{500, 500}}, 1000, 1000, true},
        {"head and tail missing", {{0, 100}, {500, 500}}, 1000, 500, true},
        {"nothing written yet", {{0, 1000}}, 1000, 0, true},
        {"middle missing: the tail was written", {{100, 200}}, 1000, 999, false},
        {"middle missing, file whole", {{100, 200}}, 1000, 1000, true},
        {"listed twice", {{500, 500}, {600, 100}}, 1000, 500, true},
        {"file longer than the package", {{500, 500}}, 1000, 1001, false},
        {"nothing missing", {}, 1000, 1000, false},
        {"only empty ranges", {{500, 0}}, 1000, 1000, false},
        {"range past the end", {{900, 200}}, 1000, 1000, false},
        {"range beginning past the end", {{1001, 0}, {0, 10}}, 1000, 1000, false},
        {"range wrapping around", {{kMax - 5, 10}}, 1000, 1000, false},
        {"no length", {{0, 10}}, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KSVDownloadRecordFitsFile(c.missing, c.fileLength, c.fileSize), c.fits) << c.what;
}
