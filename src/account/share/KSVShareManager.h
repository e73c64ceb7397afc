#pragma once
// The worker behind the share wrapper: registers the application with the sharing kit,
// connects services with the application's credentials (keeping them per share type), and
// reaches the kit for social accounts. Share types are the kit's own numbers, passed through
// unchanged both ways.
//
// This holds what sign-in needs: registration, the connect operations of the platforms whose
// accounts can sign in (Sina Weibo 1, QQ space 6, Renren 7), the key tables and the account
// operations.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/service/IKSVShare.h"

class KSVShareManager {
public:
    static KSVShareManager& sharedInstance();

    void registerAppWithKeyOfShareSDK(const std::string& appKey);
    void connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                    const std::string& redirectUri);
    void connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret);
    void connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                const std::string& appSecret);

    // The connected types in the order they were connected, without repeats.
    std::vector<int32_t> getConnectedShareTypeArray() const { return arrayShareType_; }
    bool hasSet(int32_t type) const;
    std::optional<std::string> getAppIdWithType(int32_t type) const;
    std::optional<std::string> getAppKeyWithType(int32_t type) const;
    std::optional<std::string> getAppSecretWithType(int32_t type) const;

    bool hasAuthorizedWithType(int32_t type) const;
    void cancelAuthWithType(int32_t type);
    void getUserInfoWithType(int32_t type, IKSVShare::UserInfoResult result);
    std::shared_ptr<IKSVShareCredentialInfo> getCredentialInfo(int32_t type);

    // Forgets connections and keys (tests).
    void resetForTesting();

private:
    void addShareType(int32_t type);

    std::vector<int32_t> arrayShareType_;
    std::map<int32_t, std::string> dictAppId_, dictAppKey_, dictAppSecret_;
    std::string ssSinaAppKey_, ssQQSpaceAppKey_, ssRenrenAppId_;
};
