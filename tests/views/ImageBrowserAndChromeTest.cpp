// The image browser's scales, double-tap steps, clamping, opening and closing; the bar chrome.
#include <gtest/gtest.h>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"
#include "views/KSVImageBrowser.h"
#include "views/UIViewControllerBarButtonItem.h"
#include "views/VXRNavigationChrome.h"
#include "ViewsTestSupport.h"

using namespace orv;
using namespace orv::views;
using viewstest::VirtualClockTest;

namespace {

// Scale 1 makes points and pixels equal, so the sizes in the tests can be used directly in the
// scale sums.
std::shared_ptr<UIImage> imageOfSize(double w, double h) {
    UIGraphicsImageContext context(Size{w, h}, true, 1);
    return context.image();
}

}  // namespace

// In a 320 x 480 view the fit is the smaller of the width and height ratios, and the fill in these
// rows is the width ratio. For 1000 x 2000 that gives 0.24 and 0.32. The range always includes
// scale 1, so a small image has 1 as its minimum and its fit, 3.2, as its maximum.
TEST_F(VirtualClockTest, ImageBrowserScalesAndDoubleTapSteps) {
    struct Row {
        const char* name;
        Size image;
        double fit, fill, min, max;
        // The steps build on each other, each tap starting from the scale the last one left. A
        // fill too close to the fit is skipped, so 0.48 goes straight to 1 and not to 0.5.
        std::vector<double> steps;  // curScale after each double tap
    } rows[] = {
        {"larger both ways", {1000, 2000}, 0.24, 0.32, 0.24, 1, {0.32, 1, 0.24}},
        {"fit already near fill", {640, 1000}, 0.48, 0.5, 0.48, 1, {1, 0.48}},
        {"smaller than the screen", {100, 50}, 3.2, 3.2, 1, 3.2, {3.2}},
        {"empty image", {0, 0}, 1, 1, 1, 1, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A zero size is passed on as a null image, so the last row expects 1 for every scale.
        auto image = row.image.width > 0 ? imageOfSize(row.image.width, row.image.height) : nullptr;
        auto browser = KSVImageBrowser::make(makeRect(0, 0, 320, 480), image);
        EXPECT_NEAR(browser->fullViewScale(), row.fit, 1e-9);
        EXPECT_NEAR(browser->fullViewScale2(), row.fill, 1e-9);
        EXPECT_NEAR(browser->minScale(), row.min, 1e-9);
        EXPECT_NEAR(browser->maxScale(), row.max, 1e-9);
        EXPECT_NEAR(browser->curScale(), row.fit, 1e-9);
        for (double expected : row.steps) {
            browser->doubleTapAtPoint(Point{0, 0});
            // Lets the zoom animation finish, after which the image view has to be inside the
            // scroll view.
            advance(0.25);
            EXPECT_NEAR(browser->curScale(), expected, 1e-9);
            EXPECT_EQ(browser->imageView()->superview(), browser->scrollView());
        }
    }
    // A missing image: scale 1 and nothing to divide by.
    auto missing = KSVImageBrowser::make(makeRect(0, 0, 320, 480), nullptr);
    EXPECT_EQ(missing->curScale(), 1);
}

TEST_F(VirtualClockTest, ImageBrowserClampsPinsAndSpringsBack) {
    // A narrower image is centred; a wider one never leaves a gap at an edge.
    EXPECT_EQ(KSVImageBrowser::checkSuperSize({320, 480}, {100, 100}, 1, {10, 10}), (Point{160, 240}));
    // At scale 1 the centre may lie from 320 - 500 = -180 to 500 across and from 480 - 1000 = -520
    // to 1000 down. So 900 is cut to 500 and -5000 to -520; the next line tries the opposite ends.
    EXPECT_EQ(KSVImageBrowser::checkSuperSize({320, 480}, {1000, 2000}, 1, {900, -5000}), (Point{500, -520}));
    EXPECT_EQ(KSVImageBrowser::checkSuperSize({320, 480}, {1000, 2000}, 1, {-900, 5000}), (Point{-180, 1000}));
    // Pinning a corner to a point at scale 2 puts the view's centre that far off.
    UIView v(makeRect(0, 0, 100, 50));
    Point c;
    AffineTransform t;
    // The corner lies (50, 25) from the view's centre, which scale 2 doubles to (100, 50). Adding
    // the pinned point (10, 10) gives (110, 60).
    KSVImageBrowser::setTransFormView(v, Point{0, 0}, Point{10, 10}, 0, 2, &c, &t);
    EXPECT_NEAR(c.x, 110, 1e-9);
    EXPECT_NEAR(c.y, 60, 1e-9);
    EXPECT_EQ(t, AffineTransform::makeScale(2, 2));

    auto browser = KSVImageBrowser::make(makeRect(0, 0, 320, 480), imageOfSize(1000, 2000));
    using State = UIGestureRecognizerState;
    // The fingers start 100 points apart; the third point is the middle between them.
    browser->twoFingerGestWithState(State::Began, {100, 200}, {200, 200}, {150, 200});
    browser->twoFingerGestWithState(State::Changed, {0, 200}, {300, 300}, {150, 250});  // spread and turned
    // A non-zero b means the image is turned, as it follows the fingers' angle while they are
    // down.
    EXPECT_NE(browser->imageView()->transform().b, 0);
    browser->twoFingerGestWithState(State::Ended, {0, 200}, {300, 300}, {150, 250});
    // The distance grows from 100 to about 316, so the fit of 0.24 becomes about 0.76. That is
    // below the largest scale, 1, so it is kept.
    EXPECT_NEAR(browser->curScale(), 0.24 * std::hypot(300, 100) / 100, 1e-9);
    advance(0.2);
    // Upright again, at the kept scale, back in the scroll view, its right edge not inside.
    EXPECT_EQ(browser->imageView()->transform().b, 0);
    EXPECT_EQ(browser->imageView()->superview(), browser->scrollView());
    // A pinch far beyond the largest scale springs back to it.
    browser->twoFingerGestWithState(State::Began, {100, 200}, {110, 200}, {105, 200});
    // From 10 to 300 points apart is 30 times the scale, far above the maximum of 1.
    browser->twoFingerGestWithState(State::Changed, {0, 200}, {300, 200}, {150, 200});
    browser->twoFingerGestWithState(State::Ended, {0, 200}, {300, 200}, {150, 200});
    // Checked without advancing the clock: the scale is already limited when the gesture ends, not
    // when the spring animation does.
    EXPECT_EQ(browser->curScale(), browser->maxScale());
}

// Taps are disabled while the browser opens or closes, and the callback given to showInRect runs
// once, after the closing animation.
TEST_F(VirtualClockTest, ImageBrowserOpensClosesOnceAndASingleTapWaitsForADouble) {
    auto holder = std::make_shared<UIView>(makeRect(0, 0, 320, 480));
    auto browser = KSVImageBrowser::make(holder->bounds(), imageOfSize(100, 50));
    holder->addSubview(browser);
    int hidden = 0;
    browser->showInRect(makeRect(20, 30, 100, 50), [&] { ++hidden; });
    EXPECT_FALSE(browser->tapGestRecognizer()->isEnabled());
    advance(0.15);
    // The presentation layer gives the value part way through the animation. The wide tolerance
    // accepts any ordinary easing curve at the halfway point.
    EXPECT_NEAR(browser->bgView()->layer()->presentation().opacity, 0.5, 0.3);
    advance(0.15);
    EXPECT_TRUE(browser->tapGestRecognizer()->isEnabled());
    EXPECT_EQ(browser->scrollView()->alpha(), 1);

    // A tap followed by a double tap zooms and does not close.
    browser->tapGest();
    // The double tap has to cancel the close that the single tap left waiting.
    browser->doubleTapAtPoint(Point{50, 25});
    advance(1);
    EXPECT_EQ(hidden, 0);
    // A tap alone closes after the double-tap wait and the closing animation, once.
    browser->tapGest();
    advance(KSVImageBrowser::kDoubleTapWait);
    // The wait is over and closing has begun, so taps are off again, but the callback comes only
    // when the animation ends.
    EXPECT_FALSE(browser->tapGestRecognizer()->isEnabled());
    advance(0.3);
    EXPECT_EQ(hidden, 1);
    // The image shrinks back to the rectangle it opened from. It is compared in the holder's
    // coordinates, so the result doesn't depend on which view holds the image by then.
    EXPECT_EQ(browser->imageView()->convertRectToView(browser->imageView()->bounds(), holder.get()),
              makeRect(20, 30, 100, 50));
    browser->hide();
    advance(0.3);
    EXPECT_EQ(hidden, 1);
}

TEST_F(VirtualClockTest, BarButtonTypeOneGoesLeftAnyOtherRight) {
    // 0 and 2 lie on either side of 1, so a comparison such as "at least 1" would fail.
    for (int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        // A new controller for each type, so an item set in an earlier round can't be mistaken for
        // this one's.
        UIViewController controller;
        setBarButtonWithNormalImg(controller, "icon_back", std::nullopt, std::string("icon_finished"), WeakReference(),
                                  [](auto&&...) {}, type);
        auto& item = *controller.navigationItem();
        EXPECT_EQ(item.leftBarButtonItem() != nullptr, type == 1);
        EXPECT_EQ(item.rightBarButtonItem() != nullptr, type != 1);
    }
    VXRNavigationBackButton back;
    back.setTitle(std::string("返回"), UIControlStateNormal);
    EXPECT_EQ(back.title(), "返回");
    EXPECT_EQ(back.contentEdgeInsets(), edgeInsetsMake(0, 15, 0, 6));
    EXPECT_TRUE(back.isExclusiveTouch());
}

TEST_F(VirtualClockTest, BarsBefore7ShowTheirPictureFrom20PointsAbove) {
    struct Row {
        const char* version;
        bool restyled;
    } rows[] = {{"6.1", true}, {"7.0.1", false}, {"7.0", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        // The look is shared by all bars, so it is cleared for each row; otherwise the 6.1 row's
        // look would still be there in the rows for 7.
        UINavigationBar::setLook({});
        UIApplication::sharedApplication()->setSystemVersion(row.version);
        // Reads the system version, so it has to come after setSystemVersion and before the bar is
        // made.
        loadNavigationBarIOS5();
        auto bar = std::make_shared<UINavigationBar>(makeRect(0, 0, 320, 44));
        auto background = navigationBarBackgroundImageView(*bar);
        EXPECT_EQ(background != nullptr, row.restyled);
        if (!background) continue;
        // 20 points above the bar plus its own 44 make the height of 64.
        EXPECT_EQ(background->frame(), makeRect(0, -20, 320, 64));
        // The first subview is the one furthest back, so the picture stays behind the bar's titles
        // and buttons.
        EXPECT_EQ(bar->subviews().front(), background);
        // Without this, a missing picture would let the next check pass by comparing null with
        // null.
        ASSERT_NE(UIImage::imageNamed("poi_top_nav_bg"), nullptr);
        EXPECT_EQ(background->image(), UIImage::imageNamed("poi_top_nav_bg"));
        // The default picture is not reported as the bar's own background; the getter returns only
        // an image set on this bar.
        EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetrics::Default), nullptr);
        auto own = imageOfSize(320, 64);
        bar->setBackgroundImage(own, UIBarMetrics::Default);
        EXPECT_EQ(background->image(), own);
        EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetrics::Default), own);
        bar->setShadowImage(own);
        // A restyled bar keeps no shadow image, even after one is set.
        EXPECT_EQ(bar->shadowImage(), nullptr);
    }
    // Look and version outlive this test, so both are cleared for the tests that run after it.
    UINavigationBar::setLook({});
    UIApplication::sharedApplication()->setSystemVersion("");
}
