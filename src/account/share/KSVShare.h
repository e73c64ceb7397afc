#pragma once
// The application's share wrapper: one shared instance that the launch fills and hands to the
// service SDK as its share object (KSVClientConfig::ksvShare). Every operation forwards to
// KSVShareManager and answers its result unchanged.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sdk/service/IKSVShare.h"

class KSVShare : public IKSVShare {
public:
    static const std::shared_ptr<KSVShare>& sharedInstance();

    void registerAppWithKeyOfShareSDK(const std::string& appKey);
    void connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                    const std::string& redirectUri);
    void connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret);
    void connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                const std::string& appSecret);

    bool hasAuthorizedWithType(int32_t type);
    void cancelAuthWithType(int32_t type) override;
    void getUserInfoWithType(int32_t type, UserInfoResult result) override;
    std::shared_ptr<IKSVShareCredentialInfo> getCredentialInfo(int32_t type) override;
    std::optional<std::string> getAppKeyWithType(int32_t type) override;
};
