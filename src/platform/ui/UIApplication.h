#pragma once
// The application object of the device: its state (active, inactive, background), its
// windows and key window, the status bar, the icon badge, URLs handed to the system, the
// interaction lock and the system version. The device driver and tests move it between
// states (the notifications and delegate calls follow); URLs opened are recorded, not opened.
//
// The interaction lock is counted: every beginIgnoringInteractionEvents needs its
// endIgnoringInteractionEvents, and touches are dropped while the count is above zero. An end
// without a begin is logged and ignored (the count never goes below zero). Tests check that
// the lock is balanced with ignoringInteractionEventsCount().
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "platform/ui/UIEvent.h"

namespace orv {

class UIWindow;

enum class UIApplicationState : int32_t { Active = 0, Inactive = 1, Background = 2 };
enum class UIStatusBarStyle : int32_t { Default = 0, LightContent = 1, BlackOpaque = 2 };
enum class UIStatusBarAnimation : int32_t { None = 0, Fade = 1, Slide = 2 };

inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

class UIApplication;

// A local notification: shown by the system at its fire date with its body, sound and badge,
// and handed to the running application's delegate. `timeZone` empty: the date is absolute.
struct UILocalNotification {
    double fireDate = 0;  // seconds since 1970
    std::string timeZone;
    std::string alertBody;
    std::string soundName;  // "" for none
    int64_t applicationIconBadgeNumber = 0;
    std::shared_ptr<const Json> userInfo;  // a JSON object; null for none
};

// The application's delegate; the application fills these in.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& app, const Json& options) { return true; }
    virtual void applicationWillResignActive(UIApplication& app) {}
    virtual void applicationDidEnterBackground(UIApplication& app) {}
    virtual void applicationWillEnterForeground(UIApplication& app) {}
    virtual void applicationDidBecomeActive(UIApplication& app) {}
    virtual void applicationWillTerminate(UIApplication& app) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication& app) {}
    virtual bool applicationOpenURL(UIApplication& app, const std::string& url,
                                    const std::string& sourceApplication, const Json& annotation) {
        return false;
    }
    virtual void applicationDidReceiveRemoteNotification(UIApplication& app, const Json& userInfo) {}
    virtual void applicationDidReceiveLocalNotification(UIApplication& app, const Json& userInfo) {}
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication& app,
                                                                           const std::string& token) {}
};

class UIApplication : public Object {
    ORV_CLASS(UIApplication, Object)
public:
    static const std::shared_ptr<UIApplication>& sharedApplication();

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    // The application keeps its delegate, as on the phone.
    void setDelegate(std::shared_ptr<UIApplicationDelegate> d) { delegate_ = std::move(d); }

    // ---- State -------------------------------------------------------------------------------
    UIApplicationState applicationState() const { return state_; }
    // Moves through the platform's steps to the state, with their delegate calls and
    // notifications: to Background through Inactive (will resign active, did enter
    // background), back through Inactive (will enter foreground, did become active).
    void setApplicationState(UIApplicationState state);
    void terminate();
    void receiveMemoryWarning();

    // ---- Windows -----------------------------------------------------------------------------
    std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
    // The visible windows, back to front (by level, then in the order shown).
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    // Windows call these when they show, hide and become key.
    void windowDidShow(const std::shared_ptr<UIWindow>& window);
    void windowDidHide(const UIWindow* window);
    void setKeyWindow(const std::shared_ptr<UIWindow>& window);

    // Touches go to their windows unless interaction is being ignored; motion goes to the
    // key window.
    void sendEvent(const UIEvent& event, const std::shared_ptr<UIWindow>& window);

    // ---- Status bar, badge, network indicator ----------------------------------------------
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false) { statusBarStyle_ = style; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, UIStatusBarAnimation animation = UIStatusBarAnimation::None) {
        statusBarHidden_ = hidden;
    }
    // (0, 0, screen width, 20), or zero while hidden.
    Rect statusBarFrame() const;
    int64_t applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int64_t n) { badge_ = n < 0 ? 0 : n; }
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
    void setNetworkActivityIndicatorVisible(bool on) { networkIndicator_ = on; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }

    // ---- URLs handed to the system ----------------------------------------------------------
    // The system can open web, mail, telephone, SMS and store links, the application's own
    // schemes (the bundle's URL types) and the schemes a test allowed. Opening records the
    // URL (also when nothing can open it) and answers whether it could be opened.
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    // The same, and `completion` learns later, on the main run loop, whether the URL was opened:
    // false when the system cannot open it or the device's handler could not hand it over.
    void openURL(const std::string& url, std::function<void(bool opened)> completion);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    void setSchemeOpenable(const std::string& scheme, bool openable);
    // What the device does with a URL it can open, once recorded (the program shows store
    // links as the store page, hands others to the desktop); nothing without one. Called
    // within openURL, main thread. The handler calls `done` once, now or later on the main
    // thread, with whether the URL was opened; without a handler an openable URL counts as
    // opened.
    using OpenedURLHandler = std::function<void(const std::string& url, std::function<void(bool opened)> done)>;
    void setOpenedURLHandler(OpenedURLHandler handler) { openedURLHandler_ = std::move(handler); }

    // ---- Local notifications ----------------------------------------------------------------
    // Scheduled on the run loop's clock (Clock::now() against the fire date); when due it
    // leaves the scheduled list, joins the delivered list and reaches the delegate.
    void scheduleLocalNotification(const UILocalNotification& notification);
    const std::vector<UILocalNotification>& scheduledLocalNotifications() const { return scheduled_; }
    const std::vector<UILocalNotification>& deliveredLocalNotifications() const { return delivered_; }
    void cancelAllLocalNotifications();

    // ---- The interaction lock ---------------------------------------------------------------
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoreCount_ > 0; }
    int64_t ignoringInteractionEventsCount() const { return ignoreCount_; }

    // ---- The device ---------------------------------------------------------------------------
    // "7.0" unless the bundle setting "SystemVersion" or the setter says otherwise.
    // Any thread (the rating prompt reads it on its queue): the version is set once, before launch.
    std::string systemVersion() const;
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    // Compares version texts numerically, part by part ("7.0.1" >= "7.0", "10.0" > "9.3").
    static int compareVersions(const std::string& a, const std::string& b);
    // systemVersion() compared with `version`: at least that version. Any thread, as it.
    bool systemVersionAtLeast(const std::string& version) const;

    // Remote notifications asked for, as recorded (no service here).
    void registerForRemoteNotificationTypes(uint32_t types) { remoteTypes_ = types; }
    uint32_t enabledRemoteNotificationTypes() const { return remoteTypes_; }

private:
    void goInactiveFromActive();
    void goActive();
    std::shared_ptr<UIApplicationDelegate> delegate_;
    UIApplicationState state_ = UIApplicationState::Active;
    std::weak_ptr<UIWindow> keyWindow_;
    std::vector<std::weak_ptr<UIWindow>> windows_;  // in the order shown
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyle::Default;
    bool statusBarHidden_ = false;
    int64_t badge_ = 0;
    bool networkIndicator_ = false;
    bool idleTimerDisabled_ = false;
    std::vector<std::string> openedURLs_;
    OpenedURLHandler openedURLHandler_;
    std::vector<UILocalNotification> scheduled_, delivered_;
    uint64_t notificationSerial_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> notificationTimers_;  // serial, timer
    std::set<std::string> extraSchemes_, blockedSchemes_;
    int64_t ignoreCount_ = 0;
    std::string systemVersion_;
    uint32_t remoteTypes_ = 0;
};

}  // namespace orv
