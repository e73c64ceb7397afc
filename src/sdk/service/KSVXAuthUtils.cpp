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

// Every replaced key starts so: most keys are told apart by their first bytes.
bool isReplacedKey(std::string_view key) {
    return key.starts_with("oauth_") &&
           std::find(kReplacedKeys.begin(), kReplacedKeys.end(), key) != kReplacedKeys.end();
}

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

    std::erase_if(params, [](const auto& pair) { return isReplacedKey(pair.first); });

    const int64_t timestamp = static_cast<int64_t>(orv::Clock::now());
    // The nonce keeps its text form, which the service reads, (the MD5 of a signed 32-bit sum), but the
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
    const size_t own = pairs.size();
    // Without fields that signing replaces, the signed list is the object's own fields (as
    // texts, in order) and then the new ones: those are appended to it in place.
    const bool appendOnly = std::none_of(pairs.begin(), pairs.end(), [](const auto& pair) {
        return pair.first == "x_auth_mode" || isReplacedKey(pair.first);
    });
    signatureAuthPairs(pairs, requestURL, requestIsPostMethod, consumerKey, consumerSecret,
                       accessToken, tokenSecret);
    if (!params.is_object()) params = orv::Json::object();
    auto& fields = params.get_ref<orv::Json::object_t&>();
    if (appendOnly) {
        auto field = fields.begin();
        for (size_t i = 0; i < own; ++i, ++field)
            if (!field->second.is_string()) field->second = std::move(pairs[i].second);
        for (size_t i = own; i < pairs.size(); ++i) fields.emplace_back(std::move(pairs[i].first), std::move(pairs[i].second));
        return params;
    }
    orv::Json signedParams = orv::Json::object();
    // The keys are unique already (an object's, the OAuth fields replaced): appended in order
    // rather than each looked up in the growing object.
    auto& signedFields = signedParams.get_ref<orv::Json::object_t&>();
    signedFields.reserve(pairs.size());
    for (auto& [key, value] : pairs) signedFields.emplace_back(std::move(key), std::move(value));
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
