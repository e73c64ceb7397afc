#include "account/share/KSVShare.h"

#include <mutex>

#include "account/share/KSVShareManager.h"

const std::shared_ptr<KSVShare>& KSVShare::sharedInstance() {
    static std::once_flag once;
    static const std::shared_ptr<KSVShare>* instance = nullptr;
    std::call_once(once, [] { instance = new std::shared_ptr<KSVShare>(std::make_shared<KSVShare>()); });
    return *instance;
}

void KSVShare::registerAppWithKeyOfShareSDK(const std::string& appKey) {
    KSVShareManager::sharedInstance().registerAppWithKeyOfShareSDK(appKey);
}
void KSVShare::connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                          const std::string& redirectUri) {
    KSVShareManager::sharedInstance().connectSinaWeiboWithAppKey(appKey, appSecret, redirectUri);
}
void KSVShare::connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret) {
    KSVShareManager::sharedInstance().connectQZoneWithAppKey(appKey, appSecret);
}
void KSVShare::connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                      const std::string& appSecret) {
    KSVShareManager::sharedInstance().connectRenRenWithAppId(appId, appKey, appSecret);
}
bool KSVShare::hasAuthorizedWithType(int32_t type) {
    return KSVShareManager::sharedInstance().hasAuthorizedWithType(type);
}
void KSVShare::cancelAuthWithType(int32_t type) {
    KSVShareManager::sharedInstance().cancelAuthWithType(type);
}
void KSVShare::getUserInfoWithType(int32_t type, UserInfoResult result) {
    KSVShareManager::sharedInstance().getUserInfoWithType(type, std::move(result));
}
std::shared_ptr<IKSVShareCredentialInfo> KSVShare::getCredentialInfo(int32_t type) {
    return KSVShareManager::sharedInstance().getCredentialInfo(type);
}
std::optional<std::string> KSVShare::getAppKeyWithType(int32_t type) {
    return KSVShareManager::sharedInstance().getAppKeyWithType(type);
}
