// The download task's pure parts: the head checker, its validator rule and range merging.
#include <gtest/gtest.h>

#include "guides/download/KSVDownloadTask.h"

using namespace orv::guides;

TEST(KSVDownloadHeadChecker, ReadsContentRange) {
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
        if (*c.e) h.set("ETag", c.e);
        if (*c.l) h.set("Last-Modified", c.l);
        EXPECT_EQ(KSVDownloadHeadChecker::checkWithHeadDict(h).checkNewestByETag(c.E, c.L), c.same)
            << c.e << " " << c.l << " / " << c.E << " " << c.L;
    }
}

TEST(KSVDownloadRanges, MergeDropsDuplicatesAndEmpties) {
    std::vector<KSVDownloadRange> in = {{6000000, 3000001}, {0, 100}, {0, 100}, {50, 100},
                                        {200, 0},           {150, 50}, {3000000, 10}};
    std::vector<KSVDownloadRange> out = {{0, 200}, {3000000, 10}, {6000000, 3000001}};
    EXPECT_EQ(KSVDownloadMergeRanges(in), out);
}

TEST(KSVDownloadRanges, PieceOfARangeIsAllOfAShortOneElseHalf) {
    constexpr uint64_t MB = 1024 * 1024;
    struct Case {
        uint64_t remaining, piece;
    } cases[] = {
        {0, 0},           {1, 1},           {3000001, 3000001}, {4 * MB, 4 * MB},
        {6 * MB, 4 * MB}, {8 * MB, 4 * MB}, {10 * MB + 1, 5 * MB + 1}, {64 * MB, 32 * MB},
        {85 * MB, 32 * MB},
    };
    for (const auto& c : cases) EXPECT_EQ(KSVDownloadPieceLength(c.remaining), c.piece) << c.remaining;
}
