/*
 * Drives the application from launch to termination: it starts the services in a fixed order,
 * builds the window and tab bar, and turns pushes and URLs into screens. Screens opened from
 * outside are pushed on the navigation controller of the selected tab, so the tab bar has to exist
 * before a push or URL is handled. Activation and network changes lead to checks of the download
 * queue, which read its state from the download model instead of keeping a copy here. Observers
 * and delayed work capture the delegate weakly and do nothing once it is gone.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <span>

#include "platform/foundation/JsonValue.h"

#include "app/AppFrameRegistration.h"
#include "app/NetStatusManager.h"
#include "app/UIApplicationLaunchOptions.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"
#include "app/VXRMainWindow.h"
#include "app/VXRNavigationController.h"
#include "app/VXRTabBarController.h"
#include "app/VXRUrl.h"
#include "app/VXRUrlAdapters.h"
#include "app/VXRUrlRouter.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "app/neighbours/AppNeighbours.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/kits/AnalyticsKits.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "sdk/KSVSdk.h"
#include "sdk/SdkRegistration.h"
#include "sdk/click/KSVClick.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/KSVUserLoginManager.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/service/KSVHttpParametersBuilder.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/StoreRegistration.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DownloadBookModelInterface.h"
#include "store/images/ImagePersistence.h"
#include "store/items/BookItem.h"
#include "store/models/UserFavoriteModels.h"
#include "store/models/VXRBaseModel.h"
#include "store/models/VXRLaunchDateStamp.h"

namespace orv::app {

namespace {

const char kDelegateTag[] = "AppDelegate";
const char kPatchCheckPath[] = "/nb/public/patch_check.php";
const char kAlertTitleTraffic[] = "下载流量提醒";
const char kPushPage[] = "推送";

// A key that holds JSON null counts as missing, and options that are not an object have no keys,
// so callers can pass the launch options unchecked. The order of the tests matters: the value is
// read only once the key is known to be there.
bool hasKey(const orv::Json& options, const char* key) {
    return options.is_object() && options.contains(key) && !options[key].is_null();
}

// A value of another type, such as a number, reads as missing instead of being converted, so get
// is reached only for a string.
std::optional<std::string> textOption(const orv::Json& options, const char* key) {
    if (!hasKey(options, key) || !options[key].is_string()) return std::nullopt;
    return options[key].get<std::string>();
}

// Turns an empty text into nullopt, so that an application id absent from the bundle reaches
// Appirater and the SDK configuration as "no id" and not as an empty one.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// The push-command jump blocks' common end: the screen pushed with a "推送" trigger after
// its "convert2page" event.
bool pushFromCommand(const std::shared_ptr<orv::Object>& made) {
    // The cast gives null both for a null object (no screen was made for the command) and for an
    // object that is not a view controller; the test below refuses both.
    auto screen = std::dynamic_pointer_cast<orv::UIViewController>(made);
    auto nav = AppDelegate::sharedInstance()->curNavigationController();
    // Without a tab bar there is nowhere to show the screen: no event for a page not shown.
    if (!screen || !nav) return false;
    auto trigger = VXRClickTrigger::triggerWithPage(std::string(kPushPage), std::string(kPushPage),
                                                    nullptr, nullptr);
    // The event names the screen by its class. A browser screen gives its own page name instead,
    // since one class shows many pages; if the second cast fails, the class name stays.
    std::string targetPage = screen->className();
    if (screen->isKindOfClass("VXRBaseBrowserController"))
        if (auto base = std::dynamic_pointer_cast<VXRBaseViewController>(screen))
            targetPage = base->pageName();
    VXRClickHelper::event_convert2page_at_trigger(trigger, targetPage);
    nav->pushViewControllerWithTrigger(trigger, screen, true);
    return true;
}

// Sign-in and sign-out share this: the user is read at the moment of the call, and nullopt is
// handed on when there is none. It relies on userInfo() already reflecting the change when the
// notification arrives.
void handOnUserId() {
    auto user = KSVSdkEnvironment::sharedInstance()->userInfo();
    KSVClick::setUserId(user ? std::optional<std::string>(user->uid()) : std::nullopt);
}

}  // namespace

// Made on the first call and held by a shared_ptr from the start, which self() and the weak
// captures below depend on.
const std::shared_ptr<AppDelegate>& AppDelegate::sharedInstance() {
    static const std::shared_ptr<AppDelegate> shared = std::make_shared<AppDelegate>();
    return shared;
}

// The lock guards the cached text, and the returned copy is made while it is still held. An empty
// result is not kept as final: the next call asks the bundle again.
std::string AppDelegate::appstoreId() {
    static std::mutex mutex;
    static std::string appstoreId;
    std::lock_guard lock(mutex);
    if (appstoreId.empty())
        appstoreId = orv::Bundle::mainBundle()
                         .stringForInfoDictionaryKey(orv::info_keys::kAppstoreId)
                         .value_or("");
    return appstoreId;
}

std::optional<orv::Date> AppDelegate::launchDateStamp() const {
    ORV_DCHECK_MAIN_THREAD();
    return VXRLaunchDateStamp::launchDateStamp();
}

// The stamp only moves forward. With 10:00 stored, 09:00 (a device clock set back) is dropped,
// while 10:05 replaces it.
void AppDelegate::setLaunchDateStamp(orv::Date stamp) {
    ORV_DCHECK_MAIN_THREAD();
    auto current = VXRLaunchDateStamp::launchDateStamp();
    if (current && stamp < *current) return;
    VXRLaunchDateStamp::setLaunchDateStamp(stamp);
}

// Gives null without a tab bar, when the selected index lies outside the list (an empty list
// included), when that slot is empty, and when the selected tab is not a navigation controller.
// Callers must test the result. The static cast at the end is valid only because of the class
// check before it.
std::shared_ptr<VXRNavigationController> AppDelegate::curNavigationController() const {
    ORV_DCHECK_MAIN_THREAD();
    if (!tabbarController_) return nullptr;
    const auto& controllers = tabbarController_->viewControllers();
    uint64_t index = tabbarController_->selectedIndex();
    if (index >= controllers.size() || !controllers[index]) return nullptr;
    const auto& selected = controllers[index];
    if (!selected->isKindOfClass("VXRNavigationController")) return nullptr;
    return std::static_pointer_cast<VXRNavigationController>(selected);
}

// The object must be owned by a shared_ptr; otherwise shared_from_this throws std::bad_weak_ptr.
// For that reason it cannot be used in a constructor.
std::shared_ptr<AppDelegate> AppDelegate::self() {
    return std::static_pointer_cast<AppDelegate>(shared_from_this());
}

// ---- launch ---------------------------------------------------------------------------------------

void AppDelegate::runLaunch(const orv::Json& launchOptions) {
    ORV_DCHECK_MAIN_THREAD();
    const auto& app = orv::UIApplication::sharedApplication();
    app->setDelegate(self());
    // The platform launches inactive and becomes active once the launch has finished.
    app->setApplicationState(orv::UIApplicationState::Inactive);
    // The launch is called directly, not through the delegate set above, and its result is not
    // used. It runs to its end before the state turns active.
    applicationDidFinishLaunchingWithOptions(*app, launchOptions);
    app->setApplicationState(orv::UIApplicationState::Active);
}

// Runs the whole launch in one turn of the main thread. step() is called with a stage's name after
// that stage's work, so the order of the names is the order of completion. The result is true even
// when the launch URL could not be opened; that outcome is kept apart in launchUrlOpened_.
bool AppDelegate::applicationDidFinishLaunchingWithOptions(orv::UIApplication& app,
                                                           const orv::Json& options) {
    ORV_DCHECK_MAIN_THREAD();
    // Every class made by name (models, items, screens) must be known before the first step.
    orv_sdk_registerAll();
    orv_store_registerAll();
    orv_app_frame_registerAll();
    launchSteps_.clear();
    // Stays unset when the launch brings no URL, which keeps "no URL" distinct from "a URL that
    // was not opened" (false).
    launchUrlOpened_.reset();

    DataCenter::defaultCenter().appLaunched();
    step("DataCenter.appLaunched");
    LocationCenterInterface::defaultCenter()->appLaunched();
    step("LocationCenter.appLaunched");
    NetStatusManager::defaultManager()->startNotifier();
    step("NetStatusManager.startNotifier");
    // Must come before clientConfig(), which takes its ksvShare from the same share services.
    regKSVShare();
    step("regKSVShare");
    const KSVClientConfig config = clientConfig();
    step("KSVClientConfig");
    // Set before the SDK launches, so that a request made during its launch already passes through
    // the filter and carries the public parameters and the user agent.
    KSVHttpEngine::setKSVHttpRequestFilter(&AppDelegate::requestFilter);
    step("setKSVHttpRequestFilter");
    KSVSdk::appDidLaunched(options, config);
    step("KSVSdk.appDidLaunched");
    orv::TalkingDataClient::shared()->setLogEnabled(false);
    step("TalkingData.setLogEnabled");
    // The platform schedules no local notifications of its own, so there are none to cancel;
    // the step keeps its place in the order.
    step("cancelAllLocalNotifications");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    step("srand");
    AppVersionTrackerInterface::sharedTracker()->appLaunched();
    step("AppVersionTracker.appLaunched");
    auto appirater = AppiraterInterface::sharedInstance();
    appirater->appLaunched(false);
    appirater->setAppId(nonEmpty(appstoreId()));
    step("Appirater.appLaunched");
    setLaunchDateStamp(orv::Clock::now());
    step("launchDateStamp");
    VXRImagePersistenceManager::start();
    step("VXRImagePersistenceManager.start");
    app.setStatusBarStyle(orv::UIStatusBarStyle::LightContent);
    app.setStatusBarHidden(false);
    step("statusBar");

    auto window = std::make_shared<VXRMainWindow>(orv::UIScreen::mainScreen().bounds());
    window->setBackgroundColor(orv::UIColor::blackColor());
    setWindow(window);
    step("window");
    auto tabbar = VXRTabBarController::initWithNibName();
    // From here on curNavigationController() can find a controller. The push and URL steps below
    // fail to show a screen if they are moved above this line.
    setTabbarController(tabbar);
    step("tabbarController");
    // The launch stands as the trigger before the first screen, with its source as the second
    // text: options holding a remote notification give kLaunchSourceRemoteNotification.
    if (tabbar)
        tabbar->setTriggerPrevious(VXRClickTrigger::triggerWithPage(
            std::string("启动"), launchSource(options), nullptr, nullptr));
    step("triggerPrevious");
    window->setRootViewController(tabbar);
    window->makeKeyAndVisible();
    step("makeKeyAndVisible");

    // The jump blocks have to be in place before the next step, which hands over the push that
    // started the application.
    regMessCenterPushController();
    step("regMessCenterPushController");
    // The call is made without a push too, then with a null value. The last argument is true for
    // the launch and false for a push received while running, in
    // applicationDidReceiveRemoteNotification.
    KSVSdk::processRemoteNotificationWithCommand(
        hasKey(options, orv::UIApplicationLaunchOptionsRemoteNotificationKey)
            ? options[orv::UIApplicationLaunchOptionsRemoteNotificationKey]
            : orv::Json(),
        true);
    step("launchPush");
    if (auto url = textOption(options, orv::UIApplicationLaunchOptionsURLKey))
        launchUrlOpened_ =
            openApplicationUrl(*url, textOption(options, orv::UIApplicationLaunchOptionsSourceApplicationKey));
    step("launchURL");
    DownloadBookModelInterface::defaultModel()->refreshAllDownloadListItem();
    step("refreshAllDownloadListItem");
    VXRClickHelper::event_global_book_stat();
    step("event_global_book_stat");

    auto& center = orv::NotificationCenter::defaultCenter();
    // The notification center and the login manager keep the blocks below. A strong capture would
    // let them keep the delegate alive, so each block locks the weak pointer when it runs and does
    // nothing if that fails.
    std::weak_ptr<AppDelegate> weak = self();
    const orv::WeakReference target(self());
    center.addObserver(target, kReachabilityChangedNotification,
                       [weak](const orv::Notification& note) {
                           if (auto me = weak.lock()) me->checkNetwordChanged2WWAN(note);
                       });
    step("observeNetworkChange");
    WelcomeViewInterface::sharedWelcome()->showWelcome();
    step("showWelcome");
    center.addObserver(target, kSDK_Notify_UserDidLogout, [weak](const orv::Notification& note) {
        if (auto me = weak.lock()) me->handleUserLogout(note);
    });
    center.addObserver(target, kSDK_Notify_UserDidLogin, [weak](const orv::Notification& note) {
        if (auto me = weak.lock()) me->handleUserLogin(note);
    });
    // The user's favourites (the wish list among them) go at sign-out and come again at sign-in.
    orv::store::BaseUserFavoriteModel::followSignIn();
    step("observeUserLogin");
    // Makes this object the delegate of the binding flow's navigation controller; that is how
    // navigationControllerWillShowViewController comes to be called for the binding screens.
    KSVUserLoginManager::setThirdPartBindingNavigationConfigBlock(
        [weak](const std::shared_ptr<orv::Object>& navigation) {
            auto nav = std::dynamic_pointer_cast<orv::UINavigationController>(navigation);
            auto me = weak.lock();
            if (nav && me) nav->setDelegate(std::weak_ptr<orv::UINavigationControllerDelegate>(me));
        });
    step("setThirdPartBindingNavigationConfigBlock");
    return true;
}

// Hands each network its keys from the bundle's info dictionary, so another build can use other
// accounts without a change here. Mail and SMS need no keys.
void AppDelegate::regKSVShare() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& bundle = orv::Bundle::mainBundle();
    auto setting = [&bundle](const char* key) { return bundle.infoString(key); };
    namespace keys = orv::info_keys;
    auto share = ShareServicesInterface::sharedServices();
    share->registerAppWithKeyOfSharingKit(setting(keys::kShareKitAppKey));
    share->connectWeChatWithAppId(setting(keys::kWeChatAppId));
    share->connectSinaWeiboWithAppKey(setting(keys::kSinaWeiboAppKey),
                                      setting(keys::kSinaWeiboAppSecret),
                                      setting(keys::kSinaWeiboRedirectUri));
    share->connectQQWithQZoneAppKey(setting(keys::kQQAppId));
    // The QQ space takes the application id as its key and as its secret.
    share->connectQZoneWithAppKey(setting(keys::kQQAppId), setting(keys::kQQAppId));
    share->connectMail();
    share->connectSMS();
    share->connectTencentWeiboWithAppKey(setting(keys::kTencentWeiboAppKey),
                                         setting(keys::kTencentWeiboAppSecret),
                                         setting(keys::kTencentWeiboRedirectUri));
    share->connectRenRenWithAppId(setting(keys::kRenrenAppId), setting(keys::kRenrenAppKey),
                                  setting(keys::kRenrenAppSecret));
    share->connectEvernoteCNWithConsumerKey(setting(keys::kEvernoteConsumerKey),
                                            setting(keys::kEvernoteConsumerSecret));
    // The hook is a static function and holds no reference to the delegate.
    share->setBlockViewControllerWillShow(&AppDelegate::styleShareViewController);
}

// Fills the SDK's configuration from the bundle. Entries read with stringForInfoDictionaryKey are
// passed on as they come, while the application id goes through nonEmpty(). regKSVShare() has to
// run first.
KSVClientConfig AppDelegate::clientConfig() {
    const auto& bundle = orv::Bundle::mainBundle();
    namespace keys = orv::info_keys;
    KSVClientConfig config;
    config.consumerKey = bundle.stringForInfoDictionaryKey(keys::kConsumerKey);
    config.consumerSecret = bundle.stringForInfoDictionaryKey(keys::kConsumerSecret);
    // Read as plain text because it is used twice: as the API host and as the base of the patch
    // check URL.
    const std::string apiHost = bundle.infoString(keys::kApiHost);
    config.apiHost = apiHost;
    config.defaultToken = bundle.stringForInfoDictionaryKey(keys::kDefaultToken);
    config.defaultTokenSecret = bundle.stringForInfoDictionaryKey(keys::kDefaultTokenSecret);
    config.appId = nonEmpty(appstoreId());
    config.channelId = bundle.stringForInfoDictionaryKey(keys::kChannelId);
    config.umengKey = bundle.stringForInfoDictionaryKey(keys::kUmengAppKey);
    config.talkingDataKey = bundle.stringForInfoDictionaryKey(keys::kTalkingDataAppKey);
    config.talkingDataAppCpaKey = bundle.stringForInfoDictionaryKey(keys::kTalkingDataAppCpaKey);
    config.ksvShare = ShareServicesInterface::sharedServices()->ksvShare();
    config.isDEBUG = false;
    config.patchingEnabled = true;
    config.patchCheckUrl = orv::urlWithPath(apiHost, kPatchCheckPath);
    return config;
}

// Changes the request in place: params is a reference into it, so the additions below land in the
// request itself.
void AppDelegate::requestFilter(const std::shared_ptr<KSVHttpRequest>& request) {
    if (!request) return;
    orv::Json common = orv::Json::object();
    KSVHttpParametersBuilder::getPublicParameterFilledDictionary(&common);
    orv::Json& params = request->requestParams();
    // Parameters that are not an object are replaced by an empty one, as keys can be set only on
    // an object; what they held is dropped.
    if (!params.is_object()) params = orv::Json::object();
    // A public parameter wins over the request's own of the same name: {"v":"1","q":"x"} with the
    // public {"v":"2"} becomes {"v":"2","q":"x"}.
    for (auto it = common.begin(); it != common.end(); ++it) params[it.key()] = it.value();
    request->headerParams().set("User-Agent", KSVSdkEnvironment::sharedInstance()->ksvUserAgent());
}

// The order of the tests decides when several keys are present: options with both a remote
// notification and a source application count as a push launch. A URL alone, without a source
// application, counts as a normal launch.
std::string AppDelegate::launchSource(const orv::Json& options) {
    if (hasKey(options, orv::UIApplicationLaunchOptionsRemoteNotificationKey))
        return kLaunchSourceRemoteNotification;
    if (hasKey(options, orv::UIApplicationLaunchOptionsSourceApplicationKey))
        return kLaunchSourceOtherApplication;
    if (hasKey(options, orv::UIApplicationLaunchOptionsLocalNotificationKey))
        return kLaunchSourceLocalNotification;
    return kLaunchSourceNormal;
}

// Gives the message center three ways to open a push here: a screen name with named parameters, a
// URL, and a screen name with a list of values. The result of each block tells the center whether
// the push was dealt with here. The blocks capture nothing and look up the current navigation
// controller when they run, so a push opens in the tab selected at that time.
void AppDelegate::regMessCenterPushController() {
    ORV_DCHECK_MAIN_THREAD();
    auto center = KSVMessageCenter::sharedInstance();
    center->setBlockCanHandlePushNotificationJump([](const std::string& name, const orv::Json& params) {
        auto manager = VXRControllerManager::shareManager();
        // Parameters of another kind, null included, become an empty object, so a push that
        // carries only a name can still be looked up.
        auto item = manager->dataItemWithName(name, params.is_object() ? params : orv::Json::object());
        return pushFromCommand(manager->controllerWithDataItem(item));
    });
    center->setBlockCanHandlePushNotificationUrl([](const std::string& url) {
        auto trigger = VXRClickTrigger::triggerWithPage(std::string(kPushPage),
                                                        std::string(kPushPage), nullptr, nullptr);
        auto nav = AppDelegate::sharedInstance()->curNavigationController();
        // Without a navigation controller the URL is left to the message center, as nothing here
        // could show it.
        if (!nav) return false;
        // Screens, web pages and store links open here, and calls, mail and messages are
        // handed to the system here: YES. A URL refused here (a file, a script, a data: page,
        // an unknown scheme, one over the bounds) was said so and is dealt with: YES, so that
        // the message center does not hand it to the system instead. Only an application URL
        // that names no screen is left to the message center (NO), as any URL it cannot open.
        if (nav->pushViewControllerWithURL(url, trigger)) return true;
        // Reached only after the push failed. A refused "file:" URL gives opensScreen() false and
        // so returns true (dealt with); an application URL naming an unknown screen gives true and
        // so returns false.
        return !VXRUrlRouter::route(url).opensScreen();
    });
    center->setBlockCanHandlePushNotificationJumpValues(
        [](const std::string& name, const std::vector<std::string>& values) {
            auto manager = VXRControllerManager::shareManager();
            // Wraps each text as a JSON string, the element type the lookup by position takes.
            std::vector<orv::Json> asValues(values.begin(), values.end());
            auto item = manager->dataItemWithName(name, asValues);
            return pushFromCommand(manager->controllerWithDataItem(item));
        });
}

// Gives a share screen the application's look just before it shows: background, title colour, and
// icons in place of the two text buttons. A screen outside a navigation controller has no bar to
// style and is left alone.
void AppDelegate::styleShareViewController(const std::shared_ptr<orv::UIViewController>& controller) {
    if (!controller) return;
    auto nav = controller->navigationController();
    if (!nav) return;
    const orv::UIColor color = orv::UIColor::colorWithRGB(0x606060);
    const auto& bar = nav->navigationBar();
    bar->setBackgroundImage(orv::UIImage::imageNamed("poi_top_nav_bg"), orv::UIBarMetrics::Default);
    // The platform's bar has no title text attributes: its title label takes the colour.
    if (auto title = bar->titleLabel()) title->setTextColor(color);

    // A copy of the list, so the loop does not depend on the bar's own list staying unchanged
    // while its buttons are altered.
    const std::vector<std::shared_ptr<orv::UIView>> subviews = bar->subviews();
    for (const auto& view : subviews) {
        auto button = std::dynamic_pointer_cast<orv::UIButton>(view);
        if (!button) continue;
        const std::string title = button->titleLabel() ? button->titleLabel()->text() : std::string();
        const orv::Size size = button->bounds().size;
        // x is the icon's centre within the button, and sideMargin names the side whose margin may
        // stretch when the button is resized. In a button 60 wide and 30 high the cancel icon is
        // centred at (16, 15) and the publish icon at (40, 15).
        auto addIcon = [&](const char* image, double x, uint32_t sideMargin) {
            button->setTitle(std::nullopt, orv::UIControlStateNormal);
            button->setTitleColor(color, orv::UIControlStateNormal);
            auto icon = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed(image));
            // The tag marks the icon added here; the loop at the end tells it from the button's
            // other images by this number, so both places must use the same one.
            icon->setTag(100);
            icon->setCenter(orv::Point{x, size.height / 2});
            icon->setAutoresizingMask(sideMargin | orv::UIViewAutoresizingFlexibleTopMargin |
                                      orv::UIViewAutoresizingFlexibleBottomMargin);
            button->addSubview(icon);
        };
        bool applied = false;
        // Buttons are recognised by their visible title alone; one with any other text, or with no
        // title label, keeps its look. The title was copied above because addIcon clears it.
        if (title == "取消") {
            addIcon("icon_back", size.width / 2 - 14, orv::UIViewAutoresizingFlexibleLeftMargin);
            applied = true;
        }
        if (title == "发表") {
            addIcon("icon_finished", size.width / 2 + 10, orv::UIViewAutoresizingFlexibleRightMargin);
            applied = true;
        }
        if (!applied) continue;
        // Only the added icon shows.
        for (const auto& sub : button->subviews()) {
            auto image = std::dynamic_pointer_cast<orv::UIImageView>(sub);
            // The button's other images are made transparent and not removed, so its list of
            // subviews stays as it is while the loop walks it.
            if (image && image->tag() != 100) image->setAlpha(0);
        }
    }
}

// Called for the navigation controllers handed over by the binding block set at launch. Only the
// two screens named below get the background image.
void AppDelegate::navigationControllerWillShowViewController(orv::UINavigationController& nav,
                                                             orv::UIViewController& controller, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // Exact classes: screens derived from the binding screens keep their own look.
    if (!controller.isMemberOfClass("WZKInitUserInfoViewController") &&
        !controller.isMemberOfClass("WZKValidateAccountPassController"))
        return;
    nav.navigationBar()->setBackgroundImage(orv::UIImage::imageNamed("poi_top_nav_bg.png"),
                                            orv::UIBarMetrics::Default);
}

// ---- life cycle -----------------------------------------------------------------------------------

void AppDelegate::applicationDidBecomeActive(orv::UIApplication& app) {
    ORV_DCHECK_MAIN_THREAD();
    // The download check comes a second after activation, by which time the delegate may be gone;
    // the block then does nothing.
    std::weak_ptr<AppDelegate> weak = self();
    // One check per activation; earlier ones still run, each on the state of its own moment.
    orv::RunLoop::main().postDelayed(
        1.0,
        [weak] {
            if (auto me = weak.lock()) me->checkAutoResumeDownload();
        },
        this);
    setLaunchDateStamp(orv::Clock::now());
    app.setApplicationIconBadgeNumber(0);
}

// Resumes stopped downloads after an activation. One pass sorts the queue by status, and the
// network then decides. With a at 7 and b at 3 on Wi-Fi, both start again; add c at 1 and neither
// does, as the queue is busy.
void AppDelegate::checkAutoResumeDownload() {
    ORV_DCHECK_MAIN_THREAD();
    auto model = DownloadBookModelInterface::defaultModel();
    bool downloading = false, waiting = false;
    std::vector<std::string> paused;
    // The guides in the download pipeline, in list order, read at once: however many guides
    // are installed, none of theirs is read.
    for (const auto& [bookId, status] : model->queuedBookStatuses()) {
        switch (status) {
        case 1: downloading = true; break;
        case 2: waiting = true; break;
        // A failed download (the service was down, the package refused) is tried again as a
        // paused one goes on: it shows failed only so that the person knows why it stopped.
        case 3:
        case 7: paused.push_back(bookId); break;
        // Done inside the pass, before the tests on the queue and the network below, so a finished
        // package is installed even while others download or with no network.
        case 4: model->bookDownloadStart(bookId); break;  // installs the finished package
        default: break;
        }
    }
    // A busy queue means the user's pauses were meant.
    if (downloading || waiting || paused.empty()) return;
    // Nothing is remembered when the network is missing: the next activation makes the check
    // afresh.
    if (!NetStatusManager::networkStatusNetwork()) return;
    // Wi-Fi resumes without a question, a mobile network asks first, and a connection reported as
    // neither leaves the downloads as they are.
    if (NetStatusManager::networkStatusWifi()) {
        resumeDownloadByBookIds(paused);
        return;
    }
    if (!NetStatusManager::networkStatusWWAN()) return;
    auto alert = orv::UIAlertView::initWithTitle(kAlertTitleTraffic,
                                                 "当前为2G/3G网络，是否继续未完成的下载？", {},
                                                 std::string("全部暂停"), {"没事，继续"});
    std::weak_ptr<AppDelegate> weak = self();
    // The handler keeps its own copy of the list, since this method has returned by the time a
    // button is tapped. Only the first other button resumes; the cancel button leaves the guides
    // as they are.
    alert->setClickedHandler([weak, paused](orv::UIAlertView& shown, int64_t index) {
        if (index != shown.firstOtherButtonIndex()) return;
        if (auto me = weak.lock()) me->resumeDownloadByBookIds(paused);
    });
    alert->show();
}

// Copies the list once into shared storage, so the batches pass a pointer from turn to turn and
// not the whole list.
void AppDelegate::resumeDownloadByBookIds(const std::vector<std::string>& bookIds) {
    ORV_DCHECK_MAIN_THREAD();
    resumeDownloadsFrom(std::make_shared<const std::vector<std::string>>(bookIds), 0);
}

void AppDelegate::resumeDownloadsFrom(std::shared_ptr<const std::vector<std::string>> bookIds, size_t from) {
    ORV_DCHECK_MAIN_THREAD();
    // Each start reads the guide's record and queues its download (the downloader runs a few
    // at once, the rest wait): a list of thousands is started a batch a turn, so that the
    // main loop answers in between. A guide of a later batch is started only when it is still
    // paused or failed: the user may have started, paused or removed it meanwhile.
    auto model = DownloadBookModelInterface::defaultModel();
    // The bound cuts the last batch short. If kResumedPerTurn were 20, a list of 45 would run as 0
    // to 19, 20 to 39 and 40 to 44. An empty list gives end 0, which equals its size, so nothing
    // is posted.
    const size_t end = std::min(bookIds->size(), from + kResumedPerTurn);
    for (size_t i = from; i < end; ++i) {
        const std::string& bookId = (*bookIds)[i];
        // The first batch runs in the same turn as the call to resumeDownloadByBookIds, so only
        // the later ones read the status again. 3 and 7 are the statuses checkAutoResumeDownload
        // collects.
        if (from > 0) {
            const int32_t status = model->bookStatus(bookId);
            if (status != 3 && status != 7) continue;
        }
        model->bookDownloadStart(bookId);
    }
    if (end == bookIds->size()) return;
    std::weak_ptr<AppDelegate> weak = self();
    // The move empties the parameter, so this must stay its last use. If the delegate is gone when
    // the turn comes, the rest of the list is not started.
    orv::RunLoop::main().post([weak, bookIds = std::move(bookIds), end] {
        if (auto me = weak.lock()) me->resumeDownloadsFrom(bookIds, end);
    });
}

void AppDelegate::applicationWillEnterForeground(orv::UIApplication&) {
    ORV_DCHECK_MAIN_THREAD();
    DownloadBookModelInterface::defaultModel()->refreshAllDownloadListItem();
}

void AppDelegate::applicationDidEnterBackground(orv::UIApplication&) {
    ORV_DCHECK_MAIN_THREAD();
    // An application in the background can be ended without a further call, so values still held
    // in memory are written now and not left for applicationWillTerminate.
    orv::store::CacheDB::writeHeldValues();
}

void AppDelegate::applicationWillTerminate(orv::UIApplication&) {
    ORV_DCHECK_MAIN_THREAD();
    // The kept copies still queued go first: one of them may fail and be held.
    orv::store::VXRBaseModel::waitForPersistentWrites();
    orv::store::CacheDB::writeHeldValues();
}

// Asks whether to pause when the network has become a mobile one. A true setting switches the
// question off, and no alert shows when nothing is downloading.
void AppDelegate::checkNetwordChanged2WWAN(const orv::Notification&) {
    ORV_DCHECK_MAIN_THREAD();
    if (orv::UserDefaults::standardUserDefaults().boolForKey(kUserDefaults_Check_Network_Changed2WWAN))
        return;
    if (!NetStatusManager::networkStatusWWAN()) return;
    auto model = DownloadBookModelInterface::defaultModel();
    std::vector<std::string> downloading;
    for (const auto& [bookId, status] : model->queuedBookStatuses())
        if (status == 1) downloading.push_back(bookId);
    if (downloading.empty()) return;
    // No localization tables are supplied: the keys show as they are.
    auto alert = orv::UIAlertView::initWithTitle(kAlertTitleTraffic,
                                                 "当前为2G/3G网络，是否暂停所有正在进行的下载？", {},
                                                 std::string("忽略"), {"暂停"});
    // The handler works on the guides that were downloading when the alert was made and fetches
    // the model at the tap. It needs nothing from the delegate, so there is no weak pointer to
    // lock.
    alert->setClickedHandler([downloading](orv::UIAlertView& shown, int64_t index) {
        if (index != shown.firstOtherButtonIndex()) return;
        auto current = DownloadBookModelInterface::defaultModel();
        for (const auto& bookId : downloading) current->bookDownloadPause(bookId);
    });
    alert->show();
}

// Shared by the launch URL and by URLs received while running. The URL is routed, checked, given a
// trigger that names the other application as its origin, and pushed; false means that no screen
// was opened.
bool AppDelegate::openApplicationUrl(const std::string& url, const std::optional<std::string>& source) {
    // Other applications may write the scheme in any case, or with spaces around the URL:
    // "ORVIANTA://..." reaches the same screen as "orvianta://...". Only the application's
    // own URLs are opened for them.
    const VXRUrlRouting routing = VXRUrlRouter::route(url);
    if (!routing.opensForOtherApplication()) {
        VXRUrlRouter::logNotOpened(routing, kDelegateTag);
        return false;
    }
    auto trigger = VXRClickTrigger::triggerWithPage(std::string(kLaunchSourceOtherApplication),
                                                    source, nullptr, nullptr);
    auto nav = curNavigationController();
    // Happens before the tab bar exists or when the selected tab is not a navigation controller.
    // The URL is logged and dropped, not kept for later.
    if (!nav) {
        orv::logWarning(kDelegateTag, "no navigation controller for " + url);
        return false;
    }
    // Pushes the URL from the routing and not the caller's text, so the screen is looked up from
    // the same form that passed the check above.
    return nav->pushViewControllerWithURL(routing.url, trigger);
}

bool AppDelegate::applicationOpenURL(orv::UIApplication&, const std::string& url,
                                     const std::string& sourceApplication,
                                     const orv::Json& annotation) {
    ORV_DCHECK_MAIN_THREAD();
    // The share services are asked first, because a sign-in or share made in another application
    // comes back as a URL. One they take is not routed to a screen as well.
    if (ShareServicesInterface::sharedServices()->handleOpenURL(url, sourceApplication, annotation,
                                                                shared_from_this()))
        return true;
    // An empty source becomes nullopt, the same form a launch URL without a source application
    // has.
    return openApplicationUrl(url, sourceApplication.empty() ? std::nullopt
                                                             : std::optional<std::string>(sourceApplication));
}

void AppDelegate::applicationDidReceiveRemoteNotification(orv::UIApplication&,
                                                          const orv::Json& userInfo) {
    ORV_DCHECK_MAIN_THREAD();
    KSVSdk::processRemoteNotificationWithCommand(userInfo, false);
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    orv::UIApplication&, const std::string& token) {
    ORV_DCHECK_MAIN_THREAD();
    // The string is used as a container of raw bytes, and its length comes from size(), so zero
    // bytes inside the token are kept. The span owns nothing and is valid only while token lives.
    KSVSdk::registerPushDeviceToken(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(token.data()), token.size()));
}

void AppDelegate::handleUserLogin(const orv::Notification&) {
    ORV_DCHECK_MAIN_THREAD();
    handOnUserId();
}

void AppDelegate::handleUserLogout(const orv::Notification&) {
    ORV_DCHECK_MAIN_THREAD();
    handOnUserId();
}

}  // namespace orv::app
