#pragma once
// The application's share wrapper: one shared instance that the launch fills (registration,
// one connect call per sharing service, the styling block of the kit's screens) and hands to
// the service SDK as its share object (KSVClientConfig::ksvShare). Every operation forwards to
// KSVShareManager and answers its result unchanged.
//
// It is the app frame's share services (ShareServicesInterface) once orv_account_registerAll()
// has installed it.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/Namespace.h"
#include "account/share/KSVShareManager.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "sdk/service/IKSVShare.h"

namespace orv::account {

class KSVShare : public IKSVShare,
                 public ShareServicesInterface,
                 public std::enable_shared_from_this<KSVShare> {
public:
    static const std::shared_ptr<KSVShare>& sharedInstance();

    void registerAppWithKeyOfSharingKit(const std::string& appKey) override;
    void connectWeChatWithAppId(const std::string& appId) override;
    void connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                    const std::string& redirectUri) override;
    void connectQQWithQZoneAppKey(const std::string& appKey) override;
    void connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret) override;
    void connectMail() override;
    void connectSMS() override;
    void connectTencentWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                       const std::string& redirectUri) override;
    void connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                const std::string& appSecret) override;
    void connectEvernoteCNWithConsumerKey(const std::string& consumerKey,
                                          const std::string& consumerSecret) override;
    void setBlockViewControllerWillShow(ViewControllerWillShowBlock block) override;
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication,
                       const orv::Json& annotation,
                       const std::shared_ptr<orv::Object>& wxDelegate) override;
    std::shared_ptr<IKSVShare> ksvShare() override;

    std::vector<int32_t> getConnectedShareTypeArray();
    std::optional<std::string> getAppIdWithType(int32_t type);
    bool hasAppSecretWithType(int32_t type);
    bool hasAuthorizedWithType(int32_t type);

    // The share sheet of the connected services for the content; `result` (may be empty) hears
    // each finished attempt: (type, 1 success / 2 failure / 3 cancelled, error description).
    void shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
                   const std::optional<std::string>& imageUrl, const std::string& url,
                   const std::string& title, const std::shared_ptr<orv::UIViewController>& controller,
                   KSVShareResult result) override;
    void shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image, const std::string& url,
                   const std::string& title, const std::shared_ptr<orv::UIViewController>& controller,
                   KSVShareResult result);
    void shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image, const std::string& url,
                   const std::string& title, KSVShareResult result);
    void authWithType(int32_t type, KSVShareResult result);
    void followUserWithType(int32_t type, const std::string& userName, KSVFollowResult result);
    void cancelAuthWithType(int32_t type) override;
    void getUserInfoWithType(int32_t type, UserInfoResult result) override;
    std::shared_ptr<IKSVShareCredentialInfo> getCredentialInfo(int32_t type) override;
    std::optional<std::string> getAppKeyWithType(int32_t type) override;
};

}  // namespace orv::account
