/*
 * Drives a first launch against a service until the discovery tab shows fetched content, and fills
 * or copies the home folder that this leaves. The view lookups start at the application's shared
 * delegate, so they find something only once the launch has built its tabs; the same check serves
 * as the wait condition here and as the proof that a later start drew cached content. Preparation
 * has to finish before the folder is copied, since a copy takes whatever is on the disk at that
 * moment.
 */
#include "DiscoveryHome.h"

#include <filesystem>
#include <memory>

#include "OrviantaApp.h"
#include "platform/foundation/JsonValue.h"
#include "app/AppDelegate.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"

namespace orvbench {

namespace {

// Looks at the bottom controller of each tab's navigation stack, so the home is found even with
// other screens pushed over it. A tab without a navigation controller, or with an empty stack, is
// tested itself.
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

// A table with a single row does not count as content. Each missing view gives false, which lets
// runUntil poll this while the screen is still being built.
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
    // The child process leaves through _exit, so no destructor would write the defaults out later.
    orv::UserDefaults::standardUserDefaults().synchronize();
    return 0;
}

std::string copyOfHome(const std::string& prepared) {
    namespace fs = std::filesystem;
    // The name is fixed, so a second copy of the same prepared home replaces the first.
    const std::string home = prepared + "-run";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::copy(prepared, home, fs::copy_options::recursive, ec);
    return ec ? "" : home;
}

double listInstalledGuides(int guides) {
    auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
    if (!db) return -20;
    orv::SqliteTransaction transaction(*db);
    for (int i = 0; i < guides; ++i) {
        const std::string id = std::to_string(300000 + i);
        const std::string title = "攻略" + std::to_string(i);
        orv::Json book = {{"id", id},         {"title", title},           {"ver", "1"},
                          {"size", "1048576"}, {"utime", "1417363200"},    {"mddname", "北京"},
                          {"unique", {"故宫", "长城"}}, {"file", "http://127.0.0.1:9/" + id + ".zip"}};
        if (!orv::store::DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(2),
                                                              {{"title", title}, {"ver", "1"}, {"c_finish", "1"}}, *db))
            return -21;
    }
    if (!transaction.commit()) return -22;
    // Folded whole: the queue's checkpoint, which a log this long starts, would hold this one
    // off (it answers busy, and the rows stay in the log).
    orv::waitForSqliteCheckpoints();
    auto fold = db->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!fold.step() || fold.integer(0) != 0) return -23;
    return 0;
}

}  // namespace orvbench
