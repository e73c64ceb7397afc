#include "account/share/KSVShareManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "account/share/KSVShareCredentialInfo.h"
#include "account/share/ZQVShareUserInfo.h"
#include "platform/kits/ShareKit.h"

namespace {

std::optional<std::string> lookup(const std::map<int32_t, std::string>& table, int32_t type) {
    auto found = table.find(type);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

KSVShareManager& KSVShareManager::sharedInstance() {
    static KSVShareManager* manager = new KSVShareManager();  // made once, never destroyed
    return *manager;
}

void KSVShareManager::registerAppWithKeyOfShareSDK(const std::string& appKey) {
    orv::ShareKit::shared().registerApp(appKey);
}

void KSVShareManager::addShareType(int32_t type) {
    if (!hasSet(type)) arrayShareType_.push_back(type);
}

bool KSVShareManager::hasSet(int32_t type) const {
    return std::find(arrayShareType_.begin(), arrayShareType_.end(), type) != arrayShareType_.end();
}

void KSVShareManager::connectSinaWeiboWithAppKey(const std::string& appKey,
                                                 const std::string& appSecret,
                                                 const std::string& redirectUri) {
    orv::ShareKit::shared().connectPlatform(
        1, orv::Json{{"appKey", appKey}, {"appSecret", appSecret}, {"redirectUri", redirectUri}});
    addShareType(1);
    dictAppKey_[1] = appKey;
    dictAppSecret_[1] = appSecret;
    ssSinaAppKey_ = appKey;
}

void KSVShareManager::connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret) {
    orv::ShareKit::shared().connectPlatform(6, orv::Json{{"appKey", appKey}, {"appSecret", appSecret}});
    addShareType(6);
    dictAppKey_[6] = appKey;
    dictAppSecret_[6] = appSecret;
    ssQQSpaceAppKey_ = appKey;
}

void KSVShareManager::connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                             const std::string& appSecret) {
    orv::ShareKit::shared().connectPlatform(
        7, orv::Json{{"appId", appId}, {"appKey", appKey}, {"appSecret", appSecret}});
    addShareType(7);
    dictAppId_[7] = appId;
    dictAppKey_[7] = appKey;
    dictAppSecret_[7] = appSecret;
    ssRenrenAppId_ = appId;
}

std::optional<std::string> KSVShareManager::getAppIdWithType(int32_t type) const {
    return lookup(dictAppId_, type);
}
std::optional<std::string> KSVShareManager::getAppKeyWithType(int32_t type) const {
    return lookup(dictAppKey_, type);
}
std::optional<std::string> KSVShareManager::getAppSecretWithType(int32_t type) const {
    return lookup(dictAppSecret_, type);
}

bool KSVShareManager::hasAuthorizedWithType(int32_t type) const {
    return orv::ShareKit::shared().hasAuthorized(type);
}

void KSVShareManager::cancelAuthWithType(int32_t type) { orv::ShareKit::shared().cancelAuth(type); }

void KSVShareManager::getUserInfoWithType(int32_t type, IKSVShare::UserInfoResult result) {
    orv::ShareKit::shared().getUserInfo(
        type, [type, result](orv::ShareKitState state, const std::shared_ptr<const orv::ShareKitUser>& user,
                             const orv::ErrorPtr& error) {
            if (!result) return;
            std::optional<std::string> description;
            if (error) description = error->infoString("description");
            result(type, std::make_shared<ZQVShareUserInfo>(user),
                   state == orv::ShareKitState::Success ? kKSVShareStateSuccess : kKSVShareStateFail,
                   description);
        });
}

std::shared_ptr<IKSVShareCredentialInfo> KSVShareManager::getCredentialInfo(int32_t type) {
    return std::make_shared<KSVShareCredentialInfo>(orv::ShareKit::shared().credential(type));
}

void KSVShareManager::resetForTesting() {
    arrayShareType_.clear();
    dictAppId_.clear();
    dictAppKey_.clear();
    dictAppSecret_.clear();
    ssSinaAppKey_.clear();
    ssQQSpaceAppKey_.clear();
    ssRenrenAppId_.clear();
}
