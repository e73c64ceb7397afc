#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/maps/MKMapView.h"
#include "platform/maps/MapTileLoader.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"
#include "platform/window/PointerInput.h"
#include "platform/window/WindowScaling.h"

using namespace orv;

TEST(WindowScalingTest, FitsTheScreenKeepingItsShapeAndMapsBack) {
    const Size screen{320, 480};
    struct Case {
        Size window;
        double scale;
        Point offset;
        Point windowPoint;
        std::optional<Point> screenPoint;
    } cases[] = {
        {{640, 960}, 2, {0, 0}, {100, 200}, Point{50, 100}},
        {{320, 480}, 1, {0, 0}, {319.5, 479.5}, Point{319.5, 479.5}},
        // Wider than the screen's shape: bars left and right, nothing maps in them.
        {{1000, 960}, 2, {180, 0}, {100, 10}, std::nullopt},
        {{1000, 960}, 2, {180, 0}, {180, 0}, Point{0, 0}},
        // Taller: bars above and below.
        {{320, 600}, 1, {0, 60}, {10, 59}, std::nullopt},
        {{320, 600}, 1, {0, 60}, {10, 540}, std::nullopt},
        {{160, 240}, 0.5, {0, 0}, {80, 120}, Point{160, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window.width << "x" << c.window.height << " at " << c.windowPoint.x
                                          << "," << c.windowPoint.y);
        WindowScaling s = WindowScaling::fit(screen, c.window);
        EXPECT_DOUBLE_EQ(s.scale, c.scale);
        EXPECT_DOUBLE_EQ(s.offset.x, c.offset.x);
        EXPECT_DOUBLE_EQ(s.offset.y, c.offset.y);
        std::optional<Point> p = s.screenPoint(c.windowPoint, screen);
        ASSERT_EQ(p.has_value(), c.screenPoint.has_value());
        if (p) {
            EXPECT_DOUBLE_EQ(p->x, c.screenPoint->x);
            EXPECT_DOUBLE_EQ(p->y, c.screenPoint->y);
        }
    }
    // A window its desktop made empty divides by nothing.
    EXPECT_DOUBLE_EQ(WindowScaling::fit(screen, Size{0, 0}).scale, 1);
}

// A window opens at two pixels per point where the display has room, else shrunk into its work
// area (less the frame's allowance) keeping the screen's shape, never larger than asked.
TEST(WindowScalingTest, ANewWindowFitsTheDisplaysWorkArea) {
    const double frame = WindowScaling::kFrameAllowance;
    struct Case {
        Size wanted, area, opens;
    } cases[] = {
        {{640, 1136}, {1920, 1200}, {640, 1136}},
        {{640, 960}, {1280, 1024}, {640, 960}},
        // The 1024-pixel display: the whole screen shows, tab bar included.
        {{640, 1136}, {1280, 1024}, {std::floor(640 * (1024 - frame) / 1136), 1024 - frame}},
        // A narrow display limits the width instead.
        {{640, 1136}, {400, 2000}, {400, std::floor(1136 * 400 / 640.0)}},
        // A display that cannot tell leaves the size alone.
        {{640, 1136}, {0, 0}, {640, 1136}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area.width << "x" << c.area.height);
        const Size opens = WindowScaling::openingSize(c.wanted, c.area);
        EXPECT_DOUBLE_EQ(opens.width, c.opens.width);
        EXPECT_DOUBLE_EQ(opens.height, c.opens.height);
        // The shape is kept to the pixel.
        EXPECT_NEAR(opens.width / opens.height, c.wanted.width / c.wanted.height, 1.0 / opens.height);
    }
}

class PointerInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().resetForTesting();
        RunLoop::main().setVirtualClock(true);
        window = std::make_shared<UIWindow>();
        window->setFrame(Rect{{0, 0}, {320, 480}});
        window->makeKeyAndVisible();
        list = std::make_shared<UIScrollView>(Rect{{0, 0}, {320, 400}});
        list->setContentSize(Size{320, 2000});
        window->addSubview(list);
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(Rect{{10, 10}, {100, 40}});
        button->addTarget(WeakReference(), [this](const std::shared_ptr<UIControl>&, UIControlEvents) { ++taps; },
                          UIControlEventTouchUpInside);
        list->addSubview(button);
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> list;
    std::shared_ptr<UIButton> button;
    int taps = 0;
    PointerInput pointer;
};

TEST_F(PointerInputTest, APressAndReleaseInPlaceTapsWhatIsUnderIt) {
    pointer.press(Point{50, 30}, 1.0);
    pointer.move(Point{52, 31}, 1.05);  // a hand is never quite still
    pointer.release(Point{52, 31}, 1.1);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(list->contentOffset().y, 0);
}

TEST_F(PointerInputTest, AMoveOverAListDragsItAndCancelsTheTouch) {
    pointer.press(Point{50, 30}, 1.0);
    pointer.move(Point{50, 10}, 1.02);
    EXPECT_TRUE(pointer.isDraggingScrollView());
    pointer.move(Point{50, -70}, 1.04);
    // Held still before the release: the list stops where the finger left it.
    pointer.release(Point{50, -70}, 1.5);
    EXPECT_EQ(taps, 0);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 100);
    EXPECT_FALSE(list->isDecelerating());
}

TEST_F(PointerInputTest, AFlickLeavesTheListMovingWithTheFingersVelocity) {
    pointer.press(Point{200, 300}, 1.0);
    pointer.move(Point{200, 250}, 1.01);
    pointer.move(Point{200, 200}, 1.02);
    pointer.release(Point{200, 200}, 1.025);
    EXPECT_TRUE(list->isDecelerating());
    // 50 points in 10 ms up the screen: the content runs on at 5 points per ms downwards.
    EXPECT_NEAR(list->currentVelocity().y, 5, 0.5);
}

TEST_F(PointerInputTest, TheWheelScrollsTheListUnderThePointerWithinItsContent) {
    EXPECT_TRUE(pointer.wheel(Point{200, 200}, Point{0, 2}));
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 2 * PointerInput::kWheelStep);
    EXPECT_TRUE(pointer.wheel(Point{200, 200}, Point{0, -10}));
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 0);
    EXPECT_FALSE(pointer.wheel(Point{200, 200}, Point{0, -1}));  // already at the top
    EXPECT_TRUE(pointer.wheel(Point{200, 200}, Point{0, 1000}));
    EXPECT_DOUBLE_EQ(list->contentOffset().y, list->maximumContentOffset().y);
    // Below the list nothing scrolls.
    EXPECT_FALSE(pointer.wheel(Point{200, 450}, Point{0, 1}));
}

// A strip of cards turned a quarter (a list whose own length runs across the screen): a sideways
// drag pages it and lets go of the card it began on; a press and release in place taps the card.
TEST_F(PointerInputTest, ASidewaysDragPagesAStripTurnedAQuarterAndATapStillTaps) {
    auto strip = std::make_shared<UIScrollView>(Rect{{0, 0}, {150, 320}});
    strip->setTransform(AffineTransform::makeRotation(-M_PI / 2));
    strip->setCenter(Point{160, 405});
    strip->setContentSize(Size{150, 3 * 320});
    strip->setPagingEnabled(true);
    window->addSubview(strip);
    int cardTaps = 0;
    auto card = UIButton::buttonWithType(UIButtonType::Custom);
    card->setFrame(Rect{{0, 0}, {150, 320}});
    card->addTarget(WeakReference(), [&](const std::shared_ptr<UIControl>&, UIControlEvents) { ++cardTaps; },
                    UIControlEventTouchUpInside);
    strip->addSubview(card);

    // Right to left across the screen, two fifths of a card, then let go still.
    pointer.press(Point{250, 405}, 1.0);
    pointer.move(Point{240, 405}, 1.02);
    EXPECT_TRUE(pointer.isDraggingScrollView());
    pointer.move(Point{250 - 0.4 * 320, 405}, 1.04);
    pointer.release(Point{250 - 0.4 * 320, 405}, 1.06);
    EXPECT_EQ(cardTaps, 0);
    RunLoop::main().advance(2);
    EXPECT_DOUBLE_EQ(strip->contentOffset().y, 320);
    EXPECT_EQ(list->contentOffset().y, 0);  // the list behind it stays

    // Back to the first card, then a tap on it.
    pointer.press(Point{100, 405}, 3.0);
    pointer.move(Point{300, 405}, 3.02);
    pointer.release(Point{300, 405}, 3.5);
    RunLoop::main().advance(2);
    EXPECT_DOUBLE_EQ(strip->contentOffset().y, 0);
    pointer.press(Point{160, 405}, 6.0);
    pointer.release(Point{161, 405}, 6.05);
    EXPECT_EQ(cardTaps, 1);
}

class PointerZoomTest : public PointerInputTest {
protected:
    void SetUp() override {
        PointerInputTest::SetUp();
        MapTileLoader::setShared(std::make_shared<MapTileLoader>(""));
        map = std::make_shared<MKMapView>(Rect{{0, 0}, {320, 300}});
        list->addSubview(map);
        map->layoutIfNeeded();
        map->setRegion({{39.9163, 116.3972}, {0.05, 0.05}});
    }
    void TearDown() override {
        MapTileLoader::setShared(nullptr);
        PointerInputTest::TearDown();
    }
    std::shared_ptr<MKMapView> map;
};

// The wheel over a map zooms it about the pointer (away from the person: in), before the list
// the map lies in scrolls; the zoom keys zoom the map shown about its middle.
TEST_F(PointerZoomTest, TheWheelZoomsAMapAboutThePointerAndTheKeysAboutItsMiddle) {
    const double zoom = map->zoomLevel();
    const Point at{60, 220};
    const CLLocationCoordinate2D under = map->convertPointToCoordinateFromView(at, nullptr);
    EXPECT_TRUE(pointer.wheel(at, Point{0, -2}));
    EXPECT_NEAR(map->zoomLevel(), zoom + 2 * PointerInput::kWheelZoomPerStep, 1e-9);
    const Point now = map->convertCoordinateToPointToView(under, nullptr);
    EXPECT_NEAR(now.x, at.x, 1e-6);
    EXPECT_NEAR(now.y, at.y, 1e-6);
    EXPECT_EQ(list->contentOffset().y, 0);
    EXPECT_TRUE(pointer.wheel(at, Point{0, 2}));
    EXPECT_NEAR(map->zoomLevel(), zoom, 1e-9);
    // Below the map the list scrolls as before.
    EXPECT_TRUE(pointer.wheel(Point{200, 350}, Point{0, 1}));
    EXPECT_DOUBLE_EQ(list->contentOffset().y, PointerInput::kWheelStep);
    list->setContentOffset(Point{0, 0});

    const CLLocationCoordinate2D centre = map->centerCoordinate();
    EXPECT_TRUE(PointerInput::zoomKey(2));
    EXPECT_NEAR(map->zoomLevel(), zoom + 1, 1e-9);
    EXPECT_TRUE(PointerInput::zoomKey(0.5));
    EXPECT_NEAR(map->zoomLevel(), zoom, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().latitude, centre.latitude, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().longitude, centre.longitude, 1e-9);
    // At the closest zoom the key changes nothing; with no map shown there is nothing to zoom.
    map->setZoomLevel(MKMapView::kMaxZoom);
    EXPECT_FALSE(PointerInput::zoomKey(2));
    map->setHidden(true);
    EXPECT_FALSE(PointerInput::zoomKey(0.5));
}

// Two clicks in quick succession at one place are a double tap: the map zooms in about them.
TEST_F(PointerZoomTest, ADoubleClickZoomsTheMapInAboutIt) {
    const double zoom = map->zoomLevel();
    const Point at{250, 80};
    const CLLocationCoordinate2D under = map->convertPointToCoordinateFromView(at, nullptr);
    pointer.press(at, 1.0);
    pointer.release(at, 1.08);
    EXPECT_EQ(map->zoomLevel(), zoom);
    pointer.press(at, 1.2);
    pointer.release(at, 1.28);
    EXPECT_NEAR(map->zoomLevel(), zoom + 1, 1e-9);
    const Point now = map->convertCoordinateToPointToView(under, nullptr);
    EXPECT_NEAR(now.x, at.x, 1e-6);
    EXPECT_NEAR(now.y, at.y, 1e-6);
    // Two clicks far apart in time are two taps.
    pointer.press(at, 5.0);
    pointer.release(at, 5.08);
    pointer.press(at, 6.0);
    pointer.release(at, 6.08);
    EXPECT_NEAR(map->zoomLevel(), zoom + 1, 1e-9);
}

// A map follows the finger itself: a drag on a map inside a list pans the map, not the list.
TEST_F(PointerZoomTest, ADragOnAMapInsideAListPansTheMap) {
    const CLLocationCoordinate2D before = map->centerCoordinate();
    pointer.press(Point{160, 200}, 1.0);
    pointer.move(Point{160, 150}, 1.02);
    pointer.move(Point{160, 100}, 1.04);
    pointer.release(Point{160, 100}, 1.5);
    EXPECT_FALSE(pointer.isDraggingScrollView());
    EXPECT_EQ(list->contentOffset().y, 0);
    // The content follows the finger up: the map shows what lay below.
    EXPECT_LT(map->centerCoordinate().latitude, before.latitude);
}

TEST_F(PointerInputTest, ALongPressHoldsTheFingerStillThenLiftsIt) {
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    std::vector<UIGestureRecognizerState> heard;
    press->addTarget(WeakReference(), [&](UIGestureRecognizer& r) { heard.push_back(r.state()); });
    addGestureRecognizer(*button, press);
    pointer.longPress(Point{50, 30});
    RunLoop::main().advance(PointerInput::kLongPressHold);
    EXPECT_EQ(heard, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Began,
                                                             UIGestureRecognizerState::Ended}));
    EXPECT_EQ(taps, 0) << "a long press is no tap";
    // The finger is up: the next press is a tap again.
    pointer.press(Point{50, 30}, 5.0);
    pointer.release(Point{50, 30}, 5.1);
    EXPECT_EQ(taps, 1);
}
