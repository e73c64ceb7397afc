/*
 * Puts the windowing classes into the class registry, so that code working through the registry
 * can find them. One function does it all behind a function-local once flag, and callers need no
 * order among themselves. UIApplication is the one class registered with its own factory, so that
 * asking the registry for it yields the shared application object and not a second one.
 */
#include "platform/ui/UIControllerRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILayoutContainerView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

void orv_ui_registerControllers() {
    static std::once_flag once;
    // A caller that arrives during the first run waits here until it finishes, so the
    // registrations are complete whenever this function returns. Should the lambda throw, the flag
    // stays unset and the next call tries again.
    std::call_once(once, [] {
        using namespace orv;
        registerClass<UIWindow>();
        registerClass<UILayoutContainerView>();
        registerClass<UIViewController>();
        registerClass<UINavigationController>();
        registerClass<UITabBarController>();
        registerClass<UINavigationBar>();
        registerClass<UIToolbar>();
        registerClass<UITabBar>();
        registerClass<UITabBarButton>();
        registerClass<UIBarItem>();
        registerClass<UIBarButtonItem>();
        registerClass<UITabBarItem>();
        registerClass<UINavigationItem>();
        registerClass<UIAlertView>();
        registerClass<UIActionSheet>();
        registerClass<UITextField>();
        registerClass<UIGestureRecognizer>();
        registerClass<UITapGestureRecognizer>();
        registerClass<UIPanGestureRecognizer>();
        registerClass<UISwipeGestureRecognizer>();
        registerClass<UILongPressGestureRecognizer>();
        // The one application object is reached through its shared accessor.
        registerClass<UIApplication>([] { return UIApplication::sharedApplication(); });
    });
}
