// The favourite travel notes and sales: their titles, no "more" row, and a removal that takes
// its row away, turns the last one into the empty state, and changes nothing for an item that
// is no longer listed; against the local service, rows swiped and deleted down to the empty
// state, with the scroll offset kept across a push.
#include "platform/foundation/JsonValue.h"

#include "account/favorites/VXRUserFavoriteControllers.h"
#include "account/screens/AccountTabsFixture.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "views/VXRTableStateCells.h"

using namespace orv::account;
using orv::Json;

namespace {

std::shared_ptr<orv::store::BaseItemWithId> note(const std::string& id) {
    return std::dynamic_pointer_cast<orv::store::BaseItemWithId>(
        orv::store::BaseItem::itemWithDictionary("TravelNoteItem", Json{{"id", id}, {"title", "游记" + id}}));
}

class FavoriteScreens : public accounttest::AccountTabsTest {};

TEST_F(FavoriteScreens, TitlesAndNoMoreRow) {
    auto notes = std::make_shared<VXRUserTravelNoteController>();
    push(notes);
    EXPECT_EQ(notes->title(), "游记收藏");
    EXPECT_FALSE(notes->tableAdapter()->supportGetMoreFooter());
    EXPECT_TRUE(notes->tableAdapter()->supportPullRefreshHeader());
    auto sales = std::make_shared<VXRUserSaleController>();
    push(sales);
    EXPECT_EQ(sales->title(), "特价收藏");
}

TEST_F(FavoriteScreens, RemovingTheLastFavouriteShowsTheEmptyState) {
    auto screen = std::make_shared<VXRUserTravelNoteController>();
    push(screen);
    auto adapter = screen->tableAdapter();
    ASSERT_TRUE(spin([&] { return !adapter->isRefreshLoading(); }));
    settle();
    auto a = note("1"), b = note("2");
    adapter->setListData({a, b});
    screen->tableview()->reloadData();
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 2);

    adapter->removeItemFromList(note("99"));  // no longer listed
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 2);

    adapter->removeItemFromList(a);
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 1);
    screen->tableview()->layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<VXRFavoriteRowCell>(screen->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->item(), b);
    EXPECT_EQ(row->rightUtilityButtons().size(), 1u);

    adapter->removeItemFromList(note("2"));  // the same favourite by its id
    EXPECT_TRUE(adapter->listData().empty());
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 1);
    screen->tableview()->layoutIfNeeded();
    EXPECT_EQ(screen->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}), adapter->emptyCell());
}

TEST_F(FavoriteScreens, SwipedSalesAreDeletedOnTheServiceDownToTheEmptyState) {
    signIn();
    auto screen = std::make_shared<VXRUserSaleController>();
    push(screen);
    auto table = screen->tableview();
    ASSERT_TRUE(spin([&] { return screen->tableAdapter()->listData().size() == 2; }));
    settle();
    // No "more" row after the favourites.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);

    // Leaving for another screen and coming back keeps where the list was scrolled to.
    const double rest = table->contentOffset().y;
    table->setContentOffset(orv::Point{0, rest + 30});
    push(std::make_shared<orv::app::VXRBaseViewController>());
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(screen->tableViewOffsetYWhenDisappear(), static_cast<int32_t>(rest + 30));
    EXPECT_EQ(table->contentOffset().y, rest + 30);
    table->setContentOffset(orv::Point{0, rest});

    for (size_t left = 1; left <= 2; ++left) {
        SCOPED_TRACE(left);
        table->layoutIfNeeded();
        auto row = std::dynamic_pointer_cast<VXRFavoriteRowCell>(table->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}));
        ASSERT_TRUE(row);
        ASSERT_TRUE(orv::DeviceInput::swipeView(row, orv::Point{-120, 0}));
        settle();
        ASSERT_TRUE(row->utilityButtonsShown());
        const size_t removals = service.requestCount("/nb/orvianta/favorite.php");
        ASSERT_TRUE(orv::DeviceInput::tapView(row->rightUtilityButtons().at(0)));
        ASSERT_TRUE(spin([&] { return screen->tableAdapter()->listData().size() == 2 - left; }));
        settle();
        EXPECT_EQ(service.requestCount("/nb/orvianta/favorite.php"), removals + 1);
        EXPECT_EQ(events("favorite_sale").back().at("act"), "0");
    }
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}), screen->tableAdapter()->emptyCell());
}

}  // namespace
