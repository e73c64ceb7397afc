// What the screen shows mid-animation: layer presentations played on the virtual clock, 3D
// transforms blended and projected, and the renderer drawing the halfway state.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/CALayer.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIView.h"
#include "UiTestSupport.h"

using namespace orv;
using orv::testing::UiTest;

namespace {

Point project(const CATransform3D& t, double x, double y, double z = 0) {
    Point p;
    EXPECT_TRUE(CATransform3DProjectPoint(t, x, y, z, &p));
    return p;
}

}  // namespace

TEST(CATransform3DTest, RotationsMatchTheAffineOnesAndBlendAlongTheShorterArc) {
    // About z, a 3D turn is the affine turn.
    const CATransform3D z = CATransform3DMakeRotation(0.7, 0, 0, 1);
    const AffineTransform a = AffineTransform::makeRotation(0.7);
    const AffineTransform got = CATransform3DGetAffineTransform(z);
    EXPECT_NEAR(got.a, a.a, 1e-12);
    EXPECT_NEAR(got.b, a.b, 1e-12);
    EXPECT_NEAR(got.c, a.c, 1e-12);
    EXPECT_TRUE(CATransform3DIsAffine(CATransform3DMakeScale(2, 3, 1)));
    EXPECT_FALSE(CATransform3DIsAffine(CATransform3DMakeRotation(0.1, 0, 1, 0)));

    struct Row {
        const char* name;
        CATransform3D from, to;
        double progress;
        CATransform3D expected;
    };
    CATransform3D perspective;
    perspective.m34 = -0.002;
    const Row rows[] = {
        {"scale", CATransform3DMakeScale(1, 1, 1), CATransform3DMakeScale(0.5, 0.2, 1), 0.5,
         CATransform3DMakeScale(0.75, 0.6, 1)},
        {"turn about y", CATransform3DMakeRotation(0, 0, 1, 0), CATransform3DMakeRotation(2 * M_PI / 3, 0, 1, 0), 0.5,
         CATransform3DMakeRotation(M_PI / 3, 0, 1, 0)},
        // -4pi/3 is +2pi/3: the blend turns the 120 degrees, not the 240.
        {"shorter arc", CATransform3DMakeRotation(-4 * M_PI / 3, 0, 1, 0), CATransform3DMakeRotation(-2 * M_PI, 0, 1, 0),
         0.5, CATransform3DMakeRotation(M_PI / 3, 0, 1, 0)},
        {"perspective kept", CATransform3DRotate(perspective, 0, 0, 1, 0), CATransform3DRotate(perspective, M_PI / 2, 0, 1, 0),
         0.5, CATransform3DRotate(perspective, M_PI / 4, 0, 1, 0)},
        {"affine translation", CATransform3DMakeTranslation(0, 0, 0), CATransform3DMakeTranslation(10, -20, 0), 0.25,
         CATransform3DMakeTranslation(2.5, -5, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CATransform3D got3 = CATransform3DInterpolate(row.from, row.to, row.progress);
        const double* g = &got3.m11;
        const double* e = &row.expected.m11;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(g[i], e[i], 1e-9) << "entry " << i;
    }
}

TEST(CATransform3DTest, PerspectiveProjectionGrowsWhatComesCloserAndFlagsBackFaces) {
    CATransform3D t;
    t.m34 = -0.002;  // the eye 500 points away
    // A point 100 points in front of the layer shows 500/400 as far out.
    EXPECT_NEAR(project(t, 40, 0, 100).x, 50, 1e-9);
    // A face turned 60 degrees about the vertical axis shows narrower; turned 120 degrees it
    // faces away (the projected map mirrors), so a single-sided layer is not drawn.
    AffineTransform m;
    ASSERT_TRUE(CATransform3DProjectedAffine(CATransform3DRotate(t, M_PI / 3, 0, 1, 0), Size{10, 100}, 0, &m));
    EXPECT_NEAR(m.a, 0.5, 0.01);
    EXPECT_GT(m.a * m.d - m.b * m.c, 0);
    ASSERT_TRUE(CATransform3DProjectedAffine(CATransform3DRotate(t, 2 * M_PI / 3, 0, 1, 0), Size{10, 100}, 0, &m));
    EXPECT_LT(m.a * m.d - m.b * m.c, 0);
    // Seen exactly edge on there is nothing to draw.
    EXPECT_FALSE(CATransform3DProjectedAffine(CATransform3DMakeRotation(M_PI / 2, 0, 1, 0), Size{10, 100}, 0, &m));
}

TEST_F(UiTest, PresentationPlaysBlockAnimationsOnTheClock) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 100, 100));
    UIView::animateWithDuration(1.0, 0.5, UIViewAnimationOptionCurveLinear, [&] {
        v->setAlpha(0);
        v->setCenter(Point{150, 50});
    });
    // During the delay the layer shows its start values.
    advance(0.25);
    auto p = v->layer()->presentation();
    EXPECT_EQ(p.opacity, 1);
    EXPECT_EQ(p.position, (Point{50, 50}));
    advance(0.25 + 0.5);
    p = v->layer()->presentation();
    EXPECT_NEAR(p.opacity, 0.5, 1e-9);
    EXPECT_NEAR(p.position.x, 100, 1e-9);
    advance(0.5);
    p = v->layer()->presentation();
    EXPECT_EQ(p.opacity, 0);
    EXPECT_EQ(p.position, (Point{150, 50}));
}

TEST_F(UiTest, PresentationHonoursFillSpeedKeyframesAndGroups) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 100, 100));
    auto& layer = *v->layer();

    // A reversed (negative speed) animation with a both-ways fill: it holds its end before it
    // starts, runs back to its start, and holds the start after.
    auto back = CABasicAnimation::animationWithKeyPath("position");
    back->setFromValue(Point{0, 0});
    back->setToValue(Point{100, 0});
    back->setDuration(1);
    back->setSpeed(-1);
    back->setBeginTime(1);
    back->setTimingFunction(kCAMediaTimingFunctionLinear);
    back->setFillMode(kCAFillModeBoth);
    back->setRemovedOnCompletion(false);
    layer.addAnimation(back, "move");
    EXPECT_NEAR(std::get<Point>(layer.presentationValue("position")).x, 100, 1e-9);
    advance(1.25);
    EXPECT_NEAR(std::get<Point>(layer.presentationValue("position")).x, 75, 1e-9);
    advance(2);
    EXPECT_NEAR(std::get<Point>(layer.presentationValue("position")).x, 0, 1e-9);
    layer.removeAllAnimations();

    // Key frames evenly spaced; a group carries a transform and an opacity together.
    auto frames = CAKeyframeAnimation::animationWithKeyPath("transform");
    frames->setValues({CATransform3DMakeScale(0.1, 0.2, 1), CATransform3DIdentity, CATransform3DMakeScale(1.15, 0.85, 1)});
    frames->setDuration(1);
    frames->setTimingFunction(kCAMediaTimingFunctionLinear);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(1.0);
    fade->setDuration(1);
    fade->setTimingFunction(kCAMediaTimingFunctionLinear);
    auto group = CAAnimationGroup::animation();
    group->setAnimations({frames, fade});
    group->setDuration(1);
    group->setTimingFunction(kCAMediaTimingFunctionLinear);
    layer.addAnimation(group, "group");
    advance(0.75);
    const auto p = layer.presentation();
    EXPECT_NEAR(p.transform.m11, 1.075, 1e-9);
    EXPECT_NEAR(p.transform.m22, 0.925, 1e-9);
    EXPECT_NEAR(p.opacity, 0.75, 1e-9);
}

TEST_F(UiTest, LayerTransform3DAnimatesInBlocksAndBeginsFromTheCurrentState) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 10, 100));
    auto& layer = *v->layer();
    const CATransform3D turned = CATransform3DMakeRotation(M_PI / 2, 0, 1, 0);
    UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear, [&] { layer.setTransform(turned); });
    EXPECT_EQ(layer.transform(), turned);
    advance(0.5);
    EXPECT_NEAR(layer.presentation().transform.m11, std::cos(M_PI / 4), 1e-9);
    // A new block from the current state starts at 45 degrees, not at the model's 90.
    UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear | UIViewAnimationOptionBeginFromCurrentState,
                                [&] { layer.setTransform(CATransform3DIdentity); });
    EXPECT_NEAR(layer.presentation().transform.m11, std::cos(M_PI / 4), 1e-9);
    advance(1);
    EXPECT_TRUE(CATransform3DIsIdentity(layer.transform()));
    EXPECT_TRUE(v->transform().isIdentity());
}

TEST_F(UiTest, RendererDrawsTheHalfwayStateOfAFadeAndASlide) {
    auto root = std::make_shared<UIView>(makeRect(0, 0, 40, 20));
    root->setBackgroundColor(UIColor::whiteColor());
    auto box = std::make_shared<UIView>(makeRect(0, 0, 20, 20));
    box->setBackgroundColor(UIColor::blackColor());
    root->addSubview(box);
    UIView::animateWithDuration(1, 0, UIViewAnimationOptionCurveLinear, [&] {
        box->setFrame(makeRect(20, 0, 20, 20));
        box->setAlpha(0);
    });
    advance(0.5);
    auto image = renderView(*root, 1);
    ASSERT_TRUE(image);
    // Halfway: the box covers x 10 ... 30 at half strength.
    EXPECT_EQ(image->rgbAt(5, 10), 0xFFFFFFu);
    const uint32_t mid = image->rgbAt(20, 10);
    EXPECT_NEAR(RenderedImage::redOf(mid), 128, 2);
    EXPECT_EQ(image->rgbAt(35, 10), 0xFFFFFFu);
}
