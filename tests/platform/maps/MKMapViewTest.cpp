/*
 * Exercises map geometry, a live map view and location managers by driving them through calls or
 * simulated touches and reading back the region, the converted points and what a delegate
 * recorded. The map tests share a fixture that resets the run loop and the device's location, and
 * their 320 x 480 map makes (160, 240) the middle that the expected numbers build on. Device fixes
 * travel through the main run loop, so a test sets a location, runs the loop until idle and then
 * looks. Delegates that record calls are cleared or attached late where earlier steps would blur
 * the list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MapTestSupport.h"
#include "platform/ui/DeviceInput.h"

using namespace orv;
using mapstest::MapTest;
using mapstest::Place;
using mapstest::RecordingDelegate;

// The unit square has x growing eastwards and y growing southwards, so the highest latitude lands
// on y = 0. The last row's x is (116.3972 + 180) / 360 = 0.823325556.
TEST(MapGeometryTest, ProjectionRoundTripsAndDistances) {
    struct Row {
        double lat, lng, x, y;
    } rows[] = {
        {0, 0, 0.5, 0.5},
        {0, -180, 0, 0.5},
        {kMercatorMaxLatitude, 180, 1, 0},
        {-kMercatorMaxLatitude, 0, 0.5, 1},
        {39.9163, 116.3972, 0.823325556, 0.378882479},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.lat << "," << r.lng);
        const MKMapPoint p = MKMapPointForCoordinate({r.lat, r.lng});
        EXPECT_NEAR(p.x, r.x, 1e-6);
        EXPECT_NEAR(p.y, r.y, 1e-6);
        const CLLocationCoordinate2D back = MKCoordinateForMapPoint(p);
        EXPECT_NEAR(back.latitude, r.lat, 1e-9);
        // Longitudes -180 and 180 are the same meridian but map to x = 0 and x = 1, and each must
        // come back with its own sign.
        EXPECT_NEAR(back.longitude, r.lng, 1e-9);
    }
    // Beyond the square's edge the edge is taken.
    EXPECT_NEAR(MKMapPointForCoordinate({89.9, 0}).y, 0, 1e-12);
    // 北京 to 上海, and one degree of latitude anywhere.
    EXPECT_NEAR(distanceBetween({39.9163, 116.3972}, {31.2400, 121.4900}), 1067000, 5000);
    // On a sphere of radius 6371 km one degree is 6371000 * pi / 180, about 111195 metres.
    EXPECT_NEAR(distanceBetween({10, 20}, {11, 20}), 111195, 5);
    // The same distance is asked both ways: north to south it spans one degree, but at latitude 60
    // a degree of longitude is half as long, so east to west it takes two.
    const MKCoordinateRegion r = MKCoordinateRegionMakeWithDistance({60, 10}, 111195, 111195);
    EXPECT_NEAR(r.span.latitudeDelta, 1, 1e-3);
    EXPECT_NEAR(r.span.longitudeDelta, 2, 1e-3);  // cos 60 = 1/2
}

// A region's span rarely has the view's shape, so fitting may only widen it. For the first row,
// 0.01 degrees across 320 points gives 32000 points per degree of longitude, about 41700 per
// degree of latitude there, and so 480 points show about 0.0115 degrees of latitude.
TEST_F(MapTest, RegionThatFitsKeepsTheCentreAndShowsTheWholeSpan) {
    auto map = showMap();  // 320 x 480
    const MKCoordinateRegion rows[] = {
        {{39.9163, 116.3972}, {0.01, 0.01}},   // square: the width binds on a tall view
        {{39.9163, 116.3972}, {0.001, 0.05}},
        {{-33.86, 151.21}, {0.5, 0.2}},        // tall: the height binds
        {{10, 20}, {0.02, 0.02}},
    };
    for (const MKCoordinateRegion& asked : rows) {
        SCOPED_TRACE(testing::Message() << asked);
        const MKCoordinateRegion fits = map->regionThatFits(asked);
        EXPECT_NEAR(fits.center.latitude, asked.center.latitude, 1e-9);
        EXPECT_NEAR(fits.center.longitude, asked.center.longitude, 1e-9);
        const double latRatio = fits.span.latitudeDelta / asked.span.latitudeDelta;
        const double lngRatio = fits.span.longitudeDelta / asked.span.longitudeDelta;
        // A ratio below one would mean that part of the asked region is cut off; the small slack
        // is for rounding and the projection's curve.
        EXPECT_GE(latRatio, 0.999);
        EXPECT_GE(lngRatio, 0.999);
        EXPECT_NEAR(std::min(latRatio, lngRatio), 1, 0.01);  // the tighter side just fits
        // Setting the region has to end where regionThatFits said it would, so callers can rely on
        // the prediction.
        map->setRegion(asked);
        const MKCoordinateRegion shown = map->region();
        EXPECT_NEAR(shown.center.latitude, asked.center.latitude, 1e-9);
        // Longitude is linear in x and is compared tightly; latitude is stretched by the
        // projection, so it gets one percent of the span.
        EXPECT_NEAR(shown.span.latitudeDelta, fits.span.latitudeDelta, fits.span.latitudeDelta * 0.01);
        EXPECT_NEAR(shown.span.longitudeDelta, fits.span.longitudeDelta, 1e-9);
    }
}

TEST_F(MapTest, ZoomByScaleDividesTheSpanAndStopsAtTheLimits) {
    auto map = showMap();
    map->setRegion({{39.9, 116.4}, {0.1, 0.1}});
    // Read back rather than taken as 0.1, since the map may widen the asked span to fit its shape.
    const double before = map->region().span.longitudeDelta;
    map->zoomByScale(2);
    EXPECT_NEAR(map->region().span.longitudeDelta, before / 2, 1e-12);
    // Scales build on each other: the span is before / 2 by now, and dividing by 0.25 makes it
    // before * 2.
    map->zoomByScale(0.25);
    EXPECT_NEAR(map->region().span.longitudeDelta, before * 2, 1e-12);
    map->zoomByScale(0);  // ignored
    EXPECT_NEAR(map->region().span.longitudeDelta, before * 2, 1e-12);
    map->zoomByScale(1e9);
    EXPECT_DOUBLE_EQ(map->zoomLevel(), MKMapView::kMaxZoom);
    // Starts from the closest zoom, so this one call has to cross the whole range and stop at the
    // far limit.
    map->zoomByScale(1e-12);
    EXPECT_NEAR(map->region().span.longitudeDelta, 360, 1e-9);  // the world across the width
}

// The coordinate under the point stays under it, whatever the point and the scale; at a limit
// nothing moves and the answer says so.
TEST_F(MapTest, ZoomAboutAPointKeepsTheCoordinateUnderItInPlace) {
    auto map = showMap();
    struct Case {
        Point at;
        double scale;
    };
    // The points cover the middle and places well away from it; the scales cover zooming out and,
    // with the square root of 2, a step of half a zoom level.
    const Case cases[] = {{{40, 60}, 2}, {{300, 450}, 2}, {{160, 240}, 4}, {{10, 470}, 0.5}, {{250, 30}, std::sqrt(2.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y << " x" << c.scale);
        // Each case starts from the same region, so no case depends on the one before.
        map->setRegion({{39.9163, 116.3972}, {0.05, 0.05}});
        const double zoom = map->zoomLevel();
        const CLLocationCoordinate2D under = map->convertPointToCoordinateFromView(c.at, map.get());
        EXPECT_TRUE(map->zoomAboutPoint(c.scale, c.at));
        // Zoom levels are logarithmic: scale 4 adds two levels and scale 0.5 takes one away.
        EXPECT_NEAR(map->zoomLevel(), zoom + std::log2(c.scale), 1e-9);
        const Point now = map->convertCoordinateToPointToView(under, map.get());
        EXPECT_NEAR(now.x, c.at.x, 1e-6);
        EXPECT_NEAR(now.y, c.at.y, 1e-6);
    }
    map->setZoomLevel(MKMapView::kMaxZoom);
    const CLLocationCoordinate2D centre = map->centerCoordinate();
    EXPECT_FALSE(map->zoomAboutPoint(2, Point{20, 20}));
    EXPECT_FALSE(map->zoomAboutPoint(std::nan(""), Point{20, 20}));
    // Compared exactly, because a refused zoom must leave the centre untouched, not merely put it
    // back within rounding.
    EXPECT_EQ(map->centerCoordinate().latitude, centre.latitude);
    EXPECT_EQ(map->centerCoordinate().longitude, centre.longitude);
}

// A double tap zooms in one level about the finger; a single tap does not zoom.
TEST_F(MapTest, ADoubleTapZoomsInAboutTheTappedPoint) {
    auto map = showMap();
    map->setRegion({{39.9163, 116.3972}, {0.05, 0.05}});
    const double zoom = map->zoomLevel();
    // Off the middle on purpose: doubling about the view's centre instead would send this
    // coordinate from (80, 100) to (0, -40), and the last checks would fail.
    const Point at{80, 100};
    const CLLocationCoordinate2D under = map->convertPointToCoordinateFromView(at, map.get());
    // The last argument is the tap count, which is what tells the two taps apart here.
    auto touch = DeviceInput::touchDown(map, at, 1);
    DeviceInput::touchUp(touch);
    EXPECT_EQ(map->zoomLevel(), zoom);
    touch = DeviceInput::touchDown(map, at, 2);
    DeviceInput::touchUp(touch);
    EXPECT_NEAR(map->zoomLevel(), zoom + 1, 1e-9);
    const Point now = map->convertCoordinateToPointToView(under, map.get());
    EXPECT_NEAR(now.x, at.x, 1e-6);
    EXPECT_NEAR(now.y, at.y, 1e-6);
}

TEST_F(MapTest, PinsStandOnTheirCoordinatesWithTheirOffsetAndFollowTheMap) {
    auto map = showMap();
    map->setRegion({{39.9163, 116.3972}, {0.02, 0.02}});
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->makeView = [](MKMapView&, const std::shared_ptr<MKAnnotation>& a) {
        auto view = std::make_shared<MKAnnotationView>(a, "pin");
        view->setBounds(makeRect(0, 0, 20, 30));
        // Lifts the view by half its height of 30, so the bottom edge rather than the middle rests
        // on the coordinate.
        view->setCenterOffset(Point{0, -15});
        return view;
    };
    map->setDelegate(delegate);
    auto place = std::make_shared<Place>(39.9200, 116.4000, "A");
    map->addAnnotation(place);
    auto view = map->viewForAnnotation(place.get());
    ASSERT_TRUE(view);
    const Point at = map->convertCoordinateToPointToView(place->coordinate(), map.get());
    EXPECT_NEAR(view->center().x, at.x, 1e-9);
    EXPECT_NEAR(view->center().y, at.y - 15, 1e-9);
    // North-east of the centre: right of and above the middle.
    EXPECT_GT(at.x, 160);
    EXPECT_LT(at.y, 240);
    const CLLocationCoordinate2D back = map->convertPointToCoordinateFromView(at, map.get());
    EXPECT_NEAR(back.latitude, 39.92, 1e-9);
    EXPECT_NEAR(back.longitude, 116.40, 1e-9);

    // The view fetched before the move is checked after it, so the map has to shift the existing
    // pin and not just place new ones correctly.
    map->setCenterCoordinate(place->coordinate());
    EXPECT_NEAR(view->center().x, 160, 1e-6);
    EXPECT_NEAR(view->center().y, 240 - 15, 1e-6);
}

TEST_F(MapTest, SelectionCallsTheDelegateAsThePlatformDoes) {
    auto map = showMap();
    map->setRegion({{39.9163, 116.3972}, {0.05, 0.05}});
    auto delegate = std::make_shared<RecordingDelegate>();
    // This delegate has no makeView and answers null for a view, yet the annotations still get
    // views from the map, which the checks below use.
    map->setDelegate(delegate);
    auto a = std::make_shared<Place>(39.9163, 116.3972, "故宫博物院");
    auto b = std::make_shared<Place>(39.9300, 116.3800, "B");
    auto untitled = std::make_shared<Place>(39.9050, 116.4100);
    map->addAnnotations({a, b, untitled});

    // In code: the delegate hears it too; a second selection deselects the first.
    map->selectAnnotation(a);
    map->selectAnnotation(a);  // already selected: nothing
    map->selectAnnotation(b);
    // The old selection is given up before the new one is announced, and the repeated selection of
    // the first pin leaves no entry.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"select 故宫博物院", "deselect 故宫博物院", "select B"}));
    ASSERT_TRUE(map->calloutView());
    EXPECT_TRUE(map->viewForAnnotation(b.get())->isSelected());
    EXPECT_FALSE(map->viewForAnnotation(a.get())->isSelected());

    // A finger on a pin selects it and its callout replaces the other.
    delegate->calls.clear();
    ASSERT_TRUE(DeviceInput::tapView(map->viewForAnnotation(a.get())));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"deselect B", "select 故宫博物院"}));
    ASSERT_TRUE(map->calloutView());
    EXPECT_EQ(DeviceInput::textOfView(*map->calloutView()->subviews().front()), "故宫博物院");
    size_t callouts = 0;
    // Counts the callout among its siblings: a second one would mean that the replaced callout was
    // left on screen.
    for (const auto& v : map->calloutView()->superview()->subviews()) callouts += v->accessibilityLabel() == "callout";
    EXPECT_EQ(callouts, 1u);
    // A tap on the callout keeps the selection; a tap on the map elsewhere ends it.
    delegate->calls.clear();
    ASSERT_TRUE(DeviceInput::tapView(map->calloutView()));
    EXPECT_TRUE(delegate->calls.empty());
    // Clear of the pins: one is at the middle, B is up and to the left, and the untitled one is
    // down and to the right.
    ASSERT_TRUE(DeviceInput::tapAt(Point{20, 460}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"deselect 故宫博物院"}));
    EXPECT_FALSE(map->calloutView());
    EXPECT_TRUE(map->selectedAnnotations().empty());

    // No title, no callout; not on the map, no selection; a removed one is no longer selected.
    map->selectAnnotation(untitled);
    EXPECT_FALSE(map->calloutView());
    // Cleared after the untitled selection so that only the attempt with an annotation the map
    // doesn't hold is judged.
    delegate->calls.clear();
    map->selectAnnotation(std::make_shared<Place>(1, 1, "elsewhere"));
    EXPECT_TRUE(delegate->calls.empty());
    // The annotation is still selected when it is removed, so removal has to drop it from the
    // selection as well.
    map->removeAnnotation(untitled);
    EXPECT_TRUE(map->selectedAnnotations().empty());
    EXPECT_EQ(map->annotations().size(), 2u);
}

TEST_F(MapTest, ViewsOfRemovedAnnotationsAreReusedByIdentifier) {
    auto map = showMap();
    auto delegate = std::make_shared<RecordingDelegate>();
    int made = 0;
    delegate->makeView = [&made](MKMapView& m, const std::shared_ptr<MKAnnotation>& a) {
        // Gives null until a view with this identifier has been handed back, so made counts the
        // views really built.
        auto view = m.dequeueReusableAnnotationViewWithIdentifier("poi");
        if (!view) {
            ++made;
            view = std::make_shared<MKAnnotationView>(a, "poi");
        }
        return view;
    };
    map->setDelegate(delegate);
    auto first = std::make_shared<Place>(1, 1, "1");
    map->addAnnotation(first);
    auto firstView = map->viewForAnnotation(first.get());
    map->removeAnnotation(first);
    EXPECT_FALSE(firstView->superview());
    auto second = std::make_shared<Place>(2, 2, "2");
    map->addAnnotation(second);
    EXPECT_EQ(made, 1);
    // firstView has held the view all along, so equal pointers prove reuse and not a new view at a
    // recycled address.
    EXPECT_EQ(map->viewForAnnotation(second.get()), firstView);
    // The factory returns a dequeued view without touching its annotation, so the map itself must
    // bind it to the new one.
    EXPECT_EQ(firstView->annotation(), second);
}

TEST_F(MapTest, AFingerPansTheMapAndTheChangeIsReportedOnce) {
    auto map = showMap();
    map->setRegion({{39.9163, 116.3972}, {0.05, 0.05}});
    auto delegate = std::make_shared<RecordingDelegate>();
    // Attached after setRegion, so the list holds only what the pan causes.
    map->setDelegate(delegate);
    const CLLocationCoordinate2D before = map->centerCoordinate();
    // The content follows the finger: dragged left and up, the map shows what lay right and below.
    const CLLocationCoordinate2D target = map->convertPointToCoordinateFromView(Point{160 + 80, 240 + 40}, map.get());
    // Moving the content by (-80, -40) brings what was at (240, 280) to the middle, which is the
    // target computed above.
    ASSERT_TRUE(DeviceInput::swipeView(map, Point{-80, -40}));
    EXPECT_NEAR(map->centerCoordinate().latitude, target.latitude, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().longitude, target.longitude, 1e-9);
    EXPECT_LT(map->centerCoordinate().latitude, before.latitude);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"region"});
}

TEST_F(MapTest, TheUserShowsAfterAFixAndFollowModeTracksUntilAPan) {
    auto map = showMap();
    map->setRegion({{39.9163, 116.3972}, {0.05, 0.05}});
    map->setShowsUserLocation(true);
    // The fixture has cleared the device's location, so asking to show the user adds no annotation
    // until a fix arrives.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(map->userLocation()->location());
    EXPECT_EQ(map->annotations().size(), 0u);

    DeviceLocation::setLocation({39.9100, 116.4100});
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(map->userLocation()->location());
    // The user's location counts as an annotation of the map and has a view like the others.
    EXPECT_EQ(map->annotations().size(), 1u);
    EXPECT_TRUE(map->viewForAnnotation(map->userLocation().get()));
    EXPECT_TRUE(map->isUserLocationVisible());

    // The fix is already known, so following centres the map at once, without a turn of the run
    // loop.
    map->setUserTrackingMode(MKUserTrackingMode::Follow, true);
    EXPECT_NEAR(map->centerCoordinate().latitude, 39.91, 1e-9);
    DeviceLocation::setLocation({39.9200, 116.4200});
    RunLoop::main().runUntilIdle();
    EXPECT_NEAR(map->centerCoordinate().longitude, 116.42, 1e-9);
    ASSERT_TRUE(DeviceInput::swipeView(map, Point{50, 0}));
    EXPECT_EQ(map->userTrackingMode(), MKUserTrackingMode::None);
    DeviceLocation::setLocation({39.9300, 116.4300});
    RunLoop::main().runUntilIdle();
    EXPECT_NEAR(map->userLocation()->coordinate().longitude, 116.43, 1e-9);
    // A swipe to the right moves the centre west of 116.42, so it is at least 0.01 degrees from
    // the new fix unless the map wrongly followed it.
    EXPECT_GT(std::fabs(map->centerCoordinate().longitude - 116.43), 1e-3);

    map->setShowsUserLocation(false);
    EXPECT_TRUE(map->annotations().empty());
}

TEST_F(MapTest, LocationManagersHearTheDeviceOnlyWhileRunning) {
    struct Recorder : CLLocationManagerDelegate {
        std::vector<std::string> heard;
        void locationManagerDidUpdateToLocation(CLLocationManager&, const std::shared_ptr<CLLocation>& now,
                                                const std::shared_ptr<CLLocation>& old) override {
            // Four characters of the latitude are enough to tell fixes apart: 10 becomes
            // "10.000000" and then "10.0". The suffix shows whether an earlier fix was passed
            // along, which the first one lacks.
            heard.push_back("fix " + std::to_string(now->coordinate().latitude).substr(0, 4) + (old ? " after one" : ""));
        }
        void locationManagerDidFailWithError(CLLocationManager&, const ErrorPtr& error) override {
            heard.push_back("fail " + error->domain);
        }
    };
    auto recorder = std::make_shared<Recorder>();
    auto manager = std::make_shared<CLLocationManager>();
    manager->setDelegate(recorder);
    DeviceLocation::setLocation({10, 20});  // not running yet: nothing
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(recorder->heard.empty());

    manager->startMonitoringSignificantLocationChanges();  // the device's fix comes at once
    EXPECT_TRUE(recorder->heard.empty());  // on the next turn, not inside the call
    RunLoop::main().runUntilIdle();
    DeviceLocation::setLocation({30, 40});
    RunLoop::main().runUntilIdle();
    // A failure clears the device's current fix, but the manager keeps the last one it received,
    // so its location still reads 30.
    DeviceLocation::fail();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"fix 10.0", "fix 30.0 after one", "fail kCLErrorDomain"}));
    EXPECT_FALSE(DeviceLocation::current());
    ASSERT_TRUE(manager->location());
    EXPECT_EQ(manager->location()->coordinate().latitude, 30);

    manager->stopMonitoringSignificantLocationChanges();
    DeviceLocation::setLocation({50, 60});
    RunLoop::main().runUntilIdle();
    // Still the two fixes and the failure: the one at 50 came after the stop.
    EXPECT_EQ(recorder->heard.size(), 3u);
}
