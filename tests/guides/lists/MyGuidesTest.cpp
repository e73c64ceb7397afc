// "我的攻略": the rows with the update-all row, deleting by swipe, updating one by one,
// the empty picture, and searching by pinyin.
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "GuideListFixture.h"
#include "guides/lists/VXRMyDownloadViewController.h"
#include "guides/lists/VXRProgressIndicators.h"
#include "guides/search/SearchCoreManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "support/MainThreadStatements.h"
#include "support/HomeOnASmallDisk.h"
#include "support/SqliteSyncCount.h"
#include "support/StoreDamage.h"
#include "support/screens/SearchBarStyle.h"

namespace liststest {
namespace {

class MyGuidesTest : public GuideListFixture {
protected:
    // The screen pushed, with its list's update check done.
    std::shared_ptr<VXRMyDownloadViewController> openScreen() {
        auto screen = std::make_shared<VXRMyDownloadViewController>()->init();
        push(screen);
        EXPECT_TRUE(spin([&] { return !screen->updateCheckPending(); })) << "the update check did not end";
        // The check's answer reloads the table: its rows (the update-all row among them) are
        // made at the next layout, which the loop may not have reached yet.
        screen->tableView()->layoutIfNeeded();
        return screen;
    }
    // The listed ids, each as its row's guide reads it.
    static std::vector<std::string> ids(const ListedBooks& books) {
        std::vector<std::string> out;
        for (size_t i = 0; i < books.size(); ++i) out.push_back(books.at(i) ? books.at(i)->id() : "");
        return out;
    }
    std::string updateAllTitle(const VXRMyDownloadViewController& screen) {
        auto button = screen.updateAllBtn();
        return button ? button->titleForState(orv::UIControlStateNormal).value_or("") : "";
    }
    static bool emptyPictureShown(const VXRMyDownloadViewController& screen) {
        for (const auto& sub : screen.tableView()->subviews())
            if (sub->tag() == VXRMyDownloadViewController::kEmptyTipsTag) return true;
        return false;
    }
    static std::shared_ptr<VXRBookListCell> rowAt(const VXRMyDownloadViewController& screen, int64_t row) {
        return std::dynamic_pointer_cast<VXRBookListCell>(screen.tableView()->cellForRowAtIndexPath({0, row}));
    }
    // The row of guide `id` in a list without the update-all row; null when it is not listed.
    static std::shared_ptr<VXRBookListCell> rowListing(const VXRMyDownloadViewController& screen,
                                                       const std::string& id) {
        const auto listed = ids(screen.myBooksData());
        const auto at = std::find(listed.begin(), listed.end(), id);
        return at == listed.end() ? nullptr : rowAt(screen, at - listed.begin());
    }
    // A swipe to the left over the row, which then shows its "删除".
    static ::testing::AssertionResult revealDelete(const std::shared_ptr<VXRBookListCell>& row) {
        if (!orv::DeviceInput::swipeView(row, {-100, 0})) return ::testing::AssertionFailure() << "the swipe missed";
        settle();
        if (!row->utilityButtonsShown()) return ::testing::AssertionFailure() << "no button shown";
        return ::testing::AssertionSuccess();
    }
    // The swipe, then a tap on the "删除" it revealed.
    static ::testing::AssertionResult deleteBySwipe(const std::shared_ptr<VXRBookListCell>& row) {
        if (auto shown = revealDelete(row); !shown) return shown;
        if (!orv::DeviceInput::tapView(row->rightUtilityButtons().at(0)))
            return ::testing::AssertionFailure() << "the tap missed";
        settle();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(MyGuidesTest, SwipeDeletesTheGuideOfItsRowWithItsTaskAndFolderThenShowsTheEmptyPicture) {
    loadCatalog({"101", "102", "103"});
    // Newest first: 103 (must update), 102, 101 (installed).
    listGuide("101", "北京", "1", "3.2");  // the catalog's versions: no update
    listGuide("102", "上海", "1", "2.8");
    listGuide("103", "西安", "3");
    {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2014-12-0' || (c_id % 10) || ' 08:00:00'"));
    }
    ASSERT_TRUE(model->bookDownloadStart("101"));  // a task and a folder to lose
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));
    ASSERT_TRUE(orv::isDirectory(folder("101")));
    auto screen = openScreen();
    ASSERT_EQ(ids(screen->myBooksData()), (std::vector<std::string>{"103", "102", "101"}));
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(updateAllTitle(*screen), "全部更新 (1)");

    // Row 3 shows guide [2]: a swipe reveals "删除", a tap on it deletes.
    auto row = rowAt(*screen, 3);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->bookItemData()->id(), "101");
    ASSERT_TRUE(deleteBySwipe(row));
    EXPECT_EQ(ids(screen->myBooksData()), (std::vector<std::string>{"103", "102"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(model->bookStatus("101"), BookStatusNone);
    EXPECT_FALSE(orv::fileExists(folder("101")));
    EXPECT_EQ(KSVDownloadManager::defaultManager()->getCount(), 0u);
    EXPECT_EQ(apptest::recordedEvents(*kit, "global_book_download").size(), 1u);

    // Deleting the only guide that needed an update takes the update-all row with it.
    screen->swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(*rowAt(*screen, 1), 0);
    settle(0);
    EXPECT_EQ(ids(screen->myBooksData()), std::vector<std::string>{"102"});
    EXPECT_TRUE(screen->needUpdateBooksData().empty());
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);

    // The last one: the empty picture comes 0.4 s later.
    screen->swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(*rowAt(*screen, 0), 0);
    orv::RunLoop::main().runUntilIdle();
    orv::RunLoop::main().advance(0.39);
    EXPECT_FALSE(emptyPictureShown(*screen));
    orv::RunLoop::main().advance(0.02);
    EXPECT_TRUE(emptyPictureShown(*screen));
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
}

TEST_F(MyGuidesTest, UpdatingOneByOneLowersTheCountThenRemovesTheUpdateAllRow) {
    loadCatalog({"101", "102"});
    listGuide("101", "北京", "3");
    listGuide("102", "上海", "3");
    auto screen = openScreen();
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(updateAllTitle(*screen), "全部更新 (2)");
    // The button draws the orange picture, stretched between caps of 5 points.
    auto background = screen->updateAllBtn()->backgroundImageForState(orv::UIControlStateNormal);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->name(), "btn_bg");
    EXPECT_EQ(background->capInsets().left, 5);
    EXPECT_EQ(background->capInsets().top, 5);
    rowAt(*screen, 1)->btnClick();  // a must-update row asks its delegate, the screen
    EXPECT_EQ(updateAllTitle(*screen), "全部更新 (1)");
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    rowAt(*screen, 2)->btnClick();
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(rowAt(*screen, 0));
    // Both were queued again as fresh downloads of the catalog's version.
    EXPECT_EQ(finishText("101"), "2");
    EXPECT_EQ(finishText("102"), "2");
    EXPECT_EQ(apptest::recordedEvents(*kit, "global_book_download").size(), 2u);
}

TEST_F(MyGuidesTest, TheSearchBarHasTheApplicationsStyle) {
    auto screen = openScreen();
    EXPECT_TRUE(orv::test::hasTheSearchBarStyle(*screen->searchBar()));
}

TEST_F(MyGuidesTest, SearchFindsTitlesByPinyinAndAnEmptyListRefusesIt) {
    auto empty = openScreen();
    EXPECT_TRUE(emptyPictureShown(*empty));
    EXPECT_TRUE(orv::DeviceInput::tap("搜索攻略"));
    EXPECT_FALSE(empty->searchBar()->isFirstResponder());
    EXPECT_FALSE(empty->searchDisplayController()->isActive());
    EXPECT_FALSE(empty->searchResultsTableView()->window());
    nav->popViewControllerAnimated(false);
    settle();

    listGuide("71", "重庆", "1");
    listGuide("72", "北京", "1");
    auto screen = openScreen();
    auto results = screen->searchResultsTableView();
    // Beginning a search closes the delete button a swipe revealed.
    auto swiped = rowAt(*screen, 0);
    ASSERT_TRUE(swiped);
    ASSERT_TRUE(revealDelete(swiped));
    ASSERT_TRUE(orv::DeviceInput::tap("搜索攻略"));
    settle();
    EXPECT_FALSE(swiped->utilityButtonsShown());
    ASSERT_TRUE(screen->searchDisplayController()->isActive());
    // What the person typed, as found titles.
    auto search = [&](const std::string& text) {
        auto field = screen->searchBar()->searchField();
        while (!field->text().empty()) field->deleteBackward();
        EXPECT_TRUE(orv::DeviceInput::typeText(text));
        std::vector<std::string> found;
        for (int32_t i : screen->searchResultData()) found.push_back(screen->myBooksData().at(static_cast<size_t>(i))->title());
        return found;
    };
    EXPECT_EQ(search("bj"), std::vector<std::string>{"北京"});
    EXPECT_TRUE(results->window());
    EXPECT_EQ(results->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(screen->searchDisplayController()->noResultsLabel()->isHidden());
    EXPECT_TRUE(search("xyz").empty());
    EXPECT_TRUE(results->window());
    EXPECT_EQ(results->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(screen->searchDisplayController()->noResultsLabel()->isHidden());

    // A new search index is made before the old one goes: the readings of 重 ("chong") that
    // both share must outlive the old one.
    ASSERT_TRUE(orv::DeviceInput::tapView(screen->searchBar()->cancelButton()));
    EXPECT_FALSE(screen->searchDisplayController()->isActive());
    EXPECT_FALSE(results->window());
    ASSERT_TRUE(orv::DeviceInput::tap("搜索攻略"));
    EXPECT_EQ(search("cq"), std::vector<std::string>{"重庆"});
    EXPECT_EQ(search("chongqing"), std::vector<std::string>{"重庆"});
    // Result rows have no delete button; a tap on one ends the search, then opens the reader.
    auto row = std::dynamic_pointer_cast<VXRBookListCell>(results->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->rightUtilityButtons().empty());
    results->tapRowAtIndexPath({0, 0});
    settle();
    EXPECT_FALSE(screen->searchDisplayController()->isActive());
    EXPECT_EQ(screen->searchBar()->text(), "");
    EXPECT_NE(nav->topViewController(), screen);
}

// A long list reads the records of the rows it shows, not the whole list: the first frame, a
// scroll to the end and a search each read only what they show, and each row still shows its
// own guide, with the update-all row counting every guide that needs an update.
TEST_F(MyGuidesTest, ALongListReadsOnlyTheGuidesItsRowsShow) {
    constexpr int kGuides = 1500;
    {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        orv::SqliteTransaction many(*db);
        for (int i = 0; i < kGuides; ++i) {
            const std::string id = std::to_string(5000 + i);
            orv::Json book = {{"id", id}, {"title", i == 700 ? std::string("北京") : "攻略" + id}, {"ver", "1.0"}};
            // Every 100th guide must be updated; the others are installed.
            ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(),
                                                             {{"c_finish", i % 100 == 0 ? "3" : "1"}}, *db));
        }
        ASSERT_TRUE(many.commit());
    }
    auto screen = openScreen();
    const auto& books = screen->myBooksData();
    ASSERT_EQ(books.size(), size_t(kGuides));
    EXPECT_EQ(screen->needUpdateBooksData().size(), size_t(kGuides / 100));
    EXPECT_EQ(updateAllTitle(*screen), "全部更新 (15)");
    EXPECT_LE(books.readCount(), 2 * ListedBooks::kBatch) << "records read for the first frame";
    // Each shown row holds the guide of its place in the list.
    auto table = screen->tableView();
    auto rowsHoldTheirGuides = [&] {
        for (const auto& path : table->indexPathsForVisibleRows()) {
            if (path.row == 0) continue;  // the update-all row
            auto row = std::dynamic_pointer_cast<VXRBookListCell>(table->cellForRowAtIndexPath(path));
            if (!row || !row->bookItemData() ||
                row->bookItemData()->id() != books.idAt(static_cast<size_t>(path.row - 1)))
                return false;
        }
        return !table->indexPathsForVisibleRows().empty();
    };
    EXPECT_TRUE(rowsHoldTheirGuides());
    table->scrollToRowAtIndexPath({0, kGuides}, orv::UITableViewScrollPosition::Bottom, false);
    table->layoutIfNeeded();
    EXPECT_TRUE(rowsHoldTheirGuides());
    EXPECT_LE(books.readCount(), 4 * ListedBooks::kBatch) << "records read after a scroll to the end";
    // The title index reads the titles without reading the records.
    ASSERT_TRUE(orv::DeviceInput::tap("搜索攻略"));
    EXPECT_TRUE(orv::DeviceInput::typeText("bj"));
    ASSERT_EQ(screen->searchResultData().size(), 1u);
    EXPECT_EQ(books.at(static_cast<size_t>(screen->searchResultData()[0]))->title(), "北京");
    EXPECT_LE(books.readCount(), 5 * ListedBooks::kBatch) << "records read after a search";
}

// A catalog whose list has a damaged page (found by the check after the opening, and set
// aside only at the next one): the screen lists the guides that still read, and a list that
// does not read at all says so, never that no guide was downloaded.
class MyGuidesOfADamagedList : public MyGuidesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MyGuidesOfADamagedList, ListsTheGuidesThatStillReadOrSaysItCannotReadThem) {
    const bool wholeTable = GetParam();
    constexpr int kGuides = 300;
    {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        orv::SqliteTransaction many(*db);
        for (int i = 0; i < kGuides; ++i) {
            const std::string id = std::to_string(5000 + i);
            orv::Json book = {{"id", id}, {"title", "攻略" + id}, {"ver", "1.0"}, {"intro", std::string(900, 'x')}};
            ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(), {{"c_finish", "1"}}, *db));
        }
        ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2014-12-01 08:00:00'"));
        ASSERT_TRUE(many.commit());
    }
    const std::string path = DataCenter::mainDatabasePath();
    int lost = kGuides;
    if (wholeTable) orv::test::corruptSqlitePage(path, "t_book_down");
    else lost = orv::test::damageMiddleLeafOf(path, "t_book_down");
    ASSERT_GT(lost, 0);

    auto screen = openScreen();
    const auto listed = ids(screen->myBooksData());
    EXPECT_EQ(listed.size(), static_cast<size_t>(kGuides - lost));
    EXPECT_TRUE(screen->listUnread());
    EXPECT_FALSE(emptyPictureShown(*screen)) << "no guide downloaded, it says";
    bool unreadTip = false;
    for (const auto& sub : screen->tableView()->subviews())
        unreadTip = unreadTip || sub->tag() == VXRMyDownloadViewController::kUnreadTipsTag;
    EXPECT_EQ(unreadTip, wholeTable);
    if (!wholeTable) {
        // Newest first (the last listed, of one moment): the last guide, past the damaged page.
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front(), std::to_string(5000 + kGuides - 1));
        EXPECT_EQ(listed.back(), "5000");
        auto row = rowAt(*screen, 0);
        ASSERT_TRUE(row && row->bookItemData());
        EXPECT_EQ(row->bookItemData()->title(), "攻略" + listed.front());
    }
}

INSTANTIATE_TEST_SUITE_P(APageOrTheWholeTable, MyGuidesOfADamagedList, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TheWholeTable" : "AMiddlePage");
                         });

using orv::test::MainThreadStatements;

// A list of many guides, some needing an update: the first frame reads the ids and the rows it
// shows on the main thread and no listed record's JSON (the update check, which parses them
// all, runs off it and brings the update-all row when it is done); a search's keystroke reads
// the records of its hits on screen, not their neighbours in the list, and opens no file.
TEST_F(MyGuidesTest, TheFirstFrameAndAKeystrokeCostWhatTheyShowNotTheList) {
    constexpr int kGuides = 600;
    {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        orv::SqliteTransaction many(*db);
        for (int i = 0; i < kGuides; ++i) {
            const std::string id = std::to_string(7000 + i);
            orv::Json book = {{"id", id}, {"title", i % 50 == 0 ? "北京" + id : "攻略" + id}, {"ver", "1.0"}};
            ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(),
                                                             {{"c_finish", i % 200 == 0 ? "3" : "1"}}, *db));
        }
        // A row whose record is no guide: listed by no screen.
        ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", "broken", "[1]", {{"c_finish", "1"}}, *db));
        ASSERT_TRUE(many.commit());
    }
    // Every reader opened anew from here, the main thread's too.
    MainThreadStatements statements;
    ASSERT_TRUE(DataCenter::defaultCenter().createDatabase());
    orv::test::SqliteSyncCount counter;

    auto screen = std::make_shared<VXRMyDownloadViewController>()->init();
    push(screen);
    EXPECT_TRUE(screen->tableView()->numberOfRowsInSection(0) >= kGuides);
    EXPECT_TRUE(rowAt(*screen, 1) && rowAt(*screen, 1)->bookItemData());
    EXPECT_EQ(MainThreadStatements::holding("json_"), std::vector<std::string>{}) << "records parsed on the main thread";
    ASSERT_TRUE(spin([&] { return !screen->updateCheckPending(); }));
    // The check's answer: the update-all row, and the row that is no guide gone. The answer
    // reloads the table, whose rows are made at the layout that follows it: during the push
    // when the check was quick, else only now (the spin ends on the answer itself).
    screen->tableView()->layoutIfNeeded();
    EXPECT_EQ(screen->myBooksData().size(), size_t(kGuides));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), kGuides + 1);
    EXPECT_EQ(updateAllTitle(*screen), "全部更新 (3)");
    EXPECT_EQ(MainThreadStatements::holding("json_"), std::vector<std::string>{});
    EXPECT_EQ(ids(screen->myBooksData()), model->getListDownloadIdsNeedingUpdate().ids);

    ASSERT_TRUE(orv::DeviceInput::tap("搜索攻略"));
    settle();
    const size_t readBefore = screen->myBooksData().readCount();
    const uint64_t opensBefore = orv::test::SqliteSyncCount::databaseOpensOnThisThread();
    const int64_t rankedBefore = SearchTreeGetCost().rankedEntries;
    EXPECT_TRUE(orv::DeviceInput::typeText("bj"));
    screen->searchResultsTableView()->layoutIfNeeded();
    // The titles were sorted by name when the search began.
    EXPECT_EQ(SearchTreeGetCost().rankedEntries - rankedBefore, 0) << "titles sorted on a keystroke";
    ASSERT_EQ(screen->searchResultData().size(), size_t(kGuides / 50));
    const auto shown = screen->searchResultsTableView()->visibleCells().size();
    ASSERT_GT(shown, 0u);
    EXPECT_LE(screen->myBooksData().readCount() - readBefore, size_t(kGuides / 50)) << "records read for the hits";
    EXPECT_EQ(orv::test::SqliteSyncCount::databaseOpensOnThisThread() - opensBefore, 0u) << "files opened";
    for (const auto& cell : screen->searchResultsTableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<VXRBookListCell>(cell);
        ASSERT_TRUE(row && row->bookItemData());
        EXPECT_EQ(row->bookItemData()->title().rfind("北京", 0), 0u);
    }
    // The same hits again after a correction: the rows on screen are reused as they were,
    // their rings (finished, or to update) taken from the pictures drawn for them.
    const auto& field = screen->searchBar()->searchField();
    const uint64_t drawnBefore = VXRProgressRingView::picturesDrawn();
    for (int again = 0; again < 2; ++again) {
        field->deleteBackward();
        screen->searchResultsTableView()->layoutIfNeeded();
        EXPECT_TRUE(orv::DeviceInput::typeText("j"));
        screen->searchResultsTableView()->layoutIfNeeded();
    }
    EXPECT_EQ(screen->searchResultData().size(), size_t(kGuides / 50));
    EXPECT_EQ(screen->searchResultsTableView()->visibleCells().size(), shown);
    EXPECT_EQ(VXRProgressRingView::picturesDrawn() - drawnBefore, 0u) << "ring pictures drawn for the same rows";
}

TEST_F(MyGuidesTest, WhileSearchingTheBarMovesUpUnderTheStatusBarAndBackAfter) {
    listGuide("72", "北京", "1");
    auto screen = openScreen();
    const auto& bar = screen->searchBar();
    const double underNavigationBar = screen->topLayoutGuide().length;
    EXPECT_EQ(bar->frame().origin.y, underNavigationBar);
    ASSERT_TRUE(orv::DeviceInput::tap("搜索攻略"));
    settle();
    ASSERT_TRUE(screen->searchDisplayController()->isActive());
    ASSERT_TRUE(nav->isNavigationBarHidden());
    // No blank band where the navigation bar was: the bar sits right under the status bar and
    // the dimmed content starts where the bar ends.
    const double statusBar = orv::UIApplication::sharedApplication()->statusBarFrame().size.height;
    EXPECT_EQ(screen->topLayoutGuide().length, statusBar);
    EXPECT_EQ(bar->frame().origin.y, statusBar);
    const orv::Rect barInWindow = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_EQ(barInWindow.origin.y, statusBar);
    for (const auto& sub : screen->view()->subviews()) {
        if (sub == bar || sub == screen->tableView() || sub->isHidden()) continue;
        EXPECT_EQ(sub->frame().origin.y, orv::rectGetMaxY(bar->frame())) << sub->className();
    }
    ASSERT_TRUE(orv::DeviceInput::tapView(bar->cancelButton()));
    settle();
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(bar->frame().origin.y, underNavigationBar);
}

// A guide whose package the reader refuses (its "info.json" past its bound, and so its
// catalog unread) is still a row of the list, and its swipe deletes it with its folder.
TEST_F(MyGuidesTest, AGuideWhosePackageIsRefusedIsListedAndDeletedByItsRow) {
    // Installed rows, as a finished install leaves them; 101's package as the reader finds it.
    listGuide("101", "北京", "1");
    listGuide("102", "上海", "1");
    const std::string info = folder("101") + "/pkg/info.json";
    ASSERT_EQ(orv::makeDirectories(folder("101") + "/pkg"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(info, R"({"iPhoneHtmlCatalogFile": "data/catalog.json", "pad": ")" +
                                                 std::string(300 * 1024, 'x') + "\"}"),
              nullptr);
    auto screen = openScreen();
    auto row = rowListing(*screen, "101");
    ASSERT_TRUE(row) << "101 is listed";
    ASSERT_EQ(row->bookItemData()->id(), "101");
    ASSERT_TRUE(deleteBySwipe(row));
    EXPECT_EQ(ids(screen->myBooksData()), std::vector<std::string>{"102"});
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(model->bookStatus("101"), BookStatusNone);
    EXPECT_FALSE(orv::fileExists(folder("101")));
}

// Every label's text below the view, tips among them.
std::vector<std::string> myGuidesTextsIn(const orv::UIView& view) {
    std::vector<std::string> out;
    if (auto label = dynamic_cast<const orv::UILabel*>(&view)) out.push_back(label->text());
    for (const auto& sub : view.subviews())
        for (auto& text : myGuidesTextsIn(*sub)) out.push_back(std::move(text));
    return out;
}
bool myGuidesShow(const orv::UIView& view, const std::string& text) {
    const auto texts = myGuidesTextsIn(view);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(MyGuidesTest, ARemovalTheListRefusesKeepsTheRowAndTheGuideAndSaysSo) {
    // A row no folder can belong to: the download list will not remove it.
    listGuide("../71", "重庆", "1");
    listGuide("72", "北京", "1");
    auto screen = openScreen();
    const auto before = ids(screen->myBooksData());
    ASSERT_EQ(before.size(), 2u);
    auto cell = rowListing(*screen, "../71");
    ASSERT_TRUE(cell);
    ASSERT_TRUE(deleteBySwipe(cell));
    EXPECT_EQ(ids(screen->myBooksData()), before);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(apptest::recordedEvents(*kit, "global_book_download").size(), 1u);
    EXPECT_FALSE(cell->utilityButtonsShown()) << "the red 删除 stays as if nothing happened";
    EXPECT_TRUE(myGuidesShow(*screen->view(), "删除失败"));
}

// The screen over a home on a small disk of its own (mounted before anything is written).
using MyGuidesOnASmallDisk = orv::test::HomeOnASmallDisk<MyGuidesTest, 64 << 20>;

// On a disk that takes no writes the rows stay as their guides do, and each tap says why: a
// removal closes its row's 删除, a download asks no server.
TEST_F(MyGuidesOnASmallDisk, OnADiskThatTakesNoWritesTheRowsStayAndEachTapSaysWhy) {
    loadCatalog({"101"});
    listGuide("102", "上海", "1");
    ASSERT_EQ(orv::makeDirectories(folder("102") + "/pkg"), nullptr);
    listPausedWithoutARequest("101");
    if (HasFatalFailure()) return;
    auto screen = openScreen();
    const auto before = ids(screen->myBooksData());
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(readOnly.mount(orv::Sandbox::homeDirectory()), "");

    auto installed = rowListing(*screen, "102");
    ASSERT_TRUE(installed);
    ASSERT_TRUE(deleteBySwipe(installed));
    EXPECT_EQ(ids(screen->myBooksData()), before);
    EXPECT_FALSE(installed->utilityButtonsShown());
    EXPECT_TRUE(myGuidesShow(*screen->view(), "删除失败：存储为只读"));
    EXPECT_TRUE(orv::isDirectory(folder("102") + "/pkg"));

    auto paused = rowListing(*screen, "101");
    ASSERT_TRUE(paused);
    paused->btnClick();
    settle();
    EXPECT_TRUE(myGuidesShow(*window, "无法下载：存储为只读"));
    EXPECT_EQ(model->bookStatus("101"), BookStatusPaused);
    EXPECT_EQ(packages->files().hitCount(), 0u);
}

}  // namespace
}  // namespace liststest
