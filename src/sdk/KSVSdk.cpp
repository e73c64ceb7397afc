/*
 * Starts the SDK's services from one client configuration and passes later account, push and
 * identifier calls on to the shared objects that do the work. The launch call is a fixed sequence
 * in which later steps lean on earlier ones: the environment is filled before its user agent and
 * channel are read, and the usage events start before the analytics client is asked for its online
 * configuration. Each step that runs adds its name to one process-wide list, which the next launch
 * call clears and refills.
 */
#include "sdk/KSVSdk.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/AnalyticsKits.h"
#include "sdk/click/KSVClick.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/KSVApplicationPlatform.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/patch/KSVLuaPatcher.h"
#include "sdk/service/KSVSdkEnvironment.h"

namespace orv::sdk {

namespace {

// A function-local static, so the list exists from its first use, whichever caller comes first.
std::vector<std::string>& steps() {
    static std::vector<std::string> recorded;
    return recorded;
}

// Treats an absent value and an empty one alike, so that a key left blank in the configuration
// switches its step off just as a missing one does. A true result also means the optional may be
// dereferenced.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// The bundle has no string tables, so each alert text is its own entry.
std::string localized(const std::string& text) { return text; }

}  // namespace

// Hands out the live list, not a copy: a reference kept across another launch call shows the new
// start's steps.
const std::vector<std::string>& KSVSdk::startSteps() { return steps(); }

void KSVSdk::appDidLaunched(const orv::Json& launchOptions) {
    appDidLaunched(launchOptions, KSVClientConfig());
}

void KSVSdk::appDidLaunched(const orv::Json&, const KSVClientConfig& config) {
    auto& done = steps();
    done.clear();
    // Without client credentials nothing the kit or the patch check sends could be signed.
    const bool hasCredentials = hasText(config.consumerKey) && hasText(config.consumerSecret);
    if (!hasCredentials)
        orv::logWarning("KSVSDK",
                        "no client credentials in the configuration: the login kit and the "
                        "patch check are not started");

    // 1. The kit before the environment: the environment reads the kit's sign-in state.
    if (hasCredentials) {
        // The dereferences rely on hasCredentials, which is true only when both optionals hold
        // text.
        WZKLoginManager::startWithXAuthConsumerKey(*config.consumerKey, *config.consumerSecret);
        WZKLoginManager::setXAuthDefaultToken(config.defaultToken.value_or(""),
                                              config.defaultTokenSecret.value_or(""));
        done.push_back("loginKit");
    }

    // 2.
    auto& environment = *KSVSdkEnvironment::sharedInstance();
    // Must precede steps 4 and 6, which read the user agent and the channel back from the
    // environment.
    environment.fillClientConfig(config);
    done.push_back("environment");

    // 3.
    KSVHttpEngine::setApiHost(config.apiHost.value_or(""));
    done.push_back("apiHost");

    // 4. Registered before any web view of the application loads a page.
    std::string userAgent = environment.ksvUserAgent();
    // With an empty user agent nothing is registered, yet the step is still recorded: "userAgent"
    // in the list means the step was reached, not that a value was set.
    if (!userAgent.empty())
        orv::UserDefaults::standardUserDefaults().registerDefaults(
            orv::Json{{"UserAgent", userAgent}});
    done.push_back("userAgent");

    // 5.
    if (config.patchingEnabled && hasCredentials) {
        // The address is set before the check starts, since startCheckAndPatch takes no argument
        // to carry it.
        KSVLuaPatcher::sharedInstance()->setCheckApiUrl(config.patchCheckUrl.value_or(""));
        done.push_back("patch");
        KSVLuaPatcher::startCheckAndPatch();
    }

    // 6. Each event is sent at once (policy 0); the channel was filled in step 2.
    KSVClick::startWithReportPolicy(0, environment.channelId(), config.umengKey,
                                    config.talkingDataKey);
    done.push_back("click");

    // 7.
    if (hasText(config.umengKey)) {
        // Step 6 hands the client this same key, so the request comes after it and is skipped when
        // there is no key.
        orv::UMengClient::shared()->updateOnlineConfig();
        done.push_back("onlineConfig");
    }

    // 8. Whatever the key.
    orv::UMengClient::shared()->checkUpdate(localized("发现新版本"), localized("稍后再说"),
                                            localized("立即更新"));
    done.push_back("checkUpdate");

    // 9. Badge, sound and alert.
    auto platform = KSVApplicationPlatform::shared();
    platform->registerForRemoteNotificationTypes(1 | 2 | 4);
    done.push_back("remoteNotifications");

    // 10.
    platform->setApplicationIconBadgeNumber(0);
    done.push_back("badge");

    // 11.
    if (hasText(config.talkingDataAppCpaKey)) {
        orv::InstallTracker::shared()->onActivate(*config.talkingDataAppCpaKey);
        done.push_back("activation");
    }
}

void KSVSdk::registerPushDeviceToken(std::span<const uint8_t> deviceToken) {
    // The two receivers are independent: the first drops an empty token or one whose upload
    // already succeeded, while the message center is handed the token on each call.
    KSVClick::eventDeviceTokenIfChanged(deviceToken);
    KSVMessageCenter::sharedInstance()->registerDeviceToken(deviceToken, orv::Json());
}

void KSVSdk::processRemoteNotificationWithCommand(const orv::Json& payload, bool fromLaunch) {
    KSVMessageCenter::sharedInstance()->processRemoteNotificationWithCommand(payload, fromLaunch);
}

void KSVSdk::accountLogout() { KSVUserLoginManager::sharedInstance()->logout(); }

bool KSVSdk::accountLoginWithAccount(const std::string& account, const std::string& password,
                                     KSVUserLoginManager::ResultBlock resultHandler) {
    return KSVUserLoginManager::sharedInstance()->loginWithKSVUserName(account, password,
                                                                       std::move(resultHandler));
}

bool KSVSdk::loginWith3rdPart(int32_t type, WZKLoginManager::StartBindBlock startBind,
                              KSVUserLoginManager::ResultBlock resultHandler) {
    return KSVUserLoginManager::sharedInstance()->loginWithThirdParty(type, std::move(startBind),
                                                                      std::move(resultHandler));
}

bool KSVSdk::accountRegister(const std::string& account, const std::string& password,
                             const std::string& nickName,
                             KSVUserLoginManager::ResultBlock resultHandler) {
    return KSVUserLoginManager::sharedInstance()->registerWithKSVUserName(
        account, password, nickName, std::move(resultHandler));
}

void KSVSdk::forcePatchEnd() { KSVLuaPatcher::end(); }
void KSVSdk::testReStart() { KSVLuaPatcher::testReStart(); }

std::optional<std::string> KSVSdk::macString() {
    // A temporary collector is enough, because mac() reads the system's interfaces and no
    // collector state. It is not the shared instance and adds no observers, so this works before
    // the launch call too.
    std::string mac = KSVClick().mac();
    if (mac.empty()) return std::nullopt;
    return mac;
}

std::string KSVSdk::idfaString() { return KSVSdkEnvironment::sharedInstance()->idfa(); }
std::string KSVSdk::idfvString() { return KSVSdkEnvironment::sharedInstance()->idfv(); }

}  // namespace orv::sdk
