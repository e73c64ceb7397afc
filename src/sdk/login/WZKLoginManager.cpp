#include "sdk/login/WZKLoginManager.h"

#include <mutex>

namespace {

struct CredentialStore {
    std::mutex mutex;
    std::string consumerKey, consumerSecret;
    std::string defaultToken, defaultTokenSecret;
    std::string userToken, userTokenSecret;
    std::string uid;
};

CredentialStore& store() {
    static CredentialStore* instance = new CredentialStore();  // outlives every static user
    return *instance;
}

}  // namespace

const std::shared_ptr<WZKLoginManager>& WZKLoginManager::sharedInstance() {
    return orv::sharedSingleton<WZKLoginManager>();
}

void WZKLoginManager::startWithXAuthConsumerKey(const std::string& consumerKey,
                                                const std::string& consumerSecret) {
    {
        std::lock_guard lock(store().mutex);
        store().consumerKey = consumerKey;
        store().consumerSecret = consumerSecret;
    }
    sharedInstance();
}

void WZKLoginManager::setXAuthDefaultToken(const std::string& token, const std::string& secret) {
    sharedInstance();
    std::lock_guard lock(store().mutex);
    if (store().defaultToken.empty() || store().defaultTokenSecret.empty()) {
        store().defaultToken = token;
        store().defaultTokenSecret = secret;
    }
}

void WZKLoginManager::getSignatureToken(std::string& token, std::string& secret) {
    std::lock_guard lock(store().mutex);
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

bool WZKLoginManager::setAccessToken(const std::string& token, const std::string& secret,
                                     const std::string& userId) {
    if (userId.empty()) return false;
    std::lock_guard lock(store().mutex);
    const bool isDefault = userId == "0";
    if (!token.empty() && !secret.empty()) {
        if (isDefault) {
            store().defaultToken = token;
            store().defaultTokenSecret = secret;
        } else {
            store().userToken = token;
            store().userTokenSecret = secret;
            store().uid = userId;
        }
    } else if (!isDefault) {
        store().userToken.clear();
        store().userTokenSecret.clear();
    }
    return true;
}

bool WZKLoginManager::hasLogin() const {
    std::lock_guard lock(store().mutex);
    return !store().userToken.empty() && !store().userTokenSecret.empty() && !store().uid.empty();
}

std::string WZKLoginManager::uid() const {
    std::lock_guard lock(store().mutex);
    return store().uid;
}
