/*
 * Signs users in and registers them, with an account or through the sharing kit, and carries the
 * outcome to the environment's user record, its access token and secret, a login notification and
 * the caller's block. Answers of the login kit pass through finishKitOperation() and
 * parseUserInfo(); service replies pass through finishTokenReply() and handleUserTokenSucc(). On
 * both paths the record and tokens are set before the notification, and the block comes last.
 * Sign-in, registration and third-party sign-in each keep their block in a member of their own,
 * and the methods that do the work check for the main thread.
 */
#include "sdk/login/KSVUserLoginManager.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadCheck.h"
#include "sdk/engine/KSVError.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKXAuthHttpRequest.h"
#include "sdk/service/IKSVShare.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "sdk/service/KSVServiceUtils.h"
#include "sdk/utils/KSVJson.h"

namespace orv::sdk {

namespace {

// The login kit's platform number of a sharing-kit type; 0 for one it does not take.
int32_t kitPlatformOf(int32_t shareType) {
    // Type 6 becomes platform 2 and type 7 becomes 3, so the two numberings must not be mixed.
    // loginWithThirdParty() tests for 0 twice: on the type asked for, before anything starts, and
    // on the type the sharing kit reports back.
    switch (shareType) {
        case 1: return 1;
        case 6: return 2;
        case 7: return 3;
        default: return 0;
    }
}

KSVSdkEnvironment& environment() { return *KSVSdkEnvironment::sharedInstance(); }

}  // namespace

const std::shared_ptr<KSVUserLoginManager>& KSVUserLoginManager::sharedInstance() {
    return orv::sharedSingleton<KSVUserLoginManager>();
}

void KSVUserLoginManager::setThirdPartBindingNavigationConfigBlock(
    WZKLoginManager::BindNavigationConfigBlock block) {
    WZKLoginManager::sharedInstance()->setBindNavigationConfigBlock(std::move(block));
}

bool KSVUserLoginManager::loginWithKSVUserName(const std::string& account,
                                               const std::string& password,
                                               ResultBlock finisheHandler) {
    ORV_DCHECK_MAIN_THREAD();
    // Empty input is refused before the block is stored, so after false the new block is not
    // called and an earlier one keeps its place.
    if (account.empty() || password.empty()) return false;
    loginCallback_ = std::move(finisheHandler);
    // The kit's block holds the manager weakly, so a pending sign-in does not keep it alive; if it
    // is gone by then, the answer is dropped.
    std::weak_ptr<KSVUserLoginManager> weakSelf =
        std::static_pointer_cast<KSVUserLoginManager>(shared_from_this());
    // The kit's leading flag is left unnamed because finishKitOperation() judges by the error
    // alone: null means success.
    WZKLoginManager::sharedInstance()->loginWithKSVAccount(
        account, password,
        [weakSelf](bool, const orv::Json* baseInfo, const orv::Json* extInfo,
                   const orv::ErrorPtr& error) {
            if (auto self = weakSelf.lock())
                self->finishKitOperation(self->loginCallback_, baseInfo, extInfo, error);
        });
    return true;
}

bool KSVUserLoginManager::registerWithKSVUserName(const std::string& account,
                                                  const std::string& password,
                                                  const std::string& nickName,
                                                  ResultBlock finisheHandler) {
    ORV_DCHECK_MAIN_THREAD();
    if (account.empty() || password.empty()) return false;
    // The block is stored before the kit is called, so it is in place even if the kit finishes
    // during the call.
    registerCallback_ = std::move(finisheHandler);
    std::weak_ptr<KSVUserLoginManager> weakSelf =
        std::static_pointer_cast<KSVUserLoginManager>(shared_from_this());
    // The kit refuses some arguments (an empty nick name) without ever finishing; answering
    // YES then would leave the caller waiting for a block that never comes.
    return WZKLoginManager::sharedInstance()->registerWithKSVAccount(
        account, password, nickName,
        [weakSelf](bool, const orv::Json* baseInfo, const orv::Json* extInfo,
                   const orv::ErrorPtr& error) {
            if (auto self = weakSelf.lock())
                self->finishKitOperation(self->registerCallback_, baseInfo, extInfo, error);
        });
}

// Works in two steps: the sharing kit authorizes the user and delivers a profile, then the login
// kit signs in with the credential from that authorization. True says only that the first step was
// started; the outcome comes through the block.
bool KSVUserLoginManager::loginWithThirdParty(int32_t type, WZKLoginManager::StartBindBlock startBind,
                                              ResultBlock finisheHandler) {
    ORV_DCHECK_MAIN_THREAD();
    if (kitPlatformOf(type) == 0) return false;
    std::shared_ptr<IKSVShare> share = environment().ksvShare();
    if (!share) return false;
    // The cancel comes before the new block is stored. An answer that the sharing kit gives during
    // the cancel thus reaches the earlier block and not the new one.
    share->cancelAuthWithType(type);
    thirdPartLoginCallback_ = std::move(finisheHandler);
    std::weak_ptr<KSVUserLoginManager> weakSelf =
        std::static_pointer_cast<KSVUserLoginManager>(shared_from_this());
    // The sharing kit is captured weakly too, since a block that it keeps while holding it
    // strongly would form a cycle.
    std::weak_ptr<IKSVShare> weakShare = share;
    share->getUserInfoWithType(
        type, [weakSelf, weakShare, type, startBind](
                  int32_t reportedType, const std::shared_ptr<IKSVShareUserInfo>& profile,
                  int32_t state, const std::optional<std::string>&) {
            auto self = weakSelf.lock();
            if (!self) return;
            auto share = weakShare.lock();
            // This failure calls the block directly, with neither user nor error.
            // finishKitOperation() would take the null error for a success and post the login
            // notification. Callers must therefore go by the flag and be ready for a failure
            // without an error.
            if (state != kKSVShareStateSuccess || !share) {
                if (self->thirdPartLoginCallback_) self->thirdPartLoginCallback_(false, nullptr, nullptr);
                return;
            }
            // A missing credential becomes empty texts and no expiry date here, so the single test
            // below catches it together with a missing app key or an unknown platform.
            std::shared_ptr<IKSVShareCredentialInfo> credential = share->getCredentialInfo(type);
            std::string appKey = share->getAppKeyWithType(reportedType).value_or("");
            const int32_t platform = kitPlatformOf(reportedType);
            std::string token = credential ? credential->token() : "";
            std::string sourceUID = credential ? credential->uid() : "";
            std::optional<orv::Date> expired = credential ? credential->expired() : std::nullopt;
            // The sharing kit's answer comes from outside: an account it could not fully
            // describe is a failed sign-in, not a broken program.
            if (appKey.empty() || token.empty() || sourceUID.empty() || !expired || platform == 0) {
                // With both info pointers null, parseUserInfo() returns null and leaves the record
                // and tokens alone. The block hears false, no user and this error, and no
                // notification is posted.
                self->finishKitOperation(self->thirdPartLoginCallback_, nullptr, nullptr,
                                         WZKMakeLoginError(-1, "Third part authorized info NOT correct!"));
                return;
            }
            // A missing profile does not stop the sign-in; it only leaves the nick name and image
            // empty.
            WZKLoginManager::sharedInstance()->loginWith3rdPartAppKey(
                appKey, token, sourceUID, expired, platform,
                profile ? profile->nickname() : std::string(),
                profile ? profile->profileImage() : std::string(), startBind,
                [weakSelf](bool, const orv::Json* baseInfo, const orv::Json* extInfo,
                           const orv::ErrorPtr& error) {
                    auto self = weakSelf.lock();
                    if (!self || !self->thirdPartLoginCallback_) return;
                    self->finishKitOperation(self->thirdPartLoginCallback_, baseInfo, extInfo, error);
                });
        });
    return true;
}

void KSVUserLoginManager::logout() {
    ORV_DCHECK_MAIN_THREAD();
    // Only the instance's existence matters here, not the result: a notification reaches just
    // those who observe at the moment it is posted.
    environment();  // the environment is the one that signs out
    orv::NotificationCenter::defaultCenter().post(kSDK_Notify_UserWillLogout);
}

void KSVUserLoginManager::finishKitOperation(ResultBlock& callback, const orv::Json* baseInfo,
                                             const orv::Json* extInfo, const orv::ErrorPtr& error) {
    // Parsing comes first so that observers of the notification, and then the block, already find
    // the new user and tokens in the environment.
    std::shared_ptr<KSVUserInfo> user = parseUserInfo(baseInfo, extInfo);
    if (!error) orv::NotificationCenter::defaultCenter().post(kSDK_Notify_UserDidLogin);
    ResultBlock block = callback;  // stays stored; the copy survives a replacement inside it
    if (block) block(!error, user, error);
}

std::shared_ptr<KSVUserInfo> KSVUserLoginManager::parseUserInfo(const orv::Json* baseInfo,
                                                               const orv::Json* extraInfo) {
    ORV_DCHECK_MAIN_THREAD();
    // With no info at all, the record and tokens stay as they are. Otherwise the environment's own
    // record is filled in place and returned, so whoever holds it already sees the new user.
    if (!baseInfo && !extraInfo) return nullptr;
    auto& env = environment();
    std::shared_ptr<KSVUserInfo> record = env.userInfo();
    KSVJson base(baseInfo ? *baseInfo : orv::Json::object());
    // The kit names its fields differently from the user object that updateInfoFromUserJsonData()
    // reads: "ulogo", "urank" and "ugender" instead of "avatar", "level" and "gender". The two
    // readers cannot stand in for each other.
    record->setUid(base.stringValueForKey("uid"));
    record->setNickName(base.stringValueForKey("uname"));
    record->setLogoUrl(base.stringValueForKey("ulogo"));
    record->setLevel(static_cast<uint32_t>(base.intValueForKey("urank")));
    record->setGender(static_cast<uint32_t>(base.intValueForKey("ugender")));
    if (!record->uid().empty()) {
        // The kit has kept the token by now; a record the next start cannot read would leave
        // that token without its user, so the kit takes it back and holds the sign-in in
        // memory only (the screens say so through signInNotKept()).
        record->queueSynchronizeToDisk([uid = record->uid()](const orv::ErrorPtr& why) {
            // The write runs later on the main queue, and another account may have signed in by
            // then. If the write was queued for user 7 and the kit now holds user 8, the uids
            // differ and user 8's sign-in is left alone.
            auto& kit = *WZKLoginManager::sharedInstance();
            if (kit.uid() == uid) kit.signInCannotBeKept(why);
        });
    }
    env.setAccessToken(base.stringValueForKey("oauth_token"));
    env.setTokenSecret(base.stringValueForKey("oauth_token_secret"));
    return record;
}

bool KSVUserLoginManager::handleUserTokenSucc(const std::shared_ptr<KSVJson>& reply) {
    ORV_DCHECK_MAIN_THREAD();
    // The user and the tokens are both read from the "data" object of the reply. The same object
    // goes out with the login notification, or an empty one when there is none.
    std::shared_ptr<KSVJson> data = reply ? reply->jsonForKey("data") : nullptr;
    auto& env = environment();
    env.userInfo()->updateInfoFromUserJsonData(data);
    env.setAccessToken(data ? data->stringValueForKey("oauth_token") : std::string());
    env.setTokenSecret(data ? data->stringValueForKey("oauth_token_secret") : std::string());
    const orv::Json* object = data ? data->jsonObj() : nullptr;
    orv::NotificationCenter::defaultCenter().post(
        kSDK_Notify_UserDidLogin, nullptr,
        object && object->is_object() ? *object : orv::Json::object());
    return true;
}

void KSVUserLoginManager::finishTokenReply(ResultBlock& callback,
                                           const std::shared_ptr<KSVJson>& parsedJson,
                                           const orv::ErrorPtr& error) {
    orv::ErrorPtr failure = error;
    // An error handed in takes precedence; only without one is the reply examined for an error
    // that the service reported inside it.
    if (!failure && parsedJson) failure = KSVServiceUtils::parseKSVServiceError(parsedJson);
    if (failure) {
        if (!callback) return;
        // Status 401 is replaced by an error with the wrong-credentials message, still carrying
        // 401. Other failures, such as one with status 500, reach the block unchanged. The key is
        // tested first, so an error without a status is not taken for one with it.
        if (failure->userInfo && failure->userInfo->is_object() &&
            failure->userInfo->contains(kKSVErrorInfo_Int_StatusCode) &&
            failure->infoInt(kKSVErrorInfo_Int_StatusCode) == 401) {
            failure = orv::makeError(kKSVErrorDomain, KSVErrorCodeRequestFailed,
                                     orv::Json{{kKSVErrorInfo_Int_StatusCode, 401},
                                               {kKSVErrorInfo_Str_Msg, kKSVWrongCredentialsMessage}});
        }
        // The stored block is taken out before it is called, because it may start a new attempt
        // that stores its own block in the same member; clearing the member afterwards would erase
        // that one. The explicit null is needed since a moved-from std::function has no specified
        // content.
        ResultBlock block = std::move(callback);
        callback = nullptr;
        block(false, nullptr, failure);
        return;
    }
    // The user, tokens and notification are handled even when no block waits; the block is only
    // the last listener.
    handleUserTokenSucc(parsedJson);
    if (!callback) return;
    // Emptying the member before the call also means that each stored block is used for one reply
    // here, unlike in finishKitOperation(), where it stays stored.
    ResultBlock block = std::move(callback);
    callback = nullptr;
    block(true, environment().userInfo(), nullptr);
}

// The three endings from here on differ only in the member they pass. It goes by reference so that
// finishTokenReply() can empty it, and the blocks of the other two operations stay in place.
void KSVUserLoginManager::accessTokenFinised(const std::string&, const std::shared_ptr<KSVJson>& parsedJson,
                                             const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    finishTokenReply(loginCallback_, parsedJson, error);
}

void KSVUserLoginManager::accountRegisterFinished(const std::string&,
                                                  const std::shared_ptr<KSVJson>& parsedJson,
                                                  const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    finishTokenReply(registerCallback_, parsedJson, error);
}

void KSVUserLoginManager::thirdPartLoginFinished(const std::string&,
                                                 const std::shared_ptr<KSVJson>& parsedJson,
                                                 const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    finishTokenReply(thirdPartLoginCallback_, parsedJson, error);
}

}  // namespace orv::sdk
