#pragma once
// The application's delegate object: the main window, the tab bar controller and the launch
// time stamp, before which cached lists and random tips count as stale. The launch sequence
// fills it and renews the stamp each time the application becomes active.
//
// The stamp itself is kept by the content store (VXRLaunchDateStamp), which reads it but
// cannot depend on the app layer; this object is its one writer.
//
// The launch (applicationDidFinishLaunchingWithOptions) starts every shared service in a
// fixed order and records each step's name in launchSteps(), in the order run:
//   "DataCenter.appLaunched", "LocationCenter.appLaunched", "NetStatusManager.startNotifier",
//   "regKSVShare", "KSVClientConfig", "setKSVHttpRequestFilter", "KSVSdk.appDidLaunched",
//   "TalkingData.setLogEnabled", "cancelAllLocalNotifications", "srand",
//   "AppVersionTracker.appLaunched", "Appirater.appLaunched", "launchDateStamp",
//   "VXRImagePersistenceManager.start", "statusBar", "window", "tabbarController",
//   "triggerPrevious", "makeKeyAndVisible", "regMessCenterPushController", "launchPush",
//   "launchURL", "refreshAllDownloadListItem", "event_global_book_stat",
//   "observeNetworkChange", "showWelcome", "observeUserLogin",
//   "setThirdPartBindingNavigationConfigBlock".
// Services of the layers above the frame (location center, share wrapper, version tracker,
// rating prompt, welcome tour, guide download list) are reached through their interfaces
// (app/neighbours, store/db/DownloadBookModelInterface); their layers install them first.
//
// How a program starts the application:
//   orv::UIApplication::sharedApplication()->setDelegate(AppDelegate::sharedInstance());
//   AppDelegate::sharedInstance()->applicationDidFinishLaunchingWithOptions(app, options);
//   app.setApplicationState(orv::UIApplicationState::Active);  // or runLaunch(options)
//   orv::RunLoop::main().run();
//
// Thread-safety: main thread only (the request filter: the thread that queues the request).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "sdk/service/KSVClientConfig.h"

namespace orv {
class Notification;
class UIWindow;
class UITabBarController;
class UIViewController;
}  // namespace orv
namespace orv::sdk { class KSVHttpRequest; }
namespace orv::app { class VXRNavigationController; }

namespace orv::app {

// The point of the start trigger for each launch source.
inline constexpr const char* kLaunchSourceRemoteNotification = "远程推送";
inline constexpr const char* kLaunchSourceOtherApplication = "应用外调用";
inline constexpr const char* kLaunchSourceLocalNotification = "本地推送";
inline constexpr const char* kLaunchSourceNormal = "正常";

// Read only: when it holds a true value, the cellular-network prompt is skipped.
inline constexpr const char* kUserDefaults_Check_Network_Changed2WWAN =
    "kUserDefaults_Check_Network_Changed2WWAN";

class AppDelegate : public orv::Object,
                    public orv::UIApplicationDelegate,
                    public orv::UINavigationControllerDelegate {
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

    // ---- launch --------------------------------------------------------------------------------
    // Runs the launch sequence; always YES.
    bool applicationDidFinishLaunchingWithOptions(orv::UIApplication& app,
                                                  const orv::Json& options) override;
    // For a program: this object becomes the shared application's delegate, the launch runs,
    // and the application becomes active (the activation handler follows).
    void runLaunch(const orv::Json& launchOptions);
    // The names of the launch steps run, in order.
    const std::vector<std::string>& launchSteps() const { return launchSteps_; }
    // Whether the URL handed over at the last launch (another application's) opened a screen;
    // none when the launch had no URL.
    std::optional<bool> launchUrlOpened() const { return launchUrlOpened_; }

    // Registers the sharing kit and connects the sharing services.
    void regKSVShare();
    // Hands the message center its three push-command blocks.
    void regMessCenterPushController();
    // The client configuration from the bundle settings.
    static KSVClientConfig clientConfig();
    // The request filter: the common parameters (they win over the request's own) and the
    // SDK's "User-Agent"; nothing for no request.
    static void requestFilter(const std::shared_ptr<KSVHttpRequest>& request);
    // "远程推送", "应用外调用", "本地推送" or "正常": the first launch option present decides.
    static std::string launchSource(const orv::Json& options);
    // The share screens' styling (the sharing kit calls it before each of its screens shows).
    static void styleShareViewController(const std::shared_ptr<orv::UIViewController>& controller);
    // The login kit's binding screens get the application's bar background; only those two
    // exact classes.
    void navigationControllerWillShowViewController(orv::UINavigationController& nav,
                                                    orv::UIViewController& controller,
                                                    bool animated) override;

    // ---- life cycle ----------------------------------------------------------------------------
    // Schedules checkAutoResumeDownload after 1.0 s, renews the stamp, clears the badge.
    void applicationDidBecomeActive(orv::UIApplication& app) override;
    // Resumes paused guides, and downloads that failed, when nothing is downloading or
    // waiting: silently on Wi-Fi, after asking on cellular data; a downloaded guide is
    // installed in any case.
    void checkAutoResumeDownload();
    // Starts the guides' downloads, kResumedPerTurn of them a turn of the main loop.
    void resumeDownloadByBookIds(const std::vector<std::string>& bookIds);
    static constexpr size_t kResumedPerTurn = 25;
    // Refreshes the guide download list (at most once a day).
    void applicationWillEnterForeground(orv::UIApplication& app) override;
    // Writes again the user's changes whose kept copy could not be written yet (a favourite
    // set on a full disk), while the application still runs.
    void applicationDidEnterBackground(orv::UIApplication& app) override;
    void applicationWillTerminate(orv::UIApplication& app) override;
    // On a change to cellular data, offers to pause the running guide downloads.
    void checkNetwordChanged2WWAN(const orv::Notification& notification);
    // Sharing-service call-backs first, then the application scheme (any case); else NO.
    bool applicationOpenURL(orv::UIApplication& app, const std::string& url,
                            const std::string& sourceApplication,
                            const orv::Json& annotation) override;
    void applicationDidReceiveRemoteNotification(orv::UIApplication& app,
                                                 const orv::Json& userInfo) override;
    // The token as the platform hands it: the device token's bytes.
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(orv::UIApplication& app,
                                                                     const std::string& token) override;
    // Both hand the click collector the signed-in user's id (empty after signing out).
    void handleUserLogin(const orv::Notification& notification);
    void handleUserLogout(const orv::Notification& notification);

private:
    void step(const char* name) { launchSteps_.emplace_back(name); }
    // Opens an application-scheme URL from another application; NO for another scheme.
    bool openApplicationUrl(const std::string& url, const std::optional<std::string>& source);
    std::shared_ptr<AppDelegate> self();
    // The starts of resumeDownloadByBookIds from `from` on, a batch now and the rest later.
    void resumeDownloadsFrom(std::shared_ptr<const std::vector<std::string>> bookIds, size_t from);

    std::shared_ptr<orv::UIWindow> window_;
    std::shared_ptr<orv::UITabBarController> tabbarController_;
    std::vector<std::string> launchSteps_;
    std::optional<bool> launchUrlOpened_;
};

}  // namespace orv::app
