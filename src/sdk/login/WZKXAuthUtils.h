#pragma once
// The login kit's request signing: OAuth 1.0 with HMAC-SHA1 over the parameters as they are
// (the kit holds raw values and escapes each once in the base text), a lower-case UUID as the
// nonce, and "x_auth_mode" "client_auth" on every request.
//
// Nothing of the base text is logged: it holds the password of an account login.
//
// Thread-safety: any thread.
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace orv::sdk {

class WZKXAuthUtils {
public:
    // A new random UUID, lower case (36 characters, 8-4-4-4-12).
    static std::string uuidStr();
    // Base64 of the 20-byte HMAC-SHA1 of the text under the key (UTF-8, up to a zero byte).
    static std::string hmac_sha1(std::string_view key, std::string_view text);
    // Replaces every OAuth field of `params` (a null becomes an empty object), adds
    // "oauth_token" only for a non-empty token, then the consumer key, method, time stamp,
    // nonce, version, "x_auth_mode" and, last, "oauth_signature"; answers `params`. Keys sort
    // without case. An empty consumer key, consumer secret or URL is a programming error
    // (std::logic_error "consmerKey is empty", "consumerSecret is empty", "request url is nil").
    static orv::Json& signatureAuthParams(orv::Json& params, const std::string& requestURL,
                                          bool requestIsPostMethod, const std::string& consumerKey,
                                          const std::string& consumerSecret,
                                          const std::string& accessToken,
                                          const std::string& tokenSecret);
};

}  // namespace orv::sdk
