#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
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
