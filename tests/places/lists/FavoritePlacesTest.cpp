// The favourite places of the signed-in sample user against the local service: the destination
// rows with their summaries, the places of 北京 in sections of their types with one pin each,
// removal by swipe (a row, or a whole section with its pin; a refused removal closes the
// buttons and says so), and the full map with its strip of cards.
#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "PlaceListFixture.h"
#include "places/lists/VXRDestinationHotPoiViewController.h"
#include "places/lists/VXRPOICell.h"
#include "places/lists/VXRUserPoiControllers.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/window/PointerInput.h"
#include "store/items/PoiItem.h"
#include "store/models/UserFavoriteModels.h"
#include "views/VXRTableStateCells.h"

using namespace orv::places;
using orv::Json;

namespace {

constexpr const char* kFavoritePlacesPath = "/nb/orvianta/favorite.php";

std::vector<std::string> labelTexts(const orv::UIView& view) {
    std::vector<std::string> out;
    for (const auto& sub : view.subviews()) {
        if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
        for (auto& inner : labelTexts(*sub)) out.push_back(inner);
    }
    return out;
}

class FavoritePlaces : public placelisttest::PlaceListTest {
protected:
    void SetUp() override {
        PlaceListTest::SetUp();
        signIn();
    }
    // The destination list, loaded from the service.
    std::shared_ptr<VXRUserPoiGroupController> openGroups() {
        auto screen = std::make_shared<VXRUserPoiGroupController>();
        push(screen);
        EXPECT_TRUE(until([&] { return screen->tableAdapter()->listData().size() == 2; }));
        Frame::settle();
        return screen;
    }
    std::shared_ptr<VXRUserPoiController> openBeijing() {
        openGroups();
        auto screen = VXRUserPoiController::initWithMddid("10065");
        push(screen);
        return screen;
    }
    static std::vector<std::string> ids(const VXRUserPoiController& screen) {
        std::vector<std::string> out;
        for (const auto& type : screen.listType())
            for (const auto& place : screen.placesOfType(type)) out.push_back(place->id());
        return out;
    }
    static std::shared_ptr<VXRPOICell> cell(const VXRUserPoiController& screen, int64_t section, int64_t row) {
        screen.tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<VXRPOICell>(screen.tableView()->cellForRowAtIndexPath(orv::NSIndexPath{section, row}));
    }
    // Swipes the row open and taps its "删除".
    static void swipeDelete(VXRPOICell& row) {
        row.showRightUtilityButtonsAnimated(false);
        ASSERT_EQ(row.rightUtilityButtons().size(), 1u);
        EXPECT_EQ(row.rightUtilityButtons()[0]->titleForState(orv::UIControlStateNormal), std::optional<std::string>("删除"));
        row.rightUtilityButtons()[0]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    }
};

}  // namespace

TEST_F(FavoritePlaces, DestinationRowsSummariseTheirPlacesAndOpenThem) {
    auto groups = openGroups();
    EXPECT_EQ(groups->title(), "地点收藏");
    EXPECT_FALSE(groups->tableAdapter()->supportGetMoreFooter());
    auto row = groups->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->className(), "VXRMDDCell");
    EXPECT_EQ(labelTexts(*row), (std::vector<std::string>{"北京", "2处景点,1处美食,1处住宿"}));
    EXPECT_EQ(labelTexts(*groups->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, 1})),
              (std::vector<std::string>{"上海", "1处景点"}));

    // Codes without a name: 未知 for the empty one, only the count for others.
    auto places = orv::store::ListPoiModel::managedModelInstance();
    for (const char* type : {"", "7"})
        places->appendModelItem(orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
                                    Json{{"id", std::string("90") + type}, {"mddid", "10099"}, {"type_id", type}}),
                                places->dataIdOfUserFavorite());
    EXPECT_EQ(VXRUserPoiSummary(std::string("10099")), "1处景点,1处未知,1处");

    groups->tableview()->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    Frame::settle();
    auto beijing = std::dynamic_pointer_cast<VXRUserPoiController>(nav->topViewController());
    ASSERT_TRUE(beijing);
    EXPECT_EQ(beijing->mddid(), "10065");
    EXPECT_EQ(beijing->title(), "北京");
    EXPECT_EQ(beijing->getTitleByMddId("12345"), "收藏");
}

TEST_F(FavoritePlaces, SectionsInFirstSeenOrderWithOnePinPerPlace) {
    auto screen = openBeijing();
    EXPECT_EQ(screen->listType(), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"5024", "5025", "5026", "5027"}));
    auto& table = *screen->tableView();
    EXPECT_EQ(table.numberOfSections(), 3);
    struct Header {
        const char* title;
        const char* subtitle;
        const char* icon;
    };
    const Header headers[] = {{"景点", "2处收藏", "topicon_view"}, {"美食", "1处收藏", "topicon_food"},
                              {"住宿", "1处收藏", "topicon_hotel"}};
    for (int64_t s = 0; s < 3; ++s) {
        auto header = std::dynamic_pointer_cast<VXRPoiTypeHeaderView>(screen->tableViewViewForHeaderInSection(table, s));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->labelTitle()->text(), headers[s].title);
        EXPECT_EQ(header->labelSubTitle()->text(), headers[s].subtitle);
        EXPECT_EQ(header->imgvIcon()->image(), orv::UIImage::imageNamed(headers[s].icon));
        EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, s), 65);
    }
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, orv::NSIndexPath{0, 0}), 150);
    auto first = cell(*screen, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->labelPosition()->isHidden());
    EXPECT_TRUE(first->viewComment()->isHidden());

    // Pin i is the i-th place in section order, with its type's image.
    const auto& pins = screen->mapView()->items();
    ASSERT_EQ(pins.size(), 4u);
    EXPECT_EQ(screen->sectionHelp().pathForIndex(2), (orv::NSIndexPath{1, 0}));
    EXPECT_EQ(screen->sectionHelp().indexForPath(orv::NSIndexPath{2, 0}), 3);
    const auto& icons = *VXRMapIconManager::shareManager();
    EXPECT_EQ(pins[2]->iconImage()->data(), icons.mapIconForType(1, false, false)->data());
    EXPECT_EQ(pins[3]->iconImage()->data(), icons.mapIconForType(2, false, false)->data());
    EXPECT_NEAR(pins[0]->coordinate().latitude, 39.9163, 1e-9);
}

TEST_F(FavoritePlaces, SwipeRemovesARowOrAWholeSectionWithItsPin) {
    auto screen = openBeijing();
    auto sight = cell(*screen, 0, 1);
    ASSERT_TRUE(sight);
    ASSERT_EQ(sight->item()->id(), "5025");
    swipeDelete(*sight);
    // The usage event goes at once, before the service has answered.
    EXPECT_EQ(frame.events("favorite_poi").size(), 1u);
    ASSERT_TRUE(until([&] { return screen->mapView()->items().size() == 3; }));
    EXPECT_EQ(sentParams(kFavoritePlacesPath), (Json{{"type", "3"}, {"act", "0"}, {"ids", "5025"}}));
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"5024", "5026", "5027"}));
    EXPECT_EQ(screen->tableView()->numberOfSections(), 3);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);

    // The only food: its section goes, and its pin.
    auto food = cell(*screen, 1, 0);
    ASSERT_TRUE(food);
    swipeDelete(*food);
    ASSERT_TRUE(until([&] { return screen->mapView()->items().size() == 2; }));
    EXPECT_EQ(screen->listType(), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
    EXPECT_EQ(screen->sectionHelp().pathForIndex(1), (orv::NSIndexPath{1, 0}));

    // A refused removal closes the buttons, changes nothing and says so (its event is recorded
    // all the same).
    service.setRc(kFavoritePlacesPath, 1, "失败");
    auto hotel = cell(*screen, 1, 0);
    ASSERT_TRUE(hotel);
    swipeDelete(*hotel);
    EXPECT_TRUE(hotel->utilityButtonsShown());
    ASSERT_TRUE(until([&] { return !hotel->utilityButtonsShown(); }));
    const auto said = labelTexts(*screen->view());
    EXPECT_NE(std::find(said.begin(), said.end(), "取消收藏失败"), said.end());
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"5024", "5027"}));
    EXPECT_EQ(screen->mapView()->items().size(), 2u);
    EXPECT_EQ(frame.events("favorite_poi").size(), 3u);

    // Back on the destination list the summary follows.
    back();
    auto groups = std::dynamic_pointer_cast<VXRUserPoiGroupController>(nav->topViewController());
    ASSERT_TRUE(groups);
    groups->tableview()->reloadData();
    groups->tableview()->layoutIfNeeded();
    EXPECT_EQ(labelTexts(*groups->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}))[1], "1处景点,1处住宿");
}

TEST_F(FavoritePlaces, TheFullMapPagesCardsWithThePinsAndReturnsToTheTop) {
    auto screen = openBeijing();
    const double width = screen->view()->bounds().size.width;
    const double height = screen->view()->bounds().size.height;
    EXPECT_FALSE(screen->isFullMap());
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->mapButton());
    EXPECT_EQ(screen->mapView()->frame(), orv::makeRect(0, 63, width, 162));
    const orv::MKCoordinateRegion framed = screen->mapView()->mapView()->region();

    screen->mapButton()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    EXPECT_TRUE(orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    Frame::settle();
    EXPECT_FALSE(orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    ASSERT_TRUE(screen->isFullMap());
    EXPECT_EQ(screen->mapView()->frame(), orv::makeRect(0, 0, width, height - 150));
    EXPECT_EQ(screen->mapView()->selectIndex(), 0u);
    EXPECT_FALSE(screen->mapScaleButton()->isHidden());
    EXPECT_TRUE(screen->mapButton()->isHidden());
    EXPECT_FALSE(screen->tableView()->tableHeaderView());
    const orv::Rect strip = screen->tableView()->frame();
    EXPECT_NEAR(strip.origin.y, height - 150, 1e-6);
    EXPECT_NEAR(strip.size.width, width, 1e-6);
    EXPECT_NEAR(strip.size.height, 150, 1e-6);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*screen->tableView(), orv::NSIndexPath{0, 0}), width);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(*screen->tableView(), 0), 0);
    auto card = cell(*screen, 0, 0);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->rightUtilityButtons().empty());

    // Paging to the third card selects the third pin.
    screen->tableView()->setContentOffset(orv::Point{0, 2 * width});
    screen->scrollViewDidEndDecelerating(*screen->tableView());
    EXPECT_EQ(screen->mapView()->selectIndex(), 2u);
    // A pin selected pages to its card.
    screen->mapView()->setSelectIndex(1);
    Frame::settle();
    EXPECT_NEAR(screen->tableView()->contentOffset().y, width, 0.5);

    // The button back: the list from its top, under the small map.
    auto back = screen->mapScaleButton()->subviews().back();
    std::dynamic_pointer_cast<orv::UIButton>(back)->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    Frame::settle();
    EXPECT_FALSE(screen->isFullMap());
    EXPECT_EQ(screen->tableView()->contentOffset().y, -63);
    EXPECT_EQ(screen->mapView()->frame(), orv::makeRect(0, 63, width, 162));
    EXPECT_FALSE(screen->mapButton()->isHidden());
    EXPECT_TRUE(screen->mapScaleButton()->isHidden());
    EXPECT_EQ(cell(*screen, 0, 0)->rightUtilityButtons().size(), 1u);
    // The small map frames all the pins again, as when the screen opened, with none selected.
    const orv::MKCoordinateRegion again = screen->mapView()->mapView()->region();
    EXPECT_NEAR(again.center.latitude, framed.center.latitude, 1e-6);
    EXPECT_NEAR(again.center.longitude, framed.center.longitude, 1e-6);
    EXPECT_NEAR(again.span.latitudeDelta, framed.span.latitudeDelta, 1e-6);
    EXPECT_NEAR(again.span.longitudeDelta, framed.span.longitudeDelta, 1e-6);
    EXPECT_EQ(screen->mapView()->selectIndex(), VXRMapView::NSNotFound);
}

TEST_F(FavoritePlaces, DraggingTheStripPagesToTheNextCardAndSelectsItsPin) {
    auto screen = openBeijing();
    screen->onFullMapClick();
    Frame::settle();
    ASSERT_EQ(screen->mapView()->selectIndex(), 0u);
    const double width = screen->view()->bounds().size.width;
    // Two fifths of a card along the strip and let go: the strip comes to rest on the next card.
    orv::DeviceInput::dragScrollView(*screen->tableView(), orv::Point{0, -0.4 * width}, orv::Point{0, 0.5});
    Frame::settle();
    EXPECT_NEAR(screen->tableView()->contentOffset().y, width, 0.5);
    EXPECT_EQ(screen->mapView()->selectIndex(), 1u);
}

// With the desktop's pointer, as a person does it: the strip runs across the screen while the
// list inside it is turned, so a drag to the left pages to the next card (it does not press the
// card it began on), and a click on a card opens its place.
TEST_F(FavoritePlaces, ASidewaysDragOnTheStripPagesAndAClickOpensThePlace) {
    auto screen = openBeijing();
    screen->onFullMapClick();
    Frame::settle();
    const double width = screen->view()->bounds().size.width;
    const auto& strip = screen->tableView();
    const orv::Rect b = strip->bounds();
    const orv::Point middle = strip->convertPointToView(orv::makePoint(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2), nullptr);
    orv::PointerInput pointer;
    pointer.press(middle, 1.0);
    pointer.move(orv::makePoint(middle.x - 20, middle.y), 1.02);
    EXPECT_TRUE(pointer.isDraggingScrollView());
    pointer.move(orv::makePoint(middle.x - 0.4 * width, middle.y + 3), 1.04);
    pointer.release(orv::makePoint(middle.x - 0.4 * width, middle.y + 3), 1.06);
    Frame::settle();
    EXPECT_EQ(topName(), "VXRUserPoiController");
    EXPECT_NEAR(strip->contentOffset().y, width, 0.5);
    EXPECT_EQ(screen->mapView()->selectIndex(), 1u);

    pointer.press(middle, 3.0);
    pointer.release(orv::makePoint(middle.x + 1, middle.y), 3.1);
    Frame::settle();
    EXPECT_EQ(topName(), "VXRPOIDetailViewController");
}

// 上海's only saved place removed, then the full map: its strip has no card left, and the
// button back still brings the list with the small map over it.
TEST_F(FavoritePlaces, TheFullMapWithNoCardLeftReturnsToTheList) {
    openGroups();
    auto screen = VXRUserPoiController::initWithMddid("10099");
    push(screen);
    auto only = cell(*screen, 0, 0);
    ASSERT_TRUE(only);
    swipeDelete(*only);
    ASSERT_TRUE(until([&] { return screen->mapView()->items().empty(); }));
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    screen->onFullMapClick();
    Frame::settle();
    ASSERT_TRUE(screen->isFullMap());

    auto back = std::dynamic_pointer_cast<orv::UIButton>(screen->mapScaleButton()->subviews().back());
    ASSERT_TRUE(back);
    back->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    Frame::settle();
    EXPECT_FALSE(screen->isFullMap());
    EXPECT_EQ(screen->mapView()->frame(), orv::makeRect(0, 63, screen->view()->bounds().size.width, 162));
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->mapButton());
    EXPECT_FALSE(screen->mapButton()->isHidden());
    EXPECT_TRUE(screen->mapScaleButton()->isHidden());
    EXPECT_FALSE(orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents());
}
