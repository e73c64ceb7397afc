/*
 * Adds the OAuth fields and an HMAC-SHA1 signature to a parameter dictionary in place. Old OAuth
 * fields are erased first, the new ones are filled in, and the signature is computed over the
 * complete set and stored last. The caller must send the dictionary as it stands afterwards,
 * because changing a signed value makes the signature wrong.
 */
#include "sdk/login/WZKXAuthUtils.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Uuid.h"
#include "platform/foundation/Value.h"
#include "sdk/utils/KSVStringUtils.h"
#include "sdk/utils/OAuthBaseText.h"
#include "sdk/utils/QueryAdditions.h"

namespace orv::sdk {

namespace {

// Erased before each signing. "oauth_signature" has to be among them, or the signature of an
// earlier start would become part of the new base text.
constexpr const char* kOAuthKeys[] = {"oauth_token",     "oauth_consumer_key", "oauth_signature_method",
                                      "oauth_timestamp", "oauth_nonce",        "oauth_version",
                                      "oauth_signature"};

}  // namespace

std::string WZKXAuthUtils::uuidStr() {
    return orv::asciiLowercase(orv::uuidString());
}

std::string WZKXAuthUtils::hmac_sha1(std::string_view key, std::string_view text) {
    return KSVStringUtils::hmac_sha1(key, text);
}

orv::Json& WZKXAuthUtils::signatureAuthParams(orv::Json& params, const std::string& requestURL,
                                              bool requestIsPostMethod,
                                              const std::string& consumerKey,
                                              const std::string& consumerSecret,
                                              const std::string& accessToken,
                                              const std::string& tokenSecret) {
    // The three checks come before the first change, so a throw leaves the caller's dictionary as
    // it was.
    if (consumerKey.empty()) throw std::logic_error("consmerKey is empty");
    if (consumerSecret.empty()) throw std::logic_error("consumerSecret is empty");
    if (requestURL.empty()) throw std::logic_error("request url is nil");
    if (!params.is_object()) params = orv::Json::object();
    for (const char* key : kOAuthKeys) params.erase(key);

    // The erase above has removed any earlier token, so an empty one really leaves the field out.
    if (!accessToken.empty()) params["oauth_token"] = accessToken;
    char timestamp[32];
    // The fraction is cut, not rounded: 1700000000.9 becomes "1700000000".
    std::snprintf(timestamp, sizeof timestamp, "%lld",
                  static_cast<long long>(std::trunc(orv::Clock::now())));
    std::string nonce = uuidStr();
    orv::logDebug("WZKLogin", ">>>> noce:" + nonce);
    params["oauth_consumer_key"] = consumerKey;
    params["oauth_signature_method"] = "HMAC-SHA1";
    params["oauth_timestamp"] = timestamp;
    params["oauth_nonce"] = nonce;
    params["oauth_version"] = "1.0";
    params["x_auth_mode"] = "client_auth";

    std::vector<std::pair<std::string, std::string>> pairs;
    // The pairs are collected after "x_auth_mode" and before "oauth_signature", so the signature
    // covers the former but not itself.
    for (const auto& [key, value] : params.items())
        pairs.emplace_back(key, stringValueOfObj(value).value_or(""));
    // The base text carries the password of an account login, so it stays out of the log.
    params["oauth_signature"] = hmac_sha1(oauthSigningKey(consumerSecret, tokenSecret),
                                          oauthBaseText(pairs, requestURL, requestIsPostMethod));
    return params;
}

}  // namespace orv::sdk
