/*
 * Covers the tab bar controller: its four roots, the custom buttons that mark the selection, the
 * unread badge, and how triggers and the tab bar's visibility follow navigation. Each tab holds a
 * navigation controller with a base screen as its root, and the tests reach these screens through
 * that nesting. The unread count is pulled from a source function that the fixture supplies, and a
 * notification tells the bar to read it again. The last test ties the application delegate to the
 * selected tab.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "app/AppDelegate.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRNavigationController.h"
#include "app/VXRTabBarController.h"
#include "app/VXRTabRootViewController.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UITabBar.h"
#include "views/VXRTabBarItemView.h"

using namespace orv::views;
using namespace orv::app;

namespace {

// The search tab's screen lives above the frame; here a plain tab root takes its name.
class VXRSearchViewController : public VXRTabRootViewController {
    ORV_CLASS(VXRSearchViewController, VXRTabRootViewController)
};

class TabBar : public frametest::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        // Registered before the tab bar controller is built, since one of the four tab roots is of
        // this class.
        orv::registerClass<VXRSearchViewController>();
        // The source is set on the class, not on one controller, and captures the fixture. It
        // reads unread at the time of the call, so a test only has to change the field.
        VXRTabBarController::setUnreadMessageCountSource([this] { return unread; });
        tab = VXRTabBarController::initWithNibName();
        ASSERT_TRUE(tab);
        show(tab);
    }
    void TearDown() override {
        FrameFixture::TearDown();
        // The function holds a pointer to this fixture and would outlive it, so it has to be
        // cleared before the fixture is destroyed.
        VXRTabBarController::setUnreadMessageCountSource(nullptr);
    }
    // Gives null when the tab holds no navigation controller or its root is not a base screen; an
    // index past the end throws from at().
    std::shared_ptr<VXRBaseViewController> rootOf(size_t index) const {
        auto nav = std::dynamic_pointer_cast<VXRNavigationController>(tab->viewControllers().at(index));
        return nav ? std::dynamic_pointer_cast<VXRBaseViewController>(nav->rootViewController()) : nullptr;
    }
    std::vector<bool> selectedButtons() const {
        std::vector<bool> out;
        for (const auto& b : tab->buttons()) out.push_back(b->isSelected());
        return out;
    }
    int32_t unread = 0;
    std::shared_ptr<VXRTabBarController> tab;
};

TEST_F(TabBar, FourTabRootsWithDiscoverySelected) {
    const char* roots[] = {"VXRMyProfileViewController", "VXRDiscoveryViewController",
                           "VXRSearchViewController", "VXRSettingViewController"};
    ASSERT_EQ(tab->viewControllers().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(rootOf(i));
        EXPECT_EQ(rootOf(i)->className(), roots[i]);
        EXPECT_TRUE(rootOf(i)->isKindOfClass("VXRTabRootViewController"));
    }
    EXPECT_EQ(tab->selectedIndex(), 1u);
    EXPECT_EQ(selectedButtons(), (std::vector<bool>{false, true, false, false}));
    // The controller keeps its own reference to the marked button, which has to agree with the
    // selected index.
    EXPECT_EQ(tab->selectItemView(), tab->buttons()[1]);
    // The four buttons share the width equally, so the third starts at two quarters; on a bar 320
    // wide that is 160.
    const double quarter = tab->tabBar()->bounds().size.width / 4;
    EXPECT_EQ(tab->buttons()[2]->frame().origin.x, 2 * quarter);
    // The custom buttons only draw and take no touches, which leaves taps to the platform's own
    // tab buttons beneath.
    EXPECT_FALSE(tab->buttons()[0]->isUserInteractionEnabled());
    EXPECT_FALSE(tab->tabBar()->isTranslucent());

    // Choosing a tab through the platform's button moves the mark; choosing it again changes nothing.
    tab->tapTabAtIndex(3);
    settle();
    EXPECT_EQ(selectedButtons(), (std::vector<bool>{false, false, false, true}));
    // Tapping the selected tab again must neither clear the mark nor move it.
    tab->tapTabAtIndex(3);
    EXPECT_EQ(selectedButtons(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(TabBar, UnreadMessagesShowOnTheMineButtonOnly) {
    auto badge = [&](size_t i) { return tab->buttons()[i]->badgeLabel(); };
    EXPECT_TRUE(badge(0)->isHidden());
    // The new count has to be in place before the post, because the bar asks the source while
    // handling the notification. The badge is checked right after it, with no turn of the loop.
    unread = 12;
    orv::NotificationCenter::defaultCenter().post(kVXRUnreadMessageCountDidChangeNotification);
    EXPECT_FALSE(badge(0)->isHidden());
    EXPECT_EQ(badge(0)->text(), "12");
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(badge(i)->isHidden()) << i;
    // A count of zero hides the badge instead of showing a 0.
    unread = 0;
    orv::NotificationCenter::defaultCenter().post(kVXRUnreadMessageCountDidChangeNotification);
    EXPECT_TRUE(badge(0)->isHidden());
}

TEST_F(TabBar, TheStartTriggerReachesEveryTabRoot) {
    auto start = VXRClickTrigger::triggerWithPage(std::string("启动"), std::string("正常"), nullptr, nullptr);
    tab->setTriggerPrevious(start);
    // The selected root gets the start trigger itself, since it is the first page the user sees.
    EXPECT_EQ(rootOf(1)->triggerPrevious(), start);
    // The other roots are reached from the first page, so each gets a trigger naming that page,
    // with the start trigger as its predecessor. The chain back to the start stays whole.
    for (size_t i : {0u, 2u, 3u}) {
        auto trigger = rootOf(i)->triggerPrevious();
        ASSERT_TRUE(trigger) << i;
        EXPECT_EQ(trigger->page(), "首页");
        EXPECT_EQ(trigger->point(), "首页");
        EXPECT_EQ(trigger->preTrigger(), start);
    }
}

TEST_F(TabBar, APushedScreenHidesTheTabBarUntilItIsPopped) {
    // The push goes to the selected tab's navigation controller, while the bar being hidden
    // belongs to the tab bar controller around it.
    auto nav = std::dynamic_pointer_cast<VXRNavigationController>(tab->selectedViewController());
    ASSERT_TRUE(nav);
    EXPECT_FALSE(tab->tabBar()->isHidden());
    nav->pushViewController(std::make_shared<VXRBaseViewController>(), true);
    settle();
    EXPECT_TRUE(tab->tabBar()->isHidden());
    // Popping through the bar's own back action must bring the tab bar back as well.
    nav->navigationBarPop();
    settle();
    EXPECT_FALSE(tab->tabBar()->isHidden());
}

}  // namespace

TEST_F(TabBar, TheDelegatesNavigationControllerFollowsTheSelectedTab) {
    auto& app = *AppDelegate::sharedInstance();
    EXPECT_FALSE(app.curNavigationController());  // no tab bar yet
    app.setTabbarController(tab);
    ASSERT_TRUE(app.curNavigationController());
    // Index 1 is the discovery tab selected at the start. After the tap on index 2 the same call
    // has to answer with that tab's controller, so it must not be cached.
    EXPECT_EQ(app.curNavigationController(), tab->viewControllers()[1]);
    tab->tapTabAtIndex(2);
    settle();
    EXPECT_EQ(app.curNavigationController(), tab->viewControllers()[2]);
    // The delegate is shared by the whole process. Clearing the reference lets the controller go
    // and restores the state without a tab bar that this test expects when it begins.
    app.setTabbarController(nullptr);
}
