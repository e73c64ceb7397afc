/*
 * Runs a stack of view controllers with its own transitions, sharing one navigation bar and, if
 * there is one, the tab bar controller's tab bar. Pushing and popping both go through
 * transitionViewController(), which puts the two controllers' views into temporary containers,
 * lets each bar travel with a container or stay put, plays the animation and then rebuilds the
 * normal hierarchy. stack_ and top_ hold what is shown, and tabbarHiddenIndex_ marks the position
 * from which the tab bar is hidden. A push updates them before the transition, a pop after it.
 */
#include "app/VXRAnimationNavigationController.h"

#include <algorithm>

#include "app/VXRNavigationController.h"
#include "app/VXRPushAnimation.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"

namespace orv::app {

namespace {

const char kAnimationNavigationKey[] = "UIViewControllerVXRNavigationControllerKey";
// These two properties sit on a focus view while it is lifted out for an animation; the finish
// step reads and clears them.
const char kFocusViewOldIndex[] = "FocusViewOldIndex";
const char kFocusViewOldSuperView[] = "FocusViewOldSuperView";
constexpr double kBarHeight = 44;

int64_t indexInSuperview(const orv::UIView& view) {
    auto super = view.superview();
    if (!super) return -1;
    const auto& subs = super->subviews();
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i].get() == &view) return static_cast<int64_t>(i);
    return -1;
}

}  // namespace

VXRAnimationNavigationController::VXRAnimationNavigationController()
    : navigationBarClass_(orv::UINavigationBar::staticClassName()), toolbarClass_(orv::UIToolbar::staticClassName()) {}

std::shared_ptr<VXRAnimationNavigationController> VXRAnimationNavigationController::initWithNavigationBarClass(
    const std::string& navigationBarClass, const std::string& toolbarClass) {
    auto nav = std::make_shared<VXRAnimationNavigationController>();
    nav->navigationBarClass_ = navigationBarClass;
    nav->toolbarClass_ = toolbarClass;
    return nav;
}

std::shared_ptr<VXRAnimationNavigationController> VXRAnimationNavigationController::initWithRootViewController(
    const std::shared_ptr<orv::UIViewController>& root) {
    auto nav = initWithNavigationBarClass(orv::UINavigationBar::staticClassName(), orv::UIToolbar::staticClassName());
    // Loading the view runs viewDidLoad(), which calls shared_from_this(), so a shared_ptr must
    // already own the controller at this point.
    nav->view();
    nav->pushViewController(root, false);
    return nav;
}

void VXRAnimationNavigationController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIApplication::sharedApplication()->setStatusBarStyle(orv::UIStatusBarStyle::BlackOpaque);
    const double w = view()->bounds().size.width;
    // The toolbar, of the class given at creation, waits above the visible area.
    toolbar_ = toolbarClass_ == orv::UIToolbar::staticClassName() ? std::make_shared<orv::UIToolbar>()
                                                                   : orv::ClassRegistry::create<orv::UIToolbar>(toolbarClass_);
    if (toolbar_) {
        toolbar_->setFrame(orv::makeRect(0, -44, w, 44));
        toolbar_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
        view()->addSubview(toolbar_);
    } else {
        orv::logWarning("VXRAnimationNavigationController", "no toolbar of the class \"" + toolbarClass_ + "\"");
    }
    navigationBar_ = std::make_shared<orv::UINavigationBar>(orv::makeRect(0, 0, w, kBarHeight));
    // This controller owns the bar and the bar keeps the handler, so a strong capture would form a
    // cycle and neither would be freed.
    navigationBar_->setBackHandler([weak = std::weak_ptr<VXRAnimationNavigationController>(
                                        std::static_pointer_cast<VXRAnimationNavigationController>(shared_from_this()))] {
        if (auto self = weak.lock()) self->navigationBarPop();
    });
    view()->addSubview(navigationBar_);
}

void VXRAnimationNavigationController::pushViewController(const std::shared_ptr<orv::UIViewController>& controller,
                                                          bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // An empty name means no animation: the transition is started with animated set either way,
    // and the name decides.
    pushViewController(controller, animated ? "VXRScrollPlusAnimation" : "", {});
}

void VXRAnimationNavigationController::pushViewController(const std::shared_ptr<orv::UIViewController>& controller,
                                                          const std::string& animation,
                                                          std::vector<std::shared_ptr<orv::UIView>> focus) {
    ORV_DCHECK_MAIN_THREAD();
    if (!controller) return;
    view();
    auto cur = top_;
    if (cur) cur->view();
    controller->view();
    if (cur) {
        // Both are stored on the controller being covered, not on the new one, so that a later pop
        // back to it finds the same animation and plays it reversed.
        setFocusViews(*cur, std::move(focus));
        setPushAnimationClassName(*cur, animation);
    }
    // The size before push_back is the index the new controller will get. Only the first hiding
    // controller sets the mark: pushed as the third, it sets 2, and later pushes leave that alone.
    if (tabBarController() && tabbarHiddenIndex_ == -1 && controller->hidesBottomBarWhenPushed())
        tabbarHiddenIndex_ = static_cast<int32_t>(stack_.size());
    top_ = controller;
    stack_.push_back(controller);
    controller->setAssignProperty(std::static_pointer_cast<VXRAnimationNavigationController>(shared_from_this()),
                                  kAnimationNavigationKey);
    transitionViewController(cur, controller, true, false);
}

// Gives an empty result for a controller that is null, not in the stack or already on top.
// Otherwise the removed controllers come back in stack order, the old top last.
std::vector<std::shared_ptr<orv::UIViewController>> VXRAnimationNavigationController::popToViewController(
    const std::shared_ptr<orv::UIViewController>& controller, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    if (!controller || it == stack_.end() || controller == top_) return {};
    // Must run before the stack is cut: it asks isTabbarHidden() about the leaving controller too,
    // and one no longer in the stack would get the general answer instead of its own.
    transitionViewController(controller, top_, animated, true);
    std::vector<std::shared_ptr<orv::UIViewController>> removed(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    top_ = controller;
    // With a mark of 2, a pop to position 1 goes below it, so it is reset and a later push can set
    // it again; a pop to position 2 keeps it.
    if (!isTabbarHidden(controller.get())) tabbarHiddenIndex_ = -1;
    return removed;
}

std::shared_ptr<orv::UIViewController> VXRAnimationNavigationController::popViewControllerAnimated(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (stack_.size() < 2) return nullptr;
    auto removed = popToViewController(stack_[stack_.size() - 2], animated);
    return removed.empty() ? nullptr : removed.back();
}

std::vector<std::shared_ptr<orv::UIViewController>> VXRAnimationNavigationController::popToRootViewControllerAnimated(
    bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (stack_.size() < 2) return {};
    return popToViewController(stack_.front(), animated);
}

void VXRAnimationNavigationController::setViewControllers(
    const std::vector<std::shared_ptr<orv::UIViewController>>& controllers, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (controllers.empty()) return;
    // The push appends the last controller to the old stack and runs its transition; the
    // assignment after it then replaces that stack. In the opposite order the last controller
    // would stand in the stack twice.
    pushViewController(controllers.back(), animated);
    stack_ = controllers;
    top_ = controllers.back();
}

std::shared_ptr<orv::UIViewController> VXRAnimationNavigationController::visibleViewController() const {
    ORV_DCHECK_MAIN_THREAD();
    if (top_) return top_;
    return presentedViewController();
}

// Without a tab bar the answer is true. A controller in the stack is judged by its position
// against the mark; a null or unknown one gets whether a mark is set at all.
bool VXRAnimationNavigationController::isTabbarHidden(const orv::UIViewController* controller) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!tabBarView()) return true;
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == controller; });
    if (!controller || it == stack_.end()) return tabbarHiddenIndex_ != -1;
    return tabbarHiddenIndex_ != -1 && (it - stack_.begin()) >= tabbarHiddenIndex_;
}

// The first flag is for the lower controller, the second for the upper. The result is 3 if both
// show the bar, 0 if only the lower does, 1 if only the upper does and 2 if neither does.
int32_t VXRAnimationNavigationController::elementStateWithCurShow(bool curShow, bool pushShow) {
    if (curShow) return pushShow ? 3 : 0;
    return pushShow ? 1 : 2;
}

// Tells when the bar's items change: 0 before the animation, 1 alongside it, 2 after it. A bar
// that leaves with its container keeps its old items until it is gone, and one that arrives must
// already have the new ones. So in state 0, where only the lower controller shows the bar, a push
// gives 2 and a pop gives 0; state 1 is the mirror image.
int32_t VXRAnimationNavigationController::pushTimeWithShowState(int32_t state, bool reversed) {
    switch (state) {
        case 0: return reversed ? 0 : 2;
        case 1: return reversed ? 2 : 0;
        case 2: return 0;
        default: return 1;
    }
}

std::shared_ptr<orv::UIView> VXRAnimationNavigationController::tabBarView() const {
    auto tabs = tabBarController();
    return tabs ? std::static_pointer_cast<orv::UIView>(tabs->tabBar()) : nullptr;
}

// Builds a container for one controller's view. A bar that is shown but not added stays outside,
// so the container leaves room for it; an added bar moves inside and the view makes room instead.
// With a root 568 high, a navigation bar of 44 and a tab bar of 49, the first way gives a
// container from 44 to 519 filled by the view, the second a full container with the view from 44
// to 519. The view covers the same area on screen both ways.
std::shared_ptr<orv::UIView> VXRAnimationNavigationController::getViewByShowNavigation(
    bool showNavigation, bool addNavigation, bool showTabbar, bool addTabbar, const std::shared_ptr<orv::UIView>& baseView) {
    ORV_DCHECK_MAIN_THREAD();
    const double W = view()->bounds().size.width, H = view()->bounds().size.height;
    const double N = navigationBar_ ? navigationBar_->bounds().size.height : kBarHeight;
    auto tabBar = tabBarView();
    const double T = tabBar ? tabBar->bounds().size.height : 0;
    const double top = showNavigation && !addNavigation ? N : 0;
    const double limit = showTabbar && !addTabbar ? H - T : H;
    auto container = std::make_shared<orv::UIView>(orv::makeRect(0, top, W, limit - top));
    if (navigationBar_) {
        if (addNavigation) container->addSubview(navigationBar_);
        navigationBar_->setFrame(orv::makeRect(0, 0, navigationBar_->bounds().size.width, N));
    }
    const double ch = container->bounds().size.height;
    if (addTabbar && tabBar) {
        container->addSubview(tabBar);
        tabBar->setFrame(orv::makeRect(tabBar->frame().origin.x, ch - T, tabBar->bounds().size.width, T));
    }
    if (baseView) {
        container->addSubview(baseView);
        baseView->setFrame(orv::makeRect(0, addNavigation ? N : 0, W, ch - (addTabbar ? T : 0) - (addNavigation ? N : 0)));
    }
    return container;
}

void VXRAnimationNavigationController::pushNavigationItem(const std::shared_ptr<orv::UIViewController>& controller,
                                                          bool animated, bool reversed) {
    ORV_DCHECK_MAIN_THREAD();
    if (!navigationBar_) return;
    auto items = navigationBar_->items();
    if (!reversed) {
        if (controller) items.push_back(controller->navigationItem());
    } else if (!items.empty()) {
        items.pop_back();
    }
    navigationBar_->setItems(std::move(items), animated);
}

bool VXRAnimationNavigationController::isNavigationBarHidden() const {
    ORV_DCHECK_MAIN_THREAD();
    return !navigationBar_ || navigationBar_->alpha() < 0.5;
}

// Only the opacity changes, so a hidden bar keeps its place and frame. Animation is switched off
// to keep the change out of any animation block around the call.
void VXRAnimationNavigationController::setNavigationBarHidden(bool hidden, bool) {
    ORV_DCHECK_MAIN_THREAD();
    if (navigationBar_) orv::UIView::performWithoutAnimation([&] { navigationBar_->setAlpha(hidden ? 0.0 : 1.0); });
}

// A is the lower controller and B the upper one in both directions; reversed means a pop, where A
// arrives and B leaves. A is null on the first push.
void VXRAnimationNavigationController::transitionViewController(const std::shared_ptr<orv::UIViewController>& A,
                                                                const std::shared_ptr<orv::UIViewController>& B,
                                                                bool animated, bool reversed) {
    ORV_DCHECK_MAIN_THREAD();
    auto app = orv::UIApplication::sharedApplication();
    app->beginIgnoringInteractionEvents();
    ++transitions_;
    // Remembered for the finish step, so that each begin call below gets its matching end call
    // even if viewAppear_ changes while the animation runs.
    const bool appear = viewAppear_;
    if (appear) {
        if (A) A->beginAppearanceTransition(reversed, true);
        if (B) B->beginAppearanceTransition(!reversed, true);
    }
    const int32_t navState = elementStateWithCurShow(A && showNavigationBar(*A), B && showNavigationBar(*B));
    const int32_t tabState = elementStateWithCurShow(!isTabbarHidden(A.get()), !isTabbarHidden(B.get()));
    const int32_t navTime = pushTimeWithShowState(navState, reversed);
    setNavigationBarHidden(navState == 2);
    auto tabBar = tabBarView();
    if (tabBar) orv::UIView::performWithoutAnimation([&] { tabBar->setAlpha(tabState == 2 ? 0 : 1); });

    // States 0 and 1 exclude each other, so at most one of the two containers takes a given bar.
    // In state 3 neither does, and the bar stays still while the containers move.
    auto containerA = getViewByShowNavigation(navState == 3 || navState == 0, navState == 0,
                                              tabState == 3 || tabState == 0, tabState == 0,
                                              A ? A->view() : nullptr);
    auto containerB = getViewByShowNavigation(navState == 3 || navState == 1, navState == 1,
                                              tabState == 3 || tabState == 1, tabState == 1,
                                              B ? B->view() : nullptr);
    view()->addSubview(containerA);
    view()->addSubview(containerB);

    std::shared_ptr<VXRPushAnimation> animation;
    std::vector<std::shared_ptr<orv::UIView>> focus;
    const std::string name = A ? pushAnimationClassName(*A) : std::string();
    if (animated && !name.empty()) {
        if (!VXRPushAnimation::isPushAnimationClass(name)) {
            orv::logWarning("VXRAnimationNavigationController", "class 不合法");
        } else {
            focus = focusViews(*A);
            std::vector<orv::Rect> rects;
            for (const auto& f : focus) {
                auto super = f->superview();
                // The rectangle and the index must be read while the view is still in its old
                // parent. Setting the converted frame afterwards keeps it at the same spot on
                // screen under the root view.
                const orv::Rect rect = f->convertRectToView(f->bounds(), view().get());
                rects.push_back(rect);
                f->setRetainNonatomicProperty(std::make_shared<int64_t>(indexInSuperview(*f)), kFocusViewOldIndex);
                f->setAssignProperty(super, kFocusViewOldSuperView);
                f->removeFromSuperview();
                f->setFrame(rect);
                view()->addSubview(f);
            }
            animation = VXRPushAnimation::makeNamed(name);
            if (animation) {
                animation->initWithMainRect(containerA->frame(), rects, 0.3);
                if (reversed) animation = animation->reversedAnimation();
            }
        }
    }
    if (navTime == 0) pushNavigationItem(B, false, reversed);

    std::weak_ptr<VXRAnimationNavigationController> weak =
        std::static_pointer_cast<VXRAnimationNavigationController>(shared_from_this());
    const bool hadAnimation = animation != nullptr;
    // Keeps the controllers and containers alive until it has run, but holds this controller only
    // weakly, so a pending animation does not prolong its life.
    auto finish = [weak, A, B, containerA, containerB, focus, hadAnimation, navTime, appear, reversed] {
        auto self = weak.lock();
        if (self) {
            // Goes backwards because each index was taken after the earlier views had been
            // removed. Siblings at 2 and 3 both record 2; putting back the second at 2 and then
            // the first at 2 restores the order.
            if (hadAnimation)
                for (auto it = focus.rbegin(); it != focus.rend(); ++it) {
                    const auto& f = *it;
                    auto super = f->getAssociativeValue<orv::UIView>(kFocusViewOldSuperView);
                    auto index = f->getAssociativeValue<int64_t>(kFocusViewOldIndex);
                    if (super) {
                        const orv::Rect onScreen = f->convertRectToView(f->bounds(), super.get());
                        super->insertSubview(f, index ? *index : 0);
                        f->setFrame(onScreen);
                    }
                    f->setRetainNonatomicProperty(nullptr, kFocusViewOldIndex);
                    f->setAssignProperty(nullptr, kFocusViewOldSuperView);
                }
            auto& root = *self->view();
            if (self->navigationBar_) {
                // The bars leave the containers before these are removed, and the navigation bar
                // must be in the root view before the staying view can be inserted below it.
                root.addSubview(self->navigationBar_);
                self->navigationBar_->setFrame(orv::makeRect(0, 0, root.bounds().size.width,
                                                             self->navigationBar_->bounds().size.height));
            }
            if (auto tabs = self->tabBarController()) {
                auto bar = tabs->tabBar();
                auto& tabsView = *tabs->view();
                tabsView.addSubview(bar);
                bar->setFrame(orv::makeRect(bar->frame().origin.x, tabsView.bounds().size.height - bar->bounds().size.height,
                                            bar->bounds().size.width, bar->bounds().size.height));
                // The controller that stays decides: A after a pop, B after a push.
                const bool hidden = reversed ? self->isTabbarHidden(A.get()) : self->isTabbarHidden(B.get());
                if (hidden) orv::UIView::performWithoutAnimation([&] { bar->setAlpha(0); });
            }
            const auto& stays = reversed ? A : B;
            const auto& leaves = reversed ? B : A;
            if (stays) {
                auto v = stays->view();
                const orv::Rect onScreen = v->convertRectToView(v->bounds(), &root);
                root.insertSubviewBelowSubview(v, self->navigationBar_.get());
                v->setFrame(onScreen);
            }
            // The check avoids loading a view merely to remove it.
            if (leaves && leaves->isViewLoaded()) leaves->view()->removeFromSuperview();
            containerA->removeFromSuperview();
            containerB->removeFromSuperview();
            if (navTime == 2) self->pushNavigationItem(B, false, reversed);
            if (appear) {
                if (A) A->endAppearanceTransition();
                if (B) B->endAppearanceTransition();
            }
            --self->transitions_;
        }
        // Stands outside the check on self, because the begin call was made on the application; it
        // would go on ignoring input if this controller were gone by now.
        orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    };
    // Without an animation the finish step runs at once, so the hierarchy is already settled when
    // a push or pop returns.
    if (!animation) {
        if (navTime == 1) pushNavigationItem(B, false, reversed);
        finish();
        return;
    }
    VXRPushAnimationFactory::animation(animation, containerA, containerB, focus, finish);
    if (navTime == 1) pushNavigationItem(B, true, reversed);
}

void VXRAnimationNavigationController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // True from here until viewDidDisappear(). Transitions outside that span send no appearance
    // calls; the controller then on top gets them from these four methods when the container
    // itself appears.
    viewAppear_ = true;
    if (top_) top_->beginAppearanceTransition(true, animated);
}

void VXRAnimationNavigationController::viewDidAppear(bool) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto tabs = tabBarController()) {
        const orv::Rect f = view()->frame();
        const double h = tabs->view()->bounds().size.height;
        // The containers reserve the tab bar's height themselves, so this view needs the full
        // height of the tab controller's view. If that is 568 and this view ends at 519, the test
        // 519 < 569 holds and the subviews other than the tab bar are stretched to the full
        // bounds.
        if (f.origin.y + f.size.height < h + 1)
            for (const auto& sub : tabs->view()->subviews())
                if (!sub->isKindOfClass("UITabBar")) sub->setFrame(tabs->view()->bounds());
    }
    if (top_) top_->endAppearanceTransition();
}

void VXRAnimationNavigationController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (top_) top_->beginAppearanceTransition(false, animated);
}

void VXRAnimationNavigationController::viewDidDisappear(bool) {
    ORV_DCHECK_MAIN_THREAD();
    viewAppear_ = false;
    if (top_) top_->endAppearanceTransition();
}

// Reads the property that pushViewController() sets on each controller it pushes, so both must use
// the same key.
std::shared_ptr<VXRAnimationNavigationController> animationNavigationController(const orv::UIViewController& controller) {
    return controller.getAssociativeValue<VXRAnimationNavigationController>(kAnimationNavigationKey);
}

}  // namespace orv::app
