#pragma once
// VXRNavigationController: the stack of screens of one tab. It pushes a screen directly with
// the click trigger that led to it, or for a URL (the URL center and the screen registry give
// a native screen when they can, the in-app browser shows web pages otherwise). It gives every
// screen but the root a back button and hides the tab bar on pushed screens.
//
// Also here, UIViewController(VXRNavigationController): per-screen navigation settings kept
// as values attached to the screen (whether the navigation bar shows; what the animated
// navigation controller reads when the screen is pushed).
//
// Thread-safety: main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "app/VXRUrl.h"
#include "platform/ui/UINavigationController.h"

namespace orv::app { class VXRClickTrigger; }

namespace orv::app {

class VXRNavigationController : public orv::UINavigationController,
                                public orv::UINavigationControllerDelegate {
    ORV_CLASS(VXRNavigationController, orv::UINavigationController)
public:
    VXRNavigationController() = default;
    // A navigation controller that is its own delegate (initWithNibName:bundle:).
    static std::shared_ptr<VXRNavigationController> initWithNibName();
    // Only a VXRBaseViewController (or a subclass) is accepted as root; any other gives null.
    static std::shared_ptr<VXRNavigationController> initWithRootViewController(
        const std::shared_ptr<orv::UIViewController>& root);

    // The most screens the stack holds, the root counted.
    static constexpr size_t kMaxStackDepth = 16;

    // Above the root, the pushed screen hides the tab bar while it shows. On a stack
    // kMaxStackDepth deep it takes the top screen's place instead (said in the log).
    void pushViewController(const std::shared_ptr<orv::UIViewController>& controller,
                            bool animated) override;
    // A VXRBaseViewController gets the trigger as its triggerPrevious first.
    void pushViewControllerWithTrigger(const std::shared_ptr<VXRClickTrigger>& trigger,
                                       const std::shared_ptr<orv::UIViewController>& controller,
                                       bool animated);
    // The registered screen for the URL, else the in-app browser with the URL, pushed with
    // the trigger, then the "convert2page" usage event; a store link opens the browser, which
    // shows its store page. A call, mail or message link is handed to the system
    // (UIApplication::openURL), YES. Any other URL that VXRUrlRouter refuses opens nothing and
    // is logged, NO. An application-scheme URL that names no screen opens nothing either (the
    // browser cannot show the application's own URLs): NO.
    bool pushViewControllerWithURL(const std::string& url,
                                   const std::shared_ptr<VXRClickTrigger>& trigger);
    // Pops the top screen animated, then tells it (defaultBackButtonClicked).
    void navigationBarPop();

    // The delegate: a screen above the root without a left bar item gets the back button.
    void navigationControllerWillShowViewController(orv::UINavigationController& nav,
                                                    orv::UIViewController& controller,
                                                    bool animated) override;
    void navigationControllerDidShowViewController(orv::UINavigationController& nav,
                                                   orv::UIViewController& controller,
                                                   bool animated) override {}
    // Hides the hairline under the navigation bar.
    void viewDidLayoutSubviews() override;
    // The hairline image view under the bar (exactly an image view at the bar's bottom edge),
    // searched depth first; null when there is none.
    std::shared_ptr<orv::UIView> getLineWithBaseView(const std::shared_ptr<orv::UIView>& view) const;

    std::shared_ptr<orv::UIViewController> currentController() const { return topViewController(); }
    std::shared_ptr<orv::UIViewController> rootViewController() const;
};

// ---- UIViewController(VXRNavigationController) ------------------------------------------------
// YES when never set.
bool showNavigationBar(const orv::UIViewController& controller);
void setShowNavigationBar(orv::UIViewController& controller, bool show);
// The negation of showNavigationBar.
bool hiddenNavigationBar(const orv::UIViewController& controller);
void setHiddenNavigationBar(orv::UIViewController& controller, bool hidden);
std::vector<std::shared_ptr<orv::UIView>> focusViews(const orv::UIViewController& controller);
void setFocusViews(orv::UIViewController& controller, std::vector<std::shared_ptr<orv::UIView>> views);
std::string pushAnimationClassName(const orv::UIViewController& controller);
void setPushAnimationClassName(orv::UIViewController& controller, const std::string& name);
// The navigation controller attached to the screen, else its parent's navigation controller.
std::shared_ptr<orv::UINavigationController> navigationController2(const orv::UIViewController& controller);
void setNavigationController2(orv::UIViewController& controller,
                              const std::shared_ptr<orv::UINavigationController>& nav);

}  // namespace orv::app
