// The layout interface of system 7.0 on an older system: guides from the bars, insets for
// scroll views under them, the status bar from the screen itself.
#include <gtest/gtest.h>

#include "ViewsTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "views/UIViewControllerIOS5.h"

using namespace orv::views;

namespace {

// A screen with one table that fills its view, and fields the tests set to steer the status bar.
// The table is made in loadView, so it is null until the view is first loaded.
class Screen : public orv::UIViewController {
public:
    int32_t animation = 1;
    bool hidden = false;
    std::shared_ptr<orv::UITableView> table;
    void loadView() override {
        orv::UIViewController::loadView();
        table = std::make_shared<orv::UITableView>(view()->bounds(), orv::UITableViewStyle::Plain);
        table->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
        table->setContentSize(orv::Size{320, 3000});
        view()->addSubview(table);
    }
    int32_t preferredStatusBarUpdateAnimation() const override { return animation; }
    bool prefersStatusBarHidden() const override { return hidden; }
    int32_t preferredStatusBarStyle() const override { return 1; }
};

class LayoutBackport : public viewstest::VirtualClockTest {
protected:
    // The backport hooks and the system version live outside the fixture, so both are put back
    // here or they would carry over into the next test. The screen leaves the window first, while
    // the hooks it was laid out with are still in place.
    void TearDown() override {
        window->setRootViewController(nullptr);
        orv::UIViewController::installBackport({});
        orv::UIApplication::sharedApplication()->setSystemVersion("");
        VirtualClockTest::TearDown();
    }
    // Takes a tab bar controller as well as a navigation one. The run loop is drained before the
    // forced layout, so that work queued by showing the window is done by the time sizes are read.
    void showInNavigation(const std::shared_ptr<orv::UIViewController>& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        orv::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
    }
    std::shared_ptr<orv::UIWindow> window = std::make_shared<orv::UIWindow>();
};

TEST_F(LayoutBackport, NothingIsInstalledFromSevenOn) {
    // The version has to be set before the install, which decides by it: here it returns false and
    // leaves the guide hook empty.
    orv::UIApplication::sharedApplication()->setSystemVersion("7.0.1");
    EXPECT_FALSE(installIOS5LayoutBackport());
    EXPECT_FALSE(orv::UIViewController::backport().topLayoutGuide);
}

TEST_F(LayoutBackport, ATableUnderTheBarGetsInsetsOnceAndKeepsItsScrolledPlace) {
    orv::UIApplication::sharedApplication()->setSystemVersion("6.1");
    ASSERT_TRUE(installIOS5LayoutBackport());
    auto screen = std::make_shared<Screen>();
    auto nav = orv::UINavigationController::initWithRootViewController(screen);
    showInNavigation(nav);
    EXPECT_EQ(screen->topLayoutGuide().length, 64);
    EXPECT_EQ(screen->table->contentInset(), (orv::EdgeInsets{64, 0, 0, 0}));
    EXPECT_EQ(screen->table->scrollIndicatorInsets(), (orv::EdgeInsets{64, 0, 0, 0}));
    // The offset moves with the inset: at -64 the content's zero line is drawn 64 points down, at
    // the end of the top guide.
    EXPECT_EQ(screen->table->contentOffset().y, -64);

    // Scrolled by the user, laid out again: the same insets, the place kept.
    screen->table->setContentOffset(orv::Point{0, 200});
    nav->view()->setNeedsLayout();
    window->layoutIfNeeded();
    nav->view()->layoutIfNeeded();
    // An inset added a second time would show here as a shifted offset, or below as a top of 128.
    EXPECT_EQ(screen->table->contentOffset().y, 200);
    EXPECT_EQ(screen->table->contentInset().top, 64);

    // A hidden bar: no top guide.
    nav->setNavigationBarHidden(true, false);
    EXPECT_EQ(ios5TopLayoutGuide(*screen)->length(), 0);

    // The status bar from the screen itself: a slide asked for is a fade.
    screen->animation = 2;
    screen->hidden = true;
    // The update reads the overrides, which return the fields, so the fields are set before the
    // call.
    screen->setNeedsStatusBarAppearanceUpdate();
    EXPECT_TRUE(orv::UIApplication::sharedApplication()->isStatusBarHidden());
    EXPECT_EQ(orv::UIApplication::sharedApplication()->statusBarStyle(), orv::UIStatusBarStyle::LightContent);
}

TEST_F(LayoutBackport, FlagsTransparentTabBarsAndChildrenDecide) {
    orv::UIApplication::sharedApplication()->setSystemVersion("5.1");
    ASSERT_TRUE(installIOS5LayoutBackport());
    auto screen = std::make_shared<Screen>();
    auto tab = std::make_shared<orv::UITabBarController>();
    tab->setViewControllers({screen});
    showInNavigation(tab);
    // A visible tab bar keeps the content above it by itself: no bottom guide.
    EXPECT_EQ(ios5BottomLayoutGuide(*screen)->length(), 0);
    // A transparent bar still has its 49-point frame. With the view stretched to the window's
    // bounds the table runs under it, and needs those 49 points as a bottom inset.
    tab->tabBar()->setAlpha(0);
    ASSERT_EQ(tab->tabBar()->frame().size.height, 49);
    screen->view()->setFrame(window->bounds());
    ios5AdjustScrollViewInsets(*screen);
    EXPECT_EQ(screen->table->contentInset(), (orv::EdgeInsets{0, 0, 49, 0}));

    // A screen that says no gets nothing; a child controller's table is left alone.
    auto other = std::make_shared<Screen>();
    other->setAutomaticallyAdjustsScrollViewInsets(false);
    tab->setViewControllers({other});
    other->view()->setFrame(window->bounds());
    ios5AdjustScrollViewInsets(*other);
    EXPECT_EQ(other->table->contentInset(), orv::EdgeInsets{});
    auto child = std::make_shared<Screen>();
    other->addChildViewController(child);
    other->view()->addSubview(child->view());
    child->view()->setFrame(window->bounds());
    // The same call now changes the parent's table. The child fills the same frame and its view
    // lies inside the parent's, yet its table is skipped.
    other->setAutomaticallyAdjustsScrollViewInsets(true);
    ios5AdjustScrollViewInsets(*other);
    EXPECT_EQ(other->table->contentInset().bottom, 49);
    EXPECT_EQ(child->table->contentInset(), orv::EdgeInsets{});
}

}  // namespace
