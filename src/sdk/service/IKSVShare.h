#pragma once
// What the service SDK needs of the application's share wrapper: the social account's
// profile and credential, the application key of a platform, and forgetting an
// authorisation. The wrapper itself lives above the SDK; the client configuration hands it
// in. Platform types are the sharing kit's numbers (1 Sina Weibo, 6 QQ space, 7 Renren ...).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace orv::sdk {

// A social account's credential as the sharing kit keeps it; every reading is empty when the
// kit holds none.
class IKSVShareCredentialInfo {
public:
    virtual ~IKSVShareCredentialInfo() = default;
    virtual std::string uid() const = 0;
    virtual std::string token() const = 0;
    virtual std::string secret() const = 0;
    virtual std::optional<orv::Date> expired() const = 0;
    virtual orv::Json extInfo() const = 0;
    virtual bool available() const = 0;
};

// A social account's profile as the sharing kit returned it.
class IKSVShareUserInfo {
public:
    virtual ~IKSVShareUserInfo() = default;
    virtual std::string uid() const = 0;
    virtual int32_t gender() const = 0;
    virtual std::string nickname() const = 0;
    virtual std::string profileImage() const = 0;  // address of the profile picture
    virtual std::string birthday() const = 0;
    virtual std::string verifyReason() const = 0;
    virtual int32_t verifyType() const = 0;
    virtual std::string url() const = 0;
    virtual int32_t followerCount() const = 0;
    virtual int32_t friendCount() const = 0;
    virtual int32_t shareCount() const = 0;
    virtual int32_t level() const = 0;
    virtual orv::Json educations() const = 0;
    virtual orv::Json works() const = 0;
    virtual std::string aboutMe() const = 0;
    virtual orv::Json sourceData() const = 0;
};

// The share states of a result: 1 success, 2 failure, 3 cancelled.
inline constexpr int32_t kKSVShareStateSuccess = 1;
inline constexpr int32_t kKSVShareStateFail = 2;
inline constexpr int32_t kKSVShareStateCancel = 3;

class IKSVShare {
public:
    // (platform type asked for, profile or null, state 1 or 2, the error's description or
    // nothing)
    using UserInfoResult = std::function<void(int32_t type,
                                              const std::shared_ptr<IKSVShareUserInfo>& userInfo,
                                              int32_t state,
                                              const std::optional<std::string>& errorText)>;

    virtual ~IKSVShare() = default;
    // Forgets the stored authorisation of the platform; no failure is reported.
    virtual void cancelAuthWithType(int32_t type) = 0;
    // Fetches the signed-in social account's profile, authorising first when needed; the
    // result (when given) is called once, on the main thread.
    virtual void getUserInfoWithType(int32_t type, UserInfoResult result) = 0;
    // Always an object; its readings are empty when the kit holds no credential.
    virtual std::shared_ptr<IKSVShareCredentialInfo> getCredentialInfo(int32_t type) = 0;
    // The key the launch connected the platform with; nothing for a platform not connected.
    virtual std::optional<std::string> getAppKeyWithType(int32_t type) = 0;
};

}  // namespace orv::sdk
