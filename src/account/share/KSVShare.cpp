#include "account/share/KSVShare.h"

#include <mutex>

#include "account/share/KSVShareManager.h"

namespace orv::account {

const std::shared_ptr<KSVShare>& KSVShare::sharedInstance() {
    static std::once_flag once;
    static const std::shared_ptr<KSVShare>* instance = nullptr;
    std::call_once(once, [] { instance = new std::shared_ptr<KSVShare>(std::make_shared<KSVShare>()); });
    return *instance;
}

namespace {
KSVShareManager& manager() { return KSVShareManager::sharedInstance(); }
}  // namespace

void KSVShare::registerAppWithKeyOfSharingKit(const std::string& appKey) {
    manager().registerAppWithKeyOfSharingKit(appKey);
}
void KSVShare::connectWeChatWithAppId(const std::string& appId) {
    manager().connectWeChatWithAppId(appId);
}
void KSVShare::connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                          const std::string& redirectUri) {
    manager().connectSinaWeiboWithAppKey(appKey, appSecret, redirectUri);
}
void KSVShare::connectQQWithQZoneAppKey(const std::string& appKey) {
    manager().connectQQWithQZoneAppKey(appKey);
}
void KSVShare::connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret) {
    manager().connectQZoneWithAppKey(appKey, appSecret);
}
void KSVShare::connectMail() { manager().connectMail(); }
void KSVShare::connectSMS() { manager().connectSMS(); }
void KSVShare::connectTencentWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                             const std::string& redirectUri) {
    manager().connectTencentWeiboWithAppKey(appKey, appSecret, redirectUri);
}
void KSVShare::connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                      const std::string& appSecret) {
    manager().connectRenRenWithAppId(appId, appKey, appSecret);
}
void KSVShare::connectEvernoteCNWithConsumerKey(const std::string& consumerKey,
                                                const std::string& consumerSecret) {
    manager().connectEvernoteCNWithConsumerKey(consumerKey, consumerSecret);
}
void KSVShare::setBlockViewControllerWillShow(ViewControllerWillShowBlock block) {
    manager().setBlockViewControllerWillShow(std::move(block));
}
bool KSVShare::handleOpenURL(const std::string& url, const std::string& sourceApplication,
                             const orv::Json& annotation,
                             const std::shared_ptr<orv::Object>& wxDelegate) {
    return manager().handleOpenURL(url, sourceApplication, annotation, wxDelegate);
}
std::shared_ptr<IKSVShare> KSVShare::ksvShare() { return shared_from_this(); }

bool KSVShare::hasAuthorizedWithType(int32_t type) { return manager().hasAuthorizedWithType(type); }
std::vector<int32_t> KSVShare::getConnectedShareTypeArray() { return manager().getConnectedShareTypeArray(); }
std::optional<std::string> KSVShare::getAppIdWithType(int32_t type) { return manager().getAppIdWithType(type); }
bool KSVShare::hasAppSecretWithType(int32_t type) { return manager().hasAppSecretWithType(type); }

void KSVShare::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
                         const std::optional<std::string>& imageUrl, const std::string& url, const std::string& title,
                         const std::shared_ptr<orv::UIViewController>& controller, KSVShareResult result) {
    manager().shareText(text, image, imageUrl, url, title, controller, std::move(result));
}

void KSVShare::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image, const std::string& url,
                         const std::string& title, const std::shared_ptr<orv::UIViewController>& controller,
                         KSVShareResult result) {
    manager().shareText(text, image, std::nullopt, url, title, controller, std::move(result));
}

void KSVShare::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image, const std::string& url,
                         const std::string& title, KSVShareResult result) {
    manager().shareText(text, image, std::nullopt, url, title, nullptr, std::move(result));
}

void KSVShare::authWithType(int32_t type, KSVShareResult result) { manager().authWithType(type, std::move(result)); }

void KSVShare::followUserWithType(int32_t type, const std::string& userName, KSVFollowResult result) {
    manager().followUserWithType(type, userName, std::move(result));
}
void KSVShare::cancelAuthWithType(int32_t type) { manager().cancelAuthWithType(type); }
void KSVShare::getUserInfoWithType(int32_t type, UserInfoResult result) {
    manager().getUserInfoWithType(type, std::move(result));
}
std::shared_ptr<IKSVShareCredentialInfo> KSVShare::getCredentialInfo(int32_t type) {
    return manager().getCredentialInfo(type);
}
std::optional<std::string> KSVShare::getAppKeyWithType(int32_t type) {
    return manager().getAppKeyWithType(type);
}

}  // namespace orv::account
