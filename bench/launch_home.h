#pragma once
// A home folder as a person's second start finds it: one launch with the network has cached
// the discovery home's groups and the banner's advertisements (and ended the first run, so
// the welcome tour does not cover the tab). Shared by the benchmarks of a start to the
// discovery home. Main thread only; prepareDiscoveryHome runs in a process of its own.
#include <filesystem>
#include <memory>
#include <string>

#include "OrviantaApp.h"
#include "app/AppDelegate.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"

namespace orvbench {

inline std::shared_ptr<orv::discovery::VXRDiscoveryViewController> discoveryHome() {
    auto tabs = orv::app::AppDelegate::sharedInstance()->tabbarController();
    if (!tabs) return nullptr;
    for (const auto& root : tabs->viewControllers()) {
        auto nav = std::dynamic_pointer_cast<orv::UINavigationController>(root);
        auto first = nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : root;
        if (auto home = std::dynamic_pointer_cast<orv::discovery::VXRDiscoveryViewController>(first)) return home;
    }
    return nullptr;
}

// The home shows its groups and the banner its advertisements.
inline bool showsCachedContent() {
    auto home = discoveryHome();
    auto banner = home ? home->bannerView() : nullptr;
    return home && home->tableView() && home->tableView()->numberOfRowsInSection(0) > 1 && banner &&
           !banner->adsData().empty();
}

// The first launch, against the service at `url`: 0, or a negative step that failed.
inline double prepareDiscoveryHome(const std::string& url) {
    if (!orv::app::pointBundleAtService(url)) return -1;
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return -2;
    if (!orv::RunLoop::main().runUntil(showsCachedContent, 30)) return -3;
    // The cache writes are posted to the main queue after the replies.
    orv::RunLoop::main().runUntil([] { return false; }, 1.0);
    orv::UserDefaults::standardUserDefaults().synchronize();
    return 0;
}

// A fresh copy of the prepared home for one start ("<prepared>-run"); "" when it cannot be made.
inline std::string copyOfHome(const std::string& prepared) {
    namespace fs = std::filesystem;
    const std::string home = prepared + "-run";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::copy(prepared, home, fs::copy_options::recursive, ec);
    return ec ? "" : home;
}

}  // namespace orvbench
