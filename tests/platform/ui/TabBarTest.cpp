/*
 * Checks how a tab bar controller changes screens by tap and by code, and how its bar shows badges
 * and the selected tab. The fixture puts three titled screens under one controller in the window,
 * with a delegate that logs what it is asked and told. A tap goes through the bar's buttons to the
 * delegate and then to the selection, while the screens write their loading and appearance calls
 * to a shared journal. Tests compare the log and the journal as whole sequences, so both must be
 * emptied between steps.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"

using namespace orv;
using orv::testing::ControllerTest;
using orv::testing::Journal;

namespace {

struct Chooser : UITabBarControllerDelegate {
    std::vector<std::string> log;
    bool allowSecond = true;
    bool tabBarControllerShouldSelectViewController(UITabBarController& tab, UIViewController& c) override {
        // The entry is written before the answer is given, so a refused tab leaves "should two"
        // with no "did two" after it.
        log.push_back("should " + c.title());
        return allowSecond || c.title() != "two";
    }
    void tabBarControllerDidSelectViewController(UITabBarController& tab, UIViewController& c) override {
        log.push_back("did " + c.title());
    }
};

}  // namespace

class TabBarTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        for (const char* name : {"one", "two", "three"}) {
            auto s = screen(name);
            s->setTitle(name);
            screens.push_back(s);
        }
        tab = std::make_shared<UITabBarController>();
        tab->setViewControllers({screens[0], screens[1], screens[2]});
        chooser = std::make_shared<Chooser>();
        tab->setDelegate(chooser);
        window->setRootViewController(tab);
        // Putting the controller in the window already makes the first screen appear; taking the
        // journal here leaves each test with only the calls it causes itself.
        takeJournal();
    }
    std::vector<std::shared_ptr<orv::testing::JournalScreen>> screens;
    std::shared_ptr<UITabBarController> tab;
    std::shared_ptr<Chooser> chooser;
};

TEST_F(TabBarTest, TapOnATabAsksSelectsAndTells) {
    EXPECT_EQ(tab->selectedIndex(), 0u);
    EXPECT_TRUE(DeviceInput::tapView(tab->tabBar()->buttons()[2]));
    EXPECT_EQ(chooser->log, (std::vector<std::string>{"should three", "did three"}));
    EXPECT_EQ(tab->selectedIndex(), 2u);
    // "three.load" comes first because that screen's view is not built until its tab is chosen;
    // "two" has no entry at all.
    EXPECT_EQ(takeJournal(), (Journal{"three.load", "one.willDisappear", "three.willAppear", "one.didDisappear",
                                      "three.didAppear"}));
    EXPECT_EQ(tab->tabBar()->selectedItem(), screens[2]->tabBarItem());
    EXPECT_TRUE(tab->tabBar()->buttons()[2]->isSelected());
    EXPECT_FALSE(tab->tabBar()->buttons()[0]->isSelected());

    // The delegate may refuse; choosing the selected tab again tells it without changing.
    chooser->log.clear();
    // Only "two" is refused from here on; the other titles still get true.
    chooser->allowSecond = false;
    EXPECT_TRUE(DeviceInput::tap("two"));
    EXPECT_EQ(tab->selectedIndex(), 2u);
    EXPECT_TRUE(DeviceInput::tap("three"));
    EXPECT_EQ(chooser->log, (std::vector<std::string>{"should two", "should three", "did three"}));
    // Neither the refused tap nor the tap on the tab already selected may make a screen appear or
    // disappear.
    EXPECT_TRUE(takeJournal().empty());
}

TEST_F(TabBarTest, SelectingInCodeDoesNotAskTheDelegate) {
    tab->setSelectedIndex(1);
    tab->setSelectedIndex(7);  // out of range: nothing
    EXPECT_EQ(tab->selectedViewController(), screens[1]);
    EXPECT_TRUE(chooser->log.empty());
    EXPECT_EQ(screens[1]->tabBarController(), tab);
}

TEST_F(TabBarTest, BadgeShowsOnItsOwnTabOnly) {
    screens[0]->tabBarItem()->setBadgeValue("12");
    const auto& buttons = tab->tabBar()->buttons();
    EXPECT_FALSE(buttons[0]->badgeLabel()->isHidden());
    EXPECT_EQ(buttons[0]->badgeLabel()->text(), "12");
    EXPECT_TRUE(buttons[1]->badgeLabel()->isHidden());
    EXPECT_TRUE(buttons[2]->badgeLabel()->isHidden());
    screens[0]->tabBarItem()->setBadgeValue(std::nullopt);
    EXPECT_TRUE(buttons[0]->badgeLabel()->isHidden());
}

TEST_F(TabBarTest, CustomItemViewsWithoutTouchesLetTheTabButtonsTakeTheTap) {
    // The app lays its own item views over the bar with their touch handling off.
    const auto& bar = tab->tabBar();
    // The bar's width is read next, so layout has to be done first for the thirds to match the tab
    // buttons.
    window->layoutIfNeeded();
    const double w = bar->bounds().size.width / 3;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<UIButton>(makeRect(w * i, 0, w, bar->bounds().size.height));
        // With touches on, this view would take the tap itself, as it lies above the tab button.
        item->setUserInteractionEnabled(false);
        item->setAccessibilityLabel("custom " + std::to_string(i));
        bar->addSubview(item);
    }
    // The tap is aimed at the middle custom view, whose third of the bar covers the tab at index
    // 1.
    EXPECT_TRUE(DeviceInput::tap("custom 1"));
    EXPECT_EQ(tab->selectedIndex(), 1u);
    // The tab buttons are of the platform's own class, found by its name.
    EXPECT_TRUE(ClassRegistry::classExists(std::string("UITabBar") + "Button"));
    EXPECT_TRUE(bar->buttons()[0]->isMemberOfClass("UITabBarButton"));
}

TEST_F(TabBarTest, ReplacingTheScreensKeepsTheSelectedOneWhenItStays) {
    tab->setSelectedIndex(1);
    auto four = screen("four");
    // "two" is at index 1 in the old list and in the new one, so the selection stays, while "one"
    // is dropped and loses its parent.
    tab->setViewControllers({four, screens[1]});
    EXPECT_EQ(tab->selectedIndex(), 1u);
    EXPECT_EQ(screens[0]->parentViewController(), nullptr);
    // The selected screen is now gone and index 1 would lie past the end of a list of one, so the
    // selection falls back to the first screen.
    tab->setViewControllers({four});
    EXPECT_EQ(tab->selectedIndex(), 0u);
    EXPECT_EQ(tab->selectedViewController(), four);
}
