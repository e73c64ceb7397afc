#pragma once
// The local service's own reading of the request signature, written from the signing rules
// and not from the client's signer, so that a fault on either side shows up as a 401.
//
// Thread-safety: pure functions, any thread.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Escapes everything but ASCII letters, digits, "-", ".", "_" and "~" (upper-case %XX).
std::string oauthEscape(std::string_view text);
// Undoes one round of form/query escaping: %XX and "+" (a blank).
std::string formDecode(std::string_view text);
// "a=1&b=2" into decoded pairs, in order; an empty text gives none.
Pairs parseFormText(std::string_view text);

// The base text: METHOD "&" escaped URL "&" escaped parameter text, where the parameter text
// joins escaped key "=" escaped value in case-insensitive key order. `parameters` are the
// values as the client held them (one round of wire escaping undone), without
// "oauth_signature".
std::string oauthBaseText(std::string_view method, std::string_view url, Pairs parameters);
// Base64 of HMAC-SHA1 keyed by escaped consumer secret "&" escaped token secret.
std::string oauthSignature(std::string_view baseText, std::string_view consumerSecret,
                           std::string_view tokenSecret);

}  // namespace orv::test
