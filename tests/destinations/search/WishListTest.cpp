// "我的想去", the wish list of the mine tab: the favourite destinations in the sub-destination
// rows of three without a more row, a tile opening its destination, and the list's own picture
// when it is empty.
#include "SearchFixture.h"
#include "app/click/VXRClickTrigger.h"
#include "destinations/search/VXRFavoriteMddListViewController.h"
#include "destinations/search/VXRSubMddListViewController.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "store/items/MddItem.h"
#include "views/VXRTableStateCells.h"

namespace searchtest {
namespace {

class WishList : public ScreenFixture {
protected:
    std::shared_ptr<VXRFavoriteMddListViewController> open() {
        auto screen = std::make_shared<VXRFavoriteMddListViewController>();
        showStack();
        push(screen);
        return screen;
    }
    static int64_t rows(orv::UITableView& table) { return table.numberOfRowsInSection(0); }
    size_t requests(const std::string& path) const { return service.requestCount(path); }
    std::string topClass() const { return nav->topViewController() ? nav->topViewController()->className() : ""; }
};

TEST_F(WishList, FourWishedDestinationsMakeARowOfThreeAndOneOfOneWithoutMoreRow) {
    service.on("", "/nb/orvianta/mdd.php", [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        orv::Json list = orv::Json::array();
        for (const char* name : {"北京", "东京", "三亚", "丽江"})
            list.push_back({{"id", std::to_string(list.size() + 10)}, {"name", name}, {"img", ""}});
        // The service says there is more: the wish list still asks for no further page.
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", 1}, {"list", list}}}}.dump();
    });
    auto screen = open();
    EXPECT_EQ(screen->title(), "我的想去");
    auto& table = *screen->tableview();
    ASSERT_TRUE(until([&] { return rows(table) == 2 && !screen->tableAdapter()->isRefreshLoading(); }));
    EXPECT_EQ(sentParams("/nb/orvianta/mdd.php").value("type", ""), "0");
    auto first = std::dynamic_pointer_cast<VXRSubMddCell>(table.cellForRowAtIndexPath({0, 0}));
    auto second = std::dynamic_pointer_cast<VXRSubMddCell>(table.cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->reuseIdentifier(), "submddcell");
    for (const auto& tile : {first->itemView1(), first->itemView2(), first->itemView3()}) EXPECT_FALSE(tile->isHidden());
    EXPECT_FALSE(second->itemView1()->isHidden());
    EXPECT_TRUE(second->itemView2()->isHidden());
    EXPECT_TRUE(second->itemView3()->isHidden());
    EXPECT_EQ(second->itemView1()->mddItem()->id(), "13");
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 1}).size.height, 101);

    second->itemView1()->simulateTap();
    Frame::settle();
    ASSERT_EQ(topClass(), "VXRDestinationViewController");
    // No point named: the trigger's point falls back to the page.
    auto destination = std::dynamic_pointer_cast<orv::app::VXRBaseViewController>(nav->topViewController());
    ASSERT_TRUE(destination && destination->triggerPrevious());
    EXPECT_EQ(destination->triggerPrevious()->page(), "我的想去");
    EXPECT_EQ(destination->triggerPrevious()->point(), "我的想去");

    // Back on the list it is bound again and shows the same rows, still without a more row.
    nav->popViewControllerAnimated(false);
    Frame::settle();
    ASSERT_TRUE(until([&] { return !screen->tableAdapter()->isRefreshLoading(); }));
    EXPECT_EQ(rows(table), 2);
}

TEST_F(WishList, AnEmptyWishListShowsItsOwnPicture) {
    service.on("", "/nb/orvianta/mdd.php", [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", orv::Json::array()}}}}.dump();
    });
    auto screen = open();
    auto& table = *screen->tableview();
    // The list refreshes as it opens, and a pull while a refresh runs is not taken: the pull
    // comes once that one has answered, however long it took.
    ASSERT_TRUE(until([&] { return !screen->tableAdapter()->isRefreshLoading(); }));
    const size_t before = requests("/nb/orvianta/mdd.php");
    screen->tableAdapter()->triggerRefresh();
    ASSERT_TRUE(until([&] { return requests("/nb/orvianta/mdd.php") > before && !screen->tableAdapter()->isRefreshLoading(); }));
    ASSERT_EQ(rows(table), 1);
    auto empty = std::dynamic_pointer_cast<orv::views::VXRTableEmptyCell>(table.cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->emptyImage(), orv::UIImage::imageNamed("none_favorite_mdd"));
}

}  // namespace
}  // namespace searchtest
