#include "guides/search/SearchTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "guides/search/PinyinTables.h"

using namespace orv::guides;

namespace {

int32_t TreeSyllable(const char* s) {
    for (int32_t i = 0; i < kPinyinSyllableCount; ++i) {
        if (std::strcmp(kPinyinSyllables[i], s) == 0) return i;
    }
    return -1;
}

// Writes a readings file into the test's home folder and returns its path.
std::string WriteReadings(const std::string& name, const std::string& text) {
    const std::string path = std::string(std::getenv("ORVIANTA_HOME")) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<int32_t> Values(const Array& a) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < a.size; ++i) out.push_back(static_cast<int32_t>(ArrayValueAt(&a, i)));
    return out;
}

struct Score {
    int full, whole, start, end;
    bool operator==(const Score&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Score& s) {
    return os << "{full " << s.full << ", whole " << s.whole << ", start " << s.start << ", end " << s.end << "}";
}

class SearchTreeTest : public ::testing::Test {
protected:
    void SetUp() override { SearchTreeInit(&tree); }
    void TearDown() override {
        SearchTreeFree(&tree);
        UnloadPinyinTable();
    }

    void add(int32_t id, const std::u16string& name, const char16_t* phone = nullptr) {
        SearchTreeAdd(&tree, id, name.c_str(), phone);
    }

    std::vector<int32_t> search(const std::u16string& query, std::vector<int32_t>* phoneIds = nullptr,
                                Array* candidates = nullptr) {
        Array names;
        Array phones;
        InitArray(&names);
        InitArray(&phones);
        SearchTreeSearch(&tree, query.c_str(), candidates, &names, phoneIds ? &phones : nullptr);
        std::vector<int32_t> ids = Values(names);
        if (phoneIds) *phoneIds = Values(phones);
        names.Reset(&names);
        phones.Reset(&phones);
        return ids;
    }

    // The score of the entry against a query, as the search sees it (spaces removed).
    Score score(int32_t id, const std::u16string& query) {
        search(query);
        const int64_t s = MatchName(&tree, SearchTreeFindData(&tree, id), tree.iCurSeachData, 0);
        if (s < 0) return {-1, -1, -1, -1};
        return {int((s >> 8) & 1), int(s & 1), int((s >> 24) & 0xFF), int((s >> 16) & 0xFF)};
    }

    std::u16string pinyin(int32_t id, std::vector<int32_t>* positions = nullptr, int32_t* found = nullptr) {
        std::u16string out(1024, u'\0');
        Array pos;
        InitArray(&pos);
        const int32_t ok = SearchTreeGetPinYin(&tree, id, out.data(), static_cast<int32_t>(out.size()), &pos);
        if (positions) *positions = Values(pos);
        if (found) *found = ok;
        pos.Reset(&pos);
        out.resize(std::char_traits<char16_t>::length(out.c_str()));
        return out;
    }

    SearchTree tree;
};

const Score kNoMatch{-1, -1, -1, -1};

TEST_F(SearchTreeTest, BeijingScoresByQuery) {
    add(1, u"北京");
    const struct { std::u16string query; Score want; } rows[] = {
        {u"beijing", {1, 1, 0, 1}},  {u"bj", {0, 1, 0, 1}},     {u"beij", {0, 1, 0, 1}},
        {u"bjing", {0, 1, 0, 1}},    {u"bei jing", {1, 1, 0, 1}}, {u"BJ", {0, 1, 0, 1}},
        {u"jing", {0, 0, 1, 1}},     {u"北j", {0, 1, 0, 1}},     {u"北京", {0, 1, 0, 1}},
        {u"bei", {0, 0, 0, 0}},      {u"jb", kNoMatch},          {u"bjx", kNoMatch},
        {u"南", kNoMatch},           {u"beijingx", kNoMatch},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(score(1, row.query), row.want) << std::string(row.query.begin(), row.query.end());
        EXPECT_EQ(search(row.query).size(), row.want == kNoMatch ? 0u : 1u);
    }
}

TEST_F(SearchTreeTest, PolyphonesMatchByEveryReadingAndTheFirstListingWins) {
    // 重 as zhong and chong; the second listing (tong) and its readings are dropped.
    const std::string text = "91CD " + std::to_string(TreeSyllable("zhong")) + " " + std::to_string(TreeSyllable("chong")) +
                             "\n91CD " + std::to_string(TreeSyllable("tong")) + "\n";
    LoadPinyinTable(WriteReadings("readings.dat", text).c_str());
    add(1, u"重庆");
    add(2, u"北京");
    EXPECT_EQ(search(u"cq"), std::vector<int32_t>{1});
    EXPECT_EQ(search(u"zq"), std::vector<int32_t>{1});
    EXPECT_EQ(search(u"chongqing"), std::vector<int32_t>{1});
    EXPECT_TRUE(search(u"tq").empty());
    // Listed under the first letter of each reading.
    EXPECT_EQ(Values(tree.iCachedHits['c' - 'a']).size(), 1u);
    EXPECT_EQ(Values(tree.iCachedHits['z' - 'a']).size(), 1u);
}

TEST_F(SearchTreeTest, ReadingsFileTokensSeparatorsAndBounds) {
    // Lower-case text separates tokens; a token may straddle the 1,024-byte pieces; readings past
    // the fifth, or beyond the syllable table, are not taken.
    std::string text(1021, 'x');
    text += "4E2D " + std::to_string(TreeSyllable("zhong")) + " 999 " + std::to_string(TreeSyllable("fo")) +
            ",0;1 2 " + std::to_string(TreeSyllable("ang")) + " extra\n";
    ASSERT_EQ(text.substr(1021, 4), "4E2D");
    LoadPinyinTable(WriteReadings("bounded.dat", text).c_str());
    add(1, u"中");
    EXPECT_EQ(search(u"zhong"), std::vector<int32_t>{1});
    EXPECT_EQ(search(u"fo"), std::vector<int32_t>{1});
    EXPECT_EQ(search(u"an"), std::vector<int32_t>{1});  // readings a, ai, an
    EXPECT_TRUE(search(u"ang").empty());               // the sixth reading

    // Unloading forgets the readings; loading again reads the file again.
    UnloadPinyinTable();
    SearchTreeReplace(&tree, 1, u"中", nullptr);
    EXPECT_TRUE(search(u"fo").empty());
    EXPECT_EQ(search(u"zhong"), std::vector<int32_t>{1});
    LoadPinyinTable(WriteReadings("bounded.dat", "4E2D 405\n").c_str());
    SearchTreeReplace(&tree, 1, u"中", nullptr);
    EXPECT_EQ(search(u"fo"), std::vector<int32_t>{1});
    EXPECT_TRUE(search(u"zhong").empty());
}

TEST_F(SearchTreeTest, MissingReadingsFileKeepsDefaultsAndStaysLoaded) {
    LoadPinyinTable("/nonexistent/multipy_unicode.dat");
    add(1, u"重庆");
    EXPECT_EQ(search(u"zq"), std::vector<int32_t>{1});
    EXPECT_TRUE(search(u"cq").empty());
    LoadPinyinTable(WriteReadings("late.dat", "91CD 37\n").c_str());  // marked loaded: not read
    SearchTreeReplace(&tree, 1, u"重庆", nullptr);
    EXPECT_TRUE(search(u"cq").empty());
}

TEST_F(SearchTreeTest, SymbolsArePassedOverExceptByASymbolQuery) {
    add(1, u"北·京");
    add(2, u"a-b");
    add(3, u"ab");
    add(4, u"a·-b");
    add(5, u"a - b");
    EXPECT_EQ(search(u"bj"), std::vector<int32_t>{1});
    EXPECT_EQ(score(1, u"bj"), (Score{0, 1, 0, 2}));
    // A hyphen in the query matches only a hyphen as the very next character.
    EXPECT_EQ(search(u"a-b"), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(search(u"-"), (std::vector<int32_t>{2, 5, 4}));
    // Ties on the flags and the start: the later end first.
    EXPECT_EQ(search(u"ab"), (std::vector<int32_t>{4, 2, 5, 3}));
}

TEST_F(SearchTreeTest, OrderingByFlagsPositionsAndPinyin) {
    add(1, u"北京");
    add(2, u"北");
    add(3, u"安");
    add(4, u"b");
    add(5, u"贝北");
    add(6, u"bei");
    // Full and whole first, then earlier start, later end, then the names' pinyin; Latin last.
    EXPECT_EQ(search(u"b"), (std::vector<int32_t>{4, 2, 1, 5, 6}));
    EXPECT_EQ(search(u"bei"), (std::vector<int32_t>{6, 2, 1, 5}));
    EXPECT_EQ(search(u""), (std::vector<int32_t>{3, 2, 1, 5, 4, 6}));
    EXPECT_EQ(search(u"a"), (std::vector<int32_t>{3}));
}

TEST_F(SearchTreeTest, OrderFollowsTheReadingsInForce) {
    add(1, u"重");  // zhong by default
    add(2, u"长");  // zhang
    EXPECT_EQ(search(u""), (std::vector<int32_t>{2, 1}));
    LoadPinyinTable(WriteReadings("chong.dat", "91CD " + std::to_string(TreeSyllable("chong")) + "\n").c_str());
    EXPECT_EQ(search(u""), (std::vector<int32_t>{1, 2}));
    UnloadPinyinTable();
    EXPECT_EQ(search(u""), (std::vector<int32_t>{2, 1}));
}

TEST_F(SearchTreeTest, OrderStaysRightThroughAddsAndDeletes) {
    // Latin names sort as their texts do; equal names by id.
    std::map<int32_t, std::u16string> live;
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 60; ++i) {
            const auto id = static_cast<int32_t>(random() % 200);
            std::u16string name(1 + random() % 3, u'a');
            for (char16_t& c : name) c = static_cast<char16_t>(u'a' + random() % 3);
            if (live.emplace(id, name).second) add(id, name);
        }
        for (int i = 0; i < 50; ++i) {
            const auto id = static_cast<int32_t>(random() % 200);
            SearchTreeDelete(&tree, id);
            live.erase(id);
        }
        std::vector<std::pair<std::u16string, int32_t>> sorted;
        for (const auto& [id, name] : live) sorted.emplace_back(name, id);
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> want;
        for (const auto& entry : sorted) want.push_back(entry.second);
        EXPECT_EQ(search(u""), want) << round;
    }
}

TEST_F(SearchTreeTest, ManyHitsSortLikeFewHits) {
    // Enough hits for the bulk sort: Latin names sort by their characters after the Chinese
    // ones, names beginning alike by their whole text, equal names by id.
    std::vector<std::pair<std::u16string, int32_t>> latin;
    int32_t id = 1000;
    for (int i = 0; i < 150; ++i) {
        std::u16string name = u"qa";
        name += static_cast<char16_t>(u'a' + (i * 7) % 26);
        name += static_cast<char16_t>(u'a' + (i * 11) % 26);
        if (i % 3 == 0) name = static_cast<char16_t>(u'a' + i % 26) + name;  // 'q' later on
        latin.emplace_back(name, id);
        add(id, name);
        id -= 3;
    }
    add(5000, u"中国");
    add(5001, u"北京");
    add(5002, u"安顺");
    auto byName = [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; };
    std::vector<std::pair<std::u16string, int32_t>> sorted = latin;
    std::sort(sorted.begin(), sorted.end(), byName);
    std::vector<int32_t> want{5002, 5001, 5000};
    for (const auto& entry : sorted) want.push_back(entry.second);
    EXPECT_EQ(search(u""), want);

    // By the start of the match first, then by name.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first.find(u'q') < b.first.find(u'q');
    });
    want.clear();
    for (const auto& entry : sorted) want.push_back(entry.second);
    const std::vector<int32_t> got = search(u"q");
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST_F(SearchTreeTest, TypingNarrowsExactlyAndForgetsOnChange) {
    const std::u16string names[] = {u"北京", u"白城", u"巴中", u"毕节", u"北碚", u"宝鸡", u"包头", u"b-j", u"北京西"};
    for (int32_t i = 0; i < 9; ++i) add(i, names[i]);
    const std::u16string typed[] = {u"b", u"bj", u"bji", u"bjin", u"bjing", u"bjingx"};
    std::vector<std::vector<int32_t>> seen;
    for (const auto& query : typed) seen.push_back(search(query));

    SearchTree fresh;
    SearchTreeInit(&fresh);
    for (int32_t i = 0; i < 9; ++i) SearchTreeAdd(&fresh, i, names[i].c_str(), nullptr);
    for (size_t k = 0; k < std::size(typed); ++k) {
        Array hits;
        InitArray(&hits);
        SearchTreeSearch(&fresh, typed[k].c_str(), nullptr, &hits, nullptr);
        EXPECT_EQ(seen[k], Values(hits)) << k;
        hits.Reset(&hits);
    }
    SearchTreeFree(&fresh);
    SearchTreeInit(&fresh);  // the fixture's tree still works after another tree's free
    SearchTreeFree(&fresh);

    // Entries added or removed between keystrokes count.
    EXPECT_EQ(search(u"b").size(), 9u);
    SearchTreeDelete(&tree, 0);
    EXPECT_EQ(search(u"bj"), (std::vector<int32_t>{7, 5, 3, 8}));
    add(20, u"布吉");
    EXPECT_EQ(search(u"bji"), (std::vector<int32_t>{5, 3, 20, 8}));  // bao, bi, bu
    // So does a new remap.
    EXPECT_TRUE(search(u"2").empty());
    SearchTreeSetMatchFunc(&tree, u"22233344455566677778889999");
    EXPECT_EQ(search(u"25").size(), 5u);
}

// The second, third and fourth keystrokes after a first one are answered from what the first
// kept; every answer, order included, must be the one a search from scratch gives.
TEST_F(SearchTreeTest, KeystrokesAfterAFirstAnswerAsASearchFromScratch) {
    const std::u16string names[] = {u"重庆长寿", u"长沙银行", u"行长", u"b-j北京", u"KFC北京西", u"7天酒店",
                                    u"ＡＢ北碚", u"北京", u"长长长", u"x", u"银杏", u"a1b2"};
    Array all;
    InitArray(&all);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(names)); ++i) {
        add(i, names[i]);
        all.Append(&all, reinterpret_cast<intptr_t>(SearchTreeFindData(&tree, i)));
    }
    struct Keys {
        const char16_t* remap;
        std::u16string firsts, seconds, thirds, fourths;
    };
    const Keys cases[] = {
        {nullptr, u"bczxhkya7", u"abcdefghijklmnopqrstuvwxyz127-", u"aginx-京", u"gnq2"},
        {u"22233344455566677778889999", u"2456789", u"23456789", u"2469", u"2346"},
    };
    // Types the query one keystroke at a time and compares each answer from the second on.
    auto type = [&](const std::u16string& query) {
        std::vector<std::vector<int32_t>> seen;
        for (size_t k = 1; k <= query.size(); ++k) seen.push_back(search(query.substr(0, k)));
        for (size_t k = 1; k < query.size(); ++k)
            EXPECT_EQ(seen[k], search(query.substr(0, k + 1), nullptr, &all)) << "keys " << k + 1;
    };
    for (const Keys& keys : cases) {
        SearchTreeSetMatchFunc(&tree, keys.remap);
        for (char16_t a : keys.firsts) {
            for (char16_t b : keys.seconds) {
                for (char16_t c : keys.thirds) {
                    SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
                    type({a, b, c});
                    for (char16_t d : keys.fourths) type({a, b, c, d});
                }
            }
        }
    }
    all.Reset(&all);
}

// A tree ranked before the first keystroke spares it the sorting; a field emptied (every
// entry listed) or a search among given candidates leaves the answer of a first keystroke
// kept: typing the key again answers from it.
TEST_F(SearchTreeTest, FirstKeystrokesAnswerIsRankedAheadAndKeptThroughAnEmptyQuery) {
    const std::u16string names[] = {u"北京", u"白城", u"巴中", u"上海", u"b-j"};
    Array some;
    InitArray(&some);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(names)); ++i) add(i, names[i]);
    some.Append(&some, reinterpret_cast<intptr_t>(SearchTreeFindData(&tree, 1)));
    // Ranked before the first keystroke, which then sorts nothing.
    const int64_t ranked = SearchTreeGetCost().rankedEntries;
    SearchTreeRank(&tree);
    EXPECT_EQ(SearchTreeGetCost().rankedEntries - ranked, 5);
    const auto first = search(u"b");
    EXPECT_EQ(SearchTreeGetCost().rankedEntries - ranked, 5);
    ASSERT_EQ(first.size(), 4u);
    const auto narrowed = search(u"bj");
    for (const auto& between : {std::u16string(), std::u16string(u"b")}) {
        SCOPED_TRACE(between.empty() ? "emptied" : "candidates");
        EXPECT_EQ(search(between, nullptr, between.empty() ? nullptr : &some).size(), between.empty() ? 5u : 1u);
        const SearchTreeCost before = SearchTreeGetCost();
        EXPECT_EQ(search(u"b"), first);
        // An answer made again would fill another of the kept answers' slots.
        EXPECT_EQ(SearchTreeGetCost().answerBytes, before.answerBytes) << "the first keystroke answered again";
        EXPECT_EQ(search(u"bj"), narrowed);
    }
    // A change of the entries still forgets them.
    add(9, u"包头");
    EXPECT_EQ(search(u"b").size(), 5u);
    some.Reset(&some);
}

TEST_F(SearchTreeTest, OnlySpacesTouchNothingAndEmptyQueryListsEverything) {
    add(2, u"北京", u"010/");
    add(1, u"安");
    Array names;
    Array phones;
    InitArray(&names);
    InitArray(&phones);
    names.Append(&names, 77);
    SearchTreeSearch(&tree, u"   ", nullptr, &names, &phones);
    EXPECT_EQ(Values(names), std::vector<int32_t>{77});
    EXPECT_EQ(phones.size, 0);
    names.Reset(&names);
    SearchTreeSearch(&tree, nullptr, nullptr, &names, &phones);
    EXPECT_EQ(Values(names), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(phones.size, 0);  // every entry is already a name hit
    names.Reset(&names);
    phones.Reset(&phones);
}

TEST_F(SearchTreeTest, PhoneHitsAscendByIdWithoutNameHits) {
    add(9, u"13", u"1300/");
    add(5, u"y", u"1399/");
    add(2, u"x", u"5513/");
    add(7, u"z", u"1");  // shorter than the query
    add(8, u"w");
    std::vector<int32_t> phones;
    EXPECT_EQ(search(u"13", &phones), std::vector<int32_t>{9});
    EXPECT_EQ(phones, (std::vector<int32_t>{2, 5}));
    // The phone step keeps the query's spaces.
    EXPECT_EQ(search(u"1 3", &phones), std::vector<int32_t>{9});
    EXPECT_TRUE(phones.empty());
}

TEST_F(SearchTreeTest, KeypadRemapMakesEveryEntryACandidate) {
    add(1, u"北京");
    add(2, u"aj");   // listed under a and j only
    add(3, u"重庆");
    add(4, u"25");
    SearchTreeSetMatchFunc(&tree, u"22233344455566677778889999");
    EXPECT_EQ(search(u"25"), (std::vector<int32_t>{4, 2, 1}));
    std::vector<int32_t> phones;
    EXPECT_EQ(search(u"bj", &phones), (std::vector<int32_t>{1}));

    // A remap shorter than the alphabet is ignored.
    SearchTreeSetMatchFunc(&tree, u"2223334445556667777888999");
    EXPECT_EQ(tree.iMatchFunc, nullptr);
    EXPECT_EQ(search(u"25"), std::vector<int32_t>{4});
    SearchTreeSetMatchFunc(&tree, u"");
    EXPECT_EQ(tree.iMatchFunc, nullptr);
}

TEST_F(SearchTreeTest, FullWidthCapitalsAreLettersOnlyInNames) {
    add(1, u"ＡＢ");
    add(2, u"ab");
    EXPECT_EQ(search(u"ab"), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(search(u"Ａ").empty());
    EXPECT_EQ(pinyin(1), u"ab");
}

TEST_F(SearchTreeTest, WideQueryCharacterMatchesOneNameCharacterOnce) {
    add(1, u"Д");
    add(2, u"ДД");
    EXPECT_EQ(search(u"ДД"), std::vector<int32_t>{2});
    EXPECT_EQ(search(u"Д"), (std::vector<int32_t>{1, 2}));
}

TEST_F(SearchTreeTest, AddDeleteReplaceKeepListsInStep) {
    add(3, u"北京 西站", u"");
    add(3, u"上海");  // present: unchanged
    add(1, u"");
    const SearchData* data = SearchTreeFindData(&tree, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::u16string(data->pName, data->nameLen), u"北京西站");
    EXPECT_EQ(data->pPhone, nullptr);
    EXPECT_EQ(SearchTreeFindData(&tree, 1)->pName, nullptr);
    EXPECT_EQ(Values(tree.iCachedHits[kSearchListAll]).size(), 2u);
    EXPECT_EQ(tree.iCachedHits['x' - 'a'].size, 1);

    SearchTreeReplace(&tree, 3, u"上海", u"021/");
    EXPECT_EQ(tree.iCachedHits['x' - 'a'].size, 0);
    EXPECT_EQ(tree.iCachedHits['s' - 'a'].size, 1);
    EXPECT_EQ(search(u"sh"), std::vector<int32_t>{3});
    SearchTreeDelete(&tree, 3);
    SearchTreeDelete(&tree, 42);
    EXPECT_EQ(SearchTreeFindData(&tree, 3), nullptr);
    for (int32_t list = 0; list < kSearchListAll; ++list) EXPECT_EQ(tree.iCachedHits[list].size, 0) << list;
    EXPECT_EQ(tree.iCachedHits[kSearchListAll].size, 1);
}

TEST_F(SearchTreeTest, CandidatesReplaceTheFirstLetterList) {
    add(1, u"北京");
    add(2, u"白城");
    Array candidates;
    InitArray(&candidates);
    candidates.Append(&candidates, reinterpret_cast<intptr_t>(SearchTreeFindData(&tree, 2)));
    EXPECT_EQ(search(u"b", nullptr, &candidates), std::vector<int32_t>{2});
    EXPECT_EQ(search(u"", nullptr, &candidates), std::vector<int32_t>{2});
    candidates.Reset(&candidates);
}

TEST_F(SearchTreeTest, PinyinTextMarksTheMatchedLetters) {
    add(1, u"北京");
    add(2, u"A北 京b");
    add(3, u"上海");
    std::vector<int32_t> pos;
    int32_t found = 0;
    EXPECT_EQ(pinyin(1, &pos), u"BeiJing");  // before any search: no positions
    EXPECT_TRUE(pos.empty());
    search(u"bj");
    EXPECT_EQ(pinyin(1, &pos, &found), u"BeiJing");
    EXPECT_EQ(found, 1);
    EXPECT_EQ(pos, (std::vector<int32_t>{0, 3}));
    search(u"beij");
    pinyin(1, &pos);
    EXPECT_EQ(pos, (std::vector<int32_t>{0, 1, 2, 3}));
    search(u"abjb");
    EXPECT_EQ(pinyin(2, &pos), u"ABeiJingb");
    EXPECT_EQ(pos, (std::vector<int32_t>{0, 1, 4, 8}));
    EXPECT_EQ(pinyin(3, &pos), u"ShangHai");  // not matched by the last query
    EXPECT_TRUE(pos.empty());
    EXPECT_EQ(pinyin(99, &pos, &found), u"");
    EXPECT_EQ(found, 0);

    // A small buffer is never overrun.
    char16_t small[4];
    Array positions;
    InitArray(&positions);
    EXPECT_EQ(SearchTreeGetPinYin(&tree, 1, small, 4, &positions), 1);
    EXPECT_EQ(std::u16string(small), u"Bei");
    positions.Reset(&positions);
}

TEST_F(SearchTreeTest, PhoneTextMarksTheMatchedCharacters) {
    add(1, u"x", u"010-1/139/");
    add(2, u"y");
    char16_t out[64];
    Array pos;
    InitArray(&pos);
    EXPECT_EQ(SearchTreeGetPhoneNum(&tree, 1, out, 64, &pos), 1);
    EXPECT_EQ(std::u16string(out), u"010-1/139/");
    EXPECT_EQ(pos.size, 0);
    search(u"1 3");  // the stored query has no spaces
    SearchTreeGetPhoneNum(&tree, 1, out, 64, &pos);
    EXPECT_EQ(Values(pos), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(SearchTreeGetPhoneNum(&tree, 2, out, 64, &pos), 1);
    EXPECT_EQ(std::u16string(out), u"");
    EXPECT_EQ(SearchTreeGetPhoneNum(&tree, 3, out, 64, &pos), 0);
    pos.Reset(&pos);
}

TEST_F(SearchTreeTest, LongNamesQueriesAndPhonesStayInBounds) {
    std::u16string name;
    std::u16string spelled;
    for (int i = 0; i < 300; ++i) {
        name += u"北";
        spelled += u"bei";
    }
    std::u16string phone;
    for (int i = 0; i < 200; ++i) phone += u"0123456789/";
    add(1, name, phone.c_str());
    add(2, std::u16string(300, u'x'));
    EXPECT_EQ(score(1, spelled), (Score{1, 1, 0, 255}));                 // capped end
    EXPECT_EQ(search(std::u16string(300, u'b')), std::vector<int32_t>{1});  // 300 nodes: several pool blocks
    EXPECT_TRUE(search(std::u16string(299, u'b') + u"x").empty());
    EXPECT_EQ(search(std::u16string(300, u'x')), std::vector<int32_t>{2});
    std::vector<int32_t> phones;
    std::u16string longDigits;
    for (int i = 0; i < 30; ++i) longDigits += u"0123456789/";
    search(longDigits, &phones);
    EXPECT_EQ(phones, std::vector<int32_t>{1});
    std::vector<int32_t> pos;
    search(spelled);
    EXPECT_EQ(pinyin(1, &pos).substr(0, 6), u"BeiBei");
    EXPECT_EQ(pos.size(), 900u);
}

TEST_F(SearchTreeTest, MatchesFarIntoALongNameKeepTheirPositions) {
    // A start from 128 on once turned the packed score negative, which read as no match.
    add(1, std::u16string(127, u'a') + u"北京");
    add(2, std::u16string(128, u'a') + u"北京");
    add(3, std::u16string(1000, u'a') + u"北京");
    add(4, std::u16string(300, u'a') + u"北京");
    add(5, std::u16string(kMaxMatchedName, u'a') + u"北京");  // past what a match looks at
    // Ranked by the exact start: 300 before 1000, though both are past the packed score's 255.
    EXPECT_EQ(search(u"bj"), (std::vector<int32_t>{1, 2, 4, 3}));
    EXPECT_EQ(score(2, u"bj"), (Score{0, 0, 128, 129}));
    EXPECT_EQ(score(3, u"bj"), (Score{0, 0, 255, 255}));
    EXPECT_EQ(score(5, u"bj"), kNoMatch);
    std::vector<int32_t> pos;
    search(u"bj");
    EXPECT_EQ(pinyin(2, &pos).substr(128), u"BeiJing");
    EXPECT_EQ(pos, (std::vector<int32_t>{128, 131}));
}

TEST_F(SearchTreeTest, ManyAlikeReadingsDoNotExplode) {
    // Five readings that all begin with n: without remembering dead ends, a query of n's that
    // fails at its last letter would try 5^40 paths.
    std::string text = "90A3";
    for (const char* s : {"na", "nai", "nan", "nang", "nao"}) text += " " + std::to_string(TreeSyllable(s));
    LoadPinyinTable(WriteReadings("na.dat", text + "\n").c_str());
    add(1, std::u16string(60, u'那'));
    EXPECT_TRUE(search(std::u16string(40, u'n') + u"x").empty());
    EXPECT_EQ(search(std::u16string(40, u'n') + u"ang"), std::vector<int32_t>{1});
}

TEST_F(SearchTreeTest, LongNamesAndQueriesTakeBoundedWork) {
    // 都 reads dou and du. A name of 900 of them against 5,199 d's and one more letter once
    // made a search exponential, gigabytes deep: no path fits, and the paths that fail were
    // tried again and again.
    LoadPinyinTable(
        WriteReadings("du.dat", "90FD " + std::to_string(TreeSyllable("dou")) + " " + std::to_string(TreeSyllable("du")) + "\n")
            .c_str());
    add(1, std::u16string(900, u'都'));
    add(2, std::u16string(5000, u'都'));  // matched on its first kMaxMatchedName characters
    const int64_t words = 5200 / 64 + 1;
    for (const char16_t last : {u'q', u'u'}) {
        const SearchTreeCost before = SearchTreeGetCost();
        EXPECT_TRUE(search(std::u16string(5199, u'd') + last).empty());
        const SearchTreeCost after = SearchTreeGetCost();
        // At most one pass over each name, a word for every 64 query characters.
        EXPECT_LE(after.matchWords - before.matchWords, (900 + kMaxMatchedName) * words);
        EXPECT_LT(after.scratchBytes, 2 << 20);
    }
    std::u16string spelled;
    for (int i = 0; i < 899; ++i) spelled += u"dou";
    EXPECT_EQ(search(spelled + u"du"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(score(1, spelled + u"du"), (Score{1, 1, 0, 255}));
}

// A first keystroke keeps the matches of the next two characters of each hit, up to a bound a
// hit: a name that can follow its first character with more pairs than that is matched
// instead, with the same answers, and what is kept is released with the tree.
TEST_F(SearchTreeTest, KeptMatchesOfLongNamesStayBoundedAndAnswerRight) {
    const std::u16string alnum = u"0123456789abcdefghijklmnopqrstuvwxyz";
    std::u16string name;
    for (char16_t b : alnum) {
        for (char16_t c : alnum) name += std::u16string{u'x', b, c};
    }
    add(1, name);
    add(2, u"x1b北京");
    add(3, u"xb1");
    Array all;
    InitArray(&all);
    for (int32_t id = 1; id <= 3; ++id) all.Append(&all, reinterpret_cast<intptr_t>(SearchTreeFindData(&tree, id)));
    for (const std::u16string query : {u"x1bb", u"x1bj", u"xb1x", u"xzzx", u"x00x", u"xq9"}) {
        // Typed one keystroke at a time first: a search among given candidates starts over.
        std::vector<std::vector<int32_t>> typed;
        for (size_t k = 1; k <= query.size(); ++k) typed.push_back(search(query.substr(0, k)));
        for (size_t k = 1; k <= query.size(); ++k)
            EXPECT_EQ(typed[k - 1], search(query.substr(0, k), nullptr, &all)) << std::string(query.begin(), query.begin() + k);
    }
    search(u"x");
    const int64_t kept = SearchTreeGetCost().answerBytes;
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 256 << 10);
    all.Reset(&all);
    SearchTreeFree(&tree);
    EXPECT_EQ(SearchTreeGetCost().answerBytes, 0);
    SearchTreeInit(&tree);
}

TEST_F(SearchTreeTest, TreeHoldsAtMostTheArrayLimit) {
    for (int32_t id = 0; id <= kArrayMaxSize; ++id) add(id, u"a");
    EXPECT_EQ(tree.SearchDataArray.size, kArrayMaxSize);
    EXPECT_EQ(SearchTreeFindData(&tree, kArrayMaxSize), nullptr);
}

TEST(SearchTreeDeathTest, SecondThreadIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SearchTree first;
            SearchTreeInit(&first);
            std::thread other([] {
                SearchTree second;
                SearchTreeInit(&second);
            });
            other.join();
        },
        "single-threaded");
}

}  // namespace
