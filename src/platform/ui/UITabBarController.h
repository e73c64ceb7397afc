#pragma once
// A tab bar controller: a row of screens, one shown at a time above a tab bar whose buttons
// show the screens' tab bar items. A tap on a tab button asks the delegate
// (shouldSelectViewController), selects the screen and tells the delegate
// (didSelectViewController), also when the tab was already selected; setting selectedIndex
// in code selects without asking or telling. The shown screen fills the controller's view,
// under the tab bar (screens use bottomLayoutGuide); the bar hides while the shown navigation
// controller has a screen above its root that hides the bottom bar.
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UIViewController.h"

namespace orv {

class UITabBar;
class UITabBarController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController& tab, UIViewController& controller) {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(UITabBarController& tab, UIViewController& controller) {}
};

// "No selection" for selectedIndex.
inline constexpr uint64_t NSNotFound = 0x7fffffffffffffffULL;

class UITabBarController : public UIViewController {
    ORV_CLASS(UITabBarController, UIViewController)
public:
    UITabBarController();
    ~UITabBarController() override;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return childViewControllers(); }
    // The selection stays on the same screen when it is among the new ones, else the first.
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    // NSNotFound without screens.
    uint64_t selectedIndex() const { return selectedIndex_; }
    // Out of range: nothing changes.
    virtual void setSelectedIndex(uint64_t index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);

    const std::shared_ptr<UITabBar>& tabBar();
    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITabBarControllerDelegate> d) { delegate_ = std::move(d); }

    // What a tap on a tab's button does.
    void tapTabAtIndex(uint64_t index);
    // The screens' tab bar items were replaced.
    void tabBarItemsDidChange();
    // Shows or hides the bar for the shown screen (navigation controllers call it).
    void updateTabBarVisibility();

    void loadView() override;
    void layoutContainer();

    std::shared_ptr<UIViewController> childViewControllerForStatusBar() const override;

protected:
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

private:
    void show(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to);
    Rect barFrame() const;

    std::shared_ptr<UITabBar> bar_;
    uint64_t selectedIndex_ = NSNotFound;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};

}  // namespace orv
