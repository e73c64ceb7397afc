/*
 * Signs users in and out against the service and holds the resulting token pairs in one locked
 * store, with a copy in the keychain. The manager's start reads the kept pairs and then asks the
 * service for a fresh default pair. A sign-in, a registration or a third-party flow replaces the
 * operation before it; its reply reaches _requestDidFinished, which stores the pair before it
 * calls the caller's block, while failures end in failOperation. A third-party flow first checks
 * whether the outside account is bound and may pass through a binding screen. The client
 * credentials belong in place before the shared instance is made, since its start signs with them.
 */
#include "sdk/login/WZKLoginManager.h"

#include <mutex>
#include <stdexcept>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Value.h"
#include "sdk/login/WZKH5UserInfoBridge.h"
#include "sdk/login/WZKThirdPartInfo.h"
#include "sdk/login/WZKXAuthHttpRequest.h"

namespace orv::sdk {

namespace {

constexpr const char* kLoginTag = "WZKLogin";
constexpr const char* kRecordSeparator = "|&|";

// The credentials of the whole process, kept outside the manager so that class operations can read
// them without creating it. Each access takes the mutex, which one thread cannot lock twice: code
// that holds it must not call a function that locks it again, such as hasLogin().
struct CredentialStore {
    std::mutex mutex;
    std::string consumerKey, consumerSecret;
    std::string defaultToken, defaultTokenSecret;
    std::string userToken, userTokenSecret;
    std::string uid;
    // Why the user's pair is held in memory only (its keychain write failed); null when kept.
    orv::ErrorPtr userNotKept;
    WZKLoginManager::BindAccountStarter bindAccountStarter;
};

CredentialStore& store() {
    static CredentialStore* instance = new CredentialStore();  // outlives every static user
    return *instance;
}

std::mutex& firstInstallLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

std::string kitURL(const char* path) {
    return orv::Bundle::mainBundle().infoString(orv::info_keys::kLoginHost) + path;
}

// A JSON value as a dictionary, or null when it is anything else.
const orv::Json* dictionaryOf(const orv::Json* object, const char* key) {
    // Null in gives null out, so that lookups can be nested, as for "data" and then "extinfo". The
    // result points into the given object and lives no longer than it.
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    if (it == object->end() || !it->is_object()) return nullptr;
    return &*it;
}

std::string textOf(const orv::Json* object, const char* key) {
    if (!object || !object->is_object()) return "";
    auto it = object->find(key);
    // A missing key and a value of another type both read as "", which the callers treat as no
    // value.
    if (it == object->end() || !it->is_string()) return "";
    return it->get<std::string>();
}

// "uid" comes as an integer or a text; anything else counts as none.
std::string uidOf(const orv::Json* baseInfo) {
    // The argument is null or an object, as dictionaryOf returns it. The number 42 and the text
    // "42" both give "42".
    if (!baseInfo) return "";
    auto it = baseInfo->find("uid");
    if (it == baseInfo->end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return orv::integerText(it->get<int64_t>());
    if (it->is_number_unsigned()) return orv::integerText(it->get<uint64_t>());
    return "";
}

// A keychain deletion's error, null for an item that was never there (as gone as a deleted one).
orv::ErrorPtr removedItem(const orv::ErrorPtr& error) {
    // The domain is compared as well, because error codes are only distinct within their own
    // domain.
    if (error && error->domain == orv::kKeychainErrorDomain && error->code == orv::kKeychainItemNotFound)
        return nullptr;
    return error;
}

std::string errorText(const orv::ErrorPtr& error) {
    return error ? error->description() : std::string("(none)");
}

}  // namespace

bool WZKIsBindCancelledError(const orv::ErrorPtr& error) {
    // The code alone does not decide: an error with the same code but a text under kWZKErrorMsgKey
    // counts as a failure, not as the user's cancellation.
    return error && error->domain == kWZKLoginErrorDomain && error->code == kWZKBindCancelledCode &&
           error->infoString(kWZKErrorMsgKey).empty();
}

// ---- class operations ----------------------------------------------------------------------

const std::shared_ptr<WZKLoginManager>& WZKLoginManager::sharedInstance() {
    return orv::sharedSingleton<WZKLoginManager>([] {
        auto manager = std::make_shared<WZKLoginManager>();
        // Runs after make_shared, since _initialize uses shared_from_this(), which needs an owning
        // shared_ptr.
        manager->_initialize();
        return manager;
    });
}

void WZKLoginManager::startWithXAuthConsumerKey(const std::string& consumerKey,
                                                const std::string& consumerSecret) {
    {
        // The inner block frees the lock before sharedInstance(), whose first call runs
        // _initialize and locks the store again. The credentials are set first because that start
        // signs its request for a default pair with them.
        std::lock_guard lock(store().mutex);
        store().consumerKey = consumerKey;
        store().consumerSecret = consumerSecret;
    }
    sharedInstance();
}

void WZKLoginManager::setXAuthDefaultToken(const std::string& token, const std::string& secret) {
    // The first call loads the default pair kept in the keychain, so the given pair only fills a
    // gap. It must come before the lock, since that start locks the store itself. The given pair
    // stays in memory and is not written to the keychain.
    sharedInstance();
    std::lock_guard lock(store().mutex);
    if (store().defaultToken.empty() || store().defaultTokenSecret.empty()) {
        store().defaultToken = token;
        store().defaultTokenSecret = secret;
    }
}

void WZKLoginManager::getSignatureToken(std::string& token, std::string& secret) {
    std::lock_guard lock(store().mutex);
    // Falls back as a pair: a token of the user with an empty secret is not combined with the
    // default secret, which would give a signature that fits neither.
    if (!store().userToken.empty() && !store().userTokenSecret.empty()) {
        token = store().userToken;
        secret = store().userTokenSecret;
    } else {
        token = store().defaultToken;
        secret = store().defaultTokenSecret;
    }
}

void WZKLoginManager::getConsumerKey(std::string& consumerKey, std::string& consumerSecret) {
    std::lock_guard lock(store().mutex);
    consumerKey = store().consumerKey;
    consumerSecret = store().consumerSecret;
}

WZKXAuthInfo WZKLoginManager::xauthInfo() {
    // One lock for all six values gives a picture of a single moment. They are passed by position,
    // so their order must match what WZKXAuthInfo expects.
    std::lock_guard lock(store().mutex);
    return {store().consumerKey,  store().consumerSecret,     store().defaultToken,
            store().defaultTokenSecret, store().userToken, store().userTokenSecret};
}

std::string WZKLoginManager::loginURL() { return kitURL("/login/login.php"); }
std::string WZKLoginManager::registURL() { return kitURL("/login/regist.php"); }
std::string WZKLoginManager::connectURL() { return kitURL("/login/connect.php"); }

void WZKLoginManager::setBindAccountStarter(BindAccountStarter starter) {
    std::lock_guard lock(store().mutex);
    store().bindAccountStarter = std::move(starter);
}

WZKLoginManager::WZKLoginManager() = default;
WZKLoginManager::~WZKLoginManager() = default;

// ---- the keychain record ---------------------------------------------------------------------

std::string WZKLoginManager::tokenSecretSerialStr(const std::string& uid, const std::string& secret,
                                                  const std::string& token) const {
    // The secret stands before the token, the reverse of setAccessToken's parameters, and getUid
    // relies on that order. Uid "42", secret "s" and token "t" give "42|&|s|&|t".
    return uid + kRecordSeparator + secret + kRecordSeparator + token;
}

void WZKLoginManager::getUid(std::string& uid, std::string& token, std::string& secret,
                             const std::string& record) const {
    std::vector<std::string> parts;
    const std::string separator = kRecordSeparator;
    size_t start = 0;
    // For "42|&|s|&|t" the separator is found at 2 and 6, so the parts start at 0, 5 and 9; the
    // last one runs to the end of the record.
    while (true) {
        size_t found = record.find(separator, start);
        parts.push_back(record.substr(start, found == std::string::npos ? std::string::npos
                                                                          : found - start));
        if (found == std::string::npos) break;
        start = found + separator.size();
    }
    // A damaged record leaves the outputs untouched. The callers pass in empty texts, so it reads
    // as no sign-in.
    if (parts.size() < 3) return;
    uid = parts[0];
    secret = parts[1];
    token = parts[2];
}

void WZKLoginManager::clearRealUserKeychain() {
    orv::ErrorPtr error = orv::Keychain::defaultKeychain().deleteItem(kWZKKeychainService, kWZKKeychainRealUser);
    if (error && error->code != orv::kKeychainItemNotFound)  // none kept is what was asked
        orv::logFailure(error, kLoginTag, "cannot remove the real user from the keychain");
}

bool WZKLoginManager::setAccessToken(const std::string& token, const std::string& secret,
                                     const std::string& userId) {
    if (userId.empty()) return false;
    // The uid "0" marks the default pair, which signs requests while nobody is signed in; any
    // other uid is a real user. The two are kept under separate keychain accounts, so that neither
    // overwrites the other.
    const bool isDefault = userId == "0";
    const char* account = isDefault ? kWZKKeychainDefaultUser : kWZKKeychainRealUser;
    auto& keychain = orv::Keychain::defaultKeychain();
    if (!token.empty() && !secret.empty()) {
        {
            // Memory is set first and the lock freed before the keychain write, so the new pair
            // already counts while the write runs and stays in use for this run if it fails.
            std::lock_guard lock(store().mutex);
            if (isDefault) {
                store().defaultToken = token;
                store().defaultTokenSecret = secret;
            } else {
                store().userToken = token;
                store().userTokenSecret = secret;
                store().uid = userId;
            }
        }
        orv::ErrorPtr failed = keychain.write(kWZKKeychainService, account, tokenSecretSerialStr(userId, secret, token));
        if (!isDefault) {
            std::lock_guard lock(store().mutex);
            // Set on success too: the null of a good write clears the reason left by an earlier
            // failure.
            store().userNotKept = failed;
        }
        // False means here that the pair is in use but not kept, unlike the false for an empty
        // uid, where nothing was changed.
        return failed == nullptr;
    }
    if (!isDefault) {
        // An empty token or secret asks for removal. The uid stays, yet hasLogin() turns false
        // because the pair is empty. The lock is still held during removeUserItem(), which
        // therefore must not lock the store.
        std::lock_guard lock(store().mutex);
        store().userToken.clear();
        store().userTokenSecret.clear();
        store().userNotKept = nullptr;
        return removeUserItem() == nullptr;
    }
    // Only the keychain item goes; the default pair in memory stays in use for this run.
    return removedItem(keychain.deleteItem(kWZKKeychainService, account)) == nullptr;
}

orv::ErrorPtr WZKLoginManager::removeUserItem() {
    return removedItem(orv::Keychain::defaultKeychain().deleteItem(kWZKKeychainService, kWZKKeychainRealUser));
}

orv::ErrorPtr WZKLoginManager::signInNotKept() const {
    std::lock_guard lock(store().mutex);
    return store().userNotKept;
}

void WZKLoginManager::signInCannotBeKept(const orv::ErrorPtr& why) {
    if (!hasLogin()) return;
    // The sign-in goes on in memory. Its keychain item is taken back so that the next start does
    // not restore a user whose record was not saved.
    orv::ErrorPtr left = removeUserItem();
    if (left)
        orv::logFailure(left, kLoginTag, "cannot take the sign-in without its user record back from the keychain: the next start drops it");
    std::lock_guard lock(store().mutex);
    // The first reason stands: an earlier failure of the keychain write is not replaced by this
    // later one.
    if (!store().userNotKept) store().userNotKept = why;
}

bool WZKLoginManager::updateAccessToken(const std::string& token, const std::string& secret,
                                        const std::string& uid) {
    // A user who is signed in is not replaced. False then means that nothing was changed.
    if (hasLogin()) return false;
    return setAccessToken(token, secret, uid);
}

// ---- start ------------------------------------------------------------------------------------

bool WZKLoginManager::checkFirstInstallApp() {
    // Makes the test and the writing of the marker one step, so that two callers at once cannot
    // both see a first start.
    std::lock_guard lock(firstInstallLock());
    std::string marker = orv::joinPath(orv::Sandbox::libraryDirectory(), kWZKFirstInstallMarker);
    if (orv::fileExists(marker)) return false;
    // The library directory may not exist yet in a new sandbox, and the marker cannot be written
    // without it.
    orv::ErrorPtr error = orv::makeDirectories(orv::Sandbox::libraryDirectory());
    if (!error) error = orv::writeFileAtomically(marker, "");
    if (error)
        orv::logWarning(kLoginTag, "cannot make the install marker: " + error->description());
    // The answer is true even when the marker could not be written. The next start then counts as
    // a first one again and removes the kept user once more.
    return true;
}

void WZKLoginManager::_initialize() {
    auto& keychain = orv::Keychain::defaultKeychain();
    if (checkFirstInstallApp()) {
        // Keychain items outlive the application's removal: a reinstalled application starts
        // signed out.
        clearRealUserKeychain();
    } else {
        orv::KeychainReadResult real = keychain.read(kWZKKeychainService, kWZKKeychainRealUser);
        // A missing or unreadable item leaves the user's fields empty, so the manager starts
        // signed out.
        if (!real.error && real.value) {
            std::string uid, token, secret;
            getUid(uid, token, secret, *real.value);
            std::lock_guard lock(store().mutex);
            store().uid = uid;
            store().userToken = token;
            store().userTokenSecret = secret;
        }
    }
    orv::KeychainReadResult fallback = keychain.read(kWZKKeychainService, kWZKKeychainDefaultUser);
    if (!fallback.error && fallback.value) {
        std::string uid, token, secret;
        getUid(uid, token, secret, *fallback.value);
        // setAccessToken writes the default record with uid "0"; a record with another uid, or one
        // that could not be split, is ignored.
        if (uid == "0") {
            std::lock_guard lock(store().mutex);
            store().defaultToken = token;
            store().defaultTokenSecret = secret;
        }
    }
    // Comes after the kept default pair is read, so that this pair serves until the reply replaces
    // it, and remains if the request fails.
    refreshDefaultToken();
    // Both the observer and its block refer to the manager weakly, so that the notification centre
    // does not keep it alive.
    std::weak_ptr<WZKLoginManager> weak = std::static_pointer_cast<WZKLoginManager>(shared_from_this());
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(shared_from_this()), kWZKAppDidBecomeActiveNotification,
        [weak](const orv::Notification& n) {
            if (auto self = weak.lock()) self->appDidBecomeActivie(n);
        });
}

// Renews the web pages' state each time the application becomes active, even when the kit's own
// sign-in has not changed.
void WZKLoginManager::appDidBecomeActivie(const orv::Notification&) { WZKH5UserInfoBridge::updateH5UserCookie(); }

bool WZKLoginManager::hasLogin() const {
    std::lock_guard lock(store().mutex);
    // The uid is needed as well: a pair without one is no sign-in here, although getSignatureToken
    // would still sign with it.
    return !store().userToken.empty() && !store().userTokenSecret.empty() && !store().uid.empty();
}

std::string WZKLoginManager::uid() const {
    std::lock_guard lock(store().mutex);
    return store().uid;
}

// ---- operations ---------------------------------------------------------------------------

std::shared_ptr<WZKXAuthHttpRequest> WZKLoginManager::makeRequest(const std::string& url,
                                                                  orv::Json params) {
    auto request = WZKXAuthHttpRequest::requestWithURLString(url);
    if (!request) return nullptr;
    request->setHTTPMethod("POST");
    request->setRequestParamerts(std::move(params));
    return request;
}

void WZKLoginManager::refreshDefaultToken() {
    std::string consumerKey, consumerSecret;
    getConsumerKey(consumerKey, consumerSecret);
    std::string url = loginURL();
    // Without client credentials or a login host nothing can be signed or sent.
    if (consumerKey.empty() || consumerSecret.empty() || url.empty()) return;
    // An empty account and password ask for a pair without a user. The reply takes the same path
    // as a sign-in, where uid "0" files it as the default pair.
    auto request = makeRequest(url, orv::Json{{"x_auth_username", ""}, {"x_auth_password", ""}});
    std::weak_ptr<WZKLoginManager> weakSelf =
        std::static_pointer_cast<WZKLoginManager>(shared_from_this());
    // The manager holds the request and the request holds this block, so the block refers to the
    // manager weakly to avoid a cycle.
    request->setXauthRequestDidCompleteBlock(
        [weakSelf](const std::optional<std::string>& data,
                   const std::shared_ptr<const orv::Json>& json, const orv::ErrorPtr& error) {
            if (auto self = weakSelf.lock()) self->_requestDidFinished(data, json, error, 4);
        });
    // Has a field of its own, so that starting or cancelling an account operation leaves this
    // request running.
    defaultTokenRequest_ = request;
    request->startAsynchronous();
}

bool WZKLoginManager::loginWithKSVAccount(const std::string& account, const std::string& password,
                                          OperationFinishedBlock finishedBlock) {
    // Refused before holdOperation(), so an operation in flight goes on and the given block is not
    // called.
    if (account.empty() || password.empty()) return false;
    startAccountOperation(loginURL(),
                          orv::Json{{"x_auth_username", account}, {"x_auth_password", password}},
                          1, std::move(finishedBlock));
    return true;
}

bool WZKLoginManager::registerWithKSVAccount(const std::string& account,
                                             const std::string& password,
                                             const std::string& nickName,
                                             OperationFinishedBlock finishedBlock) {
    // The nickname is required here besides the account and the password; a refusal leaves an
    // operation in flight alone.
    if (account.empty() || password.empty() || nickName.empty()) return false;
    startAccountOperation(registURL(),
                          orv::Json{{"x_auth_username", account},
                                    {"x_auth_password", password},
                                    {"name", nickName}},
                          2, std::move(finishedBlock));
    return true;
}

void WZKLoginManager::holdOperation(OperationFinishedBlock finishedBlock) {
    // Cancels the old operation before storing the new block. A caller without a block gets one
    // that does nothing, so that a filled operationFinishedBlock_ marks an operation that has not
    // ended yet.
    cancelLoginOrRegistration();
    // The block of an operation still in flight is replaced without being called.
    operationFinishedBlock_ =
        finishedBlock ? std::move(finishedBlock)
                      : [](bool, const orv::Json*, const orv::Json*, const orv::ErrorPtr&) {};
}

void WZKLoginManager::startAccountOperation(const std::string& url, orv::Json params,
                                            int operationType,
                                            OperationFinishedBlock finishedBlock) {
    // Must come before currentRequest_ is set below, because it cancels and drops whatever request
    // is held there.
    holdOperation(std::move(finishedBlock));
    auto request = makeRequest(url, std::move(params));
    std::weak_ptr<WZKLoginManager> weakSelf =
        std::static_pointer_cast<WZKLoginManager>(shared_from_this());
    request->setXauthRequestDidCompleteBlock(
        [weakSelf, operationType](const std::optional<std::string>& data,
                                  const std::shared_ptr<const orv::Json>& json,
                                  const orv::ErrorPtr& error) {
            if (auto self = weakSelf.lock()) self->_requestDidFinished(data, json, error, operationType);
        });
    // Set before the start, since _requestDidFinished lets go of this field. Were it set
    // afterwards, a reply that came at once would leave a finished request behind as the current
    // one.
    currentRequest_ = request;
    request->startAsynchronous();
}

bool WZKLoginManager::loginWith3rdPartAppKey(const std::string& appKey,
                                             const std::string& clientAccessToken,
                                             const std::string& sourceUID,
                                             std::optional<orv::Date> expiredDate,
                                             int32_t thirdPartType, const std::string& nickName,
                                             const std::string& logoUrl,
                                             StartBindBlock startBindBlock,
                                             OperationFinishedBlock finishedBlock) {
    holdOperation(std::move(finishedBlock));
    // Held until the check's reply: it is called if a binding is needed and dropped if the account
    // turns out to be bound.
    startBindBlock_ = std::move(startBindBlock);

    auto info = std::make_shared<WZKThirdPartInfo>();
    info->appKey = appKey;
    info->token = clientAccessToken;
    info->sourceUID = sourceUID;
    info->expiredDate = expiredDate;
    info->sourceType = thirdPartType;
    info->userName = nickName;
    info->logoUrl = logoUrl;
    // The caller must fill these in. A gap throws, unlike the account operations, which answer
    // false for empty input.
    if (appKey.empty() || clientAccessToken.empty() || sourceUID.empty() || !expiredDate ||
        !info->sourceStr())
        throw std::logic_error("Third part authorized info NOT correct!");

    // This request only checks whether the outside account is bound, so its reply goes to
    // _thirdPartCheckingDidFinished and not straight to _requestDidFinished.
    auto request = makeRequest(connectURL(), info->connectParameters("vCheck"));
    std::weak_ptr<WZKLoginManager> weakSelf =
        std::static_pointer_cast<WZKLoginManager>(shared_from_this());
    // The block also holds info, so that the account's data is still there if the reply calls for
    // a binding.
    request->setXauthRequestDidCompleteBlock(
        [weakSelf, info](const std::optional<std::string>& data,
                         const std::shared_ptr<const orv::Json>& json, const orv::ErrorPtr& error) {
            if (auto self = weakSelf.lock()) self->_thirdPartCheckingDidFinished(data, json, error, info);
        });
    currentRequest_ = request;
    request->startAsynchronous();
    return true;
}

orv::ErrorPtr WZKLoginManager::logout() {
    // With nobody signed in there is nothing to remove, and no sign-out is announced.
    if (!hasLogin()) return nullptr;
    {
        // Clearing the pair makes hasLogin() false. It has to happen before the cookie update
        // below, which would otherwise sign the web pages in again.
        std::lock_guard lock(store().mutex);
        store().userToken.clear();
        store().userTokenSecret.clear();
        store().userNotKept = nullptr;
    }
    // A failure does not undo the sign-out in this run. It is returned to the caller because the
    // next start would read the item that was left behind.
    orv::ErrorPtr left = removeUserItem();
    if (left) orv::logFailure(left, kLoginTag, "cannot remove the sign-in from the keychain");
    WZKH5UserInfoBridge::updateH5UserCookie();
    orv::NotificationCenter::defaultCenter().post(kWZKUserDidLogout);
    return left;
}

void WZKLoginManager::cancelLoginOrRegistration() {
    // The caller replaces the request right after, so the cancelled call reports nothing.
    if (currentRequest_) currentRequest_->cancel();
    currentRequest_.reset();
    // A binding still on screen belongs to the operation being replaced.
    ++bindGeneration_;
}

void WZKLoginManager::startBindThirdPartAccount(const std::shared_ptr<WZKThirdPartInfo>& info) {
    if (startBindBlock_) {
        StartBindBlock block = std::move(startBindBlock_);
        // A moved-from function has no defined state, so the field is set to null by hand; the
        // block can then run only once.
        startBindBlock_ = nullptr;
        block();
    }
    BindAccountStarter starter;
    {
        // The starter is copied under the lock and called outside it, so that it may use
        // operations of the kit that lock the store.
        std::lock_guard lock(store().mutex);
        starter = store().bindAccountStarter;
    }
    std::weak_ptr<WZKLoginManager> weakSelf =
        std::static_pointer_cast<WZKLoginManager>(shared_from_this());
    // Ties the answer to this operation. If the binding starts at generation 5 and another
    // operation raises the counter to 6, the late answer still carries 5 and is dropped.
    const uint64_t generation = bindGeneration_;
    BindResultHandler handler = [weakSelf, generation](const std::optional<std::string>& bytes,
                                                       const std::shared_ptr<const orv::Json>& reply,
                                                       const orv::ErrorPtr& error) {
        auto self = weakSelf.lock();
        if (!self || self->bindGeneration_ != generation) return;  // replaced meanwhile
        if (error) {
            // A binding given up still ends the operation, so its caller hears of it and
            // isRequestSending() goes back to false.
            self->failOperation(error);
            return;
        }
        // The reply of a completed binding has the form of a sign-in reply, so it is handled as
        // type 3.
        self->_requestDidFinished(bytes, reply, nullptr, 3);
    };
    if (!starter) {
        // With no binding screen installed the operation still has to end. Going through the
        // handler gives its caller the same kind of failure as a binding that was given up.
        handler(std::nullopt, nullptr,
                WZKMakeLoginError(kWZKBindCancelledCode, "account binding is not available"));
        return;
    }
    starter(info, std::move(handler));
}

// ---- replies ----------------------------------------------------------------------------------

void WZKLoginManager::failOperation(const orv::ErrorPtr& error) {
    orv::logWarning(kLoginTag, "operation failed: " + errorText(error));
    if (!operationFinishedBlock_) return;
    // Taken out before the call, so that the block may start the next operation, whose own block
    // then stays in the field.
    OperationFinishedBlock block = std::move(operationFinishedBlock_);
    operationFinishedBlock_ = nullptr;
    block(false, nullptr, nullptr, error);
}

// The end of each token request. Type 1 is an account sign-in, 2 a registration, 3 a third-party
// sign-in and 4 the default pair; types 1 to 3 have a caller's block waiting, type 4 has none. A
// reply passes the tests in turn: transport error, form, status, then a complete uid and pair.
void WZKLoginManager::_requestDidFinished(const std::optional<std::string>& data,
                                          const std::shared_ptr<const orv::Json>& json,
                                          const orv::ErrorPtr& error, int operationType) {
    // The request is let go first, so that a caller's block may start the next operation.
    std::shared_ptr<WZKXAuthHttpRequest> finished =
        operationType == 4 ? std::move(defaultTokenRequest_) : std::move(currentRequest_);
    // The local pointer keeps the request alive until this method returns, as it may be running
    // inside that request's own completion block.
    if (operationType == 4) defaultTokenRequest_.reset();
    else currentRequest_.reset();

    orv::ErrorPtr failure;
    if (error) {
        failure = error;
    } else if (!json || !json->is_object()) {
        failure = WZKMakeLoginError(-1, "parse data error!");
    } else {
        // A missing or unreadable status stays 0 and so counts as a failure; 1 is the sole value
        // for success.
        int64_t status = 0;
        if (auto it = json->find("status"); it != json->end())
            status = orv::longLongReading(*it).value_or(0);
        if (status != 1) {
            std::string info = textOf(json.get(), "info");
            // The service's status becomes the error's code and its "info" the text, so a caller
            // can tell a 401 from other refusals.
            failure = WZKMakeLoginError(status, info);
        }
    }
    if (!failure) {
        // The three pointers refer into *json, so they hold for this call; a block that needs the
        // data later has to copy it.
        const orv::Json* dataObject = dictionaryOf(json.get(), "data");
        const orv::Json* baseInfo = dictionaryOf(dataObject, "baseinfo");
        const orv::Json* extInfo = dictionaryOf(dataObject, "extinfo");
        std::string token = textOf(baseInfo, "oauth_token");
        std::string secret = textOf(baseInfo, "oauth_token_secret");
        std::string userId = uidOf(baseInfo);
        // All three are required, because setAccessToken takes an empty token or secret as a
        // request to remove the pair.
        if (!userId.empty() && !token.empty() && !secret.empty()) {
            // Stored before the caller's block runs, so that the block already finds hasLogin()
            // true for a real user. A failed keychain write does not fail the sign-in.
            if (!setAccessToken(token, secret, userId))
                orv::logWarning(kLoginTag, "cannot keep the sign-in in the keychain: it holds until the program ends");
            if (operationType >= 1 && operationType <= 3 && operationFinishedBlock_) {
                OperationFinishedBlock block = std::move(operationFinishedBlock_);
                operationFinishedBlock_ = nullptr;
                block(true, baseInfo, extInfo, nullptr);
            }
            // The default pair is no sign-in, so it neither touches the cookies nor is announced.
            // For a real user the announcement comes after the caller's block.
            if (userId != "0") {
                WZKH5UserInfoBridge::updateH5UserCookie();
                orv::NotificationCenter::defaultCenter().post(kWZKUserDidLogin, nullptr, *json);
            }
            return;
        }
        failure = WZKMakeLoginError(-1, "request result is not validated!");
    }
    if (operationType == 4) {
        // The default pair stays as it was; there is nobody to tell.
        orv::logWarning(kLoginTag, "default token request failed: " + errorText(failure));
        return;
    }
    failOperation(failure);
}

void WZKLoginManager::_thirdPartCheckingDidFinished(const std::optional<std::string>& data,
                                                    const std::shared_ptr<const orv::Json>& json,
                                                    const orv::ErrorPtr& error,
                                                    const std::shared_ptr<WZKThirdPartInfo>& info) {
    // Let go before the next step, so that currentRequest_ is free again when a binding begins or
    // a caller's block starts another operation.
    std::shared_ptr<WZKXAuthHttpRequest> finished = std::move(currentRequest_);
    currentRequest_.reset();
    if (error) return failOperation(error);
    if (!json || !json->is_object()) return failOperation(WZKMakeLoginError(-1, "parse data error!"));
    int64_t status = 0;
    if (auto it = json->find("status"); it != json->end())
        status = orv::longLongReading(*it).value_or(0);
    // The code here is -1 whatever the status was, so only the text carries the service's reason.
    if (status != 1) return failOperation(WZKMakeLoginError(-1, textOf(json.get(), "info")));

    // A reply without "data" gives null from the inner call, which the outer one passes on to the
    // test below.
    const orv::Json* extInfo = dictionaryOf(dictionaryOf(json.get(), "data"), "extinfo");
    if (!extInfo || !extInfo->contains("bang"))
        return failOperation(WZKMakeLoginError(-1, "Checking result: But has no 'bang' vaule"));
    // 1 means that the account is already bound and 0 that a binding is needed; any other or
    // unreadable value ends the operation as a failure.
    std::optional<int64_t> bang = orv::longLongReading((*extInfo)["bang"]);
    if (bang && *bang == 1) {
        // No binding screen will open, so the caller's start block is dropped without being
        // called. This reply already carries the user's pair and is finished like a sign-in.
        startBindBlock_ = nullptr;
        _requestDidFinished(data, json, nullptr, 3);
    } else if (bang && *bang == 0) {
        // The operation stays open: its block waits until the binding's handler reports a result
        // or another operation replaces it.
        startBindThirdPartAccount(info);
    } else {
        failOperation(WZKMakeLoginError(-1, "Checking result: Illegal 'bang' vaule"));
    }
}

}  // namespace orv::sdk
