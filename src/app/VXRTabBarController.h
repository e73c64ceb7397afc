#pragma once
// VXRTabBarController: the root of the main window. It holds the application's four tabs, each
// a VXRNavigationController on its root screen, and draws its own tab buttons
// (VXRTabBarItemView) over the platform's tab bar; the first button shows the number of unread
// messages of the message center. The trigger that started the application reaches the root
// screen of every tab through it.
//
// Thread-safety: main thread only (the badge follows the thread that posts the count change).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/ui/UITabBarController.h"

namespace orv::app { class VXRClickTrigger; }
namespace orv::views { class VXRTabBarItemView; }

namespace orv::app {

// Posted by the message center when its unread count changes.
inline constexpr const char* kVXRUnreadMessageCountDidChangeNotification =
    "KSVMessageCenterUnreadMessageCountInMessageCenterDidChange";

class VXRTabBarController : public orv::UITabBarController,
                            public orv::UITabBarControllerDelegate {
    ORV_CLASS(VXRTabBarController, orv::UITabBarController)
public:
    // Another reading of the unread count (tests); without one the badge shows the message
    // center's getUnreadMessageCountInMessageCenter().
    using UnreadMessageCount = std::function<int32_t()>;
    static void setUnreadMessageCountSource(UnreadMessageCount source);

    VXRTabBarController() = default;
    ~VXRTabBarController() override;
    // The four tabs on their root screens (made by name), discovery selected, own buttons drawn.
    static std::shared_ptr<VXRTabBarController> initWithNibName();

    // Draws the custom tab buttons over the platform's.
    void updateUI();
    // The registered name of the platform's own tab buttons.
    std::string btnClassName() const;
    // Sends the platform's tab buttons to the back.
    void hideSomething();
    // Marks the button at the index selected (and the old one not).
    void selectIndex(uint64_t index);
    void tabBarControllerDidSelectViewController(orv::UITabBarController& tab,
                                                 orv::UIViewController& controller) override;
    // Observes the unread count while on screen.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The unread count as the first button's badge ("%d" from 1 on, else none).
    void countDidChange();

    const std::shared_ptr<VXRClickTrigger>& triggerPrevious() const { return triggerPrevious_; }
    // Keeps the trigger and hands it on: the discovery root takes it as it is, the other roots a
    // trigger of page and point "首页" after it.
    void setTriggerPrevious(std::shared_ptr<VXRClickTrigger> trigger);

    const std::vector<std::shared_ptr<VXRTabBarItemView>>& buttons() const { return buttons_; }
    const std::shared_ptr<VXRTabBarItemView>& selectItemView() const { return selectItemView_; }

private:
    std::shared_ptr<VXRClickTrigger> triggerPrevious_;
    std::vector<std::shared_ptr<VXRTabBarItemView>> buttons_;
    std::shared_ptr<VXRTabBarItemView> selectItemView_;
};

}  // namespace orv::app
