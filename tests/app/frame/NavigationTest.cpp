/*
 * Tests the navigation controller together with the base screen it requires: pushing and popping,
 * back buttons, the depth limit, page-view timing, opening URLs and the swipe back. The fixture
 * shows a discovery screen as root in a real window, and each test then pushes onto that stack.
 * Calls to settle let transitions and the appearance callbacks finish before the stack or the
 * recorded analytics are read. Click triggers are handed along with pushes, so that a screen knows
 * what led to it.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "app/VXRNavigationController.h"
#include "app/VXRTabBarController.h"
#include "app/click/VXRClickTrigger.h"
#include "support/screens/ScreenStandIns.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "views/VXRTitleView.h"

using namespace orv::views;
using namespace orv::app;

namespace {

using frametest::FrameFixture;

// A base screen with two hooks opened up: a test can refuse the swipe through keepSwipe and count
// presses of the default back button.
class TestScreen : public VXRBaseViewController {
    ORV_CLASS(TestScreen, VXRBaseViewController)
public:
    bool keepSwipe = false;
    int backClicks = 0;
    bool shouldGestureRecoginzerSwipeToPop(orv::UIGestureRecognizer&) override { return !keepSwipe; }
    // This override only counts and does not pop. The pop seen after a tap therefore comes from
    // elsewhere and does not depend on a subclass calling its parent.
    void defaultBackButtonClicked(const std::shared_ptr<orv::Object>&) override { ++backClicks; }
};

class Navigation : public FrameFixture {
protected:
    void SetUp() override {
        // The base SetUp clears the recorded analytics at its end. The root is shown after that,
        // so its first page view is in the record when a test begins.
        FrameFixture::SetUp();
        apptest::registerPlaceScreenStandIn();
        orv::registerClass<TestScreen>();
        root = std::make_shared<VXRDiscoveryViewController>();
        nav = VXRNavigationController::initWithRootViewController(root);
        ASSERT_TRUE(nav);
        show(nav);
        start = VXRClickTrigger::triggerWithPage(std::string("启动"), std::string("正常"), nullptr, nullptr);
    }
    std::shared_ptr<VXRDiscoveryViewController> root;
    std::shared_ptr<VXRNavigationController> nav;
    std::shared_ptr<VXRClickTrigger> start;
};

TEST_F(Navigation, OnlyBaseScreensCanBeRoots) {
    // A plain platform view controller is refused with null, as is a null root, so callers have to
    // check the result.
    EXPECT_EQ(VXRNavigationController::initWithRootViewController(std::make_shared<orv::UIViewController>()),
              nullptr);
    EXPECT_EQ(VXRNavigationController::initWithRootViewController(nullptr), nullptr);
}

TEST_F(Navigation, PushedScreensGetTheBackButtonAndHideTheTabBar) {
    // The root has nowhere to go back to: it gets no back button and leaves the tab bar visible,
    // unlike the screens pushed below.
    EXPECT_EQ(root->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_FALSE(root->hidesBottomBarWhenPushed());

    auto pushed = std::make_shared<TestScreen>();
    auto trigger = root->triggerAtPoint(std::nullopt, nullptr);
    nav->pushViewControllerWithTrigger(trigger, pushed, true);
    settle();
    EXPECT_EQ(pushed->triggerPrevious(), trigger);
    EXPECT_TRUE(pushed->hidesBottomBarWhenPushed());
    auto back = pushed->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back);
    auto button = std::dynamic_pointer_cast<orv::UIButton>(back->customView());
    ASSERT_TRUE(button);
    // Tapping the button runs the whole path: the stack shrinks to the root and the screen's hook
    // is called exactly once.
    button->simulateTap();
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(pushed->backClicks, 1);

    // A screen that brings its own left item keeps it.
    auto own = std::make_shared<TestScreen>();
    auto mine = std::make_shared<orv::UIBarButtonItem>();
    // The item is set before the push, because the push is where the default back button is put
    // in.
    own->navigationItem()->setLeftBarButtonItem(mine);
    nav->pushViewController(own, false);
    settle();
    EXPECT_EQ(own->navigationItem()->leftBarButtonItem(), mine);
}

TEST_F(Navigation, APushOnAFullStackTakesTheTopsPlaceAndLetsItGo) {
    const size_t bound = VXRNavigationController::kMaxStackDepth;
    // Counting starts at 1 because the root already takes one place, so bound - 1 pushes fill the
    // stack exactly.
    for (size_t i = 1; i < bound; ++i) nav->pushViewController(std::make_shared<TestScreen>(), false);
    settle();
    ASSERT_EQ(nav->viewControllers().size(), bound);
    // The screen right under the top, at index bound - 2. It has to survive all the replacements
    // below and be the one that shows after a pop.
    const auto below = nav->viewControllers()[bound - 2];
    // Weak pointers, so that the test itself does not keep the replaced screens alive and
    // expired() can tell whether anything else does.
    std::vector<std::weak_ptr<orv::UIViewController>> replaced;
    std::shared_ptr<TestScreen> last;
    for (int i = 0; i < 40; ++i) {
        // The current top is noted before the push because the push replaces it. The first round
        // notes the last filler screen, later rounds the screen pushed one round earlier.
        replaced.push_back(nav->topViewController());
        last = std::make_shared<TestScreen>();
        // Even rounds animate and odd ones do not, so that both ways of replacing the top are
        // covered.
        nav->pushViewController(last, i % 2 == 0);
        settle();
    }
    const auto& stack = nav->viewControllers();
    ASSERT_EQ(stack.size(), bound);
    EXPECT_EQ(stack.front(), root);
    EXPECT_EQ(stack[bound - 2], below);
    EXPECT_EQ(nav->topViewController(), last);
    EXPECT_TRUE(last->isViewLoaded() && last->view()->window()) << "the newest shows";
    EXPECT_TRUE(last->navigationItem()->leftBarButtonItem()) << "with its back button";
    EXPECT_TRUE(last->hidesBottomBarWhenPushed());
    for (const auto& gone : replaced) EXPECT_TRUE(gone.expired()) << "a replaced screen is let go of";
    // Going back works as before.
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(nav->topViewController(), below);
}

TEST_F(Navigation, PageViewsAreTimedFromAppearanceToDisappearanceUnderThePageName) {
    // Showing the root in SetUp has already begun one page view; it is cleared next so that the
    // list below holds only the push and the pop.
    EXPECT_EQ(pageViews(), (std::vector<std::string>{"begin:首页"}));
    kit->clearCalls();
    auto pushed = std::make_shared<TestScreen>();
    nav->pushViewControllerWithTrigger(start, pushed, true);
    settle();
    nav->popViewControllerAnimated(true);
    settle();
    // The discovery page has its name in the page-name table; the test screen uses its class name.
    EXPECT_EQ(pageViews(), (std::vector<std::string>{"end:首页", "begin:TestScreen", "end:TestScreen",
                                                      "begin:首页"}));
}

TEST_F(Navigation, UrlsOpenTheirScreenOrTheBrowserAndAreReported) {
    auto trigger = root->triggerAtPoint(std::string("banner"), nullptr);
    // The address maps to a registered screen, so the native screen opens with id 5 as its first
    // argument and not the browser.
    EXPECT_TRUE(nav->pushViewControllerWithURL("http://m.orvianta.com/gl/poi.php?id=5", trigger));
    settle();
    auto poi = std::dynamic_pointer_cast<apptest::VXRPOIDetailViewController>(nav->topViewController());
    ASSERT_TRUE(poi);
    EXPECT_EQ(poi->argument(0), "5");
    EXPECT_EQ(poi->triggerPrevious(), trigger);

    // No screen is known for this page, so the browser takes it and keeps the address unchanged.
    EXPECT_TRUE(nav->pushViewControllerWithURL("http://example.com/page.html", trigger));
    settle();
    auto browser = std::dynamic_pointer_cast<VXRBrowserController>(nav->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url(), "http://example.com/page.html");

    // Both pushes were reported, in order, under the readable page name of the target; the
    // trigger's point banner travels along as _tpt.
    auto reported = events("convert2page");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0]["target_page"], "POI详情");
    EXPECT_EQ(reported[0]["_tpt"], "banner");
    EXPECT_EQ(reported[1]["target_page"], "通用浏览器");

    // The application's own URLs never land in the browser.
    const size_t depth = nav->viewControllers().size();
    // An unknown name under the application's own scheme returns false and pushes nothing. The
    // next call succeeds although its scheme is in capitals, so the depth grows by one in total.
    EXPECT_FALSE(nav->pushViewControllerWithURL("orvianta://nothing?id=1", trigger));
    EXPECT_TRUE(nav->pushViewControllerWithURL("ORVIANTA://msgcenter", trigger));
    settle();
    EXPECT_EQ(nav->viewControllers().size(), depth + 1);
    EXPECT_EQ(nav->topViewController()->className(), "VXRMessageCenterViewController");
}

TEST_F(Navigation, RightSwipePopsAboveTheRootUnlessTheScreenKeepsIt) {
    auto swipe = std::make_shared<orv::UISwipeGestureRecognizer>();
    // The handler is called directly with a recognizer of the test's own. At the root there is
    // nothing to pop, so the stack stays at 1.
    root->handleSwipeBackGesture(*swipe);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    auto pushed = std::make_shared<TestScreen>();
    nav->pushViewController(pushed, false);
    settle();
    ASSERT_TRUE(pushed->swipeToPopRecognizer());
    EXPECT_EQ(pushed->swipeToPopRecognizer()->direction(), orv::UISwipeGestureRecognizerDirectionRight);
    // With the swipe refused the stack stays at 2; once keepSwipe is false again the same gesture
    // brings it back to 1.
    pushed->keepSwipe = true;
    pushed->handleSwipeBackGesture(*swipe);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    pushed->keepSwipe = false;
    pushed->handleSwipeBackGesture(*swipe);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(Navigation, TitlesTriggersAndTheBar) {
    auto screen = std::make_shared<TestScreen>();
    // The subtitle is set before any title exists and must still show up in the title view next to
    // the later title.
    screen->setSubtitle("sub");
    screen->setTitle("Title");
    auto titleView = std::dynamic_pointer_cast<VXRTitleView>(screen->navigationItem()->titleView());
    ASSERT_TRUE(titleView);
    EXPECT_EQ(titleView->title(), "Title");
    EXPECT_EQ(titleView->subTitle(), "sub");
    auto own = std::make_shared<orv::UIView>();
    // A title view set by the screen itself is left in place: the later setTitle must not swap it
    // for the standard one.
    screen->navigationItem()->setTitleView(own);
    screen->setTitle("Other");
    EXPECT_EQ(screen->navigationItem()->titleView(), own);

    screen->setTriggerPrevious(start);
    // An empty point falls back to the page name, so page and point are both TestScreen, and the
    // screen's previous trigger becomes the new trigger's predecessor.
    auto t = screen->triggerAtPoint(std::string(""), nullptr);
    EXPECT_EQ(t->page(), "TestScreen");
    EXPECT_EQ(t->point(), "TestScreen");
    EXPECT_EQ(t->preTrigger(), start);

    // A screen that never set showNavigationBar shows the bar; one that hides it hides it.
    EXPECT_FALSE(nav->isNavigationBarHidden());
    setShowNavigationBar(*screen, false);
    nav->pushViewController(screen, false);
    settle();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    // Searches the bar's views for the thin line under it, which has to be the very view the bar
    // uses for its shadow image.
    auto line = nav->getLineWithBaseView(nav->navigationBar());
    ASSERT_TRUE(line);
    EXPECT_EQ(line, nav->navigationBar()->shadowImageView());
}

}  // namespace
