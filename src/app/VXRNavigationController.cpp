/*
 * Runs a stack of screens and decides what a URL opens on it. A URL is routed first, then turned
 * into a registered screen or the in-app browser, and each screen opened this way goes through
 * pushViewController, where tab bar hiding and the depth limit are applied. As its own delegate
 * the controller adds back buttons, which lead to navigationBarPop. The free functions at the end
 * keep per-screen settings as associated values on the screen itself.
 */
#include "app/VXRNavigationController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"
#include "app/VXRUrlAdapters.h"
#include "app/VXRUrlCenter.h"
#include "app/VXRUrlRouter.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "views/UIViewControllerBarButtonItem.h"

namespace orv::app {

namespace {

const char kNavigationTag[] = "VXRNavigationController";

// The in-app browser for a URL, made by name: the browser belongs to a layer above this one.
std::shared_ptr<orv::UIViewController> browserForUrl(const std::string& url) {
    auto browser = orv::ClassRegistry::create("VXRBrowserController");
    if (!browser) return nullptr;
    // The initialiser's answer is used, not the object created above, because an initialiser may
    // refuse by answering null; the cast then passes that null on.
    auto made = orv::callOperation<VXRInitOperation>(*browser, "initWithUrl:",
                                                     VXRInitArguments{orv::Json(url)});
    return std::dynamic_pointer_cast<orv::UIViewController>(made);
}

}  // namespace

std::shared_ptr<VXRNavigationController> VXRNavigationController::initWithNibName() {
    auto nav = std::make_shared<VXRNavigationController>();
    // The delegate is set only once a shared_ptr owns the object, and as a weak reference, so the
    // controller doesn't keep itself alive.
    nav->setDelegate(std::weak_ptr<orv::UINavigationControllerDelegate>(nav));
    return nav;
}

std::shared_ptr<VXRNavigationController> VXRNavigationController::initWithRootViewController(
    const std::shared_ptr<orv::UIViewController>& root) {
    if (!root || !root->isKindOfClass(VXRBaseViewController::staticClassName())) return nullptr;
    auto nav = initWithNibName();
    // Placing the root directly keeps it out of pushViewController, whose rules are for screens
    // above it.
    nav->setViewControllers({root}, false);
    return nav;
}

void VXRNavigationController::pushViewController(
    const std::shared_ptr<orv::UIViewController>& controller, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // An empty stack means this controller becomes the root, which keeps its tab bar.
    if (controller && !viewControllers().empty()) controller->setHidesBottomBarWhenPushed(true);
    // With a limit of 16, a push onto 15 screens gives 16, and the next one replaces the top, so
    // the count stays at 16. A controller that already has a parent, or is itself a navigation
    // controller, isn't swapped in but goes to the platform's push.
    if (controller && viewControllers().size() >= kMaxStackDepth && !controller->parentViewController() &&
        !std::dynamic_pointer_cast<orv::UINavigationController>(controller)) {
        // Screens that keep opening screens (pages sending one another to native screens)
        // would pile up without end, each holding its pages: the newest takes the top's place.
        auto stack = viewControllers();
        orv::logInfo(kNavigationTag, std::to_string(stack.size()) + " screens deep: " + controller->className() +
                                         " takes the place of " + stack.back()->className());
        // The swap is made in a local copy of the stack; nothing changes on screen until
        // setViewControllers takes that copy. The log line above has to come first, while back()
        // is still the old top.
        stack.back() = controller;
        setViewControllers(std::move(stack), animated);
        return;
    }
    orv::UINavigationController::pushViewController(controller, animated);
}

void VXRNavigationController::pushViewControllerWithTrigger(
    const std::shared_ptr<VXRClickTrigger>& trigger,
    const std::shared_ptr<orv::UIViewController>& controller, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // The trigger is set before the push, so whatever the push sets off in the screen already
    // finds it. Other controllers are pushed without one.
    if (auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(controller))
        screen->setTriggerPrevious(trigger);
    pushViewController(controller, animated);
}

bool VXRNavigationController::pushViewControllerWithURL(
    const std::string& urlText, const std::shared_ptr<VXRClickTrigger>& trigger) {
    ORV_DCHECK_MAIN_THREAD();
    const VXRUrlRouting routing = VXRUrlRouter::route(urlText);
    if (routing.route == VXRUrlRoute::System) {
        // A call, a mail or a message: the system's, whoever asked (a push, a list, a page).
        orv::UIApplication::sharedApplication()->openURL(routing.url);
        // True here means the link was handed over: no screen is pushed and no usage event is
        // sent.
        return true;
    }
    // A store link is let through whatever opensScreen() says of it, since the browser can take it
    // further down.
    if (!routing.opensScreen() && routing.route != VXRUrlRoute::AppStore) {
        VXRUrlRouter::logNotOpened(routing, kNavigationTag);
        return false;
    }
    const VXRUrl url = VXRUrl::URLWithString(routing.url);
    auto center = VXRUrlCenter::defaultCenter();
    std::shared_ptr<orv::UIViewController> screen;
    // An unknown URL, an item that yields no screen and an object that isn't a view controller all
    // leave screen null, and the route then decides between refusal and browser.
    if (auto item = center->controllerDataForUrl(url))
        screen = std::dynamic_pointer_cast<orv::UIViewController>(center->controllerForDataItem(item));
    if (!screen) {
        // The browser would only show our own URL back to the user. A store link opens the
        // browser, which shows the store page for it.
        if (routing.route == VXRUrlRoute::Screen) {
            VXRUrlRouter::logNotOpened(routing, kNavigationTag);
            return false;
        }
        screen = browserForUrl(routing.url);
        if (!screen) return false;
    }
    auto base = std::dynamic_pointer_cast<VXRBaseViewController>(screen);
    if (base) base->setTriggerPrevious(trigger);
    pushViewController(screen, true);
    // Sent only after the push, so the paths that return false record no page change. A screen
    // that isn't a VXRBaseViewController has no page name and is reported by its class name.
    VXRClickHelper::event_convert2page_at_trigger(trigger, base ? base->pageName() : screen->className());
    return true;
}

void VXRNavigationController::navigationBarPop() {
    ORV_DCHECK_MAIN_THREAD();
    auto popped = popViewControllerAnimated(true);
    // When nothing was popped the cast gives null and no screen is told.
    if (auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(popped))
        screen->defaultBackButtonClicked(nullptr);
}

void VXRNavigationController::navigationControllerWillShowViewController(
    orv::UINavigationController& nav, orv::UIViewController& controller, bool) {
    ORV_DCHECK_MAIN_THREAD();
    const auto& stack = nav.viewControllers();
    // The root is recognised by identity, not by position count, because it can be shown again
    // while others have been on top of it.
    if (stack.empty() || stack.front().get() == &controller) return;
    if (controller.navigationItem()->leftBarButtonItem()) return;
    // The button's action holds the controller weakly: the controller holds the screen and the
    // screen its button, so a strong capture would close a cycle. If the controller is gone, a tap
    // does nothing.
    std::weak_ptr<orv::Object> weakSelf = weak_from_this();
    setBarButtonWithNormalImg(
        controller, "icon_back", std::nullopt, orv::WeakReference(weakSelf),
        [weakSelf](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
            if (auto self = std::static_pointer_cast<VXRNavigationController>(weakSelf.lock()))
                self->navigationBarPop();
        },
        1);
}

void VXRNavigationController::viewDidLayoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // The platform lays out first, so the search below compares the frames of this pass; it is
    // repeated on every layout.
    orv::UINavigationController::viewDidLayoutSubviews();
    if (auto line = getLineWithBaseView(navigationBar())) line->setHidden(true);
}

std::shared_ptr<orv::UIView> VXRNavigationController::getLineWithBaseView(
    const std::shared_ptr<orv::UIView>& view) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!view) return nullptr;
    // Each level of the recursion measures against its own view's height, not the bar's. In a view
    // 44 high, an image view at y 44 matches and one at 43.5 doesn't, as the threshold is 43.999.
    const double height = view->bounds().size.height;
    for (const auto& subview : view->subviews()) {
        const orv::Point origin = subview->frame().origin;
        if (origin.y >= height - 0.001 &&
            subview->isMemberOfClass(orv::UIImageView::staticClassName()))
            return subview;
        // A subview that doesn't match is searched to the bottom before its next sibling is looked
        // at, and the first hit ends the search.
        if (auto hit = getLineWithBaseView(subview)) return hit;
    }
    return nullptr;
}

std::shared_ptr<orv::UIViewController> VXRNavigationController::rootViewController() const {
    ORV_DCHECK_MAIN_THREAD();
    const auto& stack = viewControllers();
    return stack.empty() ? nullptr : stack.front();
}

// ---- UIViewController(VXRNavigationController) ------------------------------------------------

namespace {
// Each getter and its setter must use the same key, and each setting its own, or one value would
// overwrite another.
const char kShowNavigationBarKey[] = "UIViewControllerPushAnimationShowNavigationBar";
const char kFocusViewsKey[] = "UIViewControllerPushAnimationFocusViews";
const char kPushAnimationClassNameKey[] = "UIViewControllerPushAnimationClassName";
const char kNavigationControllerKey[] = "UIViewControllerVXRNavigationControllerKey";
}  // namespace

bool showNavigationBar(const orv::UIViewController& controller) {
    auto stored = controller.getAssociativeValue<bool>(kShowNavigationBarKey);
    // A missing value is told apart from a stored false, which is why the setter boxes the bool.
    return stored ? *stored : true;
}

void setShowNavigationBar(orv::UIViewController& controller, bool show) {
    controller.setRetainNonatomicProperty(std::make_shared<bool>(show), kShowNavigationBarKey);
}

bool hiddenNavigationBar(const orv::UIViewController& controller) {
    return !showNavigationBar(controller);
}

void setHiddenNavigationBar(orv::UIViewController& controller, bool hidden) {
    // Stored inverted under the one shared key, so the shown and hidden forms can't disagree.
    setShowNavigationBar(controller, !hidden);
}

std::vector<std::shared_ptr<orv::UIView>> focusViews(const orv::UIViewController& controller) {
    using Views = std::vector<std::shared_ptr<orv::UIView>>;
    auto stored = controller.getAssociativeValue<Views>(kFocusViewsKey);
    // The caller gets a copy of the list; adding to it changes nothing on the screen until
    // setFocusViews is called.
    return stored ? *stored : Views{};
}

void setFocusViews(orv::UIViewController& controller, std::vector<std::shared_ptr<orv::UIView>> views) {
    using Views = std::vector<std::shared_ptr<orv::UIView>>;
    controller.setRetainNonatomicProperty(std::make_shared<Views>(std::move(views)), kFocusViewsKey);
}

std::string pushAnimationClassName(const orv::UIViewController& controller) {
    auto stored = controller.getAssociativeValue<std::string>(kPushAnimationClassNameKey);
    // An empty text stands both for a name never set and for one set to empty.
    return stored ? *stored : std::string();
}

void setPushAnimationClassName(orv::UIViewController& controller, const std::string& name) {
    controller.setCopyNonatomicProperty(std::make_shared<std::string>(name), kPushAnimationClassNameKey);
}

std::shared_ptr<orv::UINavigationController> navigationController2(const orv::UIViewController& controller) {
    // An attached controller wins even when the parent has one of its own. With neither an
    // attached one nor a parent, the answer is null.
    if (auto own = controller.getAssociativeValue<orv::UINavigationController>(kNavigationControllerKey))
        return own;
    auto parent = controller.parentViewController();
    return parent ? parent->navigationController() : nullptr;
}

void setNavigationController2(orv::UIViewController& controller,
                              const std::shared_ptr<orv::UINavigationController>& nav) {
    controller.setRetainNonatomicProperty(nav, kNavigationControllerKey);
}

}  // namespace orv::app
