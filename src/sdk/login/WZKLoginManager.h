#pragma once
// The login kit's shared manager. It keeps the kit's credentials (the client's consumer key
// and secret, the anonymous default token pair, the signed-in user's token pair with its
// user id), keeps the tokens in the keychain across launches, fetches a fresh default token at
// every start, and performs the account operations against the login web interface: account
// login, registration, social sign-in (with the binding of a social account), logout. Every
// signed request of the system takes its token pair from here (getSignatureToken).
//
// Keychain: service "keychain_token", account "realUser" (the user's pair) and "defaultUser"
// (the default pair, user id "0"); the value is "uid|&|secret|&|token".
//
// Errors: domain "WZKLoginError", {"errorMsg": text}; code -1, or the "status" of a failure
// reply of an account operation. A binding the user gave up ends with kWZKBindCancelledCode.
//
// Notifications (no object): "WZKUserDidLogin" (user info: the whole reply) after each
// successful user login; "WZKUserDidLogout" after each logout. Each activation of the
// application, user login and logout first brings the web pages' sign-in in step
// (WZKH5UserInfoBridge).
//
// Thread-safety: the credential store (the static getters and setters) any thread, one lock;
// everything else main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "sdk/login/WZKXAuthInfo.h"

namespace orv { class Notification; }
namespace orv::sdk { class WZKThirdPartInfo; }
namespace orv::sdk { class WZKXAuthHttpRequest; }

namespace orv::sdk {

inline constexpr const char* kWZKUserDidLogin = "WZKUserDidLogin";
inline constexpr const char* kWZKUserDidLogout = "WZKUserDidLogout";
inline constexpr const char* kWZKKeychainService = "keychain_token";
inline constexpr const char* kWZKKeychainRealUser = "realUser";
inline constexpr const char* kWZKKeychainDefaultUser = "defaultUser";
inline constexpr const char* kWZKFirstInstallMarker = "app_has_installed";
inline constexpr int64_t kWZKBindCancelledCode = -2;
// Whether the error ends a binding the user left (kWZKBindCancelledCode without a message of
// its own): nothing failed, and the screens say nothing of it.
bool WZKIsBindCancelledError(const orv::ErrorPtr& error);
// What a sign-in, registration or binding step says when it could not reach the service (its
// failure then carries no "errorMsg" of the service).
inline constexpr const char* kWZKLoginRequestFailedText = "登录请求失败，请稍后尝试";
inline constexpr const char* kWZKAppDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

class WZKLoginManager : public orv::Object {
    ORV_CLASS(WZKLoginManager, orv::Object)

public:
    // (success, base info or null, extended info or null, error or null)
    using OperationFinishedBlock =
        std::function<void(bool success, const orv::Json* baseInfo, const orv::Json* extInfo,
                           const orv::ErrorPtr& error)>;
    using StartBindBlock = std::function<void()>;
    // Styles the navigation of the binding screens (their navigation controller).
    using BindNavigationConfigBlock = std::function<void(const std::shared_ptr<orv::Object>&)>;
    // What the binding screens hand back: the reply of the step that bound the account, or an
    // error when the user gave the binding up (then bytes and reply are empty).
    using BindResultHandler = std::function<void(const std::optional<std::string>& bytes,
                                                 const std::shared_ptr<const orv::Json>& reply,
                                                 const orv::ErrorPtr& error)>;
    // Shows the binding screens for the account; they call the handler once.
    using BindAccountStarter = std::function<void(const std::shared_ptr<WZKThirdPartInfo>& info,
                                                  BindResultHandler handler)>;

    // ---- class operations ----------------------------------------------------------------
    static const std::shared_ptr<WZKLoginManager>& sharedInstance();
    // Stores the client credentials, then makes the shared instance (which restores the
    // tokens and asks for a default token).
    static void startWithXAuthConsumerKey(const std::string& consumerKey,
                                          const std::string& consumerSecret);
    // Stores the configured default pair only while no default pair is held (a pair restored
    // from the keychain wins over the configured one).
    static void setXAuthDefaultToken(const std::string& token, const std::string& secret);
    // The user's pair when both texts are set, else the default pair ("" when none).
    static void getSignatureToken(std::string& token, std::string& secret);
    static void getConsumerKey(std::string& consumerKey, std::string& consumerSecret);
    static WZKXAuthInfo xauthInfo();

    // The kit's URLs: the login host of the bundle settings and the path.
    static std::string loginURL();     // "/login/login.php"
    static std::string registURL();    // "/login/regist.php"
    static std::string connectURL();   // "/login/connect.php"

    // Where the binding screens come from (installed by the layer that has them). Without
    // one, a social account that still has to be bound ends as a cancelled binding.
    static void setBindAccountStarter(BindAccountStarter starter);

    // Use sharedInstance(); construction alone restores nothing.
    WZKLoginManager();
    ~WZKLoginManager() override;

    // ---- the keychain record ---------------------------------------------------------------
    std::string tokenSecretSerialStr(const std::string& uid, const std::string& secret,
                                     const std::string& token) const;
    // Reads "uid|&|secret|&|token"; the outputs stay untouched for fewer than three parts.
    void getUid(std::string& uid, std::string& token, std::string& secret,
                const std::string& record) const;
    void clearRealUserKeychain();
    // Keeps a token pair for a user id: "0" names the default pair ("defaultUser"), any other
    // id the user's pair ("realUser", and the id becomes `uid`). An empty token or secret
    // clears the user's pair (`uid` stays; the default pair in memory stays) and deletes the
    // item. True when the keychain change succeeded; false for an empty user id.
    [[nodiscard]] bool setAccessToken(const std::string& token, const std::string& secret,
                        const std::string& userId);
    // Why the signed-in user's token pair is held in memory only (its keychain write failed,
    // or the user record that goes with it could not be written: a disk that takes no writes,
    // one without room): the sign-in holds until the program ends. Null when it is kept, and
    // when nobody is signed in.
    [[nodiscard]] orv::ErrorPtr signInNotKept() const;
    // The user record of the sign-in could not be written (`why`): a next start would find the
    // token without its user, so the user's keychain item is taken back (where that fails too,
    // the next start drops it) and the sign-in is held in memory only; signInNotKept() then
    // answers its first cause. Nothing while nobody is signed in.
    void signInCannotBeKept(const orv::ErrorPtr& why);
    // False without doing anything while a user is signed in.
    [[nodiscard]] bool updateAccessToken(const std::string& token, const std::string& secret,
                           const std::string& uid);

    // ---- start ------------------------------------------------------------------------
    // True at the first start after installation (makes the marker file).
    bool checkFirstInstallApp();
    // Restores the tokens, asks for a default token, observes the application's activation.
    void _initialize();
    // The application became active: the web pages' sign-in follows the kit's.
    void appDidBecomeActivie(const orv::Notification& notification);

    // The user token, its secret and `uid` are all non-empty.
    bool hasLogin() const;
    // An account operation is pending (its completion block is held).
    bool isRequestSending() const { return static_cast<bool>(operationFinishedBlock_); }
    std::string uid() const;

    // ---- operations ----------------------------------------------------------------------
    void refreshDefaultToken();
    // False (and nothing happens) for an empty account or password.
    bool loginWithKSVAccount(const std::string& account, const std::string& password,
                             OperationFinishedBlock finishedBlock);
    bool registerWithKSVAccount(const std::string& account, const std::string& password,
                                const std::string& nickName, OperationFinishedBlock finishedBlock);
    // thirdPartType 1 to 3. Missing app key, token, user id, expiry or an unknown type is a
    // programming error (std::logic_error "Third part authorized info NOT correct!").
    bool loginWith3rdPartAppKey(const std::string& appKey, const std::string& clientAccessToken,
                                const std::string& sourceUID, std::optional<orv::Date> expiredDate,
                                int32_t thirdPartType, const std::string& nickName,
                                const std::string& logoUrl, StartBindBlock startBindBlock,
                                OperationFinishedBlock finishedBlock);
    // Why the user's keychain item is still there afterwards (a disk that takes no writes);
    // null when it is gone, and when nobody was signed in.
    [[nodiscard]] orv::ErrorPtr logout();
    void cancelLoginOrRegistration();
    void startBindThirdPartAccount(const std::shared_ptr<WZKThirdPartInfo>& info);

    // Reply handling. Operation types: 1 account login, 2 registration, 3 social sign-in,
    // 4 default token.
    void _requestDidFinished(const std::optional<std::string>& data,
                             const std::shared_ptr<const orv::Json>& json,
                             const orv::ErrorPtr& error, int operationType);
    void _thirdPartCheckingDidFinished(const std::optional<std::string>& data,
                                       const std::shared_ptr<const orv::Json>& json,
                                       const orv::ErrorPtr& error,
                                       const std::shared_ptr<WZKThirdPartInfo>& info);

    const BindNavigationConfigBlock& bindNavigationConfigBlock() const { return bindNavigationConfigBlock_; }
    void setBindNavigationConfigBlock(BindNavigationConfigBlock block) {
        bindNavigationConfigBlock_ = std::move(block);
    }
    const OperationFinishedBlock& operationFinishedBlock() const { return operationFinishedBlock_; }
    void setOperationFinishedBlock(OperationFinishedBlock block) {
        operationFinishedBlock_ = std::move(block);
    }
    const StartBindBlock& startBindBlock() const { return startBindBlock_; }
    void setStartBindBlock(StartBindBlock block) { startBindBlock_ = std::move(block); }

    // The requests in flight (tests and diagnostics).
    const std::shared_ptr<WZKXAuthHttpRequest>& currentRequest() const { return currentRequest_; }
    const std::shared_ptr<WZKXAuthHttpRequest>& defaultTokenRequest() const {
        return defaultTokenRequest_;
    }

private:
    std::shared_ptr<WZKXAuthHttpRequest> makeRequest(const std::string& url, orv::Json params);
    // Cancels the operation in flight and keeps the new one's block (an empty one for none).
    void holdOperation(OperationFinishedBlock finishedBlock);
    // An account login (type 1) or registration (type 2) request, signed and started.
    void startAccountOperation(const std::string& url, orv::Json params, int operationType,
                               OperationFinishedBlock finishedBlock);
    void failOperation(const orv::ErrorPtr& error);
    // Deletes the user's keychain item; null when it is gone (or never was).
    [[nodiscard]] orv::ErrorPtr removeUserItem();

    std::shared_ptr<WZKXAuthHttpRequest> currentRequest_;
    std::shared_ptr<WZKXAuthHttpRequest> defaultTokenRequest_;
    BindNavigationConfigBlock bindNavigationConfigBlock_;
    OperationFinishedBlock operationFinishedBlock_;
    StartBindBlock startBindBlock_;
    uint64_t bindGeneration_ = 0;
};

}  // namespace orv::sdk
