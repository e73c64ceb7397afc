/*
 * Keeps a row of child screens and a tab bar in step, and swaps the selected screen's view in and
 * out of one container view. Taps travel from the bar's handler through tapTabAtIndex and the
 * delegate to setSelectedIndex; that method and setViewControllers both end in show(), which
 * exchanges the views. The selection is stored only as an index into the child list, so code that
 * changes the list must set the index again before it asks for the selected screen. The bar can
 * exist before the view is loaded, so steps that touch the container first check for it.
 */
#include "platform/ui/UITabBarController.h"

#include <algorithm>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILayoutContainerView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UIWindow.h"

namespace orv {

UITabBarController::UITabBarController() = default;
UITabBarController::~UITabBarController() = default;

// Until the view is loaded the screen's bounds stand in for it; loadView and layoutContainer set
// the frame again later. Bounds of 320 by 568 give a bar at y 519, 320 wide and 49 high.
Rect UITabBarController::barFrame() const {
    const Rect b = viewIfLoaded() ? viewIfLoaded()->bounds() : UIScreen::mainScreen().bounds();
    return makeRect(0, b.size.height - 49, b.size.width, 49);
}

const std::shared_ptr<UITabBar>& UITabBarController::tabBar() {
    ORV_DCHECK_MAIN_THREAD();
    if (!bar_) {
        bar_ = std::make_shared<UITabBar>(barFrame());
        bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        // The controller owns the bar and the bar owns this handler, so a strong reference here
        // would keep both alive for good.
        std::weak_ptr<Object> weak = weak_from_this();
        bar_->setSelectHandler([weak](size_t index) {
            if (auto tab = std::static_pointer_cast<UITabBarController>(weak.lock())) tab->tapTabAtIndex(index);
        });
    }
    return bar_;
}

void UITabBarController::loadView() {
    ORV_DCHECK_MAIN_THREAD();
    auto container = std::make_shared<UILayoutContainerView>(UIScreen::mainScreen().bounds());
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<Object> weak = weak_from_this();
    container->setLayoutHandler([weak] {
        if (auto tab = std::static_pointer_cast<UITabBarController>(weak.lock())) tab->layoutContainer();
    });
    // The view is set before the bar is placed because barFrame reads the loaded view's bounds.
    setView(container);
    tabBar()->setFrame(barFrame());
    container->addSubview(tabBar());
    // A screen selected before the view was loaded could not be inserted by show(), so it is put
    // in here, at index 0 to lie beneath the bar.
    if (auto selected = selectedViewController()) {
        const auto& v = selected->view();
        v->setFrame(container->bounds());
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->insertSubview(v, 0);
    }
    updateTabBarVisibility();
}

void UITabBarController::layoutContainer() {
    ORV_DCHECK_MAIN_THREAD();
    viewWillLayoutSubviews();
    if (const auto& container = viewIfLoaded()) {
        tabBar()->setFrame(barFrame());
        // Testing viewIfLoaded keeps a layout pass from loading the screen's view; the insets are
        // adjusted only once the new frame is in place.
        if (auto selected = selectedViewController(); selected && selected->viewIfLoaded()) {
            selected->viewIfLoaded()->setFrame(container->bounds());
            selected->adjustScrollViewInsetsIfNeeded();
        }
    }
    viewDidLayoutSubviews();
}

std::shared_ptr<UIViewController> UITabBarController::childViewControllerForStatusBar() const {
    ORV_DCHECK_MAIN_THREAD();
    return selectedViewController();
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::appearanceChildren() const {
    if (auto s = selectedViewController()) return {s};
    return {};
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    ORV_DCHECK_MAIN_THREAD();
    const auto& list = childViewControllers();
    // NSNotFound is larger than any real list size, so having no selection takes the null branch
    // too.
    return selectedIndex_ < list.size() ? list[selectedIndex_] : nullptr;
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool) {
    ORV_DCHECK_MAIN_THREAD();
    std::erase(controllers, nullptr);
    // Read before the child list changes, since selectedIndex_ means something only against the
    // old list. The list itself is copied so that removing children cannot disturb the loop.
    auto old = selectedViewController();
    auto oldList = childViewControllers();
    for (const auto& c : oldList)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
        }
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    std::vector<std::shared_ptr<UIViewController>> arriving;
    for (const auto& c : controllers)
        if (c->parentViewController() != self) {
            addChildViewController(c);
            arriving.push_back(c);
        }
    // Adding children one by one does not give the requested order when some were already there,
    // so the whole list is overwritten.
    mutableChildren() = controllers;
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& c : controllers) items.push_back(c->tabBarItem());
    tabBar()->setItems(std::move(items));
    auto it = std::find(controllers.begin(), controllers.end(), old);
    // With B selected in A, B, C, the new list C, A, B gives 2, the list A, C gives 0 and an empty
    // list gives NSNotFound. Nulls were erased above, so a missing old selection is not found and
    // also leads to 0.
    selectedIndex_ = it != controllers.end() ? static_cast<uint64_t>(it - controllers.begin())
                     : controllers.empty()   ? NSNotFound
                                             : 0;
    auto now = selectedViewController();
    tabBar()->setSelectedItem(now ? now->tabBarItem() : nullptr);
    show(old, now);
    for (const auto& c : arriving) c->didMoveToParentViewController(this);
}

void UITabBarController::setSelectedIndex(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (index >= childViewControllers().size()) return;
    auto from = selectedViewController();
    // The range check above guarantees that the new selection is not null. Choosing the current
    // index again ends early in show(), without appearance calls.
    selectedIndex_ = index;
    auto to = selectedViewController();
    tabBar()->setSelectedItem(to->tabBarItem());
    show(from, to);
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller) {
    ORV_DCHECK_MAIN_THREAD();
    const auto& list = childViewControllers();
    auto it = std::find(list.begin(), list.end(), controller);
    if (it != list.end()) setSelectedIndex(static_cast<uint64_t>(it - list.begin()));
}

void UITabBarController::tapTabAtIndex(uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (index >= childViewControllers().size()) return;
    // The delegate may release this controller or change its screens during the calls below, so
    // both the controller and the target are held until the end.
    auto keep = shared_from_this();
    auto target = childViewControllers()[index];
    auto d = delegate();
    if (d && !d->tabBarControllerShouldSelectViewController(*this, *target)) return;
    setSelectedIndex(index);
    // The delegate is fetched again because the selection change may have replaced or released it.
    if (auto d2 = delegate()) d2->tabBarControllerDidSelectViewController(*this, *target);
}

void UITabBarController::show(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to) {
    if (from == to) return;
    // Taken once, so that the begin and end calls below stay paired even if visibility changes in
    // between.
    const bool onScreen = isViewLoaded() && isViewVisible();
    const auto& container = viewIfLoaded();
    if (container && to) {
        const auto& v = to->view();
        v->setFrame(container->bounds());
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->insertSubviewBelowSubview(v, tabBar().get());
    }
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, false);
        if (to) to->beginAppearanceTransition(true, false);
    }
    // The old view is removed only while it still sits in this container; one that has been moved
    // elsewhere is left alone.
    if (from && from->viewIfLoaded() && container && from->viewIfLoaded()->superview().get() == container.get())
        from->viewIfLoaded()->removeFromSuperview();
    if (onScreen) {
        if (from) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
    }
    updateTabBarVisibility();
}

void UITabBarController::tabBarItemsDidChange() {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& c : childViewControllers()) items.push_back(c->tabBarItem());
    tabBar()->setItems(std::move(items));
    auto s = selectedViewController();
    // Given again after the items, because the selected screen's item may itself be one of those
    // replaced.
    tabBar()->setSelectedItem(s ? s->tabBarItem() : nullptr);
}

void UITabBarController::updateTabBarVisibility() {
    ORV_DCHECK_MAIN_THREAD();
    bool hide = false;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(selectedViewController())) {
        const auto& stack = nav->viewControllers();
        // The loop starts at 1 because the root does not count, and one hiding screen is enough: a
        // hiding screen at 1 keeps the bar away even when the screen at 2 does not ask for it.
        for (size_t i = 1; i < stack.size(); ++i) hide = hide || stack[i]->hidesBottomBarWhenPushed();
    }
    if (hide == tabBar()->isHidden()) return;
    tabBar()->setHidden(hide);
    if (const auto& container = viewIfLoaded()) container->setNeedsLayout();
    // The shown screen's bottom guide changes with the bar.
    if (auto s = selectedViewController(); s && s->viewIfLoaded()) s->viewIfLoaded()->setNeedsLayout();
}

}  // namespace orv
