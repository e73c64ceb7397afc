// Checks the committed reading tables (made by tools/readings/generate_readings.py).
#include "guides/search/PinyinTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace orv::guides;

namespace {

// Answers -1 for an unknown syllable, which plus one would look like the table's "no reading"
// entry 0.
int32_t SyllableIndex(const char* syllable) {
    for (int32_t i = 0; i < kPinyinSyllableCount; ++i) {
        if (std::strcmp(kPinyinSyllables[i], syllable) == 0) return i;
    }
    return -1;
}

// The character must lie within the table, which starts at kPinyinDefaultFirst; there is no range
// check. The entry is the syllable index plus one, or 0 for no reading.
int32_t DefaultEntry(char32_t c) { return kPinyinDefaultReadings[c - kPinyinDefaultFirst]; }

// The readings file names syllables by index, so moving one in the list would change what existing
// files mean.
TEST(PinyinTables, SyllableOrderIsTheFileFormat) {
    const struct { int32_t index; const char* syllable; } rows[] = {
        {0, "a"}, {1, "ai"}, {83, "fu"}, {84, "fou"}, {91, "ji"}, {126, "qiao"}, {219, "yao"},
        {347, "yi"}, {375, "zhong"}, {392, "zuo"}, {393, ""}, {394, "ei"}, {403, "lv"}, {405, "fo"},
    };
    for (const auto& row : rows) EXPECT_STREQ(kPinyinSyllables[row.index], row.syllable) << row.index;
    // Compares the spellings, not the pointers, so a syllable listed twice would be counted once.
    std::set<std::string> distinct(kPinyinSyllables, kPinyinSyllables + kPinyinSyllableCount);
    EXPECT_EQ(distinct.size(), 406u);
}

TEST(PinyinTables, DefaultTableKeepsItsPinnedRows) {
    // Each entry is checked as a number and through its syllable: 中 has 376, one more than the
    // index 375 of "zhong".
    const struct { char32_t c; const char* syllable; int32_t entry; } rows[] = {
        {U'一', "yi", 348}, {U'中', "zhong", 376}, {U'重', "zhong", 376}, {U'行', "hang", 108},
        {U'长', "zhang", 370}, {U'乐', "le", 161}, {U'都', "dou", 69}, {U'旅', "lv", 404},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DefaultEntry(row.c), row.entry) << std::hex << static_cast<uint32_t>(row.c);
        EXPECT_EQ(DefaultEntry(row.c), 1 + SyllableIndex(row.syllable));
    }
    EXPECT_EQ(DefaultEntry(U'丆'), 0);

    int32_t unread = 0;
    int32_t unreadLate = 0;
    for (int32_t i = 0; i < kPinyinDefaultCount; ++i) {
        const int32_t entry = kPinyinDefaultReadings[i];
        ASSERT_GE(entry, 0);
        ASSERT_LE(entry, kPinyinSyllableCount);
        // The empty syllable keeps its place in the list, but no character may refer to it.
        ASSERT_NE(entry, 1 + kPinyinEmptySyllable);
        if (entry == 0) {
            ++unread;
            // Adds 1 for characters from U+9FA6 on, the range that the readings file below must
            // not contain.
            unreadLate += kPinyinDefaultFirst + i >= 0x9FA6;
        }
    }
    EXPECT_EQ(unread, 246);
    EXPECT_EQ(unreadLate, 90);
}

TEST(PinyinTables, ReadingsFileListsPolyphonesWithTheirDefaultFirst) {
    const char* dir = std::getenv("ORVIANTA_RESOURCES");
    ASSERT_NE(dir, nullptr);
    std::ifstream file(std::string(dir) + "/multipy_unicode.dat");
    ASSERT_TRUE(file.good());
    std::string line;
    int32_t listed = 0;
    uint32_t previous = 0;
    bool zhongChong = false;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string code;
        fields >> code;
        ASSERT_EQ(code.size(), 4u) << line;
        const uint32_t cp = static_cast<uint32_t>(std::stoul(code, nullptr, 16));
        // Starting from 0, the strict comparison rejects repeated characters as well as unordered
        // ones.
        ASSERT_GT(cp, previous) << line;  // ascending, each once
        ASSERT_GE(cp, 0x4E00u);
        ASSERT_LT(cp, 0x9FA6u);
        previous = cp;
        std::set<int32_t> seen;
        int32_t first = -1;
        int32_t index = 0;
        while (fields >> index) {
            ASSERT_GE(index, 0);
            ASSERT_LT(index, kPinyinSyllableCount);
            ASSERT_NE(index, kPinyinEmptySyllable);
            // insert reports false for an index already present, so a reading repeated within one
            // line fails here.
            ASSERT_TRUE(seen.insert(index).second) << line;
            if (first < 0) first = index;
        }
        // A character with a single reading has no place in this file; the default table covers
        // it.
        ASSERT_GE(seen.size(), 2u) << line;
        ASSERT_LE(seen.size(), 5u) << line;
        // The first reading has to agree with the default table: for 重 the file starts with 375
        // and the table holds 376.
        ASSERT_EQ(first + 1, DefaultEntry(cp)) << line;
        // Looks for a second reading by name, which the check of the first one would not notice if
        // it were missing.
        if (cp == U'重') zhongChong = seen.count(SyllableIndex("chong")) == 1;
        ++listed;
    }
    EXPECT_GT(listed, 1000);
    EXPECT_TRUE(zhongChong);
}

}  // namespace
