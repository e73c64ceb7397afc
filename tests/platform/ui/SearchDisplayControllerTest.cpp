// The search bar and the search display controller: the hooks in the platform's order, the
// results table over the content below the bar, the navigation bar hidden while active.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

namespace {

using namespace orv;
using namespace orv::testing;

// Each hook appends a short entry to one list, so a single comparison at the end checks which
// hooks ran, with what text and in which order.
struct Hooks : UISearchDisplayDelegate {
    std::vector<std::string> calls;
    bool reload = true;
    void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override { calls.push_back("willBegin"); }
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override { calls.push_back("didBegin"); }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override { calls.push_back("willEnd"); }
    void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override { calls.push_back("didEnd"); }
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                                 const std::string& text) override {
        // The text is part of the entry, so the question asked for an emptied bar is recorded as
        // "reload " with a trailing space.
        calls.push_back("reload " + text);
        return reload;
    }
    void searchDisplayControllerWillShowSearchResultsTableView(UISearchDisplayController&, UITableView&) override {
        calls.push_back("willShow");
    }
    void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController&, UITableView&) override {
        calls.push_back("willHide");
    }
};

class SearchDisplay : public ControllerTest {};

TEST_F(SearchDisplay, HooksComeInThePlatformsOrderAndTheResultsLieBelowTheBar) {
    auto content = screen("Content");
    // The content screen needs a navigation controller around it, or there would be no navigation
    // bar for the search to hide and bring back.
    auto nav = UINavigationController::initWithRootViewController(content);
    window->setRootViewController(nav);
    auto bar = std::make_shared<UISearchBar>(makeRect(0, 100, 320, 44));
    bar->setPlaceholder("搜索");
    content->view()->addSubview(bar);
    auto controller = std::make_shared<UISearchDisplayController>();
    controller->initWithSearchBar(bar, content);
    auto hooks = std::make_shared<Hooks>();
    controller->setDelegate(hooks);

    // Typing alone starts the search: the test never makes the controller active by hand.
    ASSERT_TRUE(DeviceInput::typeText(bar->searchField(), "北"));
    EXPECT_TRUE(controller->isActive());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(bar->showsCancelButton());
    ASSERT_TRUE(controller->isShowingResults());
    // The table's top is compared with the bar's lower edge in the content view's coordinates: a
    // bar at y 100 and 44 high gives 144.
    const Rect barInView = bar->convertRectToView(bar->bounds(), content->view().get());
    EXPECT_EQ(controller->searchResultsTableView()->frame().origin.y, barInView.origin.y + barInView.size.height);

    // This removes the only character, so the results go away before the cancel button is used.
    ASSERT_TRUE(bar->searchField()->deleteBackward());
    EXPECT_FALSE(controller->isShowingResults());
    bar->cancelButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(controller->isActive());
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(bar->text(), "");
    // The results are already hidden when the search is cancelled, so "willHide" appears once,
    // before "willEnd".
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"willBegin", "didBegin", "reload 北", "willShow", "reload ",
                                                      "willHide", "willEnd", "didEnd"}));
    // Work still queued on the main run loop runs here, while the bar, controller and hooks are
    // alive.
    RunLoop::main().runUntilIdle();
    advance(1);
}

}  // namespace
