/*
 * Gives callers one shared object for connecting share platforms, signing in to them, sharing and
 * querying credentials, while the work itself is done by KSVShareManager. Apart from
 * sharedInstance, each KSVShare method checks for the main thread, then passes its arguments to
 * the manager's method of the same name and returns what that gives back; ksvShare instead returns
 * this same object as an IKSVShare. Callbacks are moved through to the manager, so nothing about a
 * request is kept here. The three shareText overloads meet in a single manager call, the shorter
 * ones filling the gaps with an absent image URL or a null controller.
 */
#include "account/share/KSVShare.h"

#include <mutex>

#include "account/share/KSVShareManager.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv::account {

// The shared_ptr itself is allocated on the heap and never deleted, so the returned reference
// stays valid even while other static objects are destroyed at exit. call_once makes concurrent
// first calls build one instance; unlike the other methods, this one has no main-thread check.
// make_shared also sets up the ownership that ksvShare relies on.
const std::shared_ptr<KSVShare>& KSVShare::sharedInstance() {
    static std::once_flag once;
    static const std::shared_ptr<KSVShare>* instance = nullptr;
    std::call_once(once, [] { instance = new std::shared_ptr<KSVShare>(std::make_shared<KSVShare>()); });
    return *instance;
}

namespace {
// Looked up again at each call, so this layer holds no pointer to the manager.
KSVShareManager& manager() { return KSVShareManager::sharedInstance(); }
}  // namespace

void KSVShare::registerAppWithKeyOfSharingKit(const std::string& appKey) {
    ORV_DCHECK_MAIN_THREAD();
    manager().registerAppWithKeyOfSharingKit(appKey);
}
void KSVShare::connectWeChatWithAppId(const std::string& appId) {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectWeChatWithAppId(appId);
}
// All three parameters are strings, so swapping two still compiles; keep the order key, secret,
// redirect URI through to the manager.
void KSVShare::connectSinaWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                          const std::string& redirectUri) {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectSinaWeiboWithAppKey(appKey, appSecret, redirectUri);
}
void KSVShare::connectQQWithQZoneAppKey(const std::string& appKey) {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectQQWithQZoneAppKey(appKey);
}
void KSVShare::connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret) {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectQZoneWithAppKey(appKey, appSecret);
}
void KSVShare::connectMail() {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectMail();
}
void KSVShare::connectSMS() {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectSMS();
}
void KSVShare::connectTencentWeiboWithAppKey(const std::string& appKey, const std::string& appSecret,
                                             const std::string& redirectUri) {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectTencentWeiboWithAppKey(appKey, appSecret, redirectUri);
}
// Here the app id comes before the key and the secret, unlike the other connect methods, which
// take no id beside a key.
void KSVShare::connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                      const std::string& appSecret) {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectRenRenWithAppId(appId, appKey, appSecret);
}
void KSVShare::connectEvernoteCNWithConsumerKey(const std::string& consumerKey,
                                                const std::string& consumerSecret) {
    ORV_DCHECK_MAIN_THREAD();
    manager().connectEvernoteCNWithConsumerKey(consumerKey, consumerSecret);
}
// Taken by value and moved on, so the block's captures end up with the manager rather than here.
void KSVShare::setBlockViewControllerWillShow(ViewControllerWillShowBlock block) {
    ORV_DCHECK_MAIN_THREAD();
    manager().setBlockViewControllerWillShow(std::move(block));
}
bool KSVShare::handleOpenURL(const std::string& url, const std::string& sourceApplication,
                             const orv::Json& annotation,
                             const std::shared_ptr<orv::Object>& wxDelegate) {
    ORV_DCHECK_MAIN_THREAD();
    return manager().handleOpenURL(url, sourceApplication, annotation, wxDelegate);
}
// shared_from_this needs an object already owned by a shared_ptr, as the one from sharedInstance
// is; on a KSVShare built on the stack it would throw std::bad_weak_ptr. The result shares
// ownership with the singleton.
std::shared_ptr<IKSVShare> KSVShare::ksvShare() {
    ORV_DCHECK_MAIN_THREAD();
    return shared_from_this();
}

bool KSVShare::hasAuthorizedWithType(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    return manager().hasAuthorizedWithType(type);
}
std::vector<int32_t> KSVShare::getConnectedShareTypeArray() {
    ORV_DCHECK_MAIN_THREAD();
    return manager().getConnectedShareTypeArray();
}
std::optional<std::string> KSVShare::getAppIdWithType(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    return manager().getAppIdWithType(type);
}
// Tells only whether a secret exists, whereas the app id and app key can be read as values through
// their own getters.
bool KSVShare::hasAppSecretWithType(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    return manager().hasAppSecretWithType(type);
}

// With seven arguments the third is the image's URL and the fourth the shared link; in the shorter
// overloads the third is the link. Dropping an argument therefore changes what that string means.
void KSVShare::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
                         const std::optional<std::string>& imageUrl, const std::string& url, const std::string& title,
                         const std::shared_ptr<orv::UIViewController>& controller, KSVShareResult result) {
    ORV_DCHECK_MAIN_THREAD();
    manager().shareText(text, image, imageUrl, url, title, controller, std::move(result));
}

void KSVShare::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image, const std::string& url,
                         const std::string& title, const std::shared_ptr<orv::UIViewController>& controller,
                         KSVShareResult result) {
    ORV_DCHECK_MAIN_THREAD();
    manager().shareText(text, image, std::nullopt, url, title, controller, std::move(result));
}

// A call (text, image, url, title, result) reaches the manager as (text, image, nullopt, url,
// title, nullptr, result), so the manager must cope with having no controller to present from.
void KSVShare::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image, const std::string& url,
                         const std::string& title, KSVShareResult result) {
    ORV_DCHECK_MAIN_THREAD();
    manager().shareText(text, image, std::nullopt, url, title, nullptr, std::move(result));
}

void KSVShare::authWithType(int32_t type, KSVShareResult result) {
    ORV_DCHECK_MAIN_THREAD();
    manager().authWithType(type, std::move(result));
}

void KSVShare::followUserWithType(int32_t type, const std::string& userName, KSVFollowResult result) {
    ORV_DCHECK_MAIN_THREAD();
    manager().followUserWithType(type, userName, std::move(result));
}
// Takes no callback and returns nothing, so the caller learns no outcome from this call.
void KSVShare::cancelAuthWithType(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    manager().cancelAuthWithType(type);
}
void KSVShare::getUserInfoWithType(int32_t type, UserInfoResult result) {
    ORV_DCHECK_MAIN_THREAD();
    manager().getUserInfoWithType(type, std::move(result));
}
std::shared_ptr<IKSVShareCredentialInfo> KSVShare::getCredentialInfo(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    return manager().getCredentialInfo(type);
}
std::optional<std::string> KSVShare::getAppKeyWithType(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    return manager().getAppKeyWithType(type);
}

}  // namespace orv::account
