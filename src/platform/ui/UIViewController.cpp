/*
 * Runs a screen controller's life: it loads the view on demand, drives the will and did appearance
 * calls, keeps the tree of children and works out bar insets and the status bar. Modal state sits
 * on the topmost ancestor, so presenting or dismissing from a nested child acts on its whole
 * container. A modal change runs its will-calls at once and leaves the rest to a finish block held
 * by ControllerTransition, which runs it immediately, on a timer, or early when another change
 * needs the state settled. Parents and presenters hold strong links downward and weak ones point
 * back. Much of the code calls shared_from_this(), so a controller must be owned by a shared_ptr.
 */
#include "platform/ui/UIViewController.h"

#include <algorithm>
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace detail {

ControllerTransition::~ControllerTransition() {
    // The timer's block captures this, so it must not outlive the object. The pending finish block
    // is dropped here without being run.
    if (timer_) RunLoop::main().cancel(timer_);
    // A transition cut short by its owner's end still lets the interaction lock go.
    if (finish_) UIApplication::sharedApplication()->endIgnoringInteractionEvents();
}

// An earlier transition is finished first, so its finish block runs before the new one is stored.
// Without animation the block runs inside this call, and neither the timer nor the interaction
// lock is used.
void ControllerTransition::run(bool animated, std::function<void()> finish) {
    ORV_DCHECK_MAIN_THREAD();
    finishNow();
    if (!animated) {
        finish();
        return;
    }
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    finish_ = std::move(finish);
    timer_ = RunLoop::main().postDelayed(UIViewControllerTransitionDuration, [this] {
        // The timer has just fired, so its id is cleared to keep finishNow() from cancelling it.
        timer_ = 0;
        finishNow();
    }, this);
}

void ControllerTransition::finishNow() {
    ORV_DCHECK_MAIN_THREAD();
    if (!finish_) return;
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
    // The block is moved out and finish_ emptied before the call, because the block may start
    // another transition on this same object. That nested run() must find nothing in flight, or
    // the block would be entered twice. The interaction lock is also released first, which pairs
    // it with the begin in run().
    auto f = std::move(finish_);
    finish_ = nullptr;
    UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    f();
}

}  // namespace detail

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() {
    // The view can outlive its controller through other owners, so its link back is cleared.
    if (view_) view_->setViewController({});
}

const std::shared_ptr<UIView>& UIViewController::view() {
    ORV_DCHECK_MAIN_THREAD();
    // While loadView runs, loadingView_ makes a nested view() call return the still empty pointer
    // instead of recursing. After setView(nullptr) the next call loads again, and viewDidLoad runs
    // again with it.
    if (!view_ && !loadingView_) {
        auto keep = shared_from_this();
        loadingView_ = true;
        loadView();
        // An override that set no view gets the plain one, through a qualified call that bypasses
        // the override.
        if (!view_) UIViewController::loadView();
        loadingView_ = false;
        // Called with view_ set and the loading flag cleared, so an override can use view()
        // freely.
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (view_ == view) return;
    if (view_) view_->setViewController({});
    view_ = std::move(view);
    // shared_from_this() needs an existing shared owner, so a view cannot be set from a
    // constructor.
    if (view_) view_->setViewController(std::static_pointer_cast<UIResponder>(shared_from_this()));
}

void UIViewController::loadView() {
    ORV_DCHECK_MAIN_THREAD();
    auto v = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(std::move(v));
}

// The state changes before the hook is called, so a nested call for the same direction is dropped.
// A transition can turn round midway: begin(true), begin(false), end() gives viewWillAppear,
// viewWillDisappear, viewDidDisappear, with no viewDidAppear between them.
void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (isAppearing) {
        if (isViewVisible()) return;
        // Loads the view first, so viewDidLoad comes before viewWillAppear and
        // appearanceChildren() has a view to test against.
        view();
        appearance_ = UIViewControllerAppearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
        if (const auto& hook = backport().viewWillAppear) hook(*this, animated);
    } else {
        if (!isViewVisible()) return;
        appearance_ = UIViewControllerAppearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (appearance_ == UIViewControllerAppearance::Appearing) {
        appearance_ = UIViewControllerAppearance::Appeared;
        viewDidAppear(appearanceAnimated_);
        setNeedsStatusBarAppearanceUpdate();
    } else if (appearance_ == UIViewControllerAppearance::Disappearing) {
        appearance_ = UIViewControllerAppearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    // All the children are asked, not just appearanceChildren(), because a child's view may have
    // moved since the begin call. Children with no open transition return at once. The copy keeps
    // the loop valid when a did-call adds or removes children.
    auto children = children_;
    for (const auto& child : children) child->endAppearanceTransition();
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::appearanceChildren() const {
    std::vector<std::shared_ptr<UIViewController>> out;
    if (!view_) return out;
    // Reads view_ directly, so a child whose view is not loaded is passed over rather than loaded.
    for (const auto& c : children_)
        if (c->view_ && c->view_->isDescendantOfView(view_.get())) out.push_back(c);
    return out;
}

void UIViewController::setTitle(std::string title) {
    ORV_DCHECK_MAIN_THREAD();
    title_ = std::move(title);
    // Creates the navigation item if there is none yet.
    navigationItem()->setTitle(title_);
}

const std::shared_ptr<UINavigationItem>& UIViewController::navigationItem() {
    ORV_DCHECK_MAIN_THREAD();
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
    return navigationItem_;
}

const std::shared_ptr<UITabBarItem>& UIViewController::tabBarItem() {
    ORV_DCHECK_MAIN_THREAD();
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<UITabBarItem>();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void UIViewController::setTabBarItem(std::shared_ptr<UITabBarItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    // Null drops the item, and the next tabBarItem() call makes a new one from the title.
    tabBarItem_ = std::move(item);
    if (auto tab = tabBarController()) tab->tabBarItemsDidChange();
}

namespace {
UIViewControllerBackport& backportSlot() {
    // Made on first use and never destroyed, so controllers that end during program exit can still
    // read it.
    static auto* operations = new UIViewControllerBackport();
    return *operations;
}
}  // namespace

const UIViewControllerBackport& UIViewController::backport() { return backportSlot(); }

// Replaces the whole set: a member left empty in the new one returns to the built-in behaviour,
// even if the previous set had filled it.
void UIViewController::installBackport(UIViewControllerBackport operations) { backportSlot() = std::move(operations); }

UILayoutSupport UIViewController::topLayoutGuide() const {
    ORV_DCHECK_MAIN_THREAD();
    // A hook that wants the platform's value must call builtInTopLayoutGuide(), since
    // topLayoutGuide() would lead back into the hook.
    if (const auto& hook = backport().topLayoutGuide) return hook(*this);
    return builtInTopLayoutGuide();
}

UILayoutSupport UIViewController::bottomLayoutGuide() const {
    ORV_DCHECK_MAIN_THREAD();
    if (const auto& hook = backport().bottomLayoutGuide) return hook(*this);
    return builtInBottomLayoutGuide();
}

UILayoutSupport UIViewController::builtInTopLayoutGuide() const {
    ORV_DCHECK_MAIN_THREAD();
    // With a status bar 20 high and a visible navigation bar 44 high the length is 64; with the
    // navigation bar hidden it is 20.
    double top = UIApplication::sharedApplication()->statusBarFrame().size.height;
    auto nav = navigationController();
    if (nav && nav.get() != this && !nav->isNavigationBarHidden())
        top += nav->navigationBar()->frame().size.height;
    return UILayoutSupport{top};
}

UILayoutSupport UIViewController::builtInBottomLayoutGuide() const {
    ORV_DCHECK_MAIN_THREAD();
    auto tab = tabBarController();
    if (tab && tab.get() != this && !tab->tabBar()->isHidden())
        return UILayoutSupport{tab->tabBar()->frame().size.height};
    return UILayoutSupport{0};
}

void UIViewController::adjustScrollViewInsetsIfNeeded() {
    ORV_DCHECK_MAIN_THREAD();
    // An installed hook takes over completely: it runs even when automatic insets are turned off
    // or no view is loaded.
    if (const auto& hook = backport().viewDidLayoutSubviews) {
        auto keep = shared_from_this();
        hook(*this);
        return;
    }
    if (!adjustsScrollInsets_ || !view_) return;
    auto scroll = std::dynamic_pointer_cast<UIScrollView>(view_);
    if (!scroll && !view_->subviews().empty()) scroll = std::dynamic_pointer_cast<UIScrollView>(view_->subviews().front());
    if (!scroll) return;
    const double top = topLayoutGuide().length, bottom = bottomLayoutGuide().length;
    const EdgeInsets old = scroll->contentInset();
    if (old.top == top && old.bottom == bottom) return;
    // Must be read before the inset changes, as rest means the offset equals minus the old top
    // inset. When the top goes from 20 to 64, a view at -20 is moved to -64, while one scrolled to
    // 100 is not repositioned here.
    const bool atRest = scroll->contentOffset().y == -old.top;
    scroll->setContentInset(EdgeInsets{top, old.left, bottom, old.right});
    EdgeInsets indicators = scroll->scrollIndicatorInsets();
    indicators.top = top;
    indicators.bottom = bottom;
    scroll->setScrollIndicatorInsets(indicators);
    if (atRest) scroll->setContentOffset(Point{scroll->contentOffset().x, -top});
}

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
    ORV_DCHECK_MAIN_THREAD();
    if (const auto& hook = backport().setNeedsStatusBarAppearanceUpdate) return hook(*this);
    builtInSetNeedsStatusBarAppearanceUpdate();
}

void UIViewController::builtInSetNeedsStatusBarAppearanceUpdate() {
    ORV_DCHECK_MAIN_THREAD();
    // As on the phone, the bundle setting can leave the status bar to the application object.
    Json based = Bundle::mainBundle().objectForInfoDictionaryKey("UIViewControllerBasedStatusBarAppearance");
    // Only an explicit boolean false stops here; a missing key or a value of another type counts
    // as on.
    if (based.is_boolean() && !based.get<bool>()) return;
    auto app = UIApplication::sharedApplication();
    auto window = app->keyWindow();
    auto decider = window ? window->rootViewController() : nullptr;
    if (!decider) return;
    for (;;) {
        // Presented controllers win over children. One on its way out is skipped, so an update
        // during the dismissal already asks the screen that is coming back.
        if (auto presented = decider->presented_; presented && !presented->beingDismissed_) {
            decider = presented;
            continue;
        }
        if (auto child = decider->childViewControllerForStatusBar()) {
            decider = child;
            continue;
        }
        break;
    }
    app->setStatusBarHidden(decider->prefersStatusBarHidden(),
                            static_cast<UIStatusBarAnimation>(decider->preferredStatusBarUpdateAnimation()));
    app->setStatusBarStyle(static_cast<UIStatusBarStyle>(decider->preferredStatusBarStyle()), true);
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    ORV_DCHECK_MAIN_THREAD();
    if (!child || child.get() == this) return;
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    if (child->parentViewController() == self) return;
    // A child has one parent at a time. It leaves the old one first, so
    // willMoveToParentViewController runs while the child has no parent. The matching did-call is
    // not made here.
    if (child->parentViewController()) child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = self;
}

void UIViewController::transitionFromViewController(const std::shared_ptr<UIViewController>& from,
                                                    const std::shared_ptr<UIViewController>& to,
                                                    double duration, uint32_t options,
                                                    const std::function<void()>& animations,
                                                    std::function<void(bool finished)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    if (!from || !to || from == to) return;
    to->view();  // loaded now: its screen is the transition's from the start
    auto holder = from->view()->superview();
    // Holds both controllers strongly, so they live until the flip has ended. The old frame is
    // copied before its view leaves, and the new view goes on top of the holder's other subviews.
    auto swap = [from, to, holder, animations] {
        if (!holder) return;
        to->view()->setFrame(from->view()->frame());
        from->view()->removeFromSuperview();
        holder->addSubview(to->view());
        if (animations) animations();
    };
    // Tests bits 20 and 21 together. The value is only compared with zero, so 1 << 20 and 2 << 20
    // give the same turn.
    const uint32_t flip = options & (3u << 20);
    if (!holder || !flip || duration <= 0) {
        swap();
        // Posted rather than called, so the completion does not run before this method has
        // returned.
        if (completion) RunLoop::main().post([completion = std::move(completion)] { completion(true); });
        return;
    }
    // Edge on, the holder is a line: a scale of 1/1000 keeps its transform invertible.
    const AffineTransform edgeOn = AffineTransform::makeScale(0.001, 1);
    // Setting the edge-on transform replaces the holder's own, so that is saved here and restored
    // in the second half.
    const AffineTransform restingTransform = holder->transform();
    const double half = duration / 2;
    std::weak_ptr<UIView> weakHolder = holder;
    UIView::animateWithDuration(half, 0, UIViewAnimationOptionCurveEaseIn, [&] { holder->setTransform(edgeOn); },
        [weakHolder, swap, half, restingTransform, completion = std::move(completion)](bool firstFinished) mutable {
            // Runs even when the first half was cut short, so the views still change places; the
            // completion then gets false.
            swap();
            auto holder = weakHolder.lock();
            if (!holder) {
                if (completion) completion(false);
                return;
            }
            UIView::animateWithDuration(half, 0, UIViewAnimationOptionCurveEaseOut,
                [&] { holder->setTransform(restingTransform); },
                [firstFinished, completion = std::move(completion)](bool finished) {
                    if (completion) completion(firstFinished && finished);
                });
        });
}

void UIViewController::removeFromParentViewController() {
    ORV_DCHECK_MAIN_THREAD();
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference, and erasing it would destroy this
    // object before the callback below.
    auto keep = shared_from_this();
    // Only the controller link is cut. The view stays where it is, so taking it off screen is up
    // to the caller.
    std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UIViewController> UIViewController::rootAncestor() const {
    auto self = std::const_pointer_cast<UIViewController>(
        std::static_pointer_cast<const UIViewController>(shared_from_this()));
    while (auto p = self->parent_.lock()) self = p;
    return self;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    ORV_DCHECK_MAIN_THREAD();
    // Starts at the parent, so a navigation controller does not find itself. Presentation links
    // are not followed: a presented controller does not see its presenter's navigation controller.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    ORV_DCHECK_MAIN_THREAD();
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto tab = std::dynamic_pointer_cast<UITabBarController>(p)) return tab;
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    ORV_DCHECK_MAIN_THREAD();
    return rootAncestor()->presented_;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    ORV_DCHECK_MAIN_THREAD();
    return rootAncestor()->presenting_.lock();
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion) {
    ORV_DCHECK_MAIN_THREAD();
    if (!controller) return;
    auto presenter = rootAncestor();
    // presented_ stays set until a dismissal has finished, so presenting during an animated
    // dismissal is refused too. A refused call does not run its completion.
    if (presenter->presented_) {
        logWarning("UIKit", "Attempt to present " + controller->className() + " on " + presenter->className() +
                                " which is already presenting");
        return;
    }
    if (controller->presenting_.lock() || controller->parentViewController() || controller == presenter) {
        logWarning("UIKit", "Attempt to present " + controller->className() + " which is already shown");
        return;
    }
    auto window = presenter->view_ ? presenter->view_->window() : nullptr;
    if (!window) {
        logWarning("UIKit", "Attempt to present " + controller->className() + " on " + presenter->className() +
                                " whose view is not in the window hierarchy");
        return;
    }
    presenter->modal_.finishNow();
    // The links are set before view() below may load the view, so viewDidLoad can already ask for
    // the presenting controller.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->beingPresented_ = true;
    const auto& v = controller->view();
    v->setFrame(window->bounds());
    window->addSubview(v);
    presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // The block keeps both controllers alive, and the presenter owns the transition that stores
    // it. That circle lasts until the block is moved out and run. Without animation, all of it,
    // completion included, happens before this call returns.
    presenter->modal_.run(animated, [presenter, controller, completion = std::move(completion)] {
        // The covered view leaves the window until the dismissal brings it back.
        if (presenter->view_ && presenter->presented_ == controller) {
            presenter->coveredIn_ = presenter->view_->superview();
            presenter->view_->removeFromSuperview();
        }
        controller->beingPresented_ = false;
        presenter->endAppearanceTransition();
        controller->endAppearanceTransition();
        if (completion) completion();
    });
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    ORV_DCHECK_MAIN_THREAD();
    auto root = rootAncestor();
    std::shared_ptr<UIViewController> presenter, presented;
    // What the root presents goes before the root itself. If A presents B and B presents C, a call
    // on B or C dismisses C, while a call on A dismisses B and takes C with it.
    if (root->presented_) {
        presenter = root;
        presented = root->presented_;
    } else if (auto p = root->presenting_.lock()) {
        presenter = p;
        presented = root;
    } else {
        return;
    }
    // A presentation still in flight must end first, because its finish block records in
    // coveredIn_ where the presenter's view belongs. Its completion may also change what is
    // presented, so that is checked again next.
    presenter->modal_.finishNow();
    if (presenter->presented_ != presented) return;
    // What the dismissed controller presents itself goes first, at once.
    if (presented->presented_) presented->dismissViewControllerAnimated(false);
    presented->beingDismissed_ = true;
    if (auto place = presenter->coveredIn_.lock(); place && presenter->view_) {
        // The returning view goes just below the leaving one, so that it is uncovered rather than
        // drawn over it.
        if (presented->view_ && presented->view_->superview() == place)
            place->insertSubviewBelowSubview(presenter->view_, presented->view_.get());
        else
            place->addSubview(presenter->view_);
    }
    presenter->coveredIn_.reset();
    presented->beginAppearanceTransition(false, animated);
    presenter->beginAppearanceTransition(true, animated);
    presenter->modal_.run(animated, [presenter, presented, completion = std::move(completion)] {
        if (presented->view_) presented->view_->removeFromSuperview();
        // The links are cleared before the did-calls, so the presenter's status bar update no
        // longer finds the dismissed controller, and the completion can present a new one.
        presenter->presented_.reset();
        presented->presenting_.reset();
        presented->beingDismissed_ = false;
        presented->endAppearanceTransition();
        presenter->endAppearanceTransition();
        if (completion) completion();
    });
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    ORV_DCHECK_MAIN_THREAD();
    // Reads view_ directly, so walking the responder chain does not load a view; without one the
    // chain ends here.
    return view_ ? view_->superview() : nullptr;
}

}  // namespace orv
