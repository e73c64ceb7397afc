#pragma once
// The application's delegate object: the main window, the tab bar controller and the launch
// time stamp, before which cached lists and random tips count as stale. The launch sequence
// fills it and renews the stamp each time the application becomes active.
//
// The stamp itself is kept by the content store (VXRLaunchDateStamp), which reads it but
// cannot depend on the app layer; this object is its one writer.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"

namespace orv {
class UIWindow;
class UITabBarController;
}  // namespace orv
class VXRNavigationController;

class AppDelegate : public orv::Object {
    ORV_CLASS(AppDelegate, orv::Object)

public:
    // The one delegate of the application, made on first use.
    static const std::shared_ptr<AppDelegate>& sharedInstance();
    // The bundle's "AppstoreID", read once it is present; empty while it is missing (and then
    // read again on the next call).
    static std::string appstoreId();

    const std::shared_ptr<orv::UIWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<orv::UIWindow> window) { window_ = std::move(window); }
    const std::shared_ptr<orv::UITabBarController>& tabbarController() const {
        return tabbarController_;
    }
    void setTabbarController(std::shared_ptr<orv::UITabBarController> controller) {
        tabbarController_ = std::move(controller);
    }

    // The navigation controller of the selected tab, where screens opened from outside (a URL,
    // a push command) are pushed; nothing before the tab bar exists or when the selected tab
    // holds another kind of controller.
    std::shared_ptr<VXRNavigationController> curNavigationController() const;

    // Nothing until the launch sequence set it.
    std::optional<orv::Date> launchDateStamp() const;
    // For the launch sequence and the activation handler: the stamp only moves forward.
    void setLaunchDateStamp(orv::Date stamp);

private:
    std::shared_ptr<orv::UIWindow> window_;
    std::shared_ptr<orv::UITabBarController> tabbarController_;
};
