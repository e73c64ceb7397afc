/*
 * Drives a navigation controller, its bar and a tab bar around it through pushes, pops and
 * layouts, and checks what shows and which calls are made. Screens and the delegate write into one
 * journal, so the order between appearance calls and delegate calls can be compared as a single
 * list. Taking the journal empties it, so each expectation covers only the steps since the last
 * one. Animated changes finish when the test advances the clock, or when another change cuts in;
 * those without animation finish inside the call.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"

using namespace orv;
using orv::testing::ControllerTest;
using orv::testing::Journal;

namespace {

// Adds the delegate's calls to the journal the screens write to. The casts are unchecked, so each
// screen shown under this delegate must be a JournalScreen, as those made by screen() are; a plain
// controller would be undefined behaviour.
struct JournalDelegate : UINavigationControllerDelegate {
    explicit JournalDelegate(Journal* j) : journal(j) {}
    void navigationControllerWillShowViewController(UINavigationController&, UIViewController& c, bool) override {
        journal->push_back("willShow " + static_cast<orv::testing::JournalScreen&>(c).name());
    }
    void navigationControllerDidShowViewController(UINavigationController&, UIViewController& c, bool) override {
        journal->push_back("didShow " + static_cast<orv::testing::JournalScreen&>(c).name());
    }
    // Not owned: the journal is the fixture's and has to outlive the delegate.
    Journal* journal;
};

}  // namespace

class NavigationTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        root = screen("Root");
        nav = UINavigationController::initWithRootViewController(root);
        // Held in a member too, so the delegate lives through the test whether or not the
        // controller keeps it alive.
        delegate = std::make_shared<JournalDelegate>(&journal);
        nav->setDelegate(delegate);
        window->setRootViewController(nav);
        // Drops the calls made while the root first came up, so tests start from an empty journal.
        takeJournal();
    }
    std::shared_ptr<orv::testing::JournalScreen> root;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<JournalDelegate> delegate;
};

TEST_F(NavigationTest, AnimatedPushAndPopCallInThePlatformsOrder) {
    auto second = screen("Second");
    nav->pushViewController(second, true);
    // The new view is loaded first, then the leaving screen is told before the coming one, and the
    // delegate hears last. The "did" calls wait for the transition's end.
    EXPECT_EQ(takeJournal(), (Journal{"Second.load", "Root.willDisappear", "Second.willAppear", "willShow Second"}));
    // Touches are ignored while the transition runs.
    EXPECT_TRUE(UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    advance(UIViewControllerTransitionDuration);
    EXPECT_EQ(takeJournal(), (Journal{"Root.didDisappear", "Second.didAppear", "didShow Second"}));
    EXPECT_EQ(nav->topViewController(), second);
    EXPECT_EQ(second->navigationController(), nav);
    // The covered screen stays in the stack, but its view leaves the hierarchy.
    EXPECT_EQ(root->view()->superview(), nullptr);

    auto popped = nav->popViewControllerAnimated(true);
    EXPECT_EQ(popped, second);
    EXPECT_EQ(takeJournal(), (Journal{"Second.willDisappear", "Root.willAppear", "willShow Root"}));
    // While it leaves, the popped screen still knows its navigation controller.
    EXPECT_EQ(second->navigationController(), nav);
    advance(UIViewControllerTransitionDuration);
    EXPECT_EQ(takeJournal(), (Journal{"Second.didDisappear", "Root.didAppear", "didShow Root"}));
    // The tie to the navigation controller is cut only when the transition ends, so a screen can
    // still use it in its disappearance calls.
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // the root stays
}

TEST_F(NavigationTest, APushDuringATransitionFinishesTheFirstOne) {
    auto a = screen("A"), b = screen("B");
    nav->pushViewController(a, true);
    // Does not wait for the first push: A's transition is completed inside this call, so its three
    // closing entries come before "B.load". Only B's own closing entries need the clock.
    nav->pushViewController(b, true);
    advance(1);
    EXPECT_EQ(takeJournal(), (Journal{"A.load", "Root.willDisappear", "A.willAppear", "willShow A",
                                      "Root.didDisappear", "A.didAppear", "didShow A", "B.load", "A.willDisappear",
                                      "B.willAppear", "willShow B", "A.didDisappear", "B.didAppear", "didShow B"}));
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(NavigationTest, PopToRootPopToAndReplaceTheStack) {
    auto a = screen("A"), b = screen("B"), c = screen("C");
    nav->pushViewController(a, false);
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    takeJournal();
    // The popped screens come back in stack order, lowest first, not in the order they would
    // leave. B lay covered between A and C, so it gets no appearance calls.
    EXPECT_EQ(nav->popToViewController(a, false), (std::vector<std::shared_ptr<UIViewController>>{b, c}));
    // Only the shown screen and the one coming get appearance calls.
    EXPECT_EQ(takeJournal(), (Journal{"C.willDisappear", "A.willAppear", "willShow A", "C.didDisappear",
                                      "A.didAppear", "didShow A"}));
    // A target outside the stack pops nothing and yields an empty list; A is still there for the
    // next line to pop.
    EXPECT_TRUE(nav->popToViewController(screen("Stranger"), false).empty());
    EXPECT_EQ(nav->popToRootViewControllerAnimated(false), (std::vector<std::shared_ptr<UIViewController>>{a}));
    EXPECT_EQ(nav->topViewController(), root);

    // B and C may be put in again because popping them released them. The old root, missing from
    // the new list, loses its parent, while B gains one although C covers it.
    nav->setViewControllers({b, c}, false);
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{b, c}));
    EXPECT_EQ(root->parentViewController(), nullptr);
    EXPECT_EQ(b->parentViewController(), nav);
    EXPECT_EQ(c->view()->superview(), nav->view());
}

TEST_F(NavigationTest, PushingAScreenThatIsInAStackIsAProgrammingError) {
    auto a = screen("A");
    nav->pushViewController(a, false);
    // A screen can have one place in a stack only, and a navigation controller cannot be pushed
    // into another. Both are refused with an exception.
    EXPECT_THROW(nav->pushViewController(a, false), std::logic_error);
    EXPECT_THROW(nav->pushViewController(std::make_shared<UINavigationController>(), false), std::logic_error);
}

TEST_F(NavigationTest, RootHasNoBackButtonPushedScreensGetOneThatPops) {
    const auto& bar = nav->navigationBar();
    EXPECT_EQ(bar->backButton(), nullptr);
    root->setTitle("首页");
    auto second = screen("Second");
    nav->pushViewController(second, false);
    ASSERT_NE(bar->backButton(), nullptr);
    // The button is named after the screen it leads back to, not the one on show.
    EXPECT_EQ(bar->backButton()->currentTitle(), "首页");

    // A screen with its own left item keeps it and shows no back button.
    auto third = screen("Third");
    auto custom = std::make_shared<UIButton>(makeRect(0, 0, 30, 30));
    custom->setAccessibilityLabel("custom back");
    third->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithCustomView(custom));
    nav->pushViewController(third, false);
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(bar->leftItemViews(), (std::vector<std::shared_ptr<UIView>>{custom}));
    EXPECT_EQ(custom->superview(), bar);

    nav->popViewControllerAnimated(false);
    // Popping the third screen brings the back button back for the second. It answers to "Back"
    // here although its title is the root's, and its pop is animated, hence the wait.
    EXPECT_TRUE(DeviceInput::tap("Back"));
    advance(UIViewControllerTransitionDuration);
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(NavigationTest, BarShowsTitleTitleViewAndTitledItems) {
    const auto& bar = nav->navigationBar();
    root->setTitle("Guides");
    ASSERT_NE(bar->titleLabel(), nullptr);
    // The title was set while the screen was already showing; the bar follows it without a push.
    EXPECT_EQ(bar->titleLabel()->text(), "Guides");

    auto titleView = std::make_shared<UIView>(makeRect(0, 0, 100, 30));
    root->navigationItem()->setTitleView(titleView);
    // A title view takes the label's place, so there is no label to ask for until the view is
    // removed.
    EXPECT_EQ(bar->titleLabel(), nullptr);
    EXPECT_EQ(titleView->superview(), bar);

    int taps = 0;
    root->navigationItem()->setRightBarButtonItem(UIBarButtonItem::initWithTitle(
        "编辑", UIBarButtonItemStyle::Plain, WeakReference(), [&](const auto&) { ++taps; }));
    window->layoutIfNeeded();
    // Half of the 320-point bar: the button on the right does not shift the title while there is
    // room.
    EXPECT_EQ(titleView->center().x, 160);
    ASSERT_EQ(bar->rightItemViews().size(), 1u);
    EXPECT_LE(rectGetMaxX(bar->rightItemViews()[0]->frame()), 320);
    EXPECT_TRUE(DeviceInput::tap("编辑"));
    EXPECT_EQ(taps, 1);
}

// A title keeps clear of the bar's buttons (8 points from each): centred on the bar where it
// fits, moved towards the roomier side where the centre has no room, cut to the room between
// them where it is wider, and given its own width again when the room grows.
TEST_F(NavigationTest, TheTitleStaysBetweenTheButtons) {
    const auto& bar = nav->navigationBar();
    auto button = [](double width) {
        return UIBarButtonItem::initWithCustomView(std::make_shared<UIView>(makeRect(0, 0, width, 30)));
    };
    // Buttons sit 5 points in from the bar's ends. With 100 on the left the title may start at 5 +
    // 100 + 8 = 113; centred it would start at (320 - 150) / 2 = 85, so it moves to 113. With 100
    // on the right it must end by 320 - 5 - 100 - 8 = 207, so it starts at 57.
    const struct {
        double title, left, right;  // widths; 0: no button on that side
        double x, width;             // where the title lies
    } cases[] = {
        {100, 40, 40, 110, 100},  // centred
        {150, 100, 20, 113, 150}, // moved right, clear of the wide left button
        {150, 20, 100, 57, 150},  // moved left
        {260, 40, 40, 53, 214},   // cut: from 5 + 40 + 8 to 320 - 5 - 40 - 8
        {330, 0, 0, 5, 310},      // no buttons: the bar's edges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto titleView = std::make_shared<UIView>(makeRect(0, 0, c.title, 30));
        const auto& item = root->navigationItem();
        item->setTitleView(titleView);
        // Null takes away the button left by the previous case, so the cases do not affect each
        // other.
        item->setLeftBarButtonItem(c.left > 0 ? button(c.left) : nullptr);
        item->setRightBarButtonItem(c.right > 0 ? button(c.right) : nullptr);
        bar->setNeedsLayout();
        window->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(titleView->frame().origin.x, c.x);
        EXPECT_DOUBLE_EQ(titleView->frame().size.width, c.width);
        // The middle of the bar's height of 44, whatever happened to the width.
        EXPECT_DOUBLE_EQ(titleView->center().y, 22);
    }
    // A cut title takes its own width again once a button goes.
    const auto& item = root->navigationItem();
    auto wide = std::make_shared<UIView>(makeRect(0, 0, 260, 30));
    item->setTitleView(wide);
    item->setLeftBarButtonItem(button(40));
    item->setRightBarButtonItem(button(40));
    window->layoutIfNeeded();
    // Makes sure the title really was cut, 267 - 53 = 214; otherwise the growth checked below
    // would prove nothing.
    ASSERT_DOUBLE_EQ(wide->frame().size.width, 214);
    item->setRightBarButtonItem(nullptr);
    window->layoutIfNeeded();
    // Without the right button the room runs from 53 to 315, which is 262 and enough for 260.
    // Centred it would start at 30, under the left button, so it stays at 53. The bar must
    // remember the 260, since the frame had shrunk to 214.
    EXPECT_DOUBLE_EQ(wide->frame().origin.x, 53);
    EXPECT_DOUBLE_EQ(wide->frame().size.width, 260);

    // A title in the bar's own label is cut the same way.
    item->setTitleView(nullptr);
    root->setTitle("一个很长很长很长很长很长很长很长很长很长很长的标题");
    item->setRightBarButtonItem(button(40));
    window->layoutIfNeeded();
    ASSERT_NE(bar->titleLabel(), nullptr);
    EXPECT_DOUBLE_EQ(bar->titleLabel()->frame().origin.x, 53);
    EXPECT_DOUBLE_EQ(rectGetMaxX(bar->titleLabel()->frame()), 267);
}

TEST_F(NavigationTest, HairlineIsAnImageViewAlongTheBarsBottom) {
    const auto& bar = nav->navigationBar();
    const auto& line = bar->shadowImageView();
    EXPECT_EQ(line->className(), "UIImageView");
    // The line lies in a view inside the bar, two levels down, so its origin is converted to the
    // bar's coordinates before it is compared with the bar's height.
    Point origin = line->superview()->convertPointToView(line->frame().origin, line->superview()->superview().get());
    EXPECT_GE(line->frame().origin.y, line->superview()->bounds().size.height - 0.001);
    // The line starts exactly where the bar ends, so it is drawn just below the bar's bounds, not
    // over its last row.
    EXPECT_EQ(origin.y, bar->bounds().size.height);
}

TEST_F(NavigationTest, BarHidesAnimatedOnTheClock) {
    const auto& bar = nav->navigationBar();
    nav->setNavigationBarHidden(true, true);
    // The controller's flag changes at once, but the view's own hidden state changes only after
    // the slide.
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_FALSE(bar->isHidden());  // still sliding out
    advance(UINavigationControllerHideShowBarDuration);
    EXPECT_TRUE(bar->isHidden());
    nav->setNavigationBarHidden(false, true);
    // Showing goes the other way round: the bar must be visible from the start in order to be seen
    // sliding in.
    EXPECT_FALSE(bar->isHidden());
    advance(UINavigationControllerHideShowBarDuration);
    // Back below the 20 points of the status bar, at its full height of 44.
    EXPECT_EQ(bar->frame(), makeRect(0, 20, 320, 44));
}

TEST_F(NavigationTest, ScreensThatHideTheBottomBarHideTheTabBarWhilePushed) {
    auto tab = std::make_shared<UITabBarController>();
    tab->setViewControllers({nav});
    window->setRootViewController(tab);
    EXPECT_FALSE(tab->tabBar()->isHidden());
    auto detail = screen("Detail");
    // Set on the pushed screen before the push. The root does not ask for it, so popping back to
    // the root brings the tab bar back.
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, false);
    EXPECT_TRUE(tab->tabBar()->isHidden());
    nav->popViewControllerAnimated(false);
    EXPECT_FALSE(tab->tabBar()->isHidden());
}
