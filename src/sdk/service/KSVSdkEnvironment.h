#pragma once
// The process-wide SDK environment: the configuration values later code needs, the
// application and device facts, and the sign-in state (the signed-in user record and that
// user's token pair). Request signing takes the consumer pair from here; the common request
// parameters read the facts.
//
// A text that is nothing (std::nullopt) is left out where the environment's values are sent;
// an empty text is sent empty.
//
// Sign-out: on "kSDK_Notify_UserWillLogout" the environment drops its token pair, signs the
// login kit out, clears the user record (the archive goes) and posts
// "kSDK_Notify_UserDidLogout", all inside the poster's call; signOutNotKept() then says whether
// the next start would undo it.
//
// An older keychain record of the user's pair (service "keychain_token", the uid as account,
// the JSON text [secret, token]) is handed to the login kit once at creation and deleted.
//
// Thread-safety: any thread (one lock); getters answer copies. sharedInstance() is made on the
// main thread (after the login kit got its credentials).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

namespace orv::sdk { struct KSVClientConfig; }
namespace orv::sdk { class KSVUserInfo; }
namespace orv::sdk { class IKSVShare; }

namespace orv::sdk {

// The SDK's version text.
inline constexpr const char* kKSVSdkVersion = "20131018";

inline constexpr const char* kSDK_Notify_UserDidLogin = "kSDK_Notify_UserDidLogin";
inline constexpr const char* kSDK_Notify_UserWillLogout = "kSDK_Notify_UserWillLogout";
inline constexpr const char* kSDK_Notify_UserDidLogout = "kSDK_Notify_UserDidLogout";

class KSVSdkEnvironment : public orv::Object {
    ORV_CLASS(KSVSdkEnvironment, orv::Object)

public:
    using Text = std::optional<std::string>;

    static const std::shared_ptr<KSVSdkEnvironment>& sharedInstance();
    // Reads the application and device facts; the user record starts empty. sharedInstance()
    // then observes the sign-out and restores the sign-in (setUpSignIn()).
    KSVSdkEnvironment();

    // Copies consumerKey, consumerSecret, defaultToken, defaultTokenSecret, appId, channelId,
    // isDEBUG, ksvShare and patchingEnabled.
    void fillClientConfig(const KSVClientConfig& config);

    // The user record from "user.data" and the token pair from the login kit or the older
    // keychain record; without a token the record is cleared, and without a record the
    // kit's user pair is dropped (memory and keychain). Main thread.
    void setUpSignIn();
    // The reaction to "kSDK_Notify_UserWillLogout". Main thread.
    void handleUserLogout();
    // Why the last sign-out will not hold at the next start: the user record and the login
    // kit's token both stayed on disk (a home that takes no writes), and the next start finds
    // the user signed in again. Null when it holds (either one gone is enough).
    [[nodiscard]] orv::ErrorPtr signOutNotKept() const;

    // The older record's text: the JSON array [secret, token].
    std::string tokenSecretSerialStr(const std::string& secret, const std::string& token) const;
    // Reads [secret, token]; the outputs stay untouched for anything else.
    void getToken(Text& token, Text& secret, const std::string& record) const;

    Text ksvSDKVersion() const;
    void setKsvSDKVersion(Text value);
    // The one record of the process (never replaced).
    std::shared_ptr<KSVUserInfo> userInfo() const { return userInfo_; }
    // accessToken, tokenSecret and the user's uid are all non-empty texts.
    bool hasLogin() const;
    Text consumerKey() const;
    void setConsumerKey(Text value);
    Text consumerSecret() const;
    void setConsumerSecret(Text value);
    Text accessToken() const;
    void setAccessToken(Text value);
    Text tokenSecret() const;
    void setTokenSecret(Text value);
    Text defaultToken() const;
    void setDefaultToken(Text value);
    Text defaultTokenSecret() const;
    void setDefaultTokenSecret(Text value);
    Text appId() const;
    void setAppId(Text value);
    Text channelId() const;
    void setChannelId(Text value);
    Text appVersion() const;
    void setAppVersion(Text value);
    Text appCode() const;
    void setAppCode(Text value);
    Text openUDID() const;
    void setOpenUDID(Text value);
    // Computed on every read: "" while the platform offers no such identifier. The platform
    // layer has no advertising identifier, so idfa() is "" (and must stay "" while the user
    // has turned tracking off, once there is one).
    std::string idfv() const;
    std::string idfa() const;
    Text systemVersion() const;
    void setSystemVersion(Text value);
    Text hardwareModel() const;
    void setHardwareModel(Text value);
    Text deviceName() const;
    void setDeviceName(Text value);
    // Backed by the user default "device_token"; "" before a token was registered.
    std::string pushDeviceToken();
    void setPushDeviceToken(const std::string& token);
    // 2 for a 568-point-high main screen, else 1: read at creation from the main screen's
    // height that the application platform answers (none, before one is installed: 1).
    int32_t screenType() const;
    void setScreenType(int32_t value);
    bool isDEBUG() const;
    void setIsDEBUG(bool value);
    // The web view's user agent: read once through the reader the application installed (the
    // SDK stands beside the web layer, not on it) and kept; "" when there is no reader or it
    // reads nothing, and then read again next time. Main thread (the reader makes a web view).
    std::string systemUserAgent();
    void setSystemUserAgent(std::string value);
    using SystemUserAgentReader = std::function<std::string()>;
    static void setSystemUserAgentReader(SystemUserAgentReader reader);
    // "ksvappcode/<appCode> ksvappver/<appVersion> ksvsdk/<sdk version> <systemUserAgent>",
    // kept from the first read that knows the web view's agent (until then it ends with a
    // blank); a value set replaces it.
    std::string ksvUserAgent();
    void setKsvUserAgent(std::string value);
    bool patchingEnabled() const;
    void setPatchingEnabled(bool value);
    std::shared_ptr<IKSVShare> ksvShare() const;
    void setKsvShare(std::shared_ptr<IKSVShare> share);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<KSVUserInfo> userInfo_;
    orv::ErrorPtr signOutNotKept_;
    Text ksvSDKVersion_, consumerKey_, consumerSecret_, accessToken_, tokenSecret_,
        defaultToken_, defaultTokenSecret_, appId_, channelId_, appVersion_, appCode_, openUDID_,
        systemVersion_, hardwareModel_, deviceName_, pushDeviceToken_;
    std::optional<std::string> systemUserAgent_, ksvUserAgent_;
    int32_t screenType_ = 1;
    bool isDEBUG_ = false;
    bool patchingEnabled_ = false;
    std::shared_ptr<IKSVShare> ksvShare_;
};

// 2 for a height of 568 points (to within the double's epsilon), else 1.
int32_t screenTypeOfHeight(double height);

}  // namespace orv::sdk
