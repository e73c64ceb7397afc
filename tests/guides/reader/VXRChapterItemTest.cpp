// The guide catalog read from real package folders and from the cached online catalog.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "../book/BookFixture.h"
#include "guides/reader/VXRChapterItem.h"
#include "platform/foundation/Bundle.h"
#include "support/StoreDamage.h"

namespace {

using booktest::BookFixture;

class ChapterItemTest : public BookFixture {
protected:
    // Writes the files of a package into the guide's "pkg" folder and lists it as installed.
    void installFiles(const std::string& id, const std::vector<std::pair<std::string, std::string>>& files) {
        std::string pkg = folder(id) + "/pkg";
        for (const auto& [name, content] : files) {
            ASSERT_EQ(orv::makeDirectories(orv::parentDirectory(pkg + "/" + name)), nullptr);
            ASSERT_EQ(orv::writeFileAtomically(pkg + "/" + name, content), nullptr) << name;
        }
        listRow(id, "1", "1");
    }

    static void cacheOnline(const std::string& id, const orv::Json& catalogOnline) {
        orv::Json book = {{"id", id}, {"data_type", "0"}, {"title", "书" + id}, {"catalog_online", catalogOnline}};
        DBEngine::sharedInstance().dbInsertOrUpdateTable("t_book", orv::Json::array({book}), "id", {"title"});
    }

    static std::vector<std::string> titles(const VXRChapterItemManager::Items& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item->title.value_or("<nil>"));
        return out;
    }
};

TEST_F(ChapterItemTest, InstalledPackageGivesTheFourListsWithConfinedAddresses) {
    orv::Json catalog = orv::Json::parse(R"J([
        {"title": "概览", "pages": [{"title": " ", "file": "a.html"}]},
        {"title": "美食", "pages": [
            {"title": "小吃", "file": "sub/b.html", "pages": []},
            {"title": "  ", "url": "https://m.example.com/c.html", "file": "ignored.html"},
            {"title": "章", "pages": [{"title": "深", "file": "d.html", "icon": "i.png"}]}]},
        {"title": "空"},
        null,
        {"title": "坏", "pages": [
            {"title": "外", "file": "../../101/pkg/x.html"},
            {"title": "脚本", "url": "javascript:alert(1)"},
            {"title": "绝对", "file": "/etc/passwd"}]}
    ])J");
    installFiles("101", {{"info.json", R"({"iPhoneHtmlCatalogFile": "data/catalog.json"})"},
                         {"data/catalog.json", catalog.dump()}});
    auto m = std::make_shared<VXRChapterItemManager>();
    m->loadBookID("101");

    ASSERT_TRUE(m->isLocal());
    std::string base = folder("101") + "/pkg/data";
    EXPECT_EQ(titles(m->catalog()),
              (std::vector<std::string>{"概览", "美食", "小吃", "  ", "章", "深", "空", "坏", "外", "脚本", "绝对"}));
    EXPECT_EQ(titles(m->pages()),
              (std::vector<std::string>{"<nil>", "小吃", "  ", "深", "外", "脚本", "绝对"}));
    EXPECT_EQ(titles(m->rootChapter()), (std::vector<std::string>{"概览", "美食", "坏"}));
    EXPECT_EQ(m->allNode().size(), 12u);

    const auto& pages = m->pages();
    EXPECT_EQ(pages[0]->file, base + "/a.html");
    EXPECT_TRUE(pages[0]->isHideSection());
    EXPECT_EQ(pages[1]->file, base + "/sub/b.html");  // "pages": [] is a page
    EXPECT_EQ(pages[2]->file, "https://m.example.com/c.html");
    EXPECT_EQ(pages[3]->deep, 2);
    EXPECT_EQ(pages[3]->imageUrl, "i.png");
    EXPECT_EQ(pages[3]->parentItem.lock()->title, "章");
    // Refused addresses keep the page's place, with nothing to load.
    for (size_t i = 4; i < 7; ++i) EXPECT_EQ(pages[i]->file, "") << *pages[i]->title;
    EXPECT_TRUE(m->catalog()[6]->isChapter());
    EXPECT_FALSE(m->catalog()[6]->sections.has_value());
}

TEST_F(ChapterItemTest, CatalogFileOutsideThePackageIsNotRead) {
    // A catalog that exists, in another guide's folder.
    std::string other = folder("101") + "/pkg/catalog.json";
    ASSERT_EQ(orv::makeDirectories(orv::parentDirectory(other)), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(other, R"([{"title":"x","pages":[{"title":"p","file":"p.html"}]}])"), nullptr);
    for (std::string name : {std::string("../../101/pkg/catalog.json"), other, std::string()}) {
        SCOPED_TRACE(name);
        installFiles("102", {{"info.json", orv::Json{{"iPhoneHtmlCatalogFile", name}}.dump()},
                             {"catalog.json", R"([{"title":"x","pages":[{"title":"p","file":"p.html"}]}])"}});
        std::string out = "unchanged";
        EXPECT_FALSE(VXRChapterItemManager::LocalJsonArrFromBookID("102", &out).has_value());
        EXPECT_EQ(out, "unchanged");
    }
    // No readable catalog: an installed guide is read online.
    auto m = std::make_shared<VXRChapterItemManager>();
    m->loadBookID("102");
    EXPECT_FALSE(m->isLocal());
    EXPECT_TRUE(m->pages().empty());
}

// A hostile package (small on the wire, huge once unpacked) gives bounded texts and counts:
// a long title is cut at a character's start, a long address refused, nodes past the count
// or the depth left out; a catalog file past its size is not read at all.
TEST_F(ChapterItemTest, TextsAndCountsTakenFromAPackageAreBounded) {
    std::string longTitle = "a";
    for (int i = 0; i < 200; ++i) longTitle += "章";  // 601 bytes: the cut falls inside a character
    orv::Json pages = orv::Json::array();
    pages.push_back({{"title", longTitle}, {"file", std::string(5000, 'f') + ".html"}});
    for (int i = 0; i < 25000; ++i) pages.push_back({{"file", "p.html"}});
    orv::Json deep = {{"title", "底"}, {"pages", {{{"file", "d.html"}}}}};
    for (int i = 0; i < 40; ++i) deep = {{"title", "层"}, {"pages", {deep}}};
    orv::Json catalog = orv::Json::array({deep, {{"title", longTitle}, {"pages", pages}}});
    installFiles("101", {{"info.json", R"({"iPhoneHtmlCatalogFile": "catalog.json"})"}, {"catalog.json", catalog.dump()}});
    orv::test::LogCapture log;
    auto m = std::make_shared<VXRChapterItemManager>();
    m->loadBookID("101");
    ASSERT_TRUE(m->isLocal());
    EXPECT_EQ(m->allNode().size(), 20000u);
    ASSERT_GE(m->pages().size(), 1u);
    const auto& first = m->pages().front();
    EXPECT_EQ(*first->title, longTitle.substr(0, 298));  // "a" and 99 whole characters
    EXPECT_EQ(*first->file, "");
    // The chapter 41 levels deep has no page within the depth: no root chapter of its own.
    ASSERT_EQ(m->rootChapter().size(), 1u);
    EXPECT_EQ(m->rootChapter().front()->title, longTitle.substr(0, 298));
    EXPECT_EQ(log.linesWith({"left out"}).size(), 1u) << orv::test::joinLines(log.lines());

    // Past its size, the catalog file is not read: the guide is read online.
    installFiles("101", {{"catalog.json", "[" + std::string(5 << 20, ' ') + "]"}});
    std::string out = "unchanged";
    EXPECT_FALSE(VXRChapterItemManager::LocalJsonArrFromBookID("101", &out).has_value());
    EXPECT_EQ(log.linesWith({"catalog.json", "not read"}).size(), 1u) << orv::test::joinLines(log.lines());
}

TEST_F(ChapterItemTest, OnlineCatalogOfTheCachedBookItem) {
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kWebMainHost, "http://www.orvianta.com");
    struct Case {
        const char* name;
        orv::Json online;
        std::vector<std::string> files;
    } cases[] = {
        {"object with null", orv::Json{{"iPhoneHtmlCatalogJson", nullptr}}, {}},
        {"array", orv::Json::parse(R"([{"title":"c","pages":[{"title":"a","file":"a.html"}]}])"),
         {"http://www.orvianta.com/mobile/catalog/123/a.html"}},
        {"object with array",
         orv::Json{{"iPhoneHtmlCatalogJson", orv::Json::parse(R"([{"title":"c","pages":[{"file":"b.html"}]}])")}},
         {"http://www.orvianta.com/mobile/catalog/123/b.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cacheOnline("123", c.online);
        auto m = std::make_shared<VXRChapterItemManager>();
        m->loadBookID("123");
        EXPECT_FALSE(m->isLocal());
        std::vector<std::string> files;
        for (const auto& p : m->pages()) files.push_back(p->file.value_or("<nil>"));
        EXPECT_EQ(files, c.files);
    }
}

TEST(ChapterItemUrl, OnlyWebPagesAreShown) {
    struct Case {
        const char* url;
        bool shown;
    } cases[] = {{"http://a.com/x.html", true}, {"HTTPS://a.com/", true}, {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false}, {"http:///x", false}, {"ftp://a.com/x", false}, {"a.html", false}};
    for (const auto& c : cases) EXPECT_EQ(VXRIsWebPageUrl(c.url), c.shown) << c.url;
}

}  // namespace
