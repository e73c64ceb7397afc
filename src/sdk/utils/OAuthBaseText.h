#pragma once
// The OAuth 1.0 text that both request signers (the SDK's and the login kit's) sign, and the
// key they sign it with. What goes into the pairs (escaped values or raw ones, which OAuth
// fields) stays each signer's own; the text is built one way.
//
// Thread-safety: any thread.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::sdk {

// "POST&" or "GET&", the escaped URL, "&", and the escaped parameter text: "key=value" joined
// by "&", keys compared without case (pairs with equal keys keep their order), each key and
// value escaped once inside it (urlEncode's rule).
std::string oauthBaseText(const std::vector<std::pair<std::string, std::string>>& params,
                          std::string_view requestURL, bool requestIsPostMethod);

// The HMAC-SHA1 key: the escaped consumer secret, "&", the escaped token secret.
std::string oauthSigningKey(std::string_view consumerSecret, std::string_view tokenSecret);

}  // namespace orv::sdk
