#include "OrviantaApp.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "account/AccountRegistration.h"
#include "account/about/AppStoreHelper.h"
#include "account/login/VXRLoginRegisterViewController.h"
#include "app/AppDelegate.h"
#include "app/AppFrameRegistration.h"
#include "app/KSVApplicationPlatformUI.h"
#include "app/UIApplicationLaunchOptions.h"
#include "app/VXRUrlAdapters.h"
#include "app/VXRUrlRouter.h"
#include "destinations/DestinationsRegistration.h"
#include "destinations/VXRDestinationViewController.h"
#include "discovery/DiscoveryRegistration.h"
#include "discovery/VXRBaseBrowserController.h"
#include "discovery/VXRWebTrust.h"
#include "guides/GuidesRegistration.h"
#include "guides/download/KSVDownloadManager.h"
#include "guides/reader/VXRErrorCorrectViewController.h"
#include "places/PlacesRegistration.h"
#include "places/VXRPOIDetailViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ImageCache.h"
#include "platform/foundation/UrlText.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIRegistration.h"
#include "sdk/SdkRegistration.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/patch/KSVLuaPatcher.h"
#include "store/StoreRegistration.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/images/ImagePersistence.h"
#include "views/ViewsRegistration.h"

using namespace orv::sdk;
using namespace orv::store;
using namespace orv::views;
using namespace orv::app;
using namespace orv::guides;
using namespace orv::account;

namespace orv::app {

Json launchOptionsFor(const LaunchRequest& request) {
    Json options = Json::object();
    if (!request.url.empty()) options[UIApplicationLaunchOptionsURLKey] = request.url;
    if (!request.sourceApplication.empty())
        options[UIApplicationLaunchOptionsSourceApplicationKey] = request.sourceApplication;
    if (request.remoteNotification)
        options[UIApplicationLaunchOptionsRemoteNotificationKey] = *request.remoteNotification;
    return options;
}

namespace {

// "http(s)://host[:port]" and nothing after it but an optional "/".
bool normaliseBaseUrl(std::string url, std::string& out, std::string& why) {
    if (!url.empty() && url.back() == '/') url.pop_back();
    std::string rest;
    if (url.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else if (url.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else {
        why = "the service URL must start with http:// or https://";
        return false;
    }
    if (rest.empty()) {
        why = "the service URL has no host";
        return false;
    }
    for (unsigned char c : rest) {
        if (c <= ' ' || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' || c >= 0x7f) {
            why = "the service URL must be scheme://host[:port] without a path";
            return false;
        }
    }
    out = std::move(url);
    return true;
}

}  // namespace

bool pointBundleAtService(const std::string& baseUrl, std::string* error) {
    std::string url, why;
    if (!normaliseBaseUrl(baseUrl, url, why)) {
        if (error) *error = why;
        return false;
    }
    Bundle& bundle = Bundle::mainBundle();
    for (const char* key : info_keys::kServiceHostKeys) bundle.setInfoValue(key, url);
    for (const char* key : info_keys::kServiceURLTemplateKeys) {
        // The template's path and query stay; its scheme and host become the service's.
        const std::string value = bundle.infoString(key);
        const size_t scheme = value.find("://");
        const size_t path = scheme == std::string::npos ? std::string::npos : value.find('/', scheme + 3);
        bundle.setInfoValue(key, url + (path == std::string::npos ? std::string() : value.substr(path)));
    }
    // The sharing kit's sample account shows its picture only from a service on this machine.
    ShareKit::shared().setSampleAvatarUrl(isLoopbackBaseUrl(url) ? url + kShareKitSampleAvatarPath : "");
    // The service stands in for the maker's sites: its pages may drive the application.
    discovery::VXRWebTrust::addTrustedOrigin(url);
    return true;
}

bool isLoopbackBaseUrl(const std::string& baseUrl) {
    std::string url, why;
    if (!normaliseBaseUrl(baseUrl, url, why)) return false;
    std::string authority = url.substr(url.find("://") + 3);
    std::string host;
    if (authority.front() == '[') {
        size_t end = authority.find(']');
        if (end == std::string::npos) return false;
        host = authority.substr(0, end + 1);
        authority.erase(0, end + 1);
        if (!authority.empty() && authority.front() != ':') return false;
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal parts.
    int parts = 0;
    size_t at = 0;
    while (at <= host.size()) {
        size_t dot = host.find('.', at);
        std::string part = host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        if (++parts == 1 && part != "127") return false;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

void restrictNetworkToLoopback() {
    // The switch is an environment setting, so that the processes this one starts (the web
    // engine's) keep to it too; the HTTP client reads it once, at its first transfer.
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
}

namespace {

// The store page over the top-most screen; false when nothing is on screen to show it over
// (the store page would hand its link to the system, which would come back here).
bool presentStorePage(int64_t appId) {
    if (!AppStoreHelper::topMostViewController()) return false;
    return AppStoreHelper::openAppInfoPage(std::to_string(appId));
}

// The files this program writes through a temporary beside them, folder by folder: by name,
// or by the shape of the names it gives (a cache names its entries by their key's MD5). A
// temporary of any other file is someone else's, however it is named.
struct WrittenFiles {
    std::string folder;
    std::function<bool(std::string_view name)> ours;
};

std::vector<WrittenFiles> filesWrittenThroughTemporaries() {
    auto byName = [](std::vector<std::string> paths) {
        std::vector<std::string> names;
        for (const std::string& path : paths) names.push_back(path.substr(path.find_last_of('/') + 1));
        return [names](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    };
    const std::string seeds = DataCenter::cacheResourceFolder();
    return {
        {Sandbox::preferencesDirectory(), byName({UserDefaults::standardPath()})},
        // The keychain may live outside the home, beside other files.
        {parentDirectory(Keychain::defaultPath()), byName({Keychain::defaultPath()})},
        {Sandbox::libraryDirectory(), byName({CachedImagePersistenceManager::kUrlListFileName, kWZKFirstInstallMarker})},
        {Sandbox::documentsDirectory(), byName({KSVUserInfo::cachePathOfMyUserInfo()})},
        {Sandbox::temporaryDirectory(),
         [messages = byName({KSVMessageCenter::messageListPath(), KSVMessageCenter::readFlagsPath()})](std::string_view name) {
             return messages(name) || guides::VXRErrorCorrectViewController::isScreenPictureName(name);
         }},
        {Sandbox::managedImageCacheDirectory(), ImageCache::isCachedFileName},
        {ImageCache::defaultDiskCachePath(),
         [seeds](std::string_view name) {
             const auto seed = safeJoin(seeds, name);
             return ImageCache::isCachedFileName(name) || (seed && fileExists(*seed) && !isDirectory(*seed));
         }},
        // The marks of the SQLite stores' checks lie beside them.
        {DataCenter::workshopPath(),
         byName({unsoundMarkPathFor(DataCenter::mainDatabasePath()), unsoundMarkPathFor(CacheDB::database())})},
        // A download's resume record lies beside its partial file ("<name>.download.plist"),
        // the task store's mark beside it.
        {guides::KSVDownloadManager::cachePath(),
         [taskStore = byName({unsoundMarkPathFor(guides::KSVDownloadManager::storePath())})](std::string_view name) {
             return name.ends_with(".download.plist") || taskStore(name);
         }},
        {KSVLuaPatcher::patchCacheDirectory(),
         [](std::string_view name) { return KSVLuaPatcher::isPatchArchiveName(std::string(name)); }},
    };
}

// Removes the temporaries that writes of our files cut short by a kill left beside them (the
// process ended between a temporary's making and its rename); nothing else ever would. Each
// one removed is said. Before any store is written: the home is this process's alone
// (Sandbox::lockHome).
void removeLeftoverWrites() {
    for (const WrittenFiles& files : filesWrittenThroughTemporaries())
        for (const std::string& name : removeWriteTemporaries(files.folder, files.ours))
            logWarning(kStoreLogTag, "removed " + joinPath(files.folder, name) + ", the temporary of a write cut short");
}

// Where URLs handed to the system go besides the record: nowhere (a script run), or the
// desktop's opener (the program's window; an empty launcher when the desktop has none).
std::optional<DesktopUrlLauncher>& desktopHandOver() {
    static std::optional<DesktopUrlLauncher> launcher;
    return launcher;
}

constexpr double kUnopenedLineSeconds = 4;
// The launch's line stays longer: the window shows its first frame a while after the launch.
constexpr double kUnopenedLaunchLineSeconds = 10;

// Text near the bottom of the key window, above where a tab bar would be (clear of the
// navigation bar's buttons and the tab bar's), gone after a few seconds: `lines` lines, the
// last cut at its end, so that the scheme and the address a person reads first stay whole.
void showBottomLines(const std::string& text, int lines, double seconds) {
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    const Rect bounds = window->bounds();
    constexpr double kTabBarHeight = 49, kLineHeight = 28, kMoreLineHeight = 16, kGap = 10;
    const double height = kLineHeight + kMoreLineHeight * (lines - 1);
    auto line = std::make_shared<UILabel>(
        makeRect(10, bounds.size.height - kTabBarHeight - kGap - height, bounds.size.width - 20, height));
    line->setText(text);
    line->setFont(UIFont::systemFontOfSize(13));
    line->setTextColor(UIColor::colorWithWhite(1, 1));
    line->setBackgroundColor(UIColor::colorWithWhite(0, 0.75));
    line->setTextAlignment(NSTextAlignment::Center);
    line->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    line->setNumberOfLines(lines);
    window->addSubview(line);
    std::weak_ptr<UILabel> weak = line;
    FirstShown::afterShownFor(line, seconds, [weak] {
        if (auto shown = weak.lock()) shown->removeFromSuperview();
    });
}

void showUnopenedLine(const std::string& url) { showBottomLines(unopenedUrlLine(url), 1, kUnopenedLineSeconds); }

void handToDesktop(const std::string& url, const std::function<void(bool opened)>& done) {
    const auto& handOver = desktopHandOver();
    // A script run: the record is all the device does, and the URL counts as opened.
    if (!handOver || readUrlText(url).scheme == kVXRAppUrlScheme) {
        done(true);
        return;
    }
    auto finished = [url, done](bool opened) {
        if (!opened) {
            logWarning("orvianta", "no program of the desktop opened " + url);
            showUnopenedLine(url);
        }
        done(opened);
    };
    if (*handOver)
        (*handOver)(url, finished);
    else
        finished(false);
}

// The path of an executable file called `name` in a folder of `folders` (":" between two);
// "" when there is none.
std::string findOnPath(const std::string& name, const std::string& folders) {
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Starts `argv` without a shell, reading nothing of the terminal and holding none of this
// process's files, and reaps it on a thread of its own when it ends; `ended` learns, on the
// main run loop, whether it started and ended with success. It leads a session of its own: what
// it leaves running (a browser a person opened) is no part of this process's session and
// outlives it, and what it leaves that ends under this process is reaped
// (platform/foundation/Orphans.h).
void startDetached(const std::vector<std::string>& argv, std::function<void(bool succeeded)> ended) {
    auto tell = [ended = std::move(ended)](bool succeeded) {
        if (ended) dispatchMain([ended, succeeded] { ended(succeeded); });
    };
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        tell(false);
        return;
    }
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        tell(false);
        return;
    }
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        tell(false);
        return;
    }
    std::thread([pid, tell] {
        int status = 0;
        pid_t reaped;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        tell(reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
}

}  // namespace

std::string unopenedUrlLine(const std::string& url) {
    // As a person reads it: the escapes decoded where they make text, a line break or other
    // control character a blank (the line is one line).
    std::string shown = percentDecoded(url);
    if (!isValidUtf8(shown)) shown = url;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    // Its start only: the label shows two lines at most, and laying out a page's worth of
    // text that nobody sees would hold the first frame.
    size_t at = 0;
    for (size_t characters = 0; at < shown.size() && characters < kUnopenedUrlShownCharacters; ++characters) {
        char32_t character = 0;
        const size_t length = utf8Sequence(shown, at, &character);
        at += length > 0 ? length : 1;
    }
    if (at < shown.size()) shown = shown.substr(0, at) + "…";
    return "无法打开：" + shown;
}

std::string unopenedLaunchUrlText(const std::string& url, bool opened) {
    if (!VXRUrlRouter::route(url).opensForOtherApplication())
        return std::string(kLaunchUrlOnlyOwnLine) + "\n" + unopenedUrlLine(url);
    if (opened) return "";
    return std::string(kNoScreenForLinkText) + "\n" + unopenedUrlLine(url);
}

std::string unwritableHomeLine() {
    const ErrorPtr refused = writeRefusalAt(Sandbox::homeDirectory());
    if (!refused) return "";
    return storageFaultOf(refused) == StorageFault::ReadOnly ? kReadOnlyHomeLine : kUnwritableHomeLine;
}

std::string defaultSearchPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

DesktopUrlLauncher findDesktopUrlLauncher(const std::string& searchPath) {
    if (std::string opener = findOnPath("xdg-open", searchPath); !opener.empty())
        return [opener](const std::string& url, std::function<void(bool)> done) {
            startDetached({opener, url}, std::move(done));
        };
    if (std::string gio = findOnPath("gio", searchPath); !gio.empty())
        return [gio](const std::string& url, std::function<void(bool)> done) {
            startDetached({gio, "open", url}, std::move(done));
        };
    return {};
}

void handSystemUrlsToDesktop(DesktopUrlLauncher launcher) { desktopHandOver() = std::move(launcher); }

void registerAllLayers() {
    // Lowest layer first: the upper layers' registrations name classes of the lower ones.
    orv::orv_ui_registerAll();
    orv::sdk::orv_sdk_registerAll();
    orv::store::orv_store_registerAll();
    orv::views::orv_views_registerAll();
    // The places, guides, destinations and web pages before the frame, whose screen registry
    // names their screens (the discovery layer registers the frame too).
    orv::places::orv_places_registerAll();
    orv::guides::orv_guides_registerAll();
    orv::destinations::orv_destinations_registerAll();
    orv::discovery::orv_discovery_registerAll();
    orv::app::orv_app_frame_registerAll();
    orv::account::orv_account_registerAll();
    // The web pages' sign-in links, the place page's favourite and the destination's "want to
    // go" open the account layer's sign-in screens.
    auto presentSignIn = [](const std::shared_ptr<orv::app::VXRClickTrigger>& trigger, std::function<void(bool)> result) {
        orv::account::VXRLoginRegisterViewController::presentWithClickTrigger(trigger, std::move(result));
    };
    orv::discovery::VXRBaseBrowserController::setSignInPresenter(presentSignIn);
    orv::places::VXRPOIDetailViewController::setSignInPresenter(presentSignIn);
    orv::destinations::VXRDestinationViewController::setSignInPresenter(presentSignIn);
    // This device's store is the account layer's store page: the web pages' store links show
    // it, and so does a store link handed to the system (the rating's, say).
    orv::discovery::VXRBaseBrowserController::setStorePagePresenter([](int64_t appId, std::function<void(bool)> shown) {
        const bool presented = presentStorePage(appId);
        if (shown) shown(presented);
    });
    UIApplication::sharedApplication()->setOpenedURLHandler([](const std::string& url,
                                                               std::function<void(bool)> done) {
        if (!orv::discovery::VXRBaseBrowserController::isAppStoreLink(url)) {
            handToDesktop(url, done);
            return;
        }
        const auto appId = orv::discovery::VXRBaseBrowserController::getAppID(url);
        // The store opens once the call that handed the link over has returned.
        if (appId) dispatchMain([id = *appId] { presentStorePage(id); });
        done(appId.has_value());
    });
}

bool launchApplication(const Json& launchOptions, std::string* error) {
    if (ErrorPtr failed = Sandbox::prepare()) {
        if (error) *error = "cannot prepare the home folder: " + failed->description();
        return false;
    }
    removeLeftoverWrites();
    // SQLite opens no file by a path past its limit: a home that deep keeps none of its
    // databases, which is said here, once.
    checkStorePathsFit(Sandbox::homeDirectory(), {store::DataCenter::mainDatabasePath(), store::CacheDB::database(),
                                                  guides::KSVDownloadManager::storePath()});
    // The guide layer's registration makes the download list, which reads the download tasks'
    // store: that reading runs on the store's queue while the layers below it register.
    guides::KSVDownloadManager::prefetchDefaultTasks();
    registerAllLayers();
    // The service SDK sits beside the UI layer; it reaches the application object (state, key
    // window, push alerts, URLs for the system) through this bridge, which the launch's push
    // handling already needs.
    KSVApplicationPlatform::setShared(std::make_shared<KSVApplicationPlatformUI>());

    const auto& application = UIApplication::sharedApplication();
    // The device launches an application in the inactive state and makes it active once the
    // launch handler has returned; moving there before the delegate is set calls nobody.
    if (application->applicationState() == UIApplicationState::Active)
        application->setApplicationState(UIApplicationState::Inactive);
    application->setDelegate(AppDelegate::sharedInstance());
    const bool launched = AppDelegate::sharedInstance()->applicationDidFinishLaunchingWithOptions(
        *application, launchOptions.is_object() ? launchOptions : Json::object());
    application->setApplicationState(UIApplicationState::Active);
    if (!launched) {
        if (error) *error = "the application refused to launch";
        return false;
    }
    // A home that cannot be written keeps none of this run's changes: the window says so once,
    // as the log does, before a change fails.
    std::string text = unwritableHomeLine();
    int lines = text.empty() ? 0 : 1;
    // A URL handed over at the launch that the application does not open (only its own open
    // for another application, and only those a screen shows) is said on the screen, not only
    // in the log.
    if (launchOptions.is_object() && launchOptions.contains(UIApplicationLaunchOptionsURLKey) &&
        launchOptions[UIApplicationLaunchOptionsURLKey].is_string()) {
        const std::string unopened =
            unopenedLaunchUrlText(launchOptions[UIApplicationLaunchOptionsURLKey].get<std::string>(),
                                  AppDelegate::sharedInstance()->launchUrlOpened().value_or(false));
        if (!unopened.empty()) {
            text += (text.empty() ? "" : "\n") + unopened;
            lines += 2;
        }
    }
    if (!text.empty()) showBottomLines(text, lines, kUnopenedLaunchLineSeconds);
    return true;
}

}  // namespace orv::app
