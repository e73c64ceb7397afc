/*
 * Remembers, per share type, what the application connected with, and forwards the work to the
 * sharing kit's shared object. The connect calls go through one private connect(), which tells the
 * kit first and then fills the type list and the tables of ids, keys and secrets. Later calls read
 * these: callbackSchemes() derives the schemes that handleOpenURL() accepts, shareText() offers
 * the listed types, and authWithType() checks the list before it asks the kit. Connecting
 * therefore has to come before sharing, authorising or URL handling. The kit's answers arrive in
 * lambdas that hold the caller's callback by value and not the manager.
 */
#include "account/share/KSVShareManager.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "account/share/KSVShareCredentialInfo.h"
#include "account/share/ShareSheetPresenter.h"
#include "account/share/ZQVShareUserInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/kits/ShareKit.h"

namespace orv::account {

namespace {

// A type without an entry gives nullopt, but an entry stored as an empty string comes back as that
// empty string, so a caller that needs a usable value has to test for both.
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

void KSVShareManager::registerAppWithKeyOfSharingKit(const std::string& appKey) {
    ORV_DCHECK_MAIN_THREAD();
    orv::ShareKit::shared().registerApp(appKey);
}

// A type connected again keeps its first place in the list, while connect() still overwrites its
// id and key.
void KSVShareManager::addShareType(int32_t type) {
    if (!hasSet(type)) arrayShareType_.push_back(type);
}

bool KSVShareManager::hasSet(int32_t type) const {
    ORV_DCHECK_MAIN_THREAD();
    return std::find(arrayShareType_.begin(), arrayShareType_.end(), type) != arrayShareType_.end();
}

// An id or key given as nullopt leaves an earlier entry of the type untouched; it does not erase
// it.
void KSVShareManager::connect(int32_t type, const orv::Json& credentials,
                              const std::optional<std::string>& appId,
                              const std::optional<std::string>& appKey,
                              const std::optional<std::string>& appSecret) {
    orv::ShareKit::shared().connectPlatform(type, credentials);
    addShareType(type);
    if (appId) dictAppId_[type] = *appId;
    if (appKey) dictAppKey_[type] = *appKey;
    // An empty secret counts as none. Only the type is noted here, never the secret's text.
    if (appSecret && !appSecret->empty()) typesWithSecret_.insert(type);
}

void KSVShareManager::connectWeChatWithAppId(const std::string& appId) {
    ORV_DCHECK_MAIN_THREAD();
    // One id serves both targets; it is kept under the timeline's type only.
    connect(kShareTypeWeChatSession, orv::Json{{"appId", appId}}, std::nullopt, std::nullopt, std::nullopt);
    // After this getAppIdWithType() answers the id for 23 and nullopt for 22, which is why
    // callbackSchemes() asks for the timeline type.
    connect(kShareTypeWeChatTimeline, orv::Json{{"appId", appId}}, appId, std::nullopt, std::nullopt);
}

void KSVShareManager::connectSinaWeiboWithAppKey(const std::string& appKey,
                                                 const std::string& appSecret,
                                                 const std::string& redirectUri) {
    ORV_DCHECK_MAIN_THREAD();
    connect(kShareTypeSinaWeibo,
            orv::Json{{"appKey", appKey}, {"appSecret", appSecret}, {"redirectUri", redirectUri}},
            std::nullopt, appKey, appSecret);
    ssSinaAppKey_ = appKey;
}

void KSVShareManager::connectQQWithQZoneAppKey(const std::string& appKey) {
    ORV_DCHECK_MAIN_THREAD();
    // The kit takes this key under the name qzoneAppKey; here it is kept as the app key of type
    // 24, separate from the QQ space key under type 6.
    connect(kShareTypeQQ, orv::Json{{"qzoneAppKey", appKey}}, std::nullopt, appKey, std::nullopt);
}

void KSVShareManager::connectQZoneWithAppKey(const std::string& appKey, const std::string& appSecret) {
    ORV_DCHECK_MAIN_THREAD();
    connect(kShareTypeQQSpace, orv::Json{{"appKey", appKey}, {"appSecret", appSecret}},
            std::nullopt, appKey, appSecret);
    ssQQSpaceAppKey_ = appKey;
}

void KSVShareManager::connectMail() {
    ORV_DCHECK_MAIN_THREAD();
    // Mail needs no credentials, so the type only enters the list, and its id and key lookups
    // answer nullopt.
    connect(kShareTypeMail, orv::Json::object(), std::nullopt, std::nullopt, std::nullopt);
}

void KSVShareManager::connectSMS() {
    ORV_DCHECK_MAIN_THREAD();
    connect(kShareTypeSMS, orv::Json::object(), std::nullopt, std::nullopt, std::nullopt);
}

void KSVShareManager::connectTencentWeiboWithAppKey(const std::string& appKey,
                                                    const std::string& appSecret,
                                                    const std::string& redirectUri) {
    ORV_DCHECK_MAIN_THREAD();
    connect(kShareTypeTencentWeibo,
            orv::Json{{"appKey", appKey}, {"appSecret", appSecret}, {"redirectUri", redirectUri}},
            std::nullopt, appKey, appSecret);
}

void KSVShareManager::connectRenRenWithAppId(const std::string& appId, const std::string& appKey,
                                             const std::string& appSecret) {
    ORV_DCHECK_MAIN_THREAD();
    // Both id and key are kept, since the call-back scheme is made from the id and not from the
    // key.
    connect(kShareTypeRenren,
            orv::Json{{"appId", appId}, {"appKey", appKey}, {"appSecret", appSecret}}, appId,
            appKey, appSecret);
    ssRenrenAppId_ = appId;
}

void KSVShareManager::connectEvernoteCNWithConsumerKey(const std::string& consumerKey,
                                                       const std::string& consumerSecret) {
    ORV_DCHECK_MAIN_THREAD();
    connect(kShareTypeEvernote,
            orv::Json{{"consumerKey", consumerKey}, {"consumerSecret", consumerSecret}},
            std::nullopt, consumerKey, consumerSecret);
}

// Built anew from the tables on each call, so a later connection counts at once. Empty ids and
// keys are skipped, because a bare "wb" or "tencent" would otherwise count as a scheme of ours. A
// Sina Weibo key of 123 gives "sinaweibosso.123" and "wb123".
std::vector<std::string> KSVShareManager::callbackSchemes() const {
    std::vector<std::string> schemes;
    // Schemes are compared without regard to case, so both sides are lowered: an id "wxAB12"
    // becomes "wxab12" here, and handleOpenURL() lowers the incoming scheme the same way.
    auto add = [&schemes](const std::string& scheme) { schemes.push_back(orv::asciiLowercase(scheme)); };
    if (auto key = getAppKeyWithType(kShareTypeSinaWeibo); key && !key->empty()) {
        add("sinaweibosso." + *key);
        add("wb" + *key);
    }
    if (auto id = getAppIdWithType(kShareTypeWeChatTimeline); id && !id->empty()) add(*id);
    // The two services may hold different keys, so each adds its own scheme; equal keys only add a
    // repeat, which does not change the search.
    for (int32_t type : {kShareTypeQQ, kShareTypeQQSpace})
        if (auto key = getAppKeyWithType(type); key && !key->empty()) add("tencent" + *key);
    // The bundle identifier follows the id without a separator: id 42 in the bundle
    // com.example.app gives "rm42com.example.app".
    if (auto id = getAppIdWithType(kShareTypeRenren); id && !id->empty())
        add("rm" + *id + orv::Bundle::mainBundle().bundleIdentifier());
    return schemes;
}

bool KSVShareManager::handleOpenURL(const std::string& url, const std::string&, const orv::Json&,
                                    const std::shared_ptr<orv::Object>&) {
    ORV_DCHECK_MAIN_THREAD();
    const auto colon = url.find(':');
    // Without a colon, or with one at the very start, there is no scheme to compare.
    if (colon == std::string::npos || colon == 0) return false;
    const std::string scheme = orv::asciiLowercase(url.substr(0, colon));
    const auto schemes = callbackSchemes();
    return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

std::optional<std::string> KSVShareManager::getAppIdWithType(int32_t type) const {
    ORV_DCHECK_MAIN_THREAD();
    return lookup(dictAppId_, type);
}
std::optional<std::string> KSVShareManager::getAppKeyWithType(int32_t type) const {
    ORV_DCHECK_MAIN_THREAD();
    return lookup(dictAppKey_, type);
}
bool KSVShareManager::hasAppSecretWithType(int32_t type) const {
    ORV_DCHECK_MAIN_THREAD();
    return typesWithSecret_.count(type) > 0;
}

bool KSVShareManager::hasAuthorizedWithType(int32_t type) const {
    ORV_DCHECK_MAIN_THREAD();
    return orv::ShareKit::shared().hasAuthorized(type);
}

void KSVShareManager::cancelAuthWithType(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    orv::ShareKit::shared().cancelAuth(type);
}

void KSVShareManager::getUserInfoWithType(int32_t type, IKSVShare::UserInfoResult result) {
    ORV_DCHECK_MAIN_THREAD();
    orv::ShareKit::shared().getUserInfo(
        type, [type, result](orv::ShareKitState state, const std::shared_ptr<const orv::ShareKitUser>& user,
                             const orv::ErrorPtr& error) {
            // The callback may be empty. It is tested only here, so the kit is asked either way.
            if (!result) return;
            std::optional<std::string> description;
            if (error) description = error->infoString("description");
            // Every state other than Success is reported as a failure. The profile object is made
            // even when the kit passes no user, and its readings are then those of an empty
            // record.
            result(type, std::make_shared<ZQVShareUserInfo>(user),
                   state == orv::ShareKitState::Success ? kKSVShareStateSuccess : kKSVShareStateFail,
                   description);
        });
}

// The returned pointer is never null, even when the kit holds no credential; callers tell the
// cases apart by available().
std::shared_ptr<IKSVShareCredentialInfo> KSVShareManager::getCredentialInfo(int32_t type) {
    ORV_DCHECK_MAIN_THREAD();
    return std::make_shared<KSVShareCredentialInfo>(orv::ShareKit::shared().credential(type));
}

namespace {

std::optional<std::string> descriptionOf(const orv::ErrorPtr& error) {
    if (!error) return std::nullopt;
    return error->infoString("description");
}

// Any other state is taken as a step on the way, and the callers below do not report it.
bool isFinishedState(orv::ShareKitState state) {
    return state == orv::ShareKitState::Success || state == orv::ShareKitState::Fail ||
           state == orv::ShareKitState::Cancel;
}

}  // namespace

void KSVShareManager::shareText(const std::string& text, const std::shared_ptr<orv::UIImage>& image,
                                const std::optional<std::string>& imageUrl, const std::string& url,
                                const std::string& title, const std::shared_ptr<orv::UIViewController>& controller,
                                KSVShareResult result) {
    ORV_DCHECK_MAIN_THREAD();
    // Stays a JSON null when neither a URL nor an image is given. It has to be settled before the
    // content is built, as it is copied into both the general and the qzone part.
    orv::Json picture = nullptr;
    if (imageUrl) picture = orv::Json{{"url", *imageUrl}};
    else if (image) picture = orv::Json{{"png", true}};
    orv::Json content{{"content", text},     {"defaultContent", text}, {"image", picture},
                      {"title", title},      {"url", url},             {"description", text},
                      {"mediaType", 2}};
    content["qzone"] = orv::Json{{"title", title}, {"url", url},     {"summary", text},
                                 {"image", picture}, {"type", 4},    {"notForWeibo", 0}};
    content["authOptions"] = orv::Json{{"autoAuth", true}, {"callback", true}, {"poweredByHidden", true},
                                       {"viewStyle", 2}};
    content["shareOptions"] = orv::Json{{"title", "分享"},        {"cameraButtonHidden", true},
                                        {"mentionButtonHidden", true}, {"topicButtonHidden", false},
                                        {"qqButtonHidden", true},     {"wxSessionButtonHidden", true},
                                        {"wxTimelineButtonHidden", true}, {"autoEdit", true}};
    // Has to come before the sheet is requested, because the kit draws nothing itself. Repeating
    // it for each share is harmless: it returns early once a presenter is set.
    installShareSheetPresenter();
    orv::ShareKit::shared().showShareActionSheet(
        arrayShareType_, std::move(content), controller != nullptr,
        [result](int32_t type, orv::ShareKitState state, const orv::ErrorPtr& error, bool end) {
            // Both conditions must hold: a final state reported with `end` false is dropped, and
            // so is an ending without a final state.
            if (!result || !end || !isFinishedState(state)) return;
            // The cast relies on the kit's Success, Fail and Cancel having the values 1, 2 and 3
            // that KSVShareResult promises.
            result(type, static_cast<int32_t>(state), descriptionOf(error));
        });
}

void KSVShareManager::authWithType(int32_t type, KSVShareResult result) {
    ORV_DCHECK_MAIN_THREAD();
    // The refusal reaches the callback before authWithType() returns, so the caller's own state
    // must be ready by then. Without a callback the check is skipped and the kit gets the request
    // even for a type never connected.
    if (result && !hasSet(type)) {
        result(type, kKSVShareStateFail, std::string(kShareNotConfiguredText));
        return;
    }
    orv::ShareKit::shared().authorize(type, [type, result](orv::ShareKitState state, const orv::ErrorPtr& error) {
        if (!result) return;
        // Success and cancellation are passed on without an error text, even if the kit sent one;
        // only a failure carries its description.
        if (state == orv::ShareKitState::Success || state == orv::ShareKitState::Cancel)
            result(type, static_cast<int32_t>(state), std::nullopt);
        else if (state == orv::ShareKitState::Fail)
            result(type, kKSVShareStateFail, descriptionOf(error));
    });
}

// Unlike authWithType(), this does not consult the connected list; the kit gets the request for
// any type.
void KSVShareManager::followUserWithType(int32_t type, const std::string& userName, KSVFollowResult result) {
    ORV_DCHECK_MAIN_THREAD();
    orv::ShareKit::shared().followUser(type, userName,
                                       [type, result](orv::ShareKitState state, const orv::ErrorPtr& error) {
                                           if (!result || !isFinishedState(state)) return;
                                           // A cancellation arrives as success false, the same as
                                           // a failure, since KSVFollowResult has no third value.
                                           result(type, state == orv::ShareKitState::Success, descriptionOf(error));
                                       });
}

// Clears the manager's own state only. What the kit was told, and the installed sheet presenter,
// stay in place.
void KSVShareManager::resetForTesting() {
    ORV_DCHECK_MAIN_THREAD();
    arrayShareType_.clear();
    dictAppId_.clear();
    dictAppKey_.clear();
    typesWithSecret_.clear();
    ssSinaAppKey_.clear();
    ssQQSpaceAppKey_.clear();
    ssRenrenAppId_.clear();
    blockViewControllerWillShow_ = nullptr;
}

}  // namespace orv::account
