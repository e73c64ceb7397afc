// The animated navigation controller: where the bar travels per transition, when its item
// changes, the reversed pop, the tab bar's hidden index, and the interaction lock.
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "app/VXRAnimationNavigationController.h"
#include "app/VXRNavigationController.h"
#include "app/VXRPushAnimation.h"
#include "platform/ui/UIApplication.h"

namespace {

class AnimatedNavigation : public frametest::FrameFixture {
protected:
    static std::shared_ptr<orv::UIViewController> screen(const std::string& title, bool showsBar = true) {
        auto c = std::make_shared<orv::UIViewController>();
        c->setTitle(title);
        setShowNavigationBar(*c, showsBar);
        return c;
    }
    static void advance(double s) { orv::RunLoop::main().advance(s); }
    static bool locked() { return orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }
    static std::string topItem(const VXRAnimationNavigationController& nav) {
        auto item = nav.navigationBar()->topItem();
        return item ? item->title() : "";
    }
};

}  // namespace

TEST_F(AnimatedNavigation, BarTravelsWithTheOutgoingScreenAndThePopReplaysItReversed) {
    auto root = screen("root");
    auto nav = VXRAnimationNavigationController::initWithRootViewController(root);
    show(nav);
    EXPECT_FALSE(locked());
    EXPECT_EQ(topItem(*nav), "root");

    // From a screen with the bar to one without: the bar rides in the outgoing container and
    // the item changes after the animation.
    auto bare = screen("bare", false);
    nav->pushViewController(bare, true);
    EXPECT_TRUE(locked());
    EXPECT_EQ(nav->topViewController(), bare);
    auto outgoing = nav->navigationBar()->superview();
    ASSERT_NE(outgoing, nullptr);
    EXPECT_NE(outgoing, nav->view());
    EXPECT_EQ(root->view()->superview(), outgoing);
    EXPECT_EQ(topItem(*nav), "root");
    // Halfway the outgoing container has slid part of the way to 0.2 of the width.
    advance(0.15);
    const double x = outgoing->layer()->presentation().position.x;
    EXPECT_LT(x, 160);
    EXPECT_GT(x, 0.2 * 320);
    advance(0.15);
    EXPECT_FALSE(locked());
    EXPECT_EQ(nav->navigationBar()->superview(), nav->view());
    EXPECT_EQ(topItem(*nav), "bare");
    EXPECT_TRUE(nav->isNavigationBarHidden() == false);
    EXPECT_EQ(root->view()->superview(), nullptr);

    // The pop plays the same animation backwards, the item changing before it.
    auto popped = nav->popViewControllerAnimated(true);
    EXPECT_EQ(popped, bare);
    EXPECT_TRUE(locked());
    EXPECT_EQ(topItem(*nav), "root");
    auto parts = nav->navigationBar()->superview()->layer()->animationKeys();
    ASSERT_EQ(parts.size(), 1u);
    auto reversed = nav->navigationBar()->superview()->layer()->animationForKey(parts[0]);
    EXPECT_LT(reversed->speed(), 0);
    advance(0.3);
    EXPECT_FALSE(locked());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(root->view()->superview(), nav->view());
}

TEST_F(AnimatedNavigation, ItemTimesAndBarStatesFollowTheTables) {
    using N = VXRAnimationNavigationController;
    struct Row {
        bool cur, push;
        int32_t state, forward, reversed;
    } rows[] = {{true, true, 3, 1, 1}, {true, false, 0, 2, 0}, {false, true, 1, 0, 2}, {false, false, 2, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(N::elementStateWithCurShow(row.cur, row.push), row.state);
        EXPECT_EQ(N::pushTimeWithShowState(row.state, false), row.forward);
        EXPECT_EQ(N::pushTimeWithShowState(row.state, true), row.reversed);
    }

    // Both screens hide the bar: it is hidden during and after; a lock per transition is balanced.
    auto nav = VXRAnimationNavigationController::initWithRootViewController(screen("a", false));
    show(nav);
    nav->pushViewController(screen("b", false), true);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    advance(0.3);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_FALSE(locked());
    // An unknown animation name logs and runs without animation; the lock is still let go.
    nav->pushViewController(screen("c"), "NoSuchAnimation", {});
    EXPECT_FALSE(locked());
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(AnimatedNavigation, FactoryFinishesOnceAfterTheLastPartAndAtOnceWithoutParts) {
    auto a = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 10, 10));
    auto b = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 10, 10));
    std::vector<std::shared_ptr<orv::UIView>> focus{std::make_shared<orv::UIView>(), std::make_shared<orv::UIView>(),
                                                    std::make_shared<orv::UIView>()};
    auto zoom = std::make_shared<VXRZoomFocusAnimation>();
    zoom->initWithMainRect(orv::makeRect(0, 0, 320, 480), {orv::makeRect(10, 10, 160, 120)}, 0.3);
    int finished = 0;
    VXRPushAnimationFactory::animation(zoom, a, b, focus, [&] { ++finished; });
    // One focus animation for three views: each gets it.
    for (const auto& f : focus) EXPECT_EQ(f->layer()->animationKeys().size(), 1u);
    advance(0.29);
    EXPECT_EQ(finished, 0);
    advance(0.01);
    EXPECT_EQ(finished, 1);
    for (const auto& f : focus) EXPECT_FALSE(f->layer()->hasAnimations());
    advance(1);
    EXPECT_EQ(finished, 1);

    // A named animation with no parts (the base class) finishes at once instead of never.
    auto empty = std::make_shared<VXRPushAnimation>();
    empty->initWithMainRect(orv::makeRect(0, 0, 320, 480), {});
    VXRPushAnimationFactory::animation(empty, a, b, {}, [&] { ++finished; });
    EXPECT_EQ(finished, 2);
    // And a transition naming it lets touches in again.
    auto nav = VXRAnimationNavigationController::initWithRootViewController(screen("a"));
    show(nav);
    nav->pushViewController(screen("b"), "VXRPushAnimation", {});
    EXPECT_FALSE(locked());
    nav->popToRootViewControllerAnimated(true);  // a stored the base class for its push of b
    EXPECT_FALSE(locked());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

namespace {
// A toolbar class of the application's own, made by name.
class GuideToolbar : public orv::UIToolbar {
    ORV_CLASS(GuideToolbar, orv::UIToolbar)
};
}  // namespace

// The toolbar is made from the class given at creation, waiting above the visible area, the
// width of the container; the root's container uses the platform's; an unknown class (or one
// that makes no toolbar) leaves the container without one, and its toolbar counts as hidden.
TEST_F(AnimatedNavigation, TheToolbarIsMadeFromTheClassGivenAtCreation) {
    orv::registerClass<GuideToolbar>();
    auto own = VXRAnimationNavigationController::initWithNavigationBarClass("UINavigationBar", "GuideToolbar");
    EXPECT_EQ(own->navigationBarClass(), "UINavigationBar");
    EXPECT_EQ(own->toolbarClass(), "GuideToolbar");
    EXPECT_TRUE(own->viewControllers().empty());
    EXPECT_EQ(own->tabbarHiddenIndex(), -1);
    show(own);
    ASSERT_TRUE(own->toolbar());
    EXPECT_EQ(own->toolbar()->className(), "GuideToolbar");
    EXPECT_EQ(own->toolbar()->superview(), own->view());
    EXPECT_EQ(own->toolbar()->frame(), orv::makeRect(0, -44, own->view()->bounds().size.width, 44));
    EXPECT_FALSE(own->toolbarHidden());
    ASSERT_TRUE(own->navigationBar());
    EXPECT_EQ(own->navigationBar()->frame().size.height, 44);

    auto root = VXRAnimationNavigationController::initWithRootViewController(screen("root"));
    EXPECT_EQ(root->toolbarClass(), "UIToolbar");
    ASSERT_TRUE(root->toolbar());
    EXPECT_EQ(root->toolbar()->className(), "UIToolbar");

    for (const char* none : {"NoSuchToolbar", "UIViewController"}) {
        auto bare = VXRAnimationNavigationController::initWithNavigationBarClass("UINavigationBar", none);
        bare->view();
        EXPECT_FALSE(bare->toolbar()) << none;
        EXPECT_TRUE(bare->toolbarHidden()) << none;
    }
}
