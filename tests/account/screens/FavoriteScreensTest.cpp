// The favourite travel notes and sales: their titles, no "more" row, and a removal that takes
// its row away, turns the last one into the empty state, and changes nothing for an item that
// is no longer listed. (The favourite sales' rows and swipe are the sale lists' and are tested
// with them.)
#include "platform/foundation/JsonValue.h"

#include "account/favorites/VXRUserFavoriteControllers.h"
#include "account/screens/AccountTabsFixture.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "support/screens/ScreenStandIns.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRTableStateCells.h"

using namespace orv::account;
using orv::Json;

namespace {

std::shared_ptr<orv::store::TravelNoteItem> note(const std::string& id) {
    return std::dynamic_pointer_cast<orv::store::TravelNoteItem>(
        orv::store::BaseItem::itemWithDictionary("TravelNoteItem", Json{{"id", id}, {"title", "游记" + id}}));
}

class FavoriteScreens : public accounttest::AccountTabsTest {
protected:
    // Pushes the favourite notes screen and, once its first refresh is over, lists `notes` in
    // it. Its adapter; null, with the failure recorded, when it has none or the refresh does
    // not end.
    std::shared_ptr<VXRUserTravelNoteTableAdapter> showNotes(const std::shared_ptr<VXRUserTravelNoteController>& screen,
                                                             orv::views::VXRListData notes) {
        push(screen);
        auto adapter = std::dynamic_pointer_cast<VXRUserTravelNoteTableAdapter>(screen->tableAdapter());
        EXPECT_TRUE(adapter);
        if (!adapter) return nullptr;
        const bool refreshed = spin([&] { return !adapter->isRefreshLoading(); });
        EXPECT_TRUE(refreshed);
        if (!refreshed) return nullptr;
        settle();
        adapter->setListData(std::move(notes));
        screen->tableview()->reloadData();
        return adapter;
    }
};

TEST_F(FavoriteScreens, TitlesAndNoMoreRow) {
    auto notes = std::make_shared<VXRUserTravelNoteController>();
    push(notes);
    EXPECT_EQ(notes->title(), "游记收藏");
    EXPECT_FALSE(notes->tableAdapter()->supportGetMoreFooter());
    EXPECT_TRUE(notes->tableAdapter()->supportPullRefreshHeader());
    // The sales' adapter belongs to the sale lists, which this program does not link: the
    // screen is there with an empty table.
    auto sales = std::make_shared<VXRUserSaleController>();
    push(sales);
    EXPECT_EQ(sales->title(), "特价收藏");
    EXPECT_FALSE(sales->tableAdapter());
    EXPECT_EQ(sales->tableview()->numberOfSections(), 0);
}

TEST_F(FavoriteScreens, RemovingTheLastFavouriteShowsTheEmptyState) {
    auto screen = std::make_shared<VXRUserTravelNoteController>();
    auto a = note("1"), b = note("2");
    auto adapter = showNotes(screen, {a, b});
    ASSERT_TRUE(adapter);
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 2);

    adapter->removeItemFromList(note("99"));  // no longer listed
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 2);

    adapter->removeItemFromList(a);
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 1);
    screen->tableview()->layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<orv::views::VXRMDDNotesCell>(
        screen->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->item(), b);
    EXPECT_EQ(row->rightUtilityButtons().size(), 1u);

    adapter->removeItemFromList(note("2"));  // the same favourite by its id
    EXPECT_TRUE(adapter->listData().empty());
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 1);
    screen->tableview()->layoutIfNeeded();
    EXPECT_EQ(screen->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}), adapter->emptyCell());
}

// A favourite note opens with the note in hand: the page needs no request for it.
TEST_F(FavoriteScreens, ATappedNoteOpensWithItsItem) {
    auto screen = std::make_shared<VXRUserTravelNoteController>();
    auto a = note("1"), b = note("2");
    auto adapter = showNotes(screen, {a, b});
    ASSERT_TRUE(adapter);
    screen->tableview()->layoutIfNeeded();
    screen->tableview()->tapRowAtIndexPath(orv::NSIndexPath{0, 1});
    settle();
    auto page = std::dynamic_pointer_cast<orv::app::VXRTravelNoteBrowserController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->item(), b);
    EXPECT_TRUE(page->arguments().empty());
}

}  // namespace
