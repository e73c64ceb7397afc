/*
 * Adds small sets of entries to a SearchCoreManager, searches them and compares the ids, pinyin
 * and phone texts that come back. Names and phones go in as UTF-8 and are kept in the manager's
 * search tree, which some tests read directly. A search fills the id lists and leaves its query
 * stored, and GetPinYin and GetPhoneNum mark positions against that query, so they must follow the
 * search they report on. Readings are shared between living managers, so the order in which
 * managers are destroyed matters too.
 */
#include "guides/search/SearchCoreManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace orv::guides;

namespace {

using Ids = std::vector<int32_t>;

// One digit for each letter from a to z: b is at index 1 and gives 2, j is at index 9 and gives 5,
// so "25" stands for "bj".
constexpr const char* kKeypad = "22233344455566677778889999";

// Gives "(none)" both for an id that is not in the tree and for an entry without phones, so it
// cannot prove that an entry was deleted.
std::u16string PhoneOf(const SearchCoreManager& manager, int32_t id) {
    const SearchData* data = SearchTreeFindData(&manager.searchTree(), id);
    return data && data->pPhone ? std::u16string(data->pPhone) : u"(none)";
}

// Each number is followed by a slash, the last one included. An empty list of phones is stored
// like a null one, with no text at all.
TEST(SearchCoreManager, JoinsPhonesWithSlashes) {
    SearchCoreManager manager;
    const std::vector<std::string> two{"010-1", "139"};
    const std::vector<std::string> none;
    manager.AddContact(1, "北京", &two);
    manager.AddContact(2, "上海", nullptr);
    manager.AddContact(3, "广州", &none);
    EXPECT_EQ(PhoneOf(manager, 1), u"010-1/139/");
    EXPECT_EQ(PhoneOf(manager, 2), u"(none)");
    EXPECT_EQ(PhoneOf(manager, 3), u"(none)");

    const std::vector<std::string> other{"021"};
    manager.AddContact(1, "北京", &other);  // present: unchanged
    EXPECT_EQ(PhoneOf(manager, 1), u"010-1/139/");
    manager.ReplaceContact(1, "北京", &other);
    EXPECT_EQ(PhoneOf(manager, 1), u"021/");
    manager.DeleteContact(1);
    // Looks in the tree itself, because PhoneOf would answer the same for an entry that had merely
    // lost its phones.
    EXPECT_EQ(SearchTreeFindData(&manager.searchTree(), 1), nullptr);
}

TEST(SearchCoreManager, SearchesNamesAndPhones) {
    SearchCoreManager manager;
    const std::vector<std::string> phones{"010-1", "139"};
    manager.AddContact(0, "重庆", nullptr);
    manager.AddContact(1, "北京", &phones);
    manager.AddContact(2, "安顺", nullptr);
    manager.AddContact(3, "13号", &phones);
    // The 99s are leftovers that a search has to clear, not append to.
    Ids names{99};
    Ids phoneIds{99};
    // An empty query lists all four entries as name hits, and an entry found by name is not
    // repeated among the phone hits.
    manager.Search("", nullptr, names, &phoneIds);
    EXPECT_EQ(names, (Ids{2, 1, 0, 3}));  // by pinyin, the Latin-led name last
    EXPECT_TRUE(phoneIds.empty());
    manager.Search("bj", nullptr, names, nullptr);
    EXPECT_EQ(names, Ids{1});
    manager.Search("cq", nullptr, names, nullptr);  // 重 read chong from the readings file
    EXPECT_EQ(names, Ids{0});
    // Entry 3 has the phone 139 as well, but its name already matches, so only entry 1 is left as
    // a phone hit.
    manager.Search("13", nullptr, names, &phoneIds);
    EXPECT_EQ(names, Ids{3});
    EXPECT_EQ(phoneIds, Ids{1});

    // searchArray limits the search; unknown ids are skipped, order and repeats do not matter.
    const Ids only{7, 2, 1, 2};
    manager.Search("", &only, names, nullptr);
    EXPECT_EQ(names, (Ids{2, 1}));
    // Entry 3 is outside the limit and so is no name hit this time, which lets its phone 139 bring
    // it in beside entry 1.
    manager.Search("13", &only, names, &phoneIds);  // phones are looked up among all entries
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(phoneIds, (Ids{1, 3}));

    manager.Reset();
    manager.Search("", nullptr, names, nullptr);
    EXPECT_TRUE(names.empty());
}

TEST(SearchCoreManager, RemapOnlyForSearchWithFunc) {
    SearchCoreManager manager;
    manager.AddContact(1, "北京", nullptr);
    manager.AddContact(2, "25", nullptr);
    Ids names;
    // Through the remap 2 matches b and 5 matches j, so 北京 is found along with the name that is
    // literally "25".
    manager.SearchWithFunc(kKeypad, "25", nullptr, names, nullptr);
    EXPECT_EQ(names, (Ids{2, 1}));
    manager.Search("25", nullptr, names, nullptr);
    EXPECT_EQ(names, Ids{2});
    EXPECT_EQ(manager.searchTree().iMatchFunc, nullptr);

    // An equal text is not passed to the engine again; a short one leaves no remap.
    manager.SetMatchFunction(kKeypad);
    const char16_t* first = manager.searchTree().iMatchFunc;
    ASSERT_NE(first, nullptr);
    // A separate string with the same characters: the tree's pointer must stay as it was, so texts
    // are compared by content.
    manager.SetMatchFunction(std::string(kKeypad));
    EXPECT_EQ(manager.searchTree().iMatchFunc, first);
    manager.SearchWithFunc("222", "25", nullptr, names, nullptr);
    EXPECT_EQ(manager.searchTree().iMatchFunc, nullptr);
    // The three-letter remap was dropped, so 5 no longer matches j and only the literal "25" is
    // found.
    EXPECT_EQ(names, Ids{2});
}

TEST(SearchCoreManager, PinyinAndPhoneTexts) {
    SearchCoreManager manager;
    const std::vector<std::string> phones{"010-1", "139"};
    manager.AddContact(1, "北京", &phones);
    Ids names;
    manager.Search("bj", nullptr, names, nullptr);
    // Old contents in the outputs show that they are overwritten on success and emptied for an
    // unknown id.
    std::string pinYin = "old";
    Ids positions;
    EXPECT_TRUE(manager.GetPinYin(1, pinYin, positions));
    EXPECT_EQ(pinYin, "BeiJing");
    // B is at 0 and J at 3 in "BeiJing", one position for each letter typed.
    EXPECT_EQ(positions, (Ids{0, 3}));
    EXPECT_FALSE(manager.GetPinYin(9, pinYin, positions));
    EXPECT_EQ(pinYin, "");

    Ids phoneIds;
    manager.Search("13", nullptr, names, &phoneIds);
    std::vector<std::string> phone{"old"};
    std::vector<Ids> phonePositions{{5}};
    EXPECT_TRUE(manager.GetPhoneNum(1, phone, phonePositions));
    EXPECT_EQ(phone, std::vector<std::string>{"139"});
    // In "010-1/139/" the match is at 6 and 7; positions are given within the number itself, and
    // 139 starts at 6, which leaves 0 and 1.
    EXPECT_EQ(phonePositions, std::vector<Ids>{(Ids{0, 1})});
    EXPECT_FALSE(manager.GetPhoneNum(9, phone, phonePositions));
    EXPECT_TRUE(phone.empty());
    EXPECT_TRUE(phonePositions.empty());
}

TEST(SearchCoreManager, ChangeToOranagePhonesPicksTheMatchedPhone) {
    SearchCoreManager manager;
    // Each row holds the joined text, positions in it, then the phone expected and the positions
    // within that phone. The third row has no closing slash, and its number must still be found.
    const struct { std::string joined; Ids positions; std::vector<std::string> phone; std::vector<Ids> relative; } rows[] = {
        {"010-1/139/", {6, 7}, {"139"}, {{0, 1}}},
        {"010-1/139/", {0, 1, 2}, {"010-1"}, {{0, 1, 2}}},
        {"139", {1}, {"139"}, {{1}}},
        {"010-1/139/", {}, {}, {}},
        {"010-1/139/", {40}, {}, {}},  // outside the text
    };
    for (const auto& row : rows) {
        std::vector<std::string> phone;
        std::vector<Ids> relative;
        manager.ChangeToOranagePhones(row.joined, row.positions, phone, relative);
        EXPECT_EQ(phone, row.phone) << row.joined;
        EXPECT_EQ(relative, row.relative) << row.joined;
    }
}

// 重 reads zhong by default and chong only from the readings file, so "cq" finds 重庆 only while that
// file's readings are loaded.
TEST(SearchCoreManager, DestroyingOneKeepsTheReadingsOfAnother) {
    auto first = std::make_unique<SearchCoreManager>();
    auto second = std::make_unique<SearchCoreManager>();
    second->AddContact(1, "重庆", nullptr);
    first.reset();
    Ids names;
    second->Search("cq", nullptr, names, nullptr);
    EXPECT_EQ(names, Ids{1});

    // The last one unloads them; the next manager reads them again.
    second.reset();
    SearchCoreManager third;
    third.AddContact(1, "重庆", nullptr);
    third.Search("cq", nullptr, names, nullptr);
    EXPECT_EQ(names, Ids{1});
}

TEST(SearchCoreManager, InvalidUtf8BytesAreReplacedNotEndTheText) {
    // An overlong "C0 80" once became U+0000 and ended the name (or query) there.
    SearchCoreManager manager;
    manager.AddContact(1, "a\xC0\x80" "北京", nullptr);
    manager.AddContact(2, "a\xED\xA0\x80" "上海", nullptr);  // a surrogate written as UTF-8
    Ids names;
    manager.Search("bj", nullptr, names, nullptr);
    EXPECT_EQ(names, Ids{1});
    manager.Search("sh", nullptr, names, nullptr);
    EXPECT_EQ(names, Ids{2});
    // Nor does a query end at them: "a" alone would find both.
    manager.Search("a\xC0\x80", nullptr, names, nullptr);
    EXPECT_TRUE(names.empty());
    // Searched again because GetPinYin marks the latest query, and the one before this matched
    // nothing.
    manager.Search("bj", nullptr, names, nullptr);
    std::string pinYin;
    Ids positions;
    ASSERT_TRUE(manager.GetPinYin(1, pinYin, positions));
    // Only the ending is compared, so the test does not depend on which character replaces a bad
    // byte.
    EXPECT_EQ(pinYin.substr(pinYin.size() - 7), "BeiJing");
    EXPECT_EQ(positions, (Ids{3, 6}));  // after "a" and a character for each bad byte
}

TEST(SearchCoreManager, LongTextsAndShortRemapStayInBounds) {
    SearchCoreManager manager;
    std::string name;
    std::string query;
    for (int i = 0; i < 300; ++i) {
        name += "长";
        query += "z";
    }
    // Joined, these make 1,800 characters: 17 for each number and a slash, a hundred times.
    std::vector<std::string> phones(100, "+86 010 1234 5678");
    manager.AddContact(1, name, &phones);
    manager.AddContact(2, std::string(300, 'q'), nullptr);
    Ids names;
    Ids phoneIds;
    // The one-digit remap is too short to be used, so each z has to match the zhang reading of one
    // 长, 300 against 300.
    manager.SearchWithFunc("2", query, nullptr, names, &phoneIds);
    EXPECT_EQ(names, Ids{1});
    std::string pinYin;
    Ids positions;
    ASSERT_TRUE(manager.GetPinYin(1, pinYin, positions));
    EXPECT_EQ(pinYin.size(), 300u * 5);  // "Zhang" each
    EXPECT_EQ(positions.size(), 300u);

    // The query runs from the end of one number through a whole second one into a third, so it
    // matches across the slashes of the joined text.
    manager.Search("5678/+86 010 1234 5678/+86 010", nullptr, names, &phoneIds);
    EXPECT_EQ(phoneIds, Ids{1});
    manager.Search("5678+86", nullptr, names, &phoneIds);  // the stored query has no spaces
    std::vector<std::string> phone;
    std::vector<Ids> phonePositions;
    // True says only that the entry exists; the empty list says that the stored query is not in
    // its phones.
    EXPECT_TRUE(manager.GetPhoneNum(1, phone, phonePositions));
    EXPECT_TRUE(phone.empty());  // "5678+86" is not in the phones

    manager.Search(std::string(300, 'q'), nullptr, names, nullptr);
    EXPECT_EQ(names, Ids{2});
    ASSERT_TRUE(manager.GetPinYin(2, pinYin, positions));
    // Latin letters have no reading to spell out, so the name comes back unchanged.
    EXPECT_EQ(pinYin, std::string(300, 'q'));
}

}  // namespace
