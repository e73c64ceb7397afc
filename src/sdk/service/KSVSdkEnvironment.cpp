/*
 * Keeps the configuration, device facts and sign-in state of the process and ties the sign-in to
 * the login kit's own. Creating the shared instance reads the facts, registers the sign-out
 * observer and then restores the sign-in from the archived user record and a token pair. A
 * sign-out notification later empties the pair, the kit and the record before the end is
 * announced. The instance's fields are guarded by mutex_, which is not recursive, so code that
 * holds it reads fields directly and must not call the locking getters.
 */
#include "sdk/service/KSVSdkEnvironment.h"

#include <sys/utsname.h>

#include <cmath>
#include <limits>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceIdentifier.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/KSVApplicationPlatform.h"
#include "sdk/service/IKSVShare.h"
#include "sdk/service/KSVClientConfig.h"
#include "sdk/utils/KSVVersionUtils.h"

namespace orv::sdk {

namespace {
constexpr const char* kDeviceTokenKey = "device_token";

// Turns a fact that could not be read into nothing, so that its request parameter is left out and
// not sent empty.
KSVSdkEnvironment::Text nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

bool isSet(const KSVSdkEnvironment::Text& text) { return text && !text->empty(); }

// The reader is shared by the process and belongs to no instance, so it has a lock of its own.
// Function-local statics let an application install it before the environment exists.
std::mutex& systemUserAgentReaderMutex() {
    static std::mutex mutex;
    return mutex;
}
KSVSdkEnvironment::SystemUserAgentReader& systemUserAgentReader() {
    static KSVSdkEnvironment::SystemUserAgentReader reader;
    return reader;
}
}  // namespace

const std::shared_ptr<KSVSdkEnvironment>& KSVSdkEnvironment::sharedInstance() {
    // The observer and the sign-in are set up here and not in the constructor, because a weak_ptr
    // to the object can be had only once a shared_ptr owns it.
    return orv::sharedSingleton<KSVSdkEnvironment>([] {
        auto env = std::make_shared<KSVSdkEnvironment>();
        // A weak reference keeps the stored callback from holding the environment alive; once the
        // environment is gone the callback does nothing.
        std::weak_ptr<KSVSdkEnvironment> weakEnv = env;
        orv::NotificationCenter::defaultCenter().addObserver(
            env, kSDK_Notify_UserWillLogout, [weakEnv](const orv::Notification&) {
                if (auto self = weakEnv.lock()) self->handleUserLogout();
            });
        env->setUpSignIn();
        return env;
    });
}

// The user record is created here, before another thread can see the object, and its pointer stays
// the same; that is why userInfo() can hand it out without the lock.
KSVSdkEnvironment::KSVSdkEnvironment() : userInfo_(std::make_shared<KSVUserInfo>()) {
    appVersion_ = nonEmpty(KSVVersionUtils::appVersion());
    ksvSDKVersion_ = kKSVSdkVersion;
    appCode_ = nonEmpty(orv::Bundle::mainBundle().bundleIdentifier());
    openUDID_ = nonEmpty(orv::sharedDeviceIdentifier());
    // The kernel's own names stand for the device's model identifier and system version.
    struct utsname names {};
    // If uname fails, both facts stay nothing. On iOS machine reads like "iPhone6,1", and release
    // is the Darwin kernel's number, which differs from the marketed system version.
    if (uname(&names) == 0) {
        hardwareModel_ = nonEmpty(names.machine);
        systemVersion_ = nonEmpty(names.release);
    }
    screenType_ = screenTypeOfHeight(KSVApplicationPlatform::shared()->mainScreenHeight());
}

int32_t screenTypeOfHeight(double height) {
    // Doubles near 568 lie about 1.1e-13 apart, far more than epsilon (about 2.2e-16), so this
    // amounts to an exact match: 568.0 gives 2, while 568.0001 and 667.0 give 1.
    return std::fabs(height - 568.0) < std::numeric_limits<double>::epsilon() ? 2 : 1;
}

void KSVSdkEnvironment::setUpSignIn() {
    std::shared_ptr<KSVUserInfo> archived = KSVUserInfo::loadFromDisk();
    // The archived fields are copied into the existing record and the pointer is not swapped,
    // since holders of userInfo() must see the restored user.
    if (archived) {
        userInfo_->setUid(archived->uid());
        userInfo_->setNickName(archived->nickName());
        userInfo_->setLogoUrl(archived->logoUrl());
        userInfo_->setLevel(archived->level());
    }
    const std::string uid = userInfo_->uid();
    if (!uid.empty()) {
        auto& kit = *WZKLoginManager::sharedInstance();
        // The kit's own pair comes first. The older keychain record is consulted only when the kit
        // is not signed in.
        if (kit.hasLogin()) {
            std::string token, secret;
            WZKLoginManager::getSignatureToken(token, secret);
            setAccessToken(token);
            setTokenSecret(secret);
        } else {
            auto& keychain = orv::Keychain::defaultKeychain();
            orv::KeychainReadResult old = keychain.read(kWZKKeychainService, uid);
            if (old.value) {
                Text token, secret;
                // An unreadable record leaves both texts nothing, and the method then ends in the
                // signed-out path below.
                getToken(token, secret, *old.value);
                setAccessToken(token);
                setTokenSecret(secret);
                // The older record is deleted only after the kit has accepted the pair. If the kit
                // refuses, this run still has the pair in memory and the record remains for the
                // next start to try again.
                if (isSet(token) && isSet(secret) &&
                    kit.updateAccessToken(*token, *secret, uid))
                    orv::logFailure(keychain.deleteItem(kWZKKeychainService, uid), "KSVSDK",
                                    "cannot remove the moved sign-in of " + uid + " from the keychain");
            }
        }
    }
    // A missing uid, a kit without a token and an unreadable older record all arrive here with no
    // access token set, and the user record is then cleared to match.
    if (isSet(accessToken())) return;
    userInfo_->clear();
    // A token the kit kept without its user record (whose write failed after the kit's, or
    // whose removal at a sign-out did, or which was set aside as damaged) signs nobody in
    // here: the kit lets it go too, so that no request is signed as a user the screens say
    // is signed out. Only a started kit holds a user's pair.
    if (!WZKLoginManager::xauthInfo().userXAuthToken.empty()) {
        auto& kit = *WZKLoginManager::sharedInstance();
        orv::logWarning("KSVSDK", "the keychain's sign-in of " + kit.uid() +
                                      " has no user record: signed out");
        // The uid comes from the kit, because the record on this side has just been cleared.
        if (!kit.setAccessToken("", "", kit.uid()))
            orv::logWarning("KSVSDK", "cannot remove the sign-in without its user record from the keychain");
    }
}

// The pair goes first, so hasLogin() already answers false while the kit and the record are being
// emptied. The closing notification comes last, so its observers find the finished state.
void KSVSdkEnvironment::handleUserLogout() {
    setAccessToken(std::nullopt);
    setTokenSecret(std::nullopt);
    orv::ErrorPtr tokenLeft = WZKLoginManager::sharedInstance()->logout();
    orv::ErrorPtr recordLeft;
    // Either error alone is harmless: setUpSignIn() clears a record that has no token and drops a
    // token that has no record. Only both together bring the user back.
    userInfo_->clear(&recordLeft);
    // The next start signs in again only where it finds both the record and the kit's token.
    orv::ErrorPtr notKept = tokenLeft && recordLeft ? recordLeft : nullptr;
    if (notKept)
        orv::logFailure(notKept, "KSVSDK", "the sign-out is not kept: the next start finds the user signed in");
    {
        // The lock ends with this block, before the post below, because an observer that calls a
        // getter from inside the post would otherwise deadlock.
        std::lock_guard lock(mutex_);
        signOutNotKept_ = notKept;
    }
    orv::NotificationCenter::defaultCenter().post(kSDK_Notify_UserDidLogout);
}

orv::ErrorPtr KSVSdkEnvironment::signOutNotKept() const {
    std::lock_guard lock(mutex_);
    return signOutNotKept_;
}

std::string KSVSdkEnvironment::tokenSecretSerialStr(const std::string& secret,
                                                    const std::string& token) const {
    // The secret comes first, the reverse of getToken()'s output order: secret "s1" and token "t1"
    // give ["s1","t1"].
    return orv::Json::array({secret, token}).dump();
}

void KSVSdkEnvironment::getToken(Text& token, Text& secret, const std::string& record) const {
    std::shared_ptr<orv::Json> kept = orv::parseJsonContainer(record);
    // Fewer than two entries leave the outputs alone, and entries past the second are ignored. An
    // entry that is not a text sets its output to nothing.
    if (!kept || !kept->is_array() || kept->size() < 2) return;
    const orv::Json& parsed = *kept;
    auto text = [](const orv::Json& v) -> Text {
        if (v.is_string()) return v.get<std::string>();
        return std::nullopt;
    };
    secret = text(parsed[0]);
    token = text(parsed[1]);
}

void KSVSdkEnvironment::fillClientConfig(const KSVClientConfig& config) {
    // Each field is overwritten whatever it held, so a value set earlier through setAppId() or
    // setIsDEBUG() is lost.
    std::lock_guard lock(mutex_);
    consumerKey_ = config.consumerKey;
    consumerSecret_ = config.consumerSecret;
    defaultToken_ = config.defaultToken;
    defaultTokenSecret_ = config.defaultTokenSecret;
    appId_ = config.appId;
    channelId_ = config.channelId;
    isDEBUG_ = config.isDEBUG;
    ksvShare_ = config.ksvShare;
    patchingEnabled_ = config.patchingEnabled;
}

bool KSVSdkEnvironment::hasLogin() const {
    std::lock_guard lock(mutex_);
    // The pair is checked under one hold of the lock, so a half-changed text is never read. uid()
    // runs with mutex_ held and therefore must not call back into a locking method of this class.
    return isSet(accessToken_) && isSet(tokenSecret_) && !userInfo_->uid().empty();
}

// Defines a locked getter that answers a copy and a setter that takes its value by copy and moves
// it in, so the caller's text is copied before the lock is taken.
#define KSV_ENV_TEXT(getter, setter, field)               \
    KSVSdkEnvironment::Text KSVSdkEnvironment::getter() const { \
        std::lock_guard lock(mutex_);                     \
        return field;                                     \
    }                                                     \
    void KSVSdkEnvironment::setter(Text value) {          \
        std::lock_guard lock(mutex_);                     \
        field = std::move(value);                         \
    }

// These setters change memory alone: storing a token pair is the kit's part, and a user agent
// already kept is not rebuilt when the application code or version changes.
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
KSV_ENV_TEXT(deviceName, setDeviceName, deviceName_)
#undef KSV_ENV_TEXT

std::string KSVSdkEnvironment::idfv() const { return ""; }
std::string KSVSdkEnvironment::idfa() const { return ""; }

std::string KSVSdkEnvironment::pushDeviceToken() {
    std::lock_guard lock(mutex_);
    // An empty text counts as not yet read, so the user default is asked again on each call until
    // it holds a token. value_or keeps the dereference below valid.
    if (!pushDeviceToken_ || pushDeviceToken_->empty())
        pushDeviceToken_ =
            orv::UserDefaults::standardUserDefaults().stringForKey(kDeviceTokenKey).value_or("");
    return *pushDeviceToken_;
}

void KSVSdkEnvironment::setPushDeviceToken(const std::string& token) {
    {
        // The lock covers just the member, so other threads are not held up while the default is
        // written out.
        std::lock_guard lock(mutex_);
        pushDeviceToken_ = token;
    }
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.setObject(orv::Json(token), kDeviceTokenKey);
    defaults.synchronize();
}

int32_t KSVSdkEnvironment::screenType() const {
    std::lock_guard lock(mutex_);
    return screenType_;
}
void KSVSdkEnvironment::setScreenType(int32_t value) {
    std::lock_guard lock(mutex_);
    screenType_ = value;
}
bool KSVSdkEnvironment::isDEBUG() const {
    std::lock_guard lock(mutex_);
    return isDEBUG_;
}
void KSVSdkEnvironment::setIsDEBUG(bool value) {
    std::lock_guard lock(mutex_);
    isDEBUG_ = value;
}
std::string KSVSdkEnvironment::systemUserAgent() {
    {
        std::lock_guard lock(mutex_);
        if (systemUserAgent_) return *systemUserAgent_;
    }
    SystemUserAgentReader reader;
    {
        std::lock_guard lock(systemUserAgentReaderMutex());
        // The reader is copied so that it can run without this lock, and installing another one
        // meanwhile does not disturb the running call.
        reader = systemUserAgentReader();
    }
    // Read outside the lock: the reader runs the web engine's loop.
    std::string read = reader ? reader() : std::string();
    std::lock_guard lock(mutex_);
    // Another thread or setSystemUserAgent() may have supplied a value while the reader ran; that
    // value wins and this one is dropped. An empty reading is not kept.
    if (!systemUserAgent_ && !read.empty()) systemUserAgent_ = std::move(read);
    return systemUserAgent_.value_or("");
}
// An empty text set here counts as known, so the reader is not run after it.
void KSVSdkEnvironment::setSystemUserAgent(std::string value) {
    std::lock_guard lock(mutex_);
    systemUserAgent_ = std::move(value);
}
// Affects later readings only; an agent already kept stays.
void KSVSdkEnvironment::setSystemUserAgentReader(SystemUserAgentReader reader) {
    std::lock_guard lock(systemUserAgentReaderMutex());
    systemUserAgentReader() = std::move(reader);
}
std::string KSVSdkEnvironment::ksvUserAgent() {
    {
        std::lock_guard lock(mutex_);
        if (ksvUserAgent_) return *ksvUserAgent_;
    }
    // systemUserAgent() takes mutex_ itself, so it is called between the two locked parts, and the
    // kept value is checked again afterwards.
    const std::string system = systemUserAgent();
    std::lock_guard lock(mutex_);
    if (ksvUserAgent_) return *ksvUserAgent_;
    // Code "com.a.b", version "1.2", SDK "20131018" and web agent "Mozilla/5.0" give
    // "ksvappcode/com.a.b ksvappver/1.2 ksvsdk/20131018 Mozilla/5.0".
    std::string built = "ksvappcode/" + appCode_.value_or("") + " ksvappver/" + appVersion_.value_or("") +
                        " ksvsdk/" + ksvSDKVersion_.value_or("") + " " + system;
    // Kept once the web view's part is known; until then each read tries again.
    if (!system.empty()) ksvUserAgent_ = built;
    return built;
}
void KSVSdkEnvironment::setKsvUserAgent(std::string value) {
    std::lock_guard lock(mutex_);
    ksvUserAgent_ = std::move(value);
}
bool KSVSdkEnvironment::patchingEnabled() const {
    std::lock_guard lock(mutex_);
    return patchingEnabled_;
}
void KSVSdkEnvironment::setPatchingEnabled(bool value) {
    std::lock_guard lock(mutex_);
    patchingEnabled_ = value;
}
// The returned pointer shares ownership, so the object outlives a replacement made while the
// caller still uses it.
std::shared_ptr<IKSVShare> KSVSdkEnvironment::ksvShare() const {
    std::lock_guard lock(mutex_);
    return ksvShare_;
}
void KSVSdkEnvironment::setKsvShare(std::shared_ptr<IKSVShare> share) {
    std::lock_guard lock(mutex_);
    ksvShare_ = std::move(share);
}

}  // namespace orv::sdk
