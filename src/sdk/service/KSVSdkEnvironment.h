#pragma once
// The process-wide SDK environment: the configuration values later code needs, the
// application and device facts, and the sign-in state (the signed-in user record and that
// user's token pair). Request signing takes the consumer pair from here; the common request
// parameters read the facts.
//
// A text that is nothing (std::nullopt) is left out where the environment's values are sent;
// an empty text is sent empty.
//
// Thread-safety: any thread (one lock); getters answer copies.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

struct KSVClientConfig;
class KSVUserInfo;

// The SDK's version text.
inline constexpr const char* kKSVSdkVersion = "20131018";

class KSVSdkEnvironment : public orv::Object {
    ORV_CLASS(KSVSdkEnvironment, orv::Object)

public:
    using Text = std::optional<std::string>;

    static const std::shared_ptr<KSVSdkEnvironment>& sharedInstance();
    // Reads the application and device facts; the user record starts empty.
    KSVSdkEnvironment();

    // Copies consumerKey, consumerSecret, defaultToken, defaultTokenSecret, appId, channelId,
    // isDEBUG and patchingEnabled.
    void fillClientConfig(const KSVClientConfig& config);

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
    // Computed on every read: "" while the platform offers no such identifier.
    std::string idfv() const;
    std::string idfa() const;
    Text systemVersion() const;
    void setSystemVersion(Text value);
    Text hardwareModel() const;
    void setHardwareModel(Text value);
    // Backed by the user default "device_token"; "" before a token was registered.
    std::string pushDeviceToken();
    void setPushDeviceToken(const std::string& token);
    bool isDEBUG() const;
    void setIsDEBUG(bool value);
    bool patchingEnabled() const;
    void setPatchingEnabled(bool value);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<KSVUserInfo> userInfo_;
    Text ksvSDKVersion_, consumerKey_, consumerSecret_, accessToken_, tokenSecret_,
        defaultToken_, defaultTokenSecret_, appId_, channelId_, appVersion_, appCode_, openUDID_,
        systemVersion_, hardwareModel_, pushDeviceToken_;
    bool isDEBUG_ = false;
    bool patchingEnabled_ = false;
};
