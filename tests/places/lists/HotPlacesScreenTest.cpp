// The places of a destination by type against the local service: pages of 10 with the rank
// marks on the first three, a tap that opens the place, the opening event once, the empty-list
// event after each successful empty reply, the titles, and the offset kept (or not) while away.
#include "platform/foundation/JsonValue.h"

#include "PlaceListFixture.h"
#include "app/VXRControllerManager.h"
#include "app/VXRUrlCenter.h"
#include "places/VXRPOIDetailViewController.h"
#include "places/lists/VXRDestinationHotPoiViewController.h"
#include "places/lists/VXRPOICell.h"
#include "places/lists/VXRPoiListTableAdapter.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UITableView.h"
#include "store/items/PoiItem.h"
#include "views/VXRTableStateCells.h"

using namespace orv::places;
using namespace orv::app;

namespace {

constexpr const char* kHotPlacesPath = "/nb/orvianta/poi.php";

class HotPlaces : public placelisttest::PlaceListTest {
protected:
    std::shared_ptr<VXRDestinationHotPoiViewController> open(const std::string& type, const char* name = "北京") {
        auto screen = std::make_shared<VXRDestinationHotPoiViewController>()->initWithMddID(
            std::string(orv::test::kPlaceListMdd), type, std::string(name));
        push(screen);
        return screen;
    }
    static int64_t rows(const VXRDestinationHotPoiViewController& screen) {
        return screen.tableView()->numberOfRowsInSection(0);
    }
    static std::shared_ptr<VXRPOICell> row(const VXRDestinationHotPoiViewController& screen, int64_t r) {
        const auto& table = screen.tableView();
        table->scrollToRowAtIndexPath(orv::NSIndexPath{0, r}, orv::UITableViewScrollPosition::Top, false);
        table->layoutIfNeeded();
        return std::dynamic_pointer_cast<VXRPOICell>(table->cellForRowAtIndexPath(orv::NSIndexPath{0, r}));
    }
};

}  // namespace

TEST_F(HotPlaces, PagesOfPlacesWithRankMarksAndATapOpensThePlace) {
    auto screen = open("3");
    EXPECT_EQ(screen->title(), "景点");
    ASSERT_TRUE(until([&] { return rows(*screen) == 11; }));  // ten places and the more row
    EXPECT_EQ(sentParams(kHotPlacesPath), (orv::Json{{"type", "2"}, {"mddid", "10065"}, {"type_id", "3"}, {"start", "0"}}));
    for (int64_t r = 0; r < 4; ++r) {
        auto cell = row(*screen, r);
        ASSERT_TRUE(cell);
        SCOPED_TRACE(r);
        EXPECT_EQ(cell->labelPosition()->isHidden(), r == 3);
        if (r < 3) {
            EXPECT_EQ(cell->labelPosition()->text(), std::to_string(r + 1));
        }
    }
    auto first = row(*screen, 0);
    EXPECT_EQ(first->labelName()->text(), "故宫博物院");
    EXPECT_TRUE(first->showComment());
    EXPECT_FALSE(first->viewComment()->isHidden());  // 故宫 has a first comment
    EXPECT_EQ(screen->tableAdapter()->model2UITableViewHeightForRowAtIndexPath(*screen->tableView(), orv::NSIndexPath{0, 0}),
              VXRPOICell::heightOfItem(first->item(), true));

    // The more row brings the last three; no more row after them.
    ASSERT_TRUE(row(*screen, 9));  // the more row in view
    screen->tableView()->tapRowAtIndexPath(orv::NSIndexPath{0, 10});
    ASSERT_TRUE(until([&] { return rows(*screen) == orv::test::kPlaceListSights; }));
    EXPECT_EQ(service.lastRequest(kHotPlacesPath).param("start"), "10");
    // A rank mark stays with the first three after a page more.
    EXPECT_TRUE(row(*screen, 12)->labelPosition()->isHidden());

    ASSERT_TRUE(row(*screen, 1));
    const std::string name = row(*screen, 1)->item()->name();
    // The page is titled with the row's place at once, and keeps that title when the place
    // cannot be had.
    service.setStatus(kHotPlacesPath, 500);
    screen->tableView()->tapRowAtIndexPath(orv::NSIndexPath{0, 1});
    Frame::settle();
    EXPECT_EQ(topName(), "VXRPOIDetailViewController");
    auto item = controllerDataItem(*nav->topViewController());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->dict(), (orv::Json{{"POIID", "5025"}}));
    auto page = std::dynamic_pointer_cast<VXRPOIDetailViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(until([&] { return page->showsLoadFailure(); }));
    EXPECT_EQ(page->title(), name);
    EXPECT_FALSE(name.empty());
}

TEST_F(HotPlaces, TheOpeningEventOnceAndTheOffsetKeptWhileAway) {
    auto screen = open("3");
    ASSERT_TRUE(until([&] { return rows(*screen) == 11; }));
    Frame::settle();
    const auto opened = frame.events("poi_list_by_mdd_and_type_id");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].at("mddname"), "北京");
    EXPECT_EQ(opened[0].at("poi_type_name"), "景点");

    screen->tableView()->setContentOffset(orv::Point{0, 400});
    push(std::make_shared<VXRBaseViewController>());
    EXPECT_EQ(screen->tableViewOffsetYWhenDisappear(), 400);
    EXPECT_FALSE(screen->tableAdapter());
    back();
    ASSERT_TRUE(screen->tableAdapter());
    EXPECT_EQ(screen->tableView()->contentOffset().y, 400);
    EXPECT_EQ(service.requestCount(kHotPlacesPath), 1u);
    EXPECT_EQ(frame.events("poi_list_by_mdd_and_type_id").size(), 1u);

    // Leaving while a refresh runs keeps no offset: the next showing does not go back to 400
    // but starts from the top (refreshing first where the list wants it).
    service.hold(kHotPlacesPath);
    screen->tableAdapter()->requestRefresh();
    push(std::make_shared<VXRBaseViewController>());
    EXPECT_EQ(screen->tableViewOffsetYWhenDisappear(), orv::views::VXRModel2TableViewAdapter::kNoOffset);
    service.release(kHotPlacesPath);
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    back();
    EXPECT_LE(screen->tableView()->contentOffset().y, 0);
    EXPECT_EQ(rows(*screen), 11);
}

TEST_F(HotPlaces, AnEmptyListRecordsItsEventAfterEachSuccessfulReply) {
    auto screen = open("5");
    EXPECT_EQ(screen->title(), "娱乐");
    ASSERT_TRUE(until([&] { return frame.events("empty_poi_list_by_mdd_and_type_id").size() == 1; }));
    EXPECT_EQ(frame.events("empty_poi_list_by_mdd_and_type_id")[0].at("poi_type_name"), "娱乐");
    Frame::settle();
    EXPECT_EQ(rows(*screen), 1);
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}), screen->tableAdapter()->emptyCell());
    EXPECT_EQ(screen->tableAdapter()->emptyCell()->emptyImage(), orv::UIImage::imageNamed("none_list"));

    screen->tableAdapter()->requestRefresh();
    ASSERT_TRUE(until([&] { return frame.events("empty_poi_list_by_mdd_and_type_id").size() == 2; }));
    // A failed reply records nothing.
    service.setStatus(kHotPlacesPath, 500);
    screen->tableAdapter()->requestRefresh();
    ASSERT_TRUE(until([&] { return !screen->tableAdapter()->isRefreshLoading(); }));
    Frame::settle();
    EXPECT_EQ(frame.events("empty_poi_list_by_mdd_and_type_id").size(), 2u);
}

TEST_F(HotPlaces, TitlesOfTypesAndTheRegistryName) {
    struct Case {
        std::optional<std::string> type;
        int32_t code;
        const char* title;
    };
    const Case cases[] = {{"1", 1, "美食"}, {"2", 2, "住宿"}, {"4", 4, "购物"}, {"9", 9, "未知9"},
                          {"", 0, "未知0"}, {"abc", 0, "未知0"}, {std::nullopt, 0, "未知0"}};
    for (const Case& c : cases) {
        auto screen = std::make_shared<VXRDestinationHotPoiViewController>()->initWithMddID(std::string("10065"), c.type,
                                                                                           std::nullopt);
        ASSERT_TRUE(screen);
        push(screen);
        EXPECT_EQ(screen->poiType(), c.code);
        EXPECT_EQ(screen->title(), c.title);
        back();
    }
    // The destination's links name the screen, with "type_id" for the type.
    auto item = VXRUrlCenter::defaultCenter()->controllerDataForUrl(
        VXRUrl::URLWithString("orvianta://pois?id=10065&type_id=1&title=北京"));
    ASSERT_TRUE(item);
    auto screen = std::dynamic_pointer_cast<VXRDestinationHotPoiViewController>(
        VXRControllerManager::shareManager()->controllerWithDataItem(item));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->MddID(), "10065");
    EXPECT_EQ(screen->poiType(), 1);
    EXPECT_EQ(screen->MddName(), "北京");
}
