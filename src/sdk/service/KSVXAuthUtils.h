#pragma once
// Request signing in the manner of OAuth 1.0 with HMAC-SHA1, with the service's own rules:
// keys sorted without case (values never decide the order), values escaped twice in the
// base text (they are held escaped once already), and the extra field "x_auth_mode".
//
// Thread-safety: any thread.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::sdk {

class KSVXAuthUtils {
public:
    using ParameterPairs = std::vector<std::pair<std::string, std::string>>;

    // Removes any earlier OAuth fields of `params` (null becomes an empty object), adds
    // "oauth_token" (only with a non-empty token), "oauth_consumer_key",
    // "oauth_signature_method", "oauth_timestamp", "oauth_nonce", "oauth_version",
    // "x_auth_mode" and, last, "oauth_signature", and answers `params`. Every value is read
    // as a text. An empty consumer key, consumer secret or URL is a programming error
    // (std::logic_error "consmerKey is empty", "consumerSecret is empty", "request url is nil").
    static orv::Json& signatureAuthParams(orv::Json& params, const std::string& requestURL,
                                          bool requestIsPostMethod,
                                          const std::string& consumerKey,
                                          const std::string& consumerSecret,
                                          const std::string& accessToken,
                                          const std::string& tokenSecret);

    // The same on an ordered list of pairs: what the request engine signs, since it sends
    // the pairs as they are.
    static void signatureAuthPairs(ParameterPairs& params, const std::string& requestURL,
                                   bool requestIsPostMethod, const std::string& consumerKey,
                                   const std::string& consumerSecret,
                                   const std::string& accessToken, const std::string& tokenSecret);

    // Base64 of HMAC-SHA1(secret, text).
    static std::string oauthSignText(std::string_view text, std::string_view secret);

    // The parameters of a JSON object as texts, in its order (non-text values by their text
    // reading; values without one as "").
    static ParameterPairs pairsOfParams(const orv::Json& params);
};

}  // namespace orv::sdk
