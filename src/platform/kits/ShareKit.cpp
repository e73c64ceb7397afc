#include "platform/kits/ShareKit.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"

namespace orv {

ShareKit& ShareKit::shared() {
    static ShareKit* kit = new ShareKit();  // outlives every static user
    return *kit;
}

void ShareKit::registerApp(const std::string& appKey) {
    std::lock_guard lock(mutex_);
    appKey_ = appKey;
}

std::string ShareKit::registeredAppKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

void ShareKit::connectPlatform(int32_t type, const Json& credentials) {
    std::lock_guard lock(mutex_);
    connected_[type] = std::make_shared<const Json>(credentials);
}

bool ShareKit::isConnected(int32_t type) const {
    std::lock_guard lock(mutex_);
    return connected_.count(type) > 0;
}

bool ShareKit::hasAuthorized(int32_t type) const {
    std::lock_guard lock(mutex_);
    return credentials_.count(type) > 0;
}

void ShareKit::cancelAuth(int32_t type) {
    std::lock_guard lock(mutex_);
    credentials_.erase(type);
}

std::shared_ptr<const ShareKitCredential> ShareKit::credential(int32_t type) const {
    std::lock_guard lock(mutex_);
    auto found = credentials_.find(type);
    return found == credentials_.end() ? nullptr : found->second;
}

void ShareKit::getUserInfo(int32_t type, UserInfoResult result) {
    std::shared_ptr<const ShareKitUser> user;
    ErrorPtr error;
    {
        std::lock_guard lock(mutex_);
        auto script = scripts_.find(type);
        if (script == scripts_.end() || !script->second.user) {
            std::string why = script == scripts_.end() || script->second.failure.empty()
                                  ? "the platform did not answer"
                                  : script->second.failure;
            error = makeError(kShareKitErrorDomain, static_cast<int64_t>(ShareKitState::Fail),
                              Json{{"description", why}});
        } else {
            if (!credentials_.count(type))
                credentials_[type] = std::make_shared<const ShareKitCredential>(script->second.credential);
            user = std::make_shared<const ShareKitUser>(*script->second.user);
        }
    }
    if (!result) return;
    dispatchMain([result, user, error] {
        result(error ? ShareKitState::Fail : ShareKitState::Success,
               user ? user : std::make_shared<const ShareKitUser>(), error);
    });
}

void ShareKit::scriptAccount(int32_t type, ShareKitUser user, ShareKitCredential credential) {
    std::lock_guard lock(mutex_);
    scripts_[type] = Script{std::move(user), std::move(credential), ""};
}

void ShareKit::scriptFailure(int32_t type, std::string description) {
    std::lock_guard lock(mutex_);
    scripts_[type] = Script{std::nullopt, {}, std::move(description)};
    credentials_.erase(type);
}

void ShareKit::reset() {
    std::lock_guard lock(mutex_);
    appKey_.clear();
    connected_.clear();
    scripts_.clear();
    credentials_.clear();
}

}  // namespace orv
