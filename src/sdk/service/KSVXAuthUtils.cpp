#include "sdk/service/KSVXAuthUtils.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/KSVStringUtils.h"
#include "sdk/utils/OAuthBaseText.h"

namespace orv::sdk {

namespace {

constexpr std::array<std::string_view, 7> kReplacedKeys = {
    "oauth_token",     "oauth_consumer_key", "oauth_signature_method", "oauth_timestamp",
    "oauth_nonce",     "oauth_version",      "oauth_signature"};

void setPair(KSVXAuthUtils::ParameterPairs& pairs, std::string_view key, std::string value) {
    for (auto& pair : pairs) {
        if (pair.first == key) {
            pair.second = std::move(value);
            return;
        }
    }
    pairs.emplace_back(std::string(key), std::move(value));
}

}  // namespace

void KSVXAuthUtils::signatureAuthPairs(ParameterPairs& params, const std::string& requestURL,
                                       bool requestIsPostMethod, const std::string& consumerKey,
                                       const std::string& consumerSecret,
                                       const std::string& accessToken,
                                       const std::string& tokenSecret) {
    if (consumerKey.empty()) throw std::logic_error("consmerKey is empty");
    if (consumerSecret.empty()) throw std::logic_error("consumerSecret is empty");
    if (requestURL.empty()) throw std::logic_error("request url is nil");

    std::erase_if(params, [](const auto& pair) {
        return std::find(kReplacedKeys.begin(), kReplacedKeys.end(), pair.first) !=
               kReplacedKeys.end();
    });

    const int64_t timestamp = static_cast<int64_t>(orv::Clock::now());
    // The nonce keeps its documented text form (the MD5 of a signed 32-bit sum), but the
    // random part comes from the cryptographic generator: a clock-seeded rand() would let
    // anyone who knows the launch time predict every nonce.
    const uint32_t sum = orv::secureRandomUInt32() + static_cast<uint32_t>(timestamp);
    // The decimal text is ASCII, whose GB 18030 bytes are its own: digest the bytes directly.
    const std::string sumText = std::to_string(static_cast<int32_t>(sum));
    const std::string nonce = md5Encode(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(sumText.data()), sumText.size()));

    if (!accessToken.empty()) params.emplace_back("oauth_token", accessToken);
    params.emplace_back("oauth_consumer_key", consumerKey);
    params.emplace_back("oauth_signature_method", "HMAC-SHA1");
    params.emplace_back("oauth_timestamp", std::to_string(timestamp));
    params.emplace_back("oauth_nonce", nonce);
    params.emplace_back("oauth_version", "1.0");
    setPair(params, "x_auth_mode", "client_auth");

    std::string signature = oauthSignText(oauthBaseText(params, requestURL, requestIsPostMethod),
                                          oauthSigningKey(consumerSecret, tokenSecret));
    params.emplace_back("oauth_signature", std::move(signature));
}

orv::Json& KSVXAuthUtils::signatureAuthParams(orv::Json& params, const std::string& requestURL,
                                              bool requestIsPostMethod,
                                              const std::string& consumerKey,
                                              const std::string& consumerSecret,
                                              const std::string& accessToken,
                                              const std::string& tokenSecret) {
    ParameterPairs pairs = params.is_object() ? pairsOfParams(params) : ParameterPairs{};
    signatureAuthPairs(pairs, requestURL, requestIsPostMethod, consumerKey, consumerSecret,
                       accessToken, tokenSecret);
    orv::Json signedParams = orv::Json::object();
    for (auto& [key, value] : pairs) signedParams[key] = std::move(value);
    params = std::move(signedParams);
    return params;
}

std::string KSVXAuthUtils::oauthSignText(std::string_view text, std::string_view secret) {
    return KSVStringUtils::hmac_sha1(secret, text);
}

KSVXAuthUtils::ParameterPairs KSVXAuthUtils::pairsOfParams(const orv::Json& params) {
    ParameterPairs pairs;
    if (!params.is_object()) return pairs;
    pairs.reserve(params.size() + 8);
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.value().is_string())
            pairs.emplace_back(it.key(), it.value().get<std::string>());
        else
            pairs.emplace_back(it.key(), orv::stringReading(it.value()).value_or(""));
    }
    return pairs;
}

}  // namespace orv::sdk
