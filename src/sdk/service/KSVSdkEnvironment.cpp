#include "sdk/service/KSVSdkEnvironment.h"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/service/KSVClientConfig.h"
#include "sdk/utils/KSVVersionUtils.h"

namespace {
constexpr const char* kDeviceTokenKey = "device_token";

KSVSdkEnvironment::Text nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}
}  // namespace

const std::shared_ptr<KSVSdkEnvironment>& KSVSdkEnvironment::sharedInstance() {
    return orv::sharedSingleton<KSVSdkEnvironment>();
}

KSVSdkEnvironment::KSVSdkEnvironment() : userInfo_(std::make_shared<KSVUserInfo>()) {
    appVersion_ = nonEmpty(KSVVersionUtils::appVersion());
    ksvSDKVersion_ = kKSVSdkVersion;
    appCode_ = nonEmpty(orv::Bundle::mainBundle().bundleIdentifier());
    // The kernel's own names stand for the device's model identifier and system version.
    struct utsname names {};
    if (uname(&names) == 0) {
        hardwareModel_ = nonEmpty(names.machine);
        systemVersion_ = nonEmpty(names.release);
    }
}

void KSVSdkEnvironment::fillClientConfig(const KSVClientConfig& config) {
    std::lock_guard lock(mutex_);
    consumerKey_ = config.consumerKey;
    consumerSecret_ = config.consumerSecret;
    defaultToken_ = config.defaultToken;
    defaultTokenSecret_ = config.defaultTokenSecret;
    appId_ = config.appId;
    channelId_ = config.channelId;
    isDEBUG_ = config.isDEBUG;
    patchingEnabled_ = config.patchingEnabled;
}

bool KSVSdkEnvironment::hasLogin() const {
    std::lock_guard lock(mutex_);
    auto set = [](const Text& t) { return t && !t->empty(); };
    return set(accessToken_) && set(tokenSecret_) && !userInfo_->uid().empty();
}

#define KSV_ENV_TEXT(getter, setter, field)               \
    KSVSdkEnvironment::Text KSVSdkEnvironment::getter() const { \
        std::lock_guard lock(mutex_);                     \
        return field;                                     \
    }                                                     \
    void KSVSdkEnvironment::setter(Text value) {          \
        std::lock_guard lock(mutex_);                     \
        field = std::move(value);                         \
    }

KSV_ENV_TEXT(ksvSDKVersion, setKsvSDKVersion, ksvSDKVersion_)
KSV_ENV_TEXT(consumerKey, setConsumerKey, consumerKey_)
KSV_ENV_TEXT(consumerSecret, setConsumerSecret, consumerSecret_)
KSV_ENV_TEXT(accessToken, setAccessToken, accessToken_)
KSV_ENV_TEXT(tokenSecret, setTokenSecret, tokenSecret_)
KSV_ENV_TEXT(defaultToken, setDefaultToken, defaultToken_)
KSV_ENV_TEXT(defaultTokenSecret, setDefaultTokenSecret, defaultTokenSecret_)
KSV_ENV_TEXT(appId, setAppId, appId_)
KSV_ENV_TEXT(channelId, setChannelId, channelId_)
KSV_ENV_TEXT(appVersion, setAppVersion, appVersion_)
KSV_ENV_TEXT(appCode, setAppCode, appCode_)
KSV_ENV_TEXT(openUDID, setOpenUDID, openUDID_)
KSV_ENV_TEXT(systemVersion, setSystemVersion, systemVersion_)
KSV_ENV_TEXT(hardwareModel, setHardwareModel, hardwareModel_)
#undef KSV_ENV_TEXT

std::string KSVSdkEnvironment::idfv() const { return ""; }
std::string KSVSdkEnvironment::idfa() const { return ""; }

std::string KSVSdkEnvironment::pushDeviceToken() {
    std::lock_guard lock(mutex_);
    if (!pushDeviceToken_ || pushDeviceToken_->empty())
        pushDeviceToken_ =
            orv::UserDefaults::standardUserDefaults().stringForKey(kDeviceTokenKey).value_or("");
    return *pushDeviceToken_;
}

void KSVSdkEnvironment::setPushDeviceToken(const std::string& token) {
    {
        std::lock_guard lock(mutex_);
        pushDeviceToken_ = token;
    }
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.setObject(orv::Json(token), kDeviceTokenKey);
    defaults.synchronize();
}

bool KSVSdkEnvironment::isDEBUG() const {
    std::lock_guard lock(mutex_);
    return isDEBUG_;
}
void KSVSdkEnvironment::setIsDEBUG(bool value) {
    std::lock_guard lock(mutex_);
    isDEBUG_ = value;
}
bool KSVSdkEnvironment::patchingEnabled() const {
    std::lock_guard lock(mutex_);
    return patchingEnabled_;
}
void KSVSdkEnvironment::setPatchingEnabled(bool value) {
    std::lock_guard lock(mutex_);
    patchingEnabled_ = value;
}
