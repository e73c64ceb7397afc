// The turning refresh image, the pop-in, and pictures drawn for real (dimmed, round, clear,
// a view's picture), read back through the renderer's decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "ViewsTestSupport.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImageView.h"
#include "support/service/ImageFixtures.h"
#include "views/KSVRotateRefreshView.h"
#include "views/UIImageEffects.h"
#include "views/UIViewAdditions.h"

using namespace orv::views;

namespace {

// The pixels of an image, drawn at its own pixel size.
orv::RenderedImage pixelsOf(const std::shared_ptr<orv::UIImage>& image) {
    auto view = std::make_shared<orv::UIImageView>(orv::Rect{{0, 0}, image->pixelSize()});
    view->setImage(image);
    auto drawn = orv::renderView(*view, 1);
    return drawn ? *drawn : orv::RenderedImage{};
}

class Effects : public viewstest::VirtualClockTest {};

TEST_F(Effects, TheRefreshImageTurnsOnceASecondUntilStoppedAfterItsTurn) {
    auto view = std::make_shared<KSVRotateRefreshView>(orv::makeRect(0, 0, 20, 20));
    EXPECT_FALSE(view->isAnimating());
    view->setHidden(true);
    view->startRotateAnimation();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_FALSE(view->isHidden());
    auto turn = std::dynamic_pointer_cast<orv::CABasicAnimation>(view->layer()->animationForKey("loadingAnimation"));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->keyPath(), "transform.rotation.z");
    EXPECT_EQ(std::get<double>(turn->toValue()), 6.2831855);
    EXPECT_EQ(turn->duration(), 1.0);
    EXPECT_EQ(*KSVRotateRefreshView::animationType(*turn), "loading");
    view->startRotateAnimation();  // already turning: the same animation
    EXPECT_EQ(view->layer()->animationForKey("loadingAnimation"), turn);

    advance(1.0);  // the next turn follows the first
    auto next = view->layer()->animationForKey("loadingAnimation");
    ASSERT_TRUE(next);
    EXPECT_NE(next, turn);
    advance(0.5);
    view->startAnimating();  // a restart from angle 0: a new turn at once
    auto restarted = view->layer()->animationForKey("loadingAnimation");
    EXPECT_NE(restarted, next);
    EXPECT_EQ(view->layer()->animationKeys().size(), 1u);

    advance(0.5);
    view->stopRotateAnimation();
    EXPECT_EQ(view->layer()->animationForKey("loadingAnimation"), restarted);  // the turn goes on
    advance(0.6);
    EXPECT_FALSE(view->layer()->hasAnimations());
    EXPECT_FALSE(view->isHidden());
}

TEST_F(Effects, ThePopInRunsSevenScalesAndItsRemovalLeavesItAlone) {
    auto view = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 50, 50));
    duduAnimation(*view);
    auto pop = std::dynamic_pointer_cast<orv::CAKeyframeAnimation>(view->layer()->animationForKey("duduAnimation"));
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->keyPath(), "transform");
    ASSERT_EQ(pop->values().size(), 7u);
    EXPECT_EQ(std::get<orv::AffineTransform>(pop->values()[0]), orv::AffineTransform::makeScale(0.1, 0.1));
    EXPECT_EQ(std::get<orv::AffineTransform>(pop->values()[2]), orv::AffineTransform::makeScale(1.15, 0.85));
    EXPECT_EQ(pop->duration(), 0.4);
    duduRemoveAnimation(*view);
    EXPECT_TRUE(view->layer()->animationForKey("duduAnimation"));
    advance(0.41);
    EXPECT_FALSE(view->layer()->hasAnimations());
}

TEST_F(Effects, ADimmedCopyKeepsTransparencyAndTakesSixtyPercentOfOpaquePixels) {
    auto icon = orv::UIImage::imageWithData(orv::test::sampleImageBytes("icon/4.png"));
    ASSERT_TRUE(icon);
    auto dark = imageMakeDark(*icon);
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->size(), icon->size());
    const auto before = pixelsOf(icon), after = pixelsOf(dark);
    ASSERT_EQ(after.width, static_cast<int32_t>(icon->size().width * 2));
    EXPECT_EQ(orv::RenderedImage::alphaOf(before.pixel(0, 0)), 0);
    EXPECT_EQ(orv::RenderedImage::alphaOf(after.pixel(0, 0)), 0);
    // The badge's opaque ring, at 60 %.
    EXPECT_EQ(orv::RenderedImage::alphaOf(before.pixel(30, 6)), 255);
    EXPECT_NEAR(orv::RenderedImage::alphaOf(after.pixel(60, 12)), 153, 2);
}

TEST_F(Effects, ACircleImageIsTheImageInACentredCircleOfTheShorterSide) {
    auto photo = orv::UIImage::imageWithData(orv::test::sampleImageBytes("note/1.jpg"));  // 212 x 140
    auto round = circleImage(*photo);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->pixelSize(), (orv::Size{212, 140}));
    const auto pixels = pixelsOf(round);
    EXPECT_EQ(orv::RenderedImage::alphaOf(pixels.pixel(5, 70)), 0);     // left of the circle
    EXPECT_EQ(orv::RenderedImage::alphaOf(pixels.pixel(206, 70)), 0);   // right of it
    EXPECT_EQ(orv::RenderedImage::alphaOf(pixels.pixel(106, 70)), 255);  // its middle
    EXPECT_EQ(orv::RenderedImage::alphaOf(pixels.pixel(106, 2)), 255);   // its top edge
    EXPECT_EQ(orv::RenderedImage::alphaOf(pixels.pixel(38, 2)), 0);      // the square's corner

    auto clear = clearImageWithSize(orv::Size{10, 4});
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->size(), (orv::Size{10, 4}));
    EXPECT_EQ(clear->scale(), 2);
    EXPECT_EQ(pixelsOf(clear).pixel(3, 3), 0u);

    // Zero sizes make no image, and nothing fails.
    EXPECT_FALSE(clearImageWithSize(orv::Size{0, 5}));
    EXPECT_FALSE(circleImage(orv::UIImage("", orv::Size{0, 0}, 1)));
    EXPECT_FALSE(imageMakeDark(orv::UIImage("", orv::Size{0, 3}, 1)));
}

TEST_F(Effects, AViewsPictureIsOpaqueAndShiftedByTheRectangle) {
    auto view = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 40, 20));
    view->setBackgroundColor(orv::UIColor::whiteColor());
    auto red = std::make_shared<orv::UIView>(orv::makeRect(20, 0, 20, 20));
    red->setBackgroundColor(orv::UIColor::redColor());
    view->addSubview(red);
    auto whole = saveImage(*view);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), (orv::Size{40, 20}));
    const auto pixels = pixelsOf(whole);
    EXPECT_EQ(pixels.rgbAt(10, 10), 0xFFFFFFu);
    EXPECT_EQ(pixels.rgbAt(70, 10), 0xFF0000u);
    auto part = saveImage(*view, orv::makeRect(20, 0, 10, 10));
    ASSERT_TRUE(part);
    EXPECT_EQ(pixelsOf(part).rgbAt(5, 5), 0xFF0000u);
    EXPECT_FALSE(saveImage(orv::UIView(orv::Rect{})));
}

TEST_F(Effects, AStretchedImageKeepsItsCapsAndFarPartsAndGrowsOnlyBetweenThem) {
    // A 30 x 20 picture of nine coloured parts: columns 0-10, 10-11 and 11-30 (left cap 10),
    // rows 0-8, 8-9 and 9-20 (top cap 8).
    const double xs[4] = {0, 10, 11, 30}, ys[4] = {0, 8, 9, 20};
    const uint32_t colours[3][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFF00, 0x00FFFF, 0xFF00FF},
                                    {0x800000, 0x008000, 0x000080}};
    auto canvas = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 30, 20));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            auto part = std::make_shared<orv::UIView>(
                orv::makeRect(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]));
            part->setBackgroundColor(orv::UIColor::colorWithRGB(colours[row][col]));
            canvas->addSubview(part);
        }
    auto picture = saveImage(*canvas);
    ASSERT_TRUE(picture);
    struct Case {
        orv::Size size;
        // Points of the result (x, y) and the part (column, row) each shows.
        std::vector<std::tuple<double, double, int, int>> probes;
    };
    const Case cases[] = {
        // Larger: the caps' column and row take up the difference.
        {{60, 40}, {{5, 4, 0, 0}, {30, 4, 1, 0}, {50, 4, 2, 0}, {5, 20, 0, 1}, {50, 35, 2, 2}, {30, 20, 1, 1}}},
        // Narrower and lower: the far parts stay whole, the near ones are cut.
        {{20, 12}, {{0.25, 0.25, 0, 0}, {10, 0.25, 2, 0}, {19.75, 11.75, 2, 2}, {0.25, 6, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width);
        auto stretched = stretchedImage(picture, 10, 8, c.size);
        ASSERT_TRUE(stretched);
        EXPECT_EQ(stretched->size(), c.size);
        const auto pixels = pixelsOf(stretched);
        for (const auto& [x, y, col, row] : c.probes)
            EXPECT_EQ(pixels.rgbAt(static_cast<int32_t>(x * 2), static_cast<int32_t>(y * 2)), colours[row][col])
                << x << "," << y;
    }
    // Nothing to draw, or caps outside the picture.
    EXPECT_FALSE(stretchedImage(nullptr, 1, 1, orv::Size{10, 10}));
    EXPECT_FALSE(stretchedImage(picture, 10, 8, orv::Size{0, 10}));
    EXPECT_EQ(stretchedImage(picture, 30, 8, orv::Size{60, 40}), picture);
}

TEST_F(Effects, TipsFadeOnTheirOwnTimers) {
    auto view = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 480));
    auto first = showTip(*view, "已收藏");
    advance(1.0);
    auto second = showTip(*view, "已取消收藏");
    EXPECT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(first->center(), (orv::Point{160, 240}));
    EXPECT_EQ(first->backgroundColor(), orv::UIColor::colorWithRGB(0, 0.6));
    EXPECT_EQ(first->textColor(), orv::UIColor::whiteColor());
    EXPECT_EQ(first->layer()->cornerRadius(), 5);
    const orv::Size text = orv::TextLayout::sizeWithFont("已收藏", orv::UIFont::systemFontOfSize(16), orv::Size{300, 100000});
    EXPECT_EQ(first->bounds().size, (orv::Size{text.width + 8, text.height + 8}));
    advance(0.5 + 0.5);  // 1.5 s shown, 0.5 s fading
    EXPECT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], second);
    advance(1.0);
    EXPECT_TRUE(view->subviews().empty());

    auto sized = showTip(*view, "提示", orv::Size{100, 40}, true, 3, 12, orv::Point{50, 50});
    EXPECT_EQ(sized->frame(), orv::makeRect(0, 30, 100, 40));
    EXPECT_EQ(sized->font().pointSize, 12);
}

// A change that closes a screen can end with two tips at once: the page's own ("收藏失败",
// placed where the page puts it) and the screen below's. Each is read: the newer goes below
// the older rather than over it, in another view of the window as in the same one, and a tip
// shown once they are gone takes the middle again.
TEST_F(Effects, TipsShownAtOnceAreEachReadNoneOverAnother) {
    auto window = viewstest::makeWindow();
    auto below = std::make_shared<orv::UIView>(window->bounds());
    window->addSubview(below);
    auto page = std::make_shared<orv::UIView>(orv::makeRect(0, 64, 320, 460));
    window->addSubview(page);
    auto inWindow = [&](const std::shared_ptr<orv::UILabel>& tip) {
        return tip->convertRectToView(tip->bounds(), window.get());
    };
    auto pages = showTip(*page, "收藏失败：存储空间不足", {160, 44}, true, 0.5, 12, {160, 220});
    auto screens = showTip(*below, "登录状态无法保存：存储空间不足");
    auto again = showTip(*below, "登录状态无法保存：存储空间不足");
    EXPECT_EQ(inWindow(pages), orv::makeRect(80, 262, 160, 44));
    EXPECT_FALSE(orv::rectIntersectsRect(inWindow(pages), inWindow(screens))) << inWindow(screens);
    EXPECT_FALSE(orv::rectIntersectsRect(inWindow(again), inWindow(screens))) << inWindow(again);
    EXPECT_FALSE(orv::rectIntersectsRect(inWindow(again), inWindow(pages))) << inWindow(again);
    EXPECT_EQ(inWindow(screens).origin.x, inWindow(again).origin.x);  // still centred across

    advance(3.0);
    EXPECT_FALSE(pages->superview());
    EXPECT_FALSE(screens->superview());
    auto later = showTip(*below, "已收藏");
    EXPECT_EQ(later->center(), boundsCenter(*below));
}

// In a window that draws frames, a tip keeps its time and its fade from the first frame that
// shows it: the main thread busy for seconds after the tip was added (no frame between) takes
// nothing from the time a person has to read it.
TEST_F(Effects, TipsCountTheirTimeFromTheFirstFrameThatShowsThem) {
    struct Frames {
        Frames() { orv::FirstShown::setFrameSource(true); }
        ~Frames() { orv::FirstShown::setFrameSource(false); }
    } frames;
    auto window = viewstest::makeWindow();
    auto screen = std::make_shared<orv::UIView>(window->bounds());
    window->addSubview(screen);
    const struct Case {
        const char* name;
        std::function<std::shared_ptr<orv::UILabel>()> show;
        double seconds;
    } cases[] = {{"the generic tip", [&] { return showTip(*screen, "已收藏"); }, 1.5},
                 {"a destination's wish tip",
                  [&] { return showTip(*screen, "已成功加入想去列表", {160, 44}, true, 0.5, 12, {160, 284}); }, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tip = c.show();
        advance(3);  // busy: no frame yet
        EXPECT_EQ(tip->superview(), screen);
        EXPECT_EQ(tip->alpha(), 1);
        orv::FirstShown::framePresented();
        EXPECT_EQ(orv::FirstShown::waitingCount(), 0u);
        advance(c.seconds - 0.01);
        EXPECT_EQ(tip->alpha(), 1) << "no fade before its time";
        advance(0.02);
        EXPECT_EQ(tip->alpha(), 0) << "fading";
        EXPECT_EQ(tip->superview(), screen);
        advance(0.5);
        EXPECT_FALSE(tip->superview());
    }
}

}  // namespace
