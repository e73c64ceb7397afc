#pragma once
// The login kit's shared manager. This part keeps the kit's credentials: the client's
// consumer key and secret, the anonymous default token pair, and the signed-in user's token
// pair with its user id. Every signed request of the system takes its token pair from here
// (getSignatureToken). The account operations, the keychain record of the tokens and the
// default-token request build on this store.
//
// Thread-safety: the credential store is any thread (one lock); the rest main thread only.
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

class WZKLoginManager : public orv::Object {
    ORV_CLASS(WZKLoginManager, orv::Object)

public:
    static const std::shared_ptr<WZKLoginManager>& sharedInstance();

    // Stores the client credentials, then makes the shared instance.
    static void startWithXAuthConsumerKey(const std::string& consumerKey,
                                          const std::string& consumerSecret);
    // Stores the configured default pair only while no default pair is held (a pair restored
    // earlier wins over the configured one).
    static void setXAuthDefaultToken(const std::string& token, const std::string& secret);
    // The user's pair when both texts are set, else the default pair ("" when none).
    static void getSignatureToken(std::string& token, std::string& secret);
    static void getConsumerKey(std::string& consumerKey, std::string& consumerSecret);

    // Keeps a token pair for a user id: "0" names the default pair, any other id the user's
    // pair (and becomes `uid`). An empty token or secret clears the user's pair (`uid` stays)
    // and leaves the default pair in memory as it is. False for an empty user id.
    bool setAccessToken(const std::string& token, const std::string& secret,
                        const std::string& userId);

    // The user token, its secret and `uid` are all non-empty.
    bool hasLogin() const;
    std::string uid() const;
};
