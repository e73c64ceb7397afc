#pragma once
// View controllers: a screen's view (made on first use through loadView, then viewDidLoad),
// its appearance calls, its child controllers, modal presentation, and what the bars show
// for it (navigation item, tab bar item, whether the tab bar hides when it is pushed).
//
// Appearance: a controller's view appears in steps (viewWillAppear, then viewDidAppear when
// the transition has ended) and disappears the same way. Every transition in this layer
// calls, in order: the leaving controller's viewWillDisappear, the coming one's
// viewWillAppear, (the animation, on the run loop's clock), the leaving one's
// viewDidDisappear, the coming one's viewDidAppear. A controller passes its appearance calls
// on to the children it shows (appearanceChildren), after its own; a controller whose parent
// is not on screen gets none. Repeated calls for a state it is already in are dropped, so the
// calls always alternate.
//
// Modal presentation covers the window with the presented controller's view; the presenting
// controller is the topmost ancestor of the one asked, and its view leaves the window while
// covered. Animated transitions (modal, push, pop) last 0.35 s on the run loop's clock and hold
// the application's interaction lock while they run; completions run after the did-calls. A
// new transition of the same container first finishes the one in flight.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIResponder.h"

namespace orv {

class UIView;
class UINavigationItem;
class UITabBarItem;
class UIViewController;
class UINavigationController;
class UITabBarController;

// How long animated controller transitions take.
inline constexpr double UIViewControllerTransitionDuration = 0.35;

namespace detail {
// One container transition: `finish` runs at once, or after the transition time with the
// interaction lock held meanwhile. finishNow() ends one in flight early.
class ControllerTransition {
public:
    ~ControllerTransition();
    void run(bool animated, std::function<void()> finish);
    void finishNow();
    bool inFlight() const { return static_cast<bool>(finish_); }

private:
    std::function<void()> finish_;
    RunLoop::TimerId timer_ = 0;
};
}  // namespace detail

// A layout guide's length: how far the bars cover the controller's view from the top or the
// bottom.
struct UILayoutSupport {
    double length = 0;
};

enum class UIViewControllerAppearance : int32_t { Disappeared = 0, Appearing = 1, Appeared = 2, Disappearing = 3 };

// Operations that a backport gives every controller on systems that lack them (before 7.0:
// the layout guides, the automatic scroll-view insets, the status bar asked of each screen).
// Installed once at start; a member left empty keeps the built-in behaviour.
struct UIViewControllerBackport {
    std::function<UILayoutSupport(const UIViewController&)> topLayoutGuide;
    std::function<UILayoutSupport(const UIViewController&)> bottomLayoutGuide;
    std::function<void(UIViewController&)> setNeedsStatusBarAppearanceUpdate;
    // Runs after the controller's viewWillAppear.
    std::function<void(UIViewController&, bool animated)> viewWillAppear;
    // Runs where the containers lay a shown screen's view out, in place of the automatic
    // insets (adjustScrollViewInsetsIfNeeded).
    std::function<void(UIViewController&)> viewDidLayoutSubviews;
};

class UIViewController : public UIResponder, public UITouchHandler {
    ORV_CLASS(UIViewController, UIResponder)
public:
    UIViewController();
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // ---- The view -----------------------------------------------------------------------------
    // Loads the view on first use (loadView, then viewDidLoad).
    const std::shared_ptr<UIView>& view();
    // The view if loaded, without loading it.
    const std::shared_ptr<UIView>& viewIfLoaded() const { return view_; }
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }
    // Makes a plain view the size of the screen's application frame that follows its
    // superview's size. Overrides set their own view with setView.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    // Containers call these around laying out the views they manage.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    UIViewControllerAppearance appearance() const { return appearance_; }
    // Whether the view is on screen (appeared or appearing).
    bool isViewVisible() const {
        return appearance_ == UIViewControllerAppearance::Appeared ||
               appearance_ == UIViewControllerAppearance::Appearing;
    }
    // The appearance steps; containers call them for their children. begin(YES) calls
    // viewWillAppear, end() the matching did-call.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // ---- Title and bar items -------------------------------------------------------------------
    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    virtual void setTitle(std::string title);
    const std::shared_ptr<UINavigationItem>& navigationItem();
    const std::shared_ptr<UITabBarItem>& tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed_ = on; }
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }
    bool automaticallyAdjustsScrollViewInsets() const { return adjustsScrollInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool on) { adjustsScrollInsets_ = on; }
    // iOS 7 behaviour: when the controller's view is a scroll view, or its first subview is,
    // that scroll view's content and indicator insets follow the layout guides, and a scroll
    // view at rest at the old top moves to the new one. Containers call this whenever they
    // lay out the view.
    void adjustScrollViewInsetsIfNeeded();

    // ---- Status bar appearance ---------------------------------------------------------------
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual int32_t preferredStatusBarStyle() const { return 0; }
    // 0 none, 1 fade, 2 slide.
    virtual int32_t preferredStatusBarUpdateAnimation() const { return 1; }
    // The controller that decides the status bar (the shown screen at the end of the chain of
    // the key window's root: presented controllers, then the shown child of containers) gives
    // the application its preferences. Appearing controllers call it too. Nothing happens
    // when the bundle setting "UIViewControllerBasedStatusBarAppearance" is NO.
    void setNeedsStatusBarAppearanceUpdate();
    // The child that decides the status bar for this controller (containers: the shown one).
    virtual std::shared_ptr<UIViewController> childViewControllerForStatusBar() const { return nullptr; }

    // Status bar height (while shown) plus the navigation bar's (while the controller's
    // navigation controller shows it).
    UILayoutSupport topLayoutGuide() const;
    // The tab bar's height while it shows for this controller.
    UILayoutSupport bottomLayoutGuide() const;
    // The platform's own answers, whatever a backport installed.
    UILayoutSupport builtInTopLayoutGuide() const;
    UILayoutSupport builtInBottomLayoutGuide() const;
    void builtInSetNeedsStatusBarAppearanceUpdate();

    // The backport in force (empty members when none), and its installation.
    static const UIViewControllerBackport& backport();
    static void installBackport(UIViewControllerBackport operations);

    // ---- Containment ---------------------------------------------------------------------------
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    // Calls willMoveToParentViewController on the child first (removal elsewhere first).
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Calls didMoveToParentViewController(null) after leaving.
    void removeFromParentViewController();
    // Replaces the view of `from`, a child of this controller, with the view of `to` (another
    // child) in its superview. With a flip option the superview turns edge on over the first
    // half of `duration`, the views change places, and it turns back over the second half;
    // without one the views change places at once. `animations` runs at the change; the
    // completion, on the run loop, gets whether the transition ran to its end.
    void transitionFromViewController(const std::shared_ptr<UIViewController>& from,
                                      const std::shared_ptr<UIViewController>& to, double duration,
                                      uint32_t options, const std::function<void()>& animations,
                                      std::function<void(bool finished)> completion);
    virtual void willMoveToParentViewController(UIViewController* parent) {}
    virtual void didMoveToParentViewController(UIViewController* parent) {}
    // The nearest navigation / tab bar controller among the ancestors.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;

    // ---- Modal presentation --------------------------------------------------------------------
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller (or its topmost ancestor) presents; called on a presented
    // controller, dismisses it. Nothing presented: nothing happens.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    // The controller presented by this one or its topmost ancestor.
    std::shared_ptr<UIViewController> presentedViewController() const;
    // The controller that presented this one (or this one's topmost ancestor).
    std::shared_ptr<UIViewController> presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingTo_; }
    bool isMovingFromParentViewController() const { return movingFrom_; }
    void setMovingToParentViewController(bool on) { movingTo_ = on; }
    void setMovingFromParentViewController(bool on) { movingFrom_ = on; }

    // The responder after a controller: its view's superview.
    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    // The children whose appearance follows this controller's: by default those whose views
    // are loaded and inside this controller's view. Containers answer the one they show.
    virtual std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const;
    // Containers hook here to mark children links (setParent without the callbacks).
    void setParentLink(const std::shared_ptr<UIViewController>& parent) { parent_ = parent; }
    std::vector<std::shared_ptr<UIViewController>>& mutableChildren() { return children_; }
    // The topmost ancestor (or this one).
    std::shared_ptr<UIViewController> rootAncestor() const;

private:
    std::shared_ptr<UIView> view_;
    bool loadingView_ = false;
    UIViewControllerAppearance appearance_ = UIViewControllerAppearance::Disappeared;
    bool appearanceAnimated_ = false;
    std::string title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    bool wantsFullScreenLayout_ = false;
    bool adjustsScrollInsets_ = true;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    // Modal links: the presenter holds what it presents; the presented one points back weakly.
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingTo_ = false;
    bool movingFrom_ = false;
    // The modal transition in flight (on the presenter).
    detail::ControllerTransition modal_;
    // Where the presenter's view was while a presented view covers it.
    std::weak_ptr<UIView> coveredIn_;
};


}  // namespace orv
