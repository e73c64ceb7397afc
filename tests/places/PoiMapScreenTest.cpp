// The place map screen: framing with and without the user nearby, the one name label, the
// label's geometry, and the route hand-off.
#include "platform/foundation/JsonValue.h"

#include "PlacesTestSupport.h"
#include "app/VXRNavigationController.h"
#include "places/LocationCenter.h"
#include "platform/foundation/Bundle.h"
#include "places/VXRMapView.h"
#include "places/VXRPoiMapViewController.h"
#include "platform/maps/MapTileLoader.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "store/items/PoiItem.h"

using namespace orv::places;

namespace {

// The same coordinates stand as strings in place() and, with six decimals, in the URLs the route
// test expects, so a change here has to be made in those spots too.
constexpr double kLat = 39.9163, kLng = 116.3972;  // 故宫博物院

// Each test drives a real screen in a real window. The device location, the last user fix, the
// tile loader and the maps availability are shared by the whole process, so SetUp puts them back
// to a known state before every test.
class PoiMapScreenTest : public placestest::PlacesTest {
protected:
    void SetUp() override {
        // The base goes first: it registers the classes that place() builds from and resets the
        // run loop to the virtual clock that open() advances.
        PlacesTest::SetUp();
        orv::MapTileLoader::setShared(std::make_shared<orv::MapTileLoader>(""));
        orv::DeviceLocation::reset();
        // The route test switches this off and leaves it off, so it is switched on again here.
        orv::MKMapItem::setAvailable(true);
        LocationCenter::defaultCenter()->setUserLocation(nullptr);
    }
    void TearDown() override {
        // An alert left showing would be counted by the next test, which checks the exact number
        // of visible alerts.
        for (auto& alert : orv::UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        PlacesTest::TearDown();
    }
    static std::shared_ptr<orv::store::PoiItem> place(const std::string& name = "故宫博物院") {
        return orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
            {{"id", "5024"}, {"name", name}, {"type_id", "3"}, {"lat", "39.9163"}, {"lng", "116.3972"}});
    }
    // The user's last fix is where the device is.
    static void userAt(double lat, double lng) {
        // Position is held in two places, the device and the location center. Both get the same
        // values, so it makes no difference which of them the screen asks.
        orv::DeviceLocation::setLocation({lat, lng});
        LocationCenter::defaultCenter()->setUserLocation(std::make_shared<orv::CLLocation>(lat, lng));
    }
    // The default item is built anew on each call. The screen, its navigation controller and the
    // window are kept in members, and a second call replaces them.
    std::shared_ptr<VXRPoiMapViewController> open(std::shared_ptr<orv::store::PoiItem> item = place()) {
        screen = std::make_shared<VXRPoiMapViewController>()->initWithPoiItem(std::move(item));
        nav = orv::app::VXRNavigationController::initWithRootViewController(screen);
        window = std::make_shared<orv::UIWindow>(orv::makeRect(0, 0, 320, 568));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // One virtual second passes and the loop is then drained, so that timed and queued work
        // from the appearance is done before a test looks at the map.
        advance(1);
        orv::RunLoop::main().runUntilIdle();
        return screen;
    }
    size_t labels() const {
        size_t n = 0;
        // The cast result counts as 0 or 1, so the place's own point and other annotations add
        // nothing.
        for (const auto& a : screen->mapView()->annotations()) n += std::dynamic_pointer_cast<VXRPoiCalloutAnnotation>(a) != nullptr;
        return n;
    }
    // Null when no label is on the map, or when the map has no callout view for it; callers check
    // before using it.
    std::shared_ptr<VXRPoiCalloutView> labelView() const {
        for (const auto& a : screen->mapView()->annotations())
            if (std::dynamic_pointer_cast<VXRPoiCalloutAnnotation>(a))
                return std::dynamic_pointer_cast<VXRPoiCalloutView>(screen->mapView()->viewForAnnotation(a.get()));
        return nullptr;
    }
    std::shared_ptr<VXRPoiMapViewController> screen;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
    std::shared_ptr<orv::UIWindow> window;
};

}  // namespace

TEST_F(PoiMapScreenTest, AUserWithin100KmIsFramedWithThePlaceAtScaleTwo) {
    // A degree of latitude is about 111.2 km, so 0.45 comes to about 50 km. The longitude is
    // unchanged, which keeps the distance purely north to south.
    userAt(kLat + 0.45, kLng);  // 50 km north
    open();
    auto map = screen->mapView();
    EXPECT_EQ(screen->title(), "故宫博物院");
    EXPECT_TRUE(map->showsUserLocation());
    const orv::MKCoordinateRegion r = map->region();
    // The centre is halfway between the two: 0.45 / 2 = 0.225 north of the place.
    EXPECT_NEAR(r.center.latitude, kLat + 0.225, 1e-9);
    EXPECT_NEAR(r.center.longitude, kLng, 1e-9);
    EXPECT_GE(r.span.latitudeDelta, 0.9 * 0.999);  // scale 2 of the 0.45 between them
    // The map may widen one span to suit its own shape, so only the tighter axis has to match the
    // request. That request is 0.9 of latitude by 0.02 of longitude, although the two longitudes
    // are equal here.
    EXPECT_NEAR(std::min(r.span.latitudeDelta / 0.9, r.span.longitudeDelta / 0.02), 1, 0.01);
    // Both show: the place's point and the user's dot, inside the map.
    EXPECT_TRUE(map->isUserLocationVisible());
    const orv::Point p = map->convertCoordinateToPointToView({kLat, kLng}, map.get());
    EXPECT_TRUE(map->pointInside(p));
    EXPECT_EQ(labels(), 1u);
}

TEST_F(PoiMapScreenTest, FarOrUnknownUsersLeaveOnlyThePlaceATenthOfADegreeAcross) {
    struct Row {
        const char* what;
        std::function<void()> where;
    } rows[] = {
        {"no position", [] {}},
        {"exactly 100 km", [] { userAt(kLat + 100000.0 / 6371008.8 * 180 / 3.14159265358979323846, kLng); }},
        {"in 上海", [] { userAt(31.24, 121.49); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The first row sets no position of its own, so clearing the fix here keeps the rows
        // independent of their order.
        LocationCenter::defaultCenter()->setUserLocation(nullptr);
        row.where();
        open();
        auto map = screen->mapView();
        EXPECT_FALSE(map->showsUserLocation());
        const orv::MKCoordinateRegion r = map->region();
        EXPECT_NEAR(r.center.latitude, kLat, 1e-9);
        EXPECT_NEAR(r.center.longitude, kLng, 1e-9);
        // The smaller span is compared because the map may enlarge the other one to fit its shape.
        EXPECT_NEAR(std::min(r.span.latitudeDelta, r.span.longitudeDelta), 0.01, 1e-4);
        // open() makes its window without showInWindow, so each row hides its own before the next
        // one opens.
        window->setHidden(true);
    }
}

TEST_F(PoiMapScreenTest, TheLocateButtonFollowsTheUserOrSaysThePositionIsUnknown) {
    open();
    ASSERT_TRUE(orv::DeviceInput::tap("我的位置"));
    // Asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(orv::UIAlertView::visibleAlertViews().size(), 1u);
    EXPECT_EQ(orv::UIAlertView::visibleAlertViews().front()->message(), kUnknownPositionMessage);
    orv::UIAlertView::visibleAlertViews().front()->dismissWithClickedButtonIndex(0, false);

    userAt(39.95, 116.45);
    ASSERT_TRUE(orv::DeviceInput::tap("我的位置"));
    EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
    EXPECT_EQ(screen->mapView()->userTrackingMode(), orv::MKUserTrackingMode::Follow);
}

TEST_F(PoiMapScreenTest, TheNameLabelStandsOverThePlaceAndThereIsOnlyEverOne) {
    const std::string name = "故宫博物院（紫禁城）中轴线与太和殿广场";
    open(place(name));
    auto map = screen->mapView();
    ASSERT_EQ(labels(), 1u);
    auto label = labelView();
    ASSERT_TRUE(label);
    const orv::Size text = orv::TextLayout::sizeWithFont(name, orv::UIFont::boldSystemFontOfSize(14));
    // The 40 is a margin of 20 on each side of the text, which is why the title's frame starts at
    // x = 20.
    EXPECT_NEAR(label->bounds().size.width, text.width + 40, 1e-9);
    EXPECT_EQ(label->bounds().size.height, 50);
    EXPECT_EQ(label->titleLabel()->text(), name);
    // The text is centred on y = 21, above the middle of the 50 high label. A text height of 17
    // would put its top at 12.5.
    EXPECT_EQ(label->titleLabel()->frame(), orv::makeRect(20, 21 - text.height / 2, text.width, text.height));
    // The point 19 from its left is over the place; its bottom 10 above it.
    const orv::Point at = map->convertCoordinateToPointToView({kLat, kLng}, map.get());
    // With the place at (160, 284), the label's left edge would be 141 and its top 224, which puts
    // its bottom at 274.
    EXPECT_NEAR(label->frame().origin.x + 19, at.x, 1e-6);
    EXPECT_NEAR(label->frame().origin.y + 50, at.y - 10, 1e-6);
    // The bubble is drawn to the label's width, not squeezed.
    ASSERT_TRUE(label->bgImageView()->image());
    EXPECT_NEAR(label->bgImageView()->image()->size().width, label->bounds().size.width, 1e-6);

    // The place tapped twice: still one label, and the place is never left selected.
    auto point = map->viewForAnnotation(screen->poiAnnotation().get());
    ASSERT_TRUE(point);
    EXPECT_EQ(point->bounds().size, (orv::Size{9, 9}));
    // open() has already put up a label, so even the first tap must not add a second one.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(orv::DeviceInput::tapView(point));
        EXPECT_EQ(labels(), 1u);
        EXPECT_FALSE(point->isSelected());
    }
    // The label tapped stays; a tap elsewhere on the map hides it.
    ASSERT_TRUE(orv::DeviceInput::tapView(labelView()));
    EXPECT_EQ(labels(), 1u);
    // The point has to fall on bare map, clear of both the label and the place's point.
    ASSERT_TRUE(orv::DeviceInput::tapAt(orv::Point{30, 400}));
    EXPECT_EQ(labels(), 0u);
    // Every appearance frames again and shows it.
    screen->viewDidAppear(false);
    EXPECT_EQ(labels(), 1u);
    // The screen's place replaced: its annotations of that id go.
    screen->setPoiAnnotation(VXRPoiAnnotation::initWithPoiItem(
        orv::store::BaseItem::withDictionary<orv::store::PoiItem>({{"id", "6101"}, {"name", "外滩"}, {"lat", "31.24"}, {"lng", "121.49"}})));
    EXPECT_EQ(labels(), 0u);
    // What remains is the new place's point. No user position was set, so there is no dot to
    // count, and the new label is not up yet.
    EXPECT_EQ(map->annotations().size(), 1u);
    EXPECT_EQ(screen->title(), "外滩");
}

TEST_F(PoiMapScreenTest, TheRouteGoesToTheMapsApplicationOrTheWebMapOrExplainsItCannot) {
    auto app = orv::UIApplication::sharedApplication();
    // No position anywhere: the alert, nothing opened.
    open();
    // The application is shared and its list of opened URLs only gets compared with this starting
    // count, so URLs from earlier tests do no harm.
    const size_t before = app->openedURLs().size();
    screen->buttonRouteClicked();
    EXPECT_EQ(app->openedURLs().size(), before);
    ASSERT_EQ(orv::UIAlertView::visibleAlertViews().size(), 1u);
    auto alert = orv::UIAlertView::visibleAlertViews().front();
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), VXRPoiMapViewController::localizedString("Alert_Unable2Route_message"));
    EXPECT_EQ(alert->numberOfButtons(), 1);
    alert->dismissWithClickedButtonIndex(0, false);

    // Known position: driving directions from the current location to the place, by name.
    userAt(39.95, 116.45);
    screen->buttonRouteClicked();
    ASSERT_EQ(app->openedURLs().size(), before + 1);
    const std::string maps = app->openedURLs().back();
    // rfind with position 0 can match only at the start, which makes this a prefix test. The text
    // after q= is left unchecked.
    EXPECT_EQ(maps.rfind("maps://?saddr=Current%20Location&daddr=39.916300,116.397200&q=", 0), 0u) << maps;
    EXPECT_NE(maps.find("&dirflg=d"), std::string::npos);
    EXPECT_NE(maps.find("&traffic=1"), std::string::npos);
    EXPECT_NE(maps.find("&center=39.916300,116.397200"), std::string::npos);

    // Without a maps application: the web map from the user's position.
    orv::MKMapItem::setAvailable(false);
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kMapRouteWebHost, "https://maps.example");
    screen->buttonRouteClicked();
    // The web map gets the user's coordinates as its start, where the maps application was given
    // the words Current Location.
    EXPECT_EQ(app->openedURLs().back(), "https://maps.example/maps?saddr=39.950000,116.450000&daddr=39.916300,116.397200");
    EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
}
