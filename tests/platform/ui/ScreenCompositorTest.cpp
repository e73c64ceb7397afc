// The screen frame that follows damage: nothing drawn while nothing on the screen changed
// (a value set again, a change out of the windows), and a change drawn only where its views
// were and are, giving the very pixels a whole screenshot gives.
#include "platform/ui/ScreenRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UiTestSupport.h"

using namespace orv;

namespace {

// A 4 x 4 pixel PNG of one colour, drawn by the renderer itself.
std::shared_ptr<UIImage> solidImage(const UIColor& color) {
    auto square = std::make_shared<UIView>(makeRect(0, 0, 4, 4));
    square->setBackgroundColor(color);
    // At scale 1 a point is one pixel, so the 4 x 4 point view becomes a 4 x 4 pixel picture.
    auto png = renderView(*square, 1)->encodePNG();
    return UIImage::imageWithData(*png);
}

// The smallest pixel rectangle holding all of them.
PixelRect hull(const std::vector<PixelRect>& rects) {
    // Without this return an empty list would leave the extreme start values in place, and the
    // subtraction at the end would overflow.
    if (rects.empty()) return {};
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const PixelRect& r : rects) {
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        // The right and bottom edges are exclusive, so the size needs no extra one: {0, 0, 10, 10}
        // and {20, 5, 10, 10} give {0, 0, 30, 15}.
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return PixelRect{left, top, right - left, bottom - top};
}

// Whether `inner` lies within the points rectangle `outer` (at 2x) grown by a few pixels.
bool within(const PixelRect& inner, const Rect& outer) {
    // In pixels, so 2 points at 2x. For an outer of (200, 300, 40, 40) points, the inner may span
    // x 396 to 484 and y 596 to 684.
    constexpr int32_t kSlack = 4;
    return inner.x >= int32_t(outer.origin.x * 2) - kSlack && inner.y >= int32_t(outer.origin.y * 2) - kSlack &&
           inner.x + inner.width <= int32_t((outer.origin.x + outer.size.width) * 2) + kSlack &&
           inner.y + inner.height <= int32_t((outer.origin.y + outer.size.height) * 2) + kSlack;
}

// Builds one small screen that each case changes in its own way. Views the cases touch are kept as
// members, so a case can change them directly and then ask its own compositor what was redrawn.
class ScreenCompositorTest : public orv::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screenBefore = UIScreen::mainScreen().bounds();
        // Set before the window is made, since the window is given no frame of its own. At scale 2
        // these bounds are the 640 x 960 pixels expected of a first frame.
        UIScreen::mainScreen().setBounds(makeRect(0, 0, 320, 480));
        window = std::make_shared<UIWindow>();
        window->setBackgroundColor(UIColor::whiteColor());
        header = std::make_shared<UIView>(makeRect(0, 0, 320, 64));
        header->setBackgroundColor(UIColor::orangeColor());
        title = std::make_shared<UILabel>(makeRect(20, 20, 200, 24));
        title->setText("北京 Beijing");
        header->addSubview(title);
        picture = std::make_shared<UIImageView>(makeRect(20, 100, 80, 80));
        picture->setImage(solidImage(UIColor::redColor()));
        box = std::make_shared<UIView>(makeRect(200, 300, 40, 40));
        box->setBackgroundColor(UIColor::blueColor());
        box->layer()->setCornerRadius(8);
        // Covers the lower right 20 x 20 points of the box and is added after it, so it lies on
        // top. A redraw of the box that forgot this view would show up in the pixel comparison.
        other = std::make_shared<UIView>(makeRect(220, 320, 40, 40));
        other->setBackgroundColor(UIColor::greenColor());
        // The cast gives the braced list a single element type, which its deduction needs; the
        // picture is held by a pointer to a subclass.
        for (const auto& v : {header, std::shared_ptr<UIView>(picture), box, other}) window->addSubview(v);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->setHidden(true);
        // The next case of this process (a filtered run keeps one) gets the screen it had.
        UIScreen::mainScreen().setBounds(screenBefore);
        UiTest::TearDown();
    }

    // An update's frame is what a whole screenshot of the same moment shows.
    void expectSameAsScreenshot(const ScreenCompositor& screen) {
        // Drawn at the compositors' scale of 2 and at the current clock time, so call this right
        // after update(), with no change or advance() in between.
        auto whole = renderKeyWindowScreen(2.0);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(whole && screen.frame());
        ASSERT_EQ(screen.frame()->width, whole->width);
        size_t differing = 0;
        // Each differing pixel adds 1, so a bad frame gives one failure with a count instead of up
        // to 614,400 separate ones.
        for (size_t i = 0; i < whole->pixels.size(); ++i) differing += screen.frame()->pixels[i] != whole->pixels[i];
        EXPECT_EQ(differing, 0u);
    }

    Rect screenBefore;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> header, box, other;
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UIImageView> picture;
};

TEST_F(ScreenCompositorTest, DrawsNothingWhileNothingOnTheScreenChanges) {
    ScreenCompositor screen(2.0);
    const std::vector<PixelRect> first = screen.update();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (PixelRect{0, 0, 640, 960})) << "the first frame is drawn whole";
    EXPECT_EQ(screen.framesRendered(), 1u);
    expectSameAsScreenshot(screen);

    auto away = std::make_shared<UIView>(makeRect(0, 0, 100, 100));
    auto hiddenChild = std::make_shared<UIView>(makeRect(0, 0, 10, 10));
    auto hiddenParent = std::make_shared<UIView>(makeRect(0, 400, 50, 50));
    hiddenParent->setHidden(true);
    hiddenParent->addSubview(hiddenChild);
    // Added after the first update, so the "nothing" row also checks that adding a hidden view
    // causes no drawing.
    window->addSubview(hiddenParent);
    struct Row {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"nothing", [] {}},
        {"a colour set again", [&] { box->setBackgroundColor(UIColor::blueColor()); }},
        {"a text set again", [&] { title->setText("北京 Beijing"); }},
        {"a frame set again", [&] { box->setFrame(makeRect(200, 300, 40, 40)); }},
        {"the same picture", [&] { picture->setImage(picture->image()); }},
        {"an alpha set again", [&] { header->setAlpha(1); }},
        {"a view out of the windows", [&] { away->setBackgroundColor(UIColor::redColor()); }},
        {"inside a hidden view", [&] { hiddenChild->setBackgroundColor(UIColor::redColor()); }},
        {"a layout pass that moves nothing", [&] { window->setNeedsLayout(); }},
    };
    // All rows share one compositor, and none may draw, so the frame count stays at the 1 left by
    // the first update.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_TRUE(screen.update().empty());
        EXPECT_EQ(screen.framesRendered(), 1u);
    }
}

TEST_F(ScreenCompositorTest, DrawsOnlyWhereViewsChangedAndMatchesAWholeScreenshot) {
    ScreenCompositor screen(2.0);
    // Uses up the whole first frame, so that the damage in the first row comes from that row's
    // change alone.
    screen.update();
    auto added = std::make_shared<UIView>(makeRect(10, 420, 30, 30));
    added->setBackgroundColor(UIColor::colorWithRGB(0x800080));
    // The rows build on each other and their order matters: the move takes the box from x 200 ...
    // 240 to 40 ... 80, hence an area 200 points wide from x 40, and the added view must be on the
    // window before it can be removed.
    struct Row {
        const char* name;
        std::function<void()> change;
        Rect area;  // in points: the changed pixels lie here
    } rows[] = {
        {"a colour", [&] { box->setBackgroundColor(UIColor::redColor()); }, makeRect(200, 300, 40, 40)},
        {"a text", [&] { title->setText("上海 Shanghai"); }, makeRect(20, 20, 200, 24)},
        {"a picture", [&] { picture->setImage(solidImage(UIColor::greenColor())); }, makeRect(20, 100, 80, 80)},
        {"a move: where it was and where it is", [&] { box->setCenter(Point{60, 320}); },
         makeRect(40, 300, 200, 40)},
        {"the order of two that overlap", [&] { window->bringSubviewToFront(box.get()); },
         makeRect(40, 300, 220, 60)},
        {"a view added", [&] { window->addSubview(added); }, makeRect(10, 420, 30, 30)},
        {"a view removed", [&] { added->removeFromSuperview(); }, makeRect(10, 420, 30, 30)},
        {"a parent's alpha reaches its subviews", [&] { header->setAlpha(0.5); }, makeRect(0, 0, 320, 64)},
        {"a corner radius", [&] { other->layer()->setCornerRadius(12); }, makeRect(220, 320, 40, 40)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const uint64_t before = screen.framesRendered();
        row.change();
        const std::vector<PixelRect> damage = screen.update();
        // Stops before the hull of an empty list could pass as lying inside the area.
        ASSERT_FALSE(damage.empty());
        EXPECT_EQ(screen.framesRendered(), before + 1);
        // This bounds the damage from above only: the hull of a move also takes in the untouched
        // gap between the two places. Damage that is too small is caught by the screenshot
        // comparison below.
        EXPECT_TRUE(within(hull(damage), row.area))
            << "drawn " << hull(damage).x << "," << hull(damage).y << " " << hull(damage).width << "x"
            << hull(damage).height;
        expectSameAsScreenshot(screen);
    }
}

TEST_F(ScreenCompositorTest, AnAnimationDrawsItsViewAtEachMomentOfTheClock) {
    ScreenCompositor screen(2.0);
    // Draws the box at full alpha before the animation begins, so the steps are compared with a
    // settled frame.
    screen.update();
    UIView::animateWithDuration(0.4, [&] { box->setAlpha(0.2); });
    // The model changed at once; each moment of the clock shows the next step, in its rect.
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        advance(0.1);
        const std::vector<PixelRect> damage = screen.update();
        ASSERT_FALSE(damage.empty());
        // Only the alpha is animated, so the model's frame is also where the box is shown at every
        // step.
        EXPECT_TRUE(within(hull(damage), box->frame()));
        expectSameAsScreenshot(screen);
    }
    // The four steps reached 0.4 seconds, the animation's full length. This goes past the end and
    // lets one update take up whatever is left, so its result is not checked; the next one, at the
    // same clock time, must be empty.
    advance(0.1);
    screen.update();
    EXPECT_TRUE(screen.update().empty()) << "ended: nothing moves any more";
}

TEST_F(ScreenCompositorTest, NoKeyWindowDrawsNothingAndSaysWhy) {
    window->setHidden(true);
    auto app = UIApplication::sharedApplication();
    app->setKeyWindow(nullptr);
    // Made only once the key window is gone, so it has no earlier frame and frame() must still be
    // null after the failed update.
    ScreenCompositor screen(2.0);
    std::string error;
    EXPECT_TRUE(screen.update(&error).empty());
    EXPECT_EQ(error, "no key window");
    EXPECT_EQ(screen.frame(), nullptr);
}

}  // namespace
