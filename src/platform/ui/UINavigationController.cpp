/*
 * Keeps a stack of child controllers and shows the last one's view beneath a navigation bar. Push,
 * pop and stack replacement call finishNow on the transition, edit the child list, and then go
 * through transition(), which puts the incoming view in place, refreshes the bars and hands the
 * closing steps to a completion block. shown_ is updated in that block, so while screens move it
 * still names the leaving one although topViewController() already gives the new one. Layout,
 * status bar and appearance queries prefer shown_ for that reason.
 */
#include "platform/ui/UINavigationController.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILayoutContainerView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"

namespace orv {

UINavigationController::UINavigationController() = default;
UINavigationController::~UINavigationController() = default;

// Makes the bar on first use, which can be before the view exists; loadView adds it to the
// container later.
const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() {
    ORV_DCHECK_MAIN_THREAD();
    if (!bar_) {
        bar_ = std::make_shared<UINavigationBar>(barFrame(false));
        bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        bar_->setHidden(barHidden_);
        // The controller owns the bar and the bar owns this handler, so a strong capture would be
        // a cycle that keeps both alive. weak_from_this() is empty inside a constructor, so a
        // first call from there would leave the back button without effect.
        std::weak_ptr<Object> weak = weak_from_this();
        bar_->setBackHandler([weak] {
            if (auto nav = std::static_pointer_cast<UINavigationController>(weak.lock()))
                nav->popViewControllerAnimated(true);
        });
    }
    return bar_;
}

// The hidden frame sits just above the container's top edge, the shown one just below the status
// bar. With a status bar 20 high, shown spans y 20 to 64 and hidden -44 to 0. The width comes from
// viewIfLoaded(), so asking for a frame doesn't load the view.
Rect UINavigationController::barFrame(bool hidden) const {
    const double width = viewIfLoaded() ? viewIfLoaded()->bounds().size.width : UIScreen::mainScreen().bounds().size.width;
    const double top = UIApplication::sharedApplication()->statusBarFrame().size.height;
    return hidden ? makeRect(0, -44, width, 44) : makeRect(0, top, width, 44);
}

void UINavigationController::loadView() {
    ORV_DCHECK_MAIN_THREAD();
    auto container = std::make_shared<UILayoutContainerView>(UIScreen::mainScreen().bounds());
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<Object> weak = weak_from_this();
    container->setLayoutHandler([weak] {
        if (auto nav = std::static_pointer_cast<UINavigationController>(weak.lock())) nav->layoutContainer();
    });
    setView(container);
    container->addSubview(navigationBar());
    if (auto top = topViewController()) {
        const auto& v = top->view();
        v->setFrame(container->bounds());
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Index 0 puts the screen's view beneath the bar, which was added above. shown_ is set
        // directly because no transition runs here, and layoutContainer needs it to size the view.
        container->insertSubview(v, 0);
        shown_ = top;
    }
    updateBarItems();
}

void UINavigationController::layoutContainer() {
    ORV_DCHECK_MAIN_THREAD();
    viewWillLayoutSubviews();
    const auto& container = viewIfLoaded();
    if (container) {
        // The bar's frame is left alone during a transition and while barHidden_ is set. The
        // latter is already true when a hiding slide starts, so a layout pass doesn't pull the bar
        // back.
        if (!barHidden_ && bar_ && !transition_.inFlight()) bar_->setFrame(barFrame(false));
        if (auto shown = shown_.lock(); shown && shown->viewIfLoaded()) {
            // The view fills the whole container, including the part under the bar; the inset
            // adjustment that follows makes up for the covered area.
            shown->viewIfLoaded()->setFrame(container->bounds());
            shown->adjustScrollViewInsetsIfNeeded();
        }
    }
    viewDidLayoutSubviews();
}

std::shared_ptr<UIViewController> UINavigationController::childViewControllerForStatusBar() const {
    ORV_DCHECK_MAIN_THREAD();
    if (auto shown = shown_.lock()) return shown;
    return topViewController();
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    ORV_DCHECK_MAIN_THREAD();
    const auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    ORV_DCHECK_MAIN_THREAD();
    auto top = topViewController();
    if (auto presented = presentedViewController()) return presented;
    return top;
}

// Gives at most one controller: the shown screen, or the top one when none has been shown yet.
// Screens lower in the stack are left out.
std::vector<std::shared_ptr<UIViewController>> UINavigationController::appearanceChildren() const {
    if (auto shown = shown_.lock()) return {shown};
    if (auto top = topViewController()) return {top};
    return {};
}

// A null controller is ignored. The checks throw before anything changes, so a refused push leaves
// the stack and a running transition as they were.
void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                 bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (!controller) return;
    if (std::dynamic_pointer_cast<UINavigationController>(controller))
        throw std::logic_error("Pushing a navigation controller is not supported");
    if (controller->parentViewController())
        throw std::logic_error("Pushing a view controller that is already in a stack");
    transition_.finishNow();
    // Read before the child is added, since afterwards the top would be the new controller.
    auto from = topViewController();
    addChildViewController(controller);
    controller->setMovingToParentViewController(true);
    transition(from, controller, animated, {});
    // Called once transition() returns, not from its completion block, so it doesn't wait for the
    // block's closing steps.
    controller->didMoveToParentViewController(this);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    transition_.finishNow();
    auto& stack = mutableChildren();
    // Covers both an empty stack and one with only its root. The check follows finishNow, so a
    // refused pop still ends a running transition.
    if (stack.size() < 2) return nullptr;
    auto popped = stack.back();
    popped->willMoveToParentViewController(nullptr);
    popped->setMovingFromParentViewController(true);
    stack.pop_back();
    transition(popped, topViewController(), animated, {popped});
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // front() is undefined on an empty vector.
    if (childViewControllers().empty()) return {};
    return popToViewController(childViewControllers().front(), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    transition_.finishNow();
    auto& stack = mutableChildren();
    auto it = std::find(stack.begin(), stack.end(), controller);
    // Nothing is popped when the controller is absent or already on top. Otherwise, with A, B, C,
    // D and a pop to B, popped is C, D and the transition runs from D to B; C was covered but
    // still gets the same parent calls as D.
    if (it == stack.end() || it + 1 == stack.end()) return {};
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack.end());
    auto from = stack.back();
    for (const auto& p : popped) {
        p->willMoveToParentViewController(nullptr);
        p->setMovingFromParentViewController(true);
    }
    stack.erase(it + 1, stack.end());
    transition(from, controller, animated, popped);
    return popped;
}

// Compares the old and new stacks. Going from A, B to B, C, A leaves, C arrives, B stays a child
// without parent calls, and the transition runs from B to C. If the top stays the same,
// transition() skips the view and appearance steps but still updates the bar and releases the
// leaving controllers.
void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    transition_.finishNow();
    std::erase(controllers, nullptr);
    auto from = topViewController();
    std::vector<std::shared_ptr<UIViewController>> leaving;
    for (const auto& old : childViewControllers())
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) leaving.push_back(old);
    for (const auto& l : leaving) {
        l->willMoveToParentViewController(nullptr);
        l->setMovingFromParentViewController(true);
    }
    std::vector<std::shared_ptr<UIViewController>> arriving;
    // shared_from_this() throws unless a shared_ptr already owns the controller, so the stack
    // can't be set from a constructor; initWithRootViewController sets it after make_shared.
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    for (const auto& c : controllers) {
        if (c->parentViewController() == self) continue;
        addChildViewController(c);
        arriving.push_back(c);
    }
    // Gives the stack exactly the requested order and drops the leaving controllers, whose parent
    // link is undone later in the completion block.
    mutableChildren() = controllers;
    transition(from, topViewController(), animated, leaving);
    for (const auto& c : arriving) c->didMoveToParentViewController(this);
}

void UINavigationController::transition(const std::shared_ptr<UIViewController>& from,
                                        const std::shared_ptr<UIViewController>& to, bool animated,
                                        std::vector<std::shared_ptr<UIViewController>> leaving) {
    // The completion block holds this reference, so the controller outlives the animation.
    auto self = std::static_pointer_cast<UINavigationController>(shared_from_this());
    const bool onScreen = isViewLoaded() && isViewVisible();
    const auto& container = viewIfLoaded();
    const bool changes = from != to;
    // Without a loaded container nothing is placed here; loadView picks up the top screen when it
    // runs.
    if (container && to && changes) {
        const auto& v = to->view();
        v->setFrame(container->bounds());
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        if (bar_ && bar_->superview().get() == container.get())
            container->insertSubviewBelowSubview(v, bar_.get());
        else
            container->addSubview(v);
    }
    // onScreen is captured by the block below, so each begin here gets its matching end even if
    // visibility changes meanwhile.
    if (onScreen && changes) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    if (to)
        if (auto d = delegate()) d->navigationControllerWillShowViewController(*this, *to, animated);
    // Done even when the top is unchanged: replacing A, B with C, B keeps the title but changes
    // the item behind the back button.
    updateBarItems();
    updateTabBar();
    if (container) container->setNeedsLayout();
    transition_.run(animated && onScreen && changes, [self, from, to, onScreen, changes, animated,
                                                     leaving = std::move(leaving)] {
        // The leaving view is detached only if it still sits in this container; by now it may have
        // been moved elsewhere.
        if (changes && from && from->viewIfLoaded() && self->viewIfLoaded() &&
            from->viewIfLoaded()->superview().get() == self->viewIfLoaded().get())
            from->viewIfLoaded()->removeFromSuperview();
        self->shown_ = to;
        // The layouts made while the screens moved took the leaving screen for the shown one:
        // the coming screen's scroll view gets its insets under the bars now.
        if (to && changes) to->adjustScrollViewInsetsIfNeeded();
        if (onScreen && changes) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        for (const auto& l : leaving) {
            l->removeFromParentViewController();
            l->setMovingFromParentViewController(false);
        }
        // to is null when the stack was replaced with an empty one; the delegate then hears
        // nothing.
        if (to) {
            to->setMovingToParentViewController(false);
            if (auto d = self->delegate()) d->navigationControllerDidShowViewController(*self, *to, animated);
        }
    });
}

// Items go in stack order, root first, so the bar's last item belongs to the top screen. This also
// creates the bar if needed.
void UINavigationController::updateBarItems() {
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (const auto& c : childViewControllers()) items.push_back(c->navigationItem());
    navigationBar()->setItems(std::move(items));
}

void UINavigationController::updateTabBar() {
    if (auto tab = tabBarController()) tab->updateTabBarVisibility();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    const auto& bar = navigationBar();
    if (hidden == barHidden_) return;
    barHidden_ = hidden;
    if (const auto& container = viewIfLoaded()) container->setNeedsLayout();
    // Even a hidden bar is given its shown frame, so showing it again without animation needs no
    // move.
    if (!isViewLoaded() || !animated) {
        bar->setHidden(hidden);
        bar->setFrame(barFrame(false));
        return;
    }
    std::weak_ptr<Object> weak = weak_from_this();
    // The bar must be visible and start above the edge before it can slide down.
    if (!hidden) {
        bar->setHidden(false);
        bar->setFrame(barFrame(true));
    }
    const Rect target = barFrame(hidden);
    UIView::animateWithDuration(UINavigationControllerHideShowBarDuration, [bar, target] { bar->setFrame(target); },
                                [weak, bar](bool) {
                                    auto nav = std::static_pointer_cast<UINavigationController>(weak.lock());
                                    if (!nav) return;
                                    // A later call may have turned it round meanwhile.
                                    if (nav->barHidden_) bar->setHidden(true);
                                    // After a hiding slide this puts the now invisible bar back at
                                    // its shown place, the same resting state as the path without
                                    // animation.
                                    bar->setFrame(nav->barFrame(false));
                                });
}

}  // namespace orv
