#pragma once
// The worker behind the share wrapper: registers the application with the sharing kit,
// connects services with the application's credentials (keeping them per share type), keeps
// the styling block of the kit's screens, recognises the services' call-back URLs, and
// reaches the kit for social accounts. Share types are the kit's own numbers, passed through
// unchanged both ways.
//
// Call-back URLs: a service that finished an authorisation or a share in its own application
// opens ours with a scheme made from our credentials there (Sina Weibo "sinaweibosso.<key>"
// or "wb<key>", WeChat the application id, QQ and QQ space "tencent<id>", Renren
// "rm<id><bundle identifier>"). Such a URL of a connected service is the kit's business and
// is answered as handled; every other URL is left to the application.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account/Namespace.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "sdk/service/IKSVShare.h"

namespace orv { class UIImage; }

namespace orv::account {

// (share type, state 1 success / 2 failure / 3 cancelled, the kit's error description)
using KSVShareResult = std::function<void(int32_t type, int32_t state, const std::optional<std::string>& error)>;
// (share type, success, the kit's error description)
using KSVFollowResult = std::function<void(int32_t type, bool success, const std::optional<std::string>& error)>;
inline constexpr const char* kShareNotConfiguredText = "未配置第三方平台参数";

// The sharing kit's type numbers of the services the application connects.
inline constexpr int32_t kShareTypeSinaWeibo = 1;
inline constexpr int32_t kShareTypeTencentWeibo = 2;
inline constexpr int32_t kShareTypeQQSpace = 6;
inline constexpr int32_t kShareTypeRenren = 7;
inline constexpr int32_t kShareTypeEvernote = 12;
inline constexpr int32_t kShareTypeMail = 18;
inline constexpr int32_t kShareTypeSMS = 19;
inline constexpr int32_t kShareTypeWeChatSession = 22;
inline constexpr int32_t kShareTypeWeChatTimeline = 23;
inline constexpr int32_t kShareTypeQQ = 24;

class KSVShareManager {
public:
    static KSVShareManager& sharedInstance();

    void registerAppWithKeyOfSharingKit(const std::string& appKey);
    // WeChat serves two targets (session and timeline) with one application id.
    void connectWeChatWithAppId(const std::string& appId);
    void connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                    const std::string& redirectUri);
    void connectQQWithQZoneAppKey(const std::string& appKey);
    void connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret);
    void connectMail();
    void connectSMS();
    void connectTencentWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                       const std::string& redirectUri);
    void connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                const std::string& appSecret);
    void connectEvernoteCNWithConsumerKey(const std::string& consumerKey,
                                          const std::string& consumerSecret);

    void setBlockViewControllerWillShow(ShareServicesInterface::ViewControllerWillShowBlock block) {
        blockViewControllerWillShow_ = std::move(block);
    }
    // The kit calls it with each of its screens before the screen shows.
    const ShareServicesInterface::ViewControllerWillShowBlock& blockViewControllerWillShow() const {
        return blockViewControllerWillShow_;
    }
    // True for a call-back URL of a connected service (see above).
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication,
                       const orv::Json& annotation, const std::shared_ptr<orv::Object>& wxDelegate);

    // The connected types in the order they were connected, without repeats.
    std::vector<int32_t> getConnectedShareTypeArray() const { return arrayShareType_; }
    bool hasSet(int32_t type) const;
    std::optional<std::string> getAppIdWithType(int32_t type) const;
    std::optional<std::string> getAppKeyWithType(int32_t type) const;
    // Whether the service was connected with a secret. The secrets themselves went to the kit
    // and are kept nowhere else: no caller needs to read one back.
    bool hasAppSecretWithType(int32_t type) const;

    bool hasAuthorizedWithType(int32_t type) const;
    void cancelAuthWithType(int32_t type);
    void getUserInfoWithType(int32_t type, IKSVShare::UserInfoResult result);
    std::shared_ptr<IKSVShareCredentialInfo> getCredentialInfo(int32_t type);

    // The share sheet over the connected services (see KSVShare); an image URL wins over an
    // image. `result` hears only finished attempts (states 1, 2 and 3).
    void shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
                   const std::optional<std::string>& imageUrl, const std::string& url,
                   const std::string& title, const std::shared_ptr<orv::UIViewController>& controller,
                   KSVShareResult result);
    // (type, 2, "未配置第三方平台参数") without asking the kit when a result is wanted and the
    // service was never connected.
    void authWithType(int32_t type, KSVShareResult result);
    void followUserWithType(int32_t type, const std::string& userName, KSVFollowResult result);

    // Forgets connections, keys and the styling block (tests).
    void resetForTesting();

private:
    void addShareType(int32_t type);
    // Connects the type with the kit and keeps what was given.
    void connect(int32_t type, const orv::Json& credentials, const std::optional<std::string>& appId,
                 const std::optional<std::string>& appKey, const std::optional<std::string>& appSecret);
    // The call-back schemes of the connected services, lower case.
    std::vector<std::string> callbackSchemes() const;

    std::vector<int32_t> arrayShareType_;
    std::map<int32_t, std::string> dictAppId_, dictAppKey_;
    std::set<int32_t> typesWithSecret_;
    std::string ssSinaAppKey_, ssQQSpaceAppKey_, ssRenrenAppId_;
    ShareServicesInterface::ViewControllerWillShowBlock blockViewControllerWillShow_;
};

}  // namespace orv::account
