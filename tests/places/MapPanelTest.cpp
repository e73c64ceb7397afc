// The map panel of place pins and the pin images.
#include "platform/foundation/JsonValue.h"

#include "PlacesTestSupport.h"
#include "places/VXRMapView.h"
#include "platform/maps/MapTileLoader.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIAlertView.h"
#include "store/items/PoiItem.h"

using namespace orv::places;

namespace {

// Keeps the reported indexes in the order they came, so a test can check both which pin was named
// and that nothing further was reported.
struct Heard : VXRMapViewDelegate {
    std::vector<uint64_t> indexes;
    // The parameter is written "class VXRMapView&" because inside this struct the plain name finds
    // the method, not the type.
    void VXRMapView(class VXRMapView&, uint64_t index) override { indexes.push_back(index); }
};

class MapPanelTest : public placestest::PlacesTest {
protected:
    // The shared tile loader is replaced before the panel is built, so its map view never meets
    // the earlier one. Laying out at the end gives the map its final size before a test reads
    // regions or points from it.
    void SetUp() override {
        PlacesTest::SetUp();
        orv::MapTileLoader::setShared(std::make_shared<orv::MapTileLoader>(""));  // no tiles here
        panel = std::make_shared<VXRMapView>(orv::makeRect(0, 0, 320, 400));
        showInWindow(panel);
        panel->layoutIfNeeded();
    }
    // Builds a pin as the app does, from a place's dictionary of strings. std::to_string keeps six
    // decimals, enough for the 0.001 steps used below. Every pin has the id "1", so tests tell
    // pins apart by pointer or by index. The final false asks for the image that is not
    // highlighted.
    std::shared_ptr<VXRMapViewItem> pin(double lat, double lng, int type = 3) {
        auto item = VXRMapIconManager::itemForPoiItem(
            orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
                {{"id", "1"}, {"type_id", std::to_string(type)}, {"lat", std::to_string(lat)}, {"lng", std::to_string(lng)}}),
            false);
        return item;
    }
    std::shared_ptr<VXRMapView> panel;
};

}  // namespace

TEST_F(MapPanelTest, TheRegionTrimsATenthAtEachEdgeAndDoublesTheRest) {
    // Nine pins in a 0.08 x 0.08 square and one far away to the north-east.
    VXRMapView::Items items;
    for (int i = 0; i < 9; ++i) items.push_back(pin(39.90 + 0.01 * i, 116.30 + 0.01 * i));
    // With ten pins the upper index 9 is still the last pin, so the far one sets the northern and
    // eastern edges: the latitude span is 2 * 5.09 = 10.18.
    items.push_back(pin(45.0, 125.0));
    orv::MKCoordinateRegion r = panel->regionForAnnotations(items);
    // Indexes 1 and 9 of each order: 39.91 .. 45.0.
    EXPECT_NEAR(r.center.latitude, (39.91 + 45.0) / 2, 1e-9);
    EXPECT_NEAR(r.span.latitudeDelta, 2 * (45.0 - 39.91), 1e-9);
    EXPECT_NEAR(r.span.longitudeDelta, 2 * (125.0 - 116.31), 1e-9);

    // Twenty pins: indexes 2 and 18 leave the far one (index 19) out of the central part.
    items.clear();
    for (int i = 0; i < 19; ++i) items.push_back(pin(39.90 + 0.001 * i, 116.30 + 0.001 * i));
    // The far pin is now index 19 and falls outside. Latitudes 39.902 to 39.918 give a centre of
    // 39.910 and a span of 0.032, so the region ends at 39.926.
    items.push_back(pin(45.0, 125.0));
    r = panel->regionForAnnotations(items);
    EXPECT_NEAR(r.center.latitude, (39.902 + 39.918) / 2, 1e-9);
    EXPECT_NEAR(r.span.latitudeDelta, 2 * 0.016, 1e-9);
    EXPECT_FALSE(45.0 <= r.center.latitude + r.span.latitudeDelta / 2);

    // Two pins: centred between them, twice their distance.
    r = panel->regionForAnnotations({pin(10, 20), pin(12, 23)});
    // A tenth of two pins rounds down to none, so both count: latitudes 10 and 12 give centre 11
    // and span 4, longitudes 20 and 23 give 21.5 and 6. These values are exact in binary, so plain
    // equality holds.
    EXPECT_EQ(r, (orv::MKCoordinateRegion{{11, 21.5}, {4, 6}}));
}

TEST_F(MapPanelTest, OnePinCentresAndKeepsTheZoom) {
    auto map = panel->mapView();
    map->setRegion({{30, 100}, {0.2, 0.2}});
    // The span is read back from the map rather than taken as 0.2, because the map fits a region
    // to its own proportions.
    const orv::MKCoordinateSpan before = map->region().span;
    panel->setItems({pin(31, 101)});
    EXPECT_NEAR(map->centerCoordinate().latitude, 31, 1e-9);
    // The same span, fitted again one degree further north.
    EXPECT_NEAR(map->region().span.longitudeDelta / before.longitudeDelta, 1, 0.02);
    EXPECT_EQ(map->annotations().size(), 1u);
    // New pins replace the old; none leaves the map as it was.
    panel->setItems({pin(1, 1), pin(2, 2)});
    EXPECT_EQ(map->annotations().size(), 2u);
    panel->setItems({});
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_EQ(panel->selectIndex(), VXRMapView::NSNotFound);
}

// Selecting a pin in code centres it, reports it to the delegate and narrows a wide region, but
// never widens a close one.
TEST_F(MapPanelTest, SelectingByIndexZoomsInToAtMostAThirdOfADegree) {
    auto heard = std::make_shared<Heard>();
    panel->setDelegate(heard);
    panel->setItems({pin(39.9, 116.3), pin(39.95, 116.4, 1), pin(40.5, 117.5, 2)});
    auto map = panel->mapView();
    // The three pins span 1.2 degrees of longitude, doubled to 2.4. Without a region this wide the
    // selection below would have nothing to narrow.
    ASSERT_GT(map->region().span.longitudeDelta, 0.3);
    panel->setSelectIndex(1);
    EXPECT_EQ(panel->selectIndex(), 1u);
    EXPECT_EQ(heard->indexes, std::vector<uint64_t>{1});  // a selection in code is reported too
    const orv::MKCoordinateSpan span = map->region().span;
    // The view is 320 by 400, so its two spans differ in degrees; the smaller one is held to 0.3.
    EXPECT_NEAR(std::min(span.latitudeDelta, span.longitudeDelta), 0.3, 1e-3);
    EXPECT_NEAR(map->centerCoordinate().latitude, 39.95, 1e-9);

    // Closer than that: the zoom stays.
    map->zoomByScale(4);
    const double close = map->region().span.longitudeDelta;
    panel->setSelectIndex(0);
    EXPECT_NEAR(map->region().span.longitudeDelta, close, 1e-9);
    EXPECT_EQ(heard->indexes, (std::vector<uint64_t>{1, 0}));

    // Valid indexes are 0 to 2. An index past the end keeps the earlier selection and is not
    // reported.
    panel->setSelectIndex(3);  // == the number of items: nothing
    EXPECT_EQ(panel->selectIndex(), 0u);
    EXPECT_EQ(heard->indexes.size(), 2u);
}

TEST_F(MapPanelTest, APinTappedShowsItsSelectedImageUntilDeselected) {
    auto heard = std::make_shared<Heard>();
    panel->setDelegate(heard);
    auto food = pin(39.91, 116.39, 1);
    // The tapped pin is placed second, so the expected report is 1 and cannot be confused with a
    // default of zero.
    panel->setItems({pin(39.90, 116.38), food});
    auto map = panel->mapView();
    auto view = map->viewForAnnotation(food.get());
    ASSERT_TRUE(view);
    ASSERT_TRUE(food->iconImage());
    EXPECT_EQ(view->image(), food->iconImage());
    // The image's bottom middle stands on the coordinate.
    const orv::Point at = map->convertCoordinateToPointToView(food->coordinate(), map.get());
    EXPECT_NEAR(view->frame().origin.y + view->frame().size.height, at.y, 1e-6);
    EXPECT_NEAR(view->frame().origin.x + view->frame().size.width / 2, at.x, 1e-6);

    // The tap goes through the device input instead of setSelectIndex, which covers the way from
    // the map's own selection to the delegate.
    ASSERT_TRUE(orv::DeviceInput::tapView(view));
    EXPECT_EQ(heard->indexes, std::vector<uint64_t>{1});
    EXPECT_EQ(view->image(), food->selectedIconImage());
    map->deselectAnnotation(food);
    // The same view object is kept throughout; only its image changes with the selection.
    EXPECT_EQ(view->image(), food->iconImage());
    // The user's position is no pin: selecting it reports nothing.
    orv::DeviceLocation::setLocation({39.905, 116.385});
    map->setShowsUserLocation(true);
    // The position is delivered on the run loop, so it must turn before the user's annotation is
    // selected.
    orv::RunLoop::main().runUntilIdle();
    map->selectAnnotation(map->userLocation());
    EXPECT_EQ(heard->indexes.size(), 1u);
    EXPECT_EQ(panel->selectIndex(), VXRMapView::NSNotFound);
}

TEST_F(MapPanelTest, PinImagesByTypeHighlightAndSelection) {
    const auto& icons = *VXRMapIconManager::shareManager();
    // Compares pictures by content. A missing image gives an empty string, and two missing images
    // would compare equal, so type 3 is first required to have data.
    auto bytes = [&](int type, bool hot, bool selected) {
        auto image = icons.mapIconForType(type, hot, selected);
        return image ? image->data() : std::string();
    };
    ASSERT_FALSE(bytes(3, false, false).empty());
    EXPECT_EQ(bytes(5, false, false), bytes(3, false, false));  // entertainment: the sights icon
    EXPECT_EQ(bytes(0, false, false), bytes(3, false, false));
    EXPECT_NE(bytes(1, false, false), bytes(3, false, false));
    EXPECT_NE(bytes(2, false, false), bytes(1, false, false));
    EXPECT_NE(bytes(3, true, false), bytes(3, false, false));
    EXPECT_NE(bytes(3, true, true), bytes(3, true, false));
    EXPECT_NE(bytes(3, false, true), bytes(3, true, true));
    auto image = icons.mapIconForType(2, false, false);
    // The finished pin is exactly as large as its background picture, whatever icon it carries.
    EXPECT_EQ(image->size(), orv::UIImage::imageNamed("map_poi_bg")->size());

    // A place without coordinates stands at (0, 0).
    auto item = VXRMapIconManager::itemForPoiItem(
        orv::store::BaseItem::withDictionary<orv::store::PoiItem>({{"id", "9"}, {"type_id", "2"}}), true);
    EXPECT_EQ(item->coordinate(), (orv::CLLocationCoordinate2D{0, 0}));
    EXPECT_EQ(item->iconImage()->data(), bytes(2, true, false));
}

TEST_F(MapPanelTest, TheLocateButtonKeepsToTheLowerLeftAndFollowsTheUser) {
    auto button = panel->locationBtnView();
    // The centre stays 40 from the left and 40 above the bottom: 400 - 40 = 360, and 460 once the
    // panel is 500 high.
    EXPECT_EQ(button->center(), (orv::Point{40, 360}));
    panel->setFrame(orv::makeRect(0, 0, 320, 500));
    panel->layoutIfNeeded();
    EXPECT_EQ(button->center(), (orv::Point{40, 460}));
    EXPECT_EQ(panel->mapView()->frame(), orv::makeRect(0, 0, 320, 500));
    ASSERT_TRUE(orv::DeviceInput::tap("定位"));
    EXPECT_EQ(panel->mapView()->userTrackingMode(), orv::MKUserTrackingMode::Follow);
    EXPECT_TRUE(panel->mapView()->showsUserLocation());
    // Nobody knows where the device is: the button says so rather than doing nothing.
    ASSERT_EQ(orv::UIAlertView::visibleAlertViews().size(), 1u);
    auto alert = orv::UIAlertView::visibleAlertViews().front();
    EXPECT_EQ(alert->message(), kUnknownPositionMessage);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), kUnknownPositionButton);
    // The alert is dismissed before the second tap, so the check for no alerts speaks of that tap
    // alone.
    alert->dismissWithClickedButtonIndex(0, false);

    // Once the device knows, the button follows the user and says nothing.
    orv::DeviceLocation::setLocation({39.95, 116.45});
    ASSERT_TRUE(orv::DeviceInput::tap("定位"));
    EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
    // The map has the user's location only after the clock has moved on, and the centre is read
    // only once that location exists.
    advance(0.1);
    ASSERT_TRUE(panel->mapView()->userLocation()->location());
    EXPECT_NEAR(panel->mapView()->centerCoordinate().latitude, 39.95, 1e-6);
}
