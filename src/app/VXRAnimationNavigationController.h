#pragma once
// VXRAnimationNavigationController: a navigation container of its own on a plain controller:
// its own stack, navigation bar and toolbar, and transitions made of layer animations chosen
// per screen (UIViewController(VXRNavigationController): whether a screen shows the bar, which
// animation pushes the next screen, which views fly separately). Per transition it decides
// whether the bar and the tab bar stay in place, travel inside the outgoing or the incoming
// container, or hide, and when the bar's item changes. A pop plays the push backwards. While a
// transition runs the application takes no touches; every transition ends by taking them again.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

namespace orv::app {

class VXRAnimationNavigationControllerDelegate {
public:
    virtual ~VXRAnimationNavigationControllerDelegate() = default;
};

class VXRAnimationNavigationController : public orv::UIViewController {
    ORV_CLASS(VXRAnimationNavigationController, orv::UIViewController)
public:
    VXRAnimationNavigationController();
    // Plain initialisation with the classes of the bar and of the toolbar (registered names):
    // the toolbar is made from its class when the view loads (none when the class is unknown
    // or makes no toolbar); the bar is the platform's, its class kept.
    static std::shared_ptr<VXRAnimationNavigationController> initWithNavigationBarClass(
        const std::string& navigationBarClass, const std::string& toolbarClass);
    // initWithRootViewController: the platform's bar and toolbar classes; loads the view and
    // pushes the root without animation.
    static std::shared_ptr<VXRAnimationNavigationController> initWithRootViewController(
        const std::shared_ptr<orv::UIViewController>& root);

    void viewDidLoad() override;
    void pushViewController(const std::shared_ptr<orv::UIViewController>& controller,
                            const std::string& animation, std::vector<std::shared_ptr<orv::UIView>> focusViews);
    // Animated: "VXRScrollPlusAnimation".
    void pushViewController(const std::shared_ptr<orv::UIViewController>& controller, bool animated);
    // The screens removed (bottom first); empty when the screen is not in the stack.
    std::vector<std::shared_ptr<orv::UIViewController>> popToViewController(
        const std::shared_ptr<orv::UIViewController>& controller, bool animated);
    std::shared_ptr<orv::UIViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<orv::UIViewController>> popToRootViewControllerAnimated(bool animated);
    void navigationBarPop() { popViewControllerAnimated(true); }
    void setViewControllers(const std::vector<std::shared_ptr<orv::UIViewController>>& controllers, bool animated = false);
    std::shared_ptr<orv::UIViewController> visibleViewController() const;

    bool isTabbarHidden(const orv::UIViewController* controller) const;
    static int32_t elementStateWithCurShow(bool curShow, bool pushShow);
    static int32_t pushTimeWithShowState(int32_t state, bool reversed);
    std::shared_ptr<orv::UIView> getViewByShowNavigation(bool showNavigation, bool addNavigation, bool showTabbar,
                                                         bool addTabbar, const std::shared_ptr<orv::UIView>& baseView);
    void transitionViewController(const std::shared_ptr<orv::UIViewController>& first,
                                  const std::shared_ptr<orv::UIViewController>& second, bool animated, bool reversed);
    void pushNavigationItem(const std::shared_ptr<orv::UIViewController>& controller, bool animated, bool reversed);

    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool toolbarHidden() const { return !toolbar_ || toolbar_->isHidden(); }
    bool isToolbarHidden() const { return toolbarHiddenFlag_; }
    void setToolbarHidden(bool hidden) { toolbarHiddenFlag_ = hidden; }
    void setToolbarHidden(bool, bool) {}

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<orv::UIToolbar>& toolbar() const { return toolbar_; }
    const std::string& navigationBarClass() const { return navigationBarClass_; }
    const std::string& toolbarClass() const { return toolbarClass_; }
    const std::shared_ptr<orv::UINavigationBar>& navigationBar() const { return navigationBar_; }
    std::shared_ptr<orv::UIViewController> topViewController() const { return top_; }
    std::vector<std::shared_ptr<orv::UIViewController>> viewControllers() const { return stack_; }
    int32_t tabbarHiddenIndex() const { return tabbarHiddenIndex_; }
    std::shared_ptr<VXRAnimationNavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRAnimationNavigationControllerDelegate> d) { delegate_ = std::move(d); }
    // True while a transition runs.
    bool isTransitioning() const { return transitions_ > 0; }

private:
    std::shared_ptr<orv::UIView> tabBarView() const;

    std::string navigationBarClass_;
    std::string toolbarClass_;
    std::shared_ptr<orv::UIToolbar> toolbar_;
    std::shared_ptr<orv::UINavigationBar> navigationBar_;
    std::vector<std::shared_ptr<orv::UIViewController>> stack_;
    std::shared_ptr<orv::UIViewController> top_;
    int32_t tabbarHiddenIndex_ = -1;
    bool viewAppear_ = false;
    bool toolbarHiddenFlag_ = false;
    int32_t transitions_ = 0;
    std::weak_ptr<VXRAnimationNavigationControllerDelegate> delegate_;
};

// The animated navigation controller a screen was pushed by (null when none).
std::shared_ptr<VXRAnimationNavigationController> animationNavigationController(const orv::UIViewController& controller);

}  // namespace orv::app
