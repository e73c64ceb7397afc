#pragma once
// A navigation controller: a stack of screens of which the top one shows, under a navigation
// bar that shows the top screen's navigation item (and a back button for every screen but the
// first). Its view holds the top screen's view (filling it: screens lay out under the bar,
// using topLayoutGuide) and the bar along the top below the status bar.
//
// Push and pop call the appearance steps of UIViewController.h (leaving screen's will, coming
// screen's will, the delegate's willShow, the animation, the leaving screen's did, the coming
// screen's did, the delegate's didShow) while the controller itself is on screen. The tab bar
// of an enclosing tab bar controller hides while a screen above the root that asked for it
// (hidesBottomBarWhenPushed) is in the stack.
//
// Thread-safety: main thread only.
#include <memory>
#include <vector>

#include "platform/ui/UIViewController.h"

namespace orv {

class UINavigationBar;
class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(UINavigationController& nav,
                                                            UIViewController& controller, bool animated) {}
    virtual void navigationControllerDidShowViewController(UINavigationController& nav,
                                                           UIViewController& controller, bool animated) {}
};

inline constexpr double UINavigationControllerHideShowBarDuration = 0.2;

class UINavigationController : public UIViewController {
    ORV_CLASS(UINavigationController, UIViewController)
public:
    UINavigationController();
    ~UINavigationController() override;

    // A new controller of class T (this class or a subclass) with the root screen.
    template <class T = UINavigationController>
    static std::shared_ptr<T> initWithRootViewController(const std::shared_ptr<UIViewController>& root) {
        auto nav = std::make_shared<T>();
        if (root) nav->setViewControllers({root}, false);
        return nav;
    }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return childViewControllers(); }
    // Replaces the stack (the top screen changes with the appearance steps).
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    std::shared_ptr<UIViewController> topViewController() const;
    // The top screen, or what it presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    // Pushing a screen that is already in a stack is a programming error (std::logic_error).
    virtual void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // The popped screen; nothing when only the root is left.
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    // The popped screens; nothing when the screen is not in the stack.
    virtual std::vector<std::shared_ptr<UIViewController>> popToViewController(
        const std::shared_ptr<UIViewController>& controller, bool animated);

    const std::shared_ptr<UINavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    // Animated: the bar slides up out of view (or down into it) over 0.2 s.
    virtual void setNavigationBarHidden(bool hidden, bool animated);
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> d) { delegate_ = std::move(d); }

    void loadView() override;
    // Lays out the bar and the top screen's view (viewWillLayoutSubviews / viewDidLayoutSubviews
    // around it); the container view calls it.
    void layoutContainer();

    std::shared_ptr<UIViewController> childViewControllerForStatusBar() const override;

protected:
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

private:
    // Shows `to` in place of `from` (either may be null), with the steps described above.
    void transition(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to,
                    bool animated, std::vector<std::shared_ptr<UIViewController>> leaving);
    void updateBarItems();
    void updateTabBar();
    Rect barFrame(bool hidden) const;

    std::shared_ptr<UINavigationBar> bar_;
    bool barHidden_ = false;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    detail::ControllerTransition transition_;
    // The screen whose view shows now.
    std::weak_ptr<UIViewController> shown_;
};

}  // namespace orv
