#pragma once
// The SDK's manager of the signed-in state over the login kit: account sign-in, registration
// and social sign-in; turns the kit's answer into the user record and the environment's token
// pair, tells the caller's block, and announces the sign-in ("kSDK_Notify_UserDidLogin",
// posted before the caller's block runs) and the sign-out ("kSDK_Notify_UserWillLogout",
// then the environment's "kSDK_Notify_UserDidLogout").
//
// A flow answers whether it started; when it did not, its block is never called.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "sdk/login/WZKLoginManager.h"

namespace orv::sdk { class KSVJson; }
namespace orv::sdk { class KSVUserInfo; }

namespace orv::sdk {

// The message that replaces a 401 of the service.
inline constexpr const char* kKSVWrongCredentialsMessage = "用户名或密码错误";

class KSVUserLoginManager : public orv::Object {
    ORV_CLASS(KSVUserLoginManager, orv::Object)

public:
    // (success, the user record or null, error or null)
    using ResultBlock = std::function<void(bool success, const std::shared_ptr<KSVUserInfo>& user,
                                           const orv::ErrorPtr& error)>;

    static const std::shared_ptr<KSVUserLoginManager>& sharedInstance();
    // Hands the block to the login kit, which styles its binding screens with it.
    static void setThirdPartBindingNavigationConfigBlock(
        WZKLoginManager::BindNavigationConfigBlock block);

    bool loginWithKSVUserName(const std::string& account, const std::string& password,
                              ResultBlock finisheHandler);
    // Only the account and the password must be non-empty.
    bool registerWithKSVUserName(const std::string& account, const std::string& password,
                                 const std::string& nickName, ResultBlock finisheHandler);
    // Types 1 (Sina Weibo), 6 (QQ space) and 7 (Renren) with a share wrapper in the
    // environment; a failed profile fetch ends with (false, null, null).
    bool loginWithThirdParty(int32_t type, WZKLoginManager::StartBindBlock startBind,
                             ResultBlock finisheHandler);
    // Posts "kSDK_Notify_UserWillLogout"; the environment signs out before this returns.
    void logout();

    // Fills the environment's record and token pair from the kit's base information; null
    // when both are null. The record's write is queued on the main queue before the caller
    // hears of the sign-in (work the caller's block posts there runs after it): a write that
    // fails leaves the kit's sign-in held in memory only (WZKLoginManager::signInNotKept).
    std::shared_ptr<KSVUserInfo> parseUserInfo(const orv::Json* baseInfo, const orv::Json* extraInfo);
    bool handleUserTokenSucc(const std::shared_ptr<KSVJson>& reply);
    // Handlers of a service reply that carries a token (the engine-based login).
    void accessTokenFinised(const std::string& raw, const std::shared_ptr<KSVJson>& parsedJson,
                            const orv::ErrorPtr& error);
    void accountRegisterFinished(const std::string& raw, const std::shared_ptr<KSVJson>& parsedJson,
                                 const orv::ErrorPtr& error);
    void thirdPartLoginFinished(const std::string& raw, const std::shared_ptr<KSVJson>& parsedJson,
                                const orv::ErrorPtr& error);

    const ResultBlock& loginCallback() const { return loginCallback_; }
    void setLoginCallback(ResultBlock block) { loginCallback_ = std::move(block); }
    const ResultBlock& registerCallback() const { return registerCallback_; }
    void setRegisterCallback(ResultBlock block) { registerCallback_ = std::move(block); }
    const ResultBlock& thirdPartLoginCallback() const { return thirdPartLoginCallback_; }
    void setThirdPartLoginCallback(ResultBlock block) { thirdPartLoginCallback_ = std::move(block); }

private:
    void finishKitOperation(ResultBlock& callback, const orv::Json* baseInfo,
                            const orv::Json* extInfo, const orv::ErrorPtr& error);
    void finishTokenReply(ResultBlock& callback, const std::shared_ptr<KSVJson>& parsedJson,
                          const orv::ErrorPtr& error);

    ResultBlock loginCallback_;
    ResultBlock registerCallback_;
    ResultBlock thirdPartLoginCallback_;
};

}  // namespace orv::sdk
