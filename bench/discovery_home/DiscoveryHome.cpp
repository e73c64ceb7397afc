#include "DiscoveryHome.h"

#include <filesystem>
#include <memory>

#include "OrviantaApp.h"
#include "platform/foundation/JsonValue.h"
#include "app/AppDelegate.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"

namespace orvbench {

namespace {

std::shared_ptr<orv::discovery::VXRDiscoveryViewController> discoveryHome() {
    auto tabs = orv::app::AppDelegate::sharedInstance()->tabbarController();
    if (!tabs) return nullptr;
    for (const auto& root : tabs->viewControllers()) {
        auto nav = std::dynamic_pointer_cast<orv::UINavigationController>(root);
        auto first = nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : root;
        if (auto home = std::dynamic_pointer_cast<orv::discovery::VXRDiscoveryViewController>(first)) return home;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<orv::discovery::VXRRecommendBannerView> discoveryBanner() {
    auto home = discoveryHome();
    return home ? home->bannerView() : nullptr;
}

bool showsCachedContent() {
    auto home = discoveryHome();
    auto banner = home ? home->bannerView() : nullptr;
    return home && home->tableView() && home->tableView()->numberOfRowsInSection(0) > 1 && banner &&
           !banner->adsData().empty();
}

double prepareDiscoveryHome(const std::string& url) {
    if (!orv::app::pointBundleAtService(url)) return -1;
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return -2;
    if (!orv::RunLoop::main().runUntil(showsCachedContent, 30)) return -3;
    // The cache writes are posted to the main queue after the replies.
    orv::RunLoop::main().runUntil([] { return false; }, 1.0);
    orv::UserDefaults::standardUserDefaults().synchronize();
    return 0;
}

std::string copyOfHome(const std::string& prepared) {
    namespace fs = std::filesystem;
    const std::string home = prepared + "-run";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::copy(prepared, home, fs::copy_options::recursive, ec);
    return ec ? "" : home;
}

}  // namespace orvbench
