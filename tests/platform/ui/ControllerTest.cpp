/*
 * Checks in which order controllers load, appear and leave when a window, a modal presentation or
 * a container moves them, and how the bars set insets and layout guides. Life-cycle cases act on
 * screens that write into one shared journal, then take the journal, which also empties it, so an
 * expected list holds just the calls since the last take. Animated moves finish only as the test
 * advances the clock. A refused presentation leaves a warning that the case must clear, or the
 * fixture's teardown fails it.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIScrollView.h"

using namespace orv;
using orv::testing::ControllerTest;
using orv::testing::Journal;

namespace {

// Replaces the default full-screen view with a small one, so the frame tells which loadView ran;
// the counters show how often.
class CustomViewScreen : public UIViewController {
public:
    int loads = 0, didLoads = 0;
    void loadView() override {
        ++loads;
        setView(std::make_shared<UIView>(makeRect(0, 0, 10, 10)));
    }
    void viewDidLoad() override { ++didLoads; }
};

}  // namespace

TEST_F(ControllerTest, ViewLoadsOnceOnFirstUse) {
    auto c = std::make_shared<CustomViewScreen>();
    EXPECT_FALSE(c->isViewLoaded());
    auto v = c->view();
    c->view();
    EXPECT_EQ(c->loads, 1);
    EXPECT_EQ(c->didLoads, 1);
    EXPECT_EQ(v->frame(), makeRect(0, 0, 10, 10));
    // The view answers its controller next in the responder chain.
    EXPECT_EQ(v->nextResponder(), c);

    auto plain = std::make_shared<UIViewController>();
    EXPECT_EQ(plain->view()->frame(), UIScreen::mainScreen().bounds());
}

TEST_F(ControllerTest, WindowRootAppearsWithTheWindowAndLeavesWhenReplaced) {
    auto a = screen("A"), b = screen("B");
    auto hidden = std::make_shared<UIWindow>();
    hidden->setRootViewController(a);
    EXPECT_EQ(takeJournal(), (Journal{"A.load"}));  // a hidden window shows nothing yet
    hidden->makeKeyAndVisible();
    EXPECT_EQ(takeJournal(), (Journal{"A.willAppear", "A.didAppear"}));
    EXPECT_TRUE(hidden->isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(a->view()->superview(), hidden);

    // The old root hears willDisappear before the new one even loads, and the did-calls keep the
    // same order, old before new.
    hidden->setRootViewController(b);
    EXPECT_EQ(takeJournal(), (Journal{"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(a->view()->superview(), nullptr);

    // Hiding the key window gives the key back to the other window of the normal level.
    hidden->setHidden(true);
    EXPECT_EQ(takeJournal(), (Journal{"B.willDisappear", "B.didDisappear"}));
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(ControllerTest, WindowsStackByLevelThenByShowing) {
    auto alert = std::make_shared<UIWindow>();
    // The alert window is shown first yet ends up last in the list, since the level counts before
    // the time of showing. The third window is the fixture's own.
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setHidden(false);
    auto second = std::make_shared<UIWindow>();
    second->setHidden(false);
    auto windows = UIApplication::sharedApplication()->windows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0], window);
    EXPECT_EQ(windows[1], second);
    EXPECT_EQ(windows[2], alert);
}

TEST_F(ControllerTest, AnimatedPresentAndDismissRunOnTheClockWithTheLockHeld) {
    auto root = screen("Root"), modal = screen("Modal");
    window->setRootViewController(root);
    takeJournal();
    bool presented = false;
    root->presentViewController(modal, true, [&] {
        journal.push_back("completion");
        presented = true;
    });
    EXPECT_EQ(takeJournal(), (Journal{"Modal.load", "Root.willDisappear", "Modal.willAppear"}));
    EXPECT_TRUE(modal->isBeingPresented());
    // Touches stay ignored for as long as the move runs; the count is back at 0 once the
    // completion has run.
    EXPECT_EQ(UIApplication::sharedApplication()->ignoringInteractionEventsCount(), 1);
    // 0.34 s is just short of the end and 0.01 s more reaches it, so the move lasts about 0.35 s.
    // The did-calls run before the completion.
    advance(0.34);
    EXPECT_FALSE(presented);
    advance(0.01);
    EXPECT_EQ(takeJournal(), (Journal{"Root.didDisappear", "Modal.didAppear", "completion"}));
    EXPECT_EQ(UIApplication::sharedApplication()->ignoringInteractionEventsCount(), 0);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(root->view()->superview(), nullptr);  // covered: out of the window
    EXPECT_EQ(modal->view()->superview(), window);

    // Dismissing from the presented one; the covered view comes back beneath it.
    modal->dismissViewControllerAnimated(true, [&] { journal.push_back("dismissed"); });
    EXPECT_EQ(takeJournal(), (Journal{"Modal.willDisappear", "Root.willAppear"}));
    // The root's view is back in the window as soon as the dismissal starts, since it has to be
    // seen while the modal moves away.
    EXPECT_EQ(root->view()->superview(), window);
    advance(0.35);
    EXPECT_EQ(takeJournal(), (Journal{"Modal.didDisappear", "Root.didAppear", "dismissed"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

// A text put on the covered screen while the screens over it go away (a tip of what a sign-in
// asked for) shows, and starts its time, only once they have gone from the frames.
TEST_F(ControllerTest, AViewBeneathAScreenGoingAwayShowsWhenItHasGone) {
    // The destructor switches the frame source off again, so the setting does not leak into other
    // tests even if the case ends early.
    struct Frames {
        Frames() { FirstShown::setFrameSource(true); }
        ~Frames() { FirstShown::setFrameSource(false); }
    } frames;
    auto root = screen("Root"), modal = screen("Modal");
    window->setRootViewController(root);
    modal->view()->setBackgroundColor(UIColor::whiteColor());
    // Presented without animation but dismissed with it, so the one move on the clock is the
    // dismissal, which ends at 0.35 s. The tip is added while that move runs, to a root view
    // already back in the window.
    root->presentViewController(modal, false);
    modal->dismissViewControllerAnimated(true);
    auto tip = std::make_shared<UIView>(makeRect(80, 262, 160, 44));
    root->view()->addSubview(tip);
    bool shown = false;
    FirstShown::whenShown(tip, [&] { shown = true; });
    FirstShown::framePresented();
    advance(0.34);
    // This is the second frame with the tip in the tree; neither counts while the modal's view
    // still covers it.
    FirstShown::framePresented();
    EXPECT_FALSE(shown) << "under the screen going away";
    advance(0.01);
    FirstShown::framePresented();
    EXPECT_TRUE(shown);
}

TEST_F(ControllerTest, PresentingFromAChildUsesTheTopAncestorAndRefusesASecondModal) {
    auto nav = UINavigationController::initWithRootViewController(screen("Root"));
    window->setRootViewController(nav);
    auto top = screen("Top");
    nav->pushViewController(top, false);
    auto modal = screen("Modal");
    takeJournal();
    top->presentViewController(modal, false);
    // The navigation controller presents and passes its disappearance on to its top screen.
    EXPECT_EQ(takeJournal(), (Journal{"Modal.load", "Top.willDisappear", "Modal.willAppear", "Top.didDisappear",
                                      "Modal.didAppear"}));
    EXPECT_EQ(modal->presentingViewController(), nav);
    // The top screen answers through its ancestor: nav is the one that presents, yet top reports
    // the same modal.
    EXPECT_EQ(top->presentedViewController(), modal);

    // The refused screen is not even loaded: the journal taken after the dismissal below has no
    // Other.load.
    top->presentViewController(screen("Other"), false);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("already presenting"), std::string::npos);
    warnings.clear();

    // Dismiss asked of the presenter side works too.
    top->dismissViewControllerAnimated(false);
    EXPECT_EQ(takeJournal(), (Journal{"Modal.willDisappear", "Top.willAppear", "Modal.didDisappear", "Top.didAppear"}));
}

// Without a window there is nowhere to show the modal, so the call is dropped: no link is made and
// the completion is not run, which a caller waiting for it has to allow for.
TEST_F(ControllerTest, PresentingFromAViewOutsideAnyWindowIsRefused) {
    auto loose = screen("Loose");
    bool completed = false;
    loose->presentViewController(screen("Modal"), false, [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_EQ(loose->presentedViewController(), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    warnings.clear();
}

TEST_F(ControllerTest, ChildControllersFollowTheirParentsAppearance) {
    auto parent = screen("P"), child = screen("C"), detached = screen("D");
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    parent->addChildViewController(detached);  // its view is not inside the parent's
    EXPECT_EQ(child->parentViewController(), parent);
    takeJournal();
    window->setRootViewController(parent);
    // The parent goes before its child in both phases. D gets nothing, because being a child is
    // not enough: its view has to be inside the parent's.
    EXPECT_EQ(takeJournal(), (Journal{"P.willAppear", "C.willAppear", "P.didAppear", "C.didAppear"}));
    child->removeFromParentViewController();
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(parent->childViewControllers().size(), 1u);
}

TEST_F(ControllerTest, LayoutGuidesCountTheBarsThatShow) {
    auto inner = screen("Inner");
    auto nav = UINavigationController::initWithRootViewController(screen("Root"));
    auto tab = std::make_shared<UITabBarController>();
    tab->setViewControllers({nav});
    window->setRootViewController(tab);
    nav->pushViewController(inner, false);
    // 64 is the status bar's 20 plus 44 for the navigation bar; hiding the latter leaves the 20
    // checked next. 49 is the tab bar.
    EXPECT_EQ(inner->topLayoutGuide().length, 64);
    EXPECT_EQ(inner->bottomLayoutGuide().length, 49);
    nav->setNavigationBarHidden(true, false);
    EXPECT_EQ(inner->topLayoutGuide().length, 20);
    inner->setHidesBottomBarWhenPushed(true);
    // The flag is set after the push, so the tab controller has to be told to look at it again.
    tab->updateTabBarVisibility();
    EXPECT_EQ(inner->bottomLayoutGuide().length, 0);
    UIApplication::sharedApplication()->setStatusBarHidden(true);
    EXPECT_EQ(inner->topLayoutGuide().length, 0);
    UIApplication::sharedApplication()->setStatusBarHidden(false);
}

TEST_F(ControllerTest, TitleReachesTheNavigationItem) {
    auto c = screen("A");
    c->setTitle("目的地");
    EXPECT_EQ(c->navigationItem()->title(), "目的地");
    EXPECT_EQ(c->tabBarItem()->title(), "目的地");
}

namespace {

// Its own view is the scroll view. scroll() loads it on first use, and the static cast holds only
// because loadView makes that very type.
class TableScreen : public UIViewController {
public:
    void loadView() override { setView(std::make_shared<UIScrollView>(UIScreen::mainScreen().bounds())); }
    std::shared_ptr<UIScrollView> scroll() { return std::static_pointer_cast<UIScrollView>(view()); }
};

class QuietScreen : public UIViewController {
public:
    bool prefersStatusBarHidden() const override { return true; }
    int32_t preferredStatusBarStyle() const override { return 1; }
};

}  // namespace

TEST_F(ControllerTest, ScrollViewsUnderTheBarsGetInsetsFromTheLayoutGuides) {
    auto list = std::make_shared<TableScreen>();
    list->scroll()->setContentSize(Size{320, 2000});
    auto nav = UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
    auto tab = std::make_shared<UITabBarController>();
    tab->setViewControllers({nav});
    window->setRootViewController(tab);
    nav->pushViewController(list, false);
    window->layoutIfNeeded();
    EXPECT_EQ(list->scroll()->contentInset(), (EdgeInsets{64, 0, 49, 0}));
    // At rest at the top the offset is minus the top inset, which puts the first content point
    // right below the bars.
    EXPECT_EQ(list->scroll()->contentOffset(), (Point{0, -64}));

    // Scrolled by the user: a later change of the bars leaves the position alone.
    list->scroll()->setContentOffset(Point{0, 300});
    nav->setNavigationBarHidden(true, false);
    window->layoutIfNeeded();
    EXPECT_EQ(list->scroll()->contentInset().top, 20);
    EXPECT_EQ(list->scroll()->contentOffset(), (Point{0, 300}));

    auto off = std::make_shared<TableScreen>();
    off->setAutomaticallyAdjustsScrollViewInsets(false);
    nav->pushViewController(off, false);
    window->layoutIfNeeded();
    EXPECT_EQ(off->scroll()->contentInset(), EdgeInsets{});
}

namespace {

// A screen whose own table is the first of its views, below a navigation bar that the
// screen before it hid (a settings list before a pushed screen).
class InsetBarScreen : public UIViewController {
public:
    explicit InsetBarScreen(bool barHidden) : barHidden_(barHidden) {}
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        table = std::make_shared<UIScrollView>(view()->bounds());
        table->setContentSize(Size{320, 2000});
        view()->addSubview(table);
    }
    // The bar changes here, after the table was made in viewDidLoad, so insets worked out at load
    // time would be those of the screen before. navigationController() has to be set by then, so
    // the screen works only inside a navigation controller.
    void viewWillAppear(bool animated) override {
        UIViewController::viewWillAppear(animated);
        navigationController()->setNavigationBarHidden(barHidden_, animated);
    }
    std::shared_ptr<UIScrollView> table;

private:
    bool barHidden_;
};

}  // namespace

TEST_F(ControllerTest, AScreenPushedOrShownAgainGetsItsInsetsOnceItShows) {
    auto first = std::make_shared<InsetBarScreen>(true);
    auto nav = UINavigationController::initWithRootViewController(first);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    // The first screen hides the bar, so just the status bar's 20 remains; the pushed one shows it
    // again and gets 64.
    EXPECT_EQ(first->table->contentInset().top, 20);
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        auto pushed = std::make_shared<InsetBarScreen>(false);
        nav->pushViewController(pushed, animated);
        // This layout can fall in the middle of an animated push, and insets it sets must not
        // stick: the checks come after advance(1) has let the move end.
        window->layoutIfNeeded();  // a layout while the screens move
        advance(1);
        window->layoutIfNeeded();
        // The first row shows right below the bar.
        EXPECT_EQ(pushed->table->contentInset().top, 64);
        EXPECT_EQ(pushed->table->contentOffset().y, -64);
        nav->popViewControllerAnimated(animated);
        window->layoutIfNeeded();
        advance(1);
        window->layoutIfNeeded();
        EXPECT_EQ(first->table->contentInset().top, 20);
        EXPECT_EQ(first->table->contentOffset().y, -20);
    }
}

TEST_F(ControllerTest, TheShownScreenDecidesTheStatusBar) {
    auto app = UIApplication::sharedApplication();
    auto nav = UINavigationController::initWithRootViewController(screen("Root"));
    window->setRootViewController(nav);
    EXPECT_FALSE(app->isStatusBarHidden());
    // Each push or pop makes the navigation controller's new top screen decide; the pop brings
    // back the defaults of Root, which overrides neither call.
    nav->pushViewController(std::make_shared<QuietScreen>(), false);
    EXPECT_TRUE(app->isStatusBarHidden());
    EXPECT_EQ(app->statusBarStyle(), UIStatusBarStyle::LightContent);
    nav->popViewControllerAnimated(false);
    EXPECT_FALSE(app->isStatusBarHidden());
    EXPECT_EQ(app->statusBarStyle(), UIStatusBarStyle::Default);
}
