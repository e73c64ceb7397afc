#include "sdk/utils/OAuthBaseText.h"

#include <algorithm>

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"

namespace orv::sdk {

namespace {

// urlEncode's rule, appended in place: signing escapes some forty short texts, and building
// each as a string of its own would cost more than the digest.
void appendEscaped(std::string& out, std::string_view text) { orv::appendPercentEncoded(out, text, orv::isUrlUnreserved); }

}  // namespace

std::string oauthBaseText(const std::vector<std::pair<std::string, std::string>>& params,
                          std::string_view requestURL, bool requestIsPostMethod) {
    std::vector<const std::pair<std::string, std::string>*> sorted;
    sorted.reserve(params.size());
    for (const auto& pair : params) sorted.push_back(&pair);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return orv::caseInsensitiveCompare(a->first, b->first) < 0;
    });

    std::string parameterText;
    parameterText.reserve(params.size() * 64);
    for (const auto* pair : sorted) {
        if (!parameterText.empty()) parameterText.push_back('&');
        appendEscaped(parameterText, pair->first);
        parameterText.push_back('=');
        appendEscaped(parameterText, pair->second);
    }

    std::string base;
    base.reserve(16 + requestURL.size() * 3 + parameterText.size() * 3);
    base = requestIsPostMethod ? "POST&" : "GET&";
    appendEscaped(base, requestURL);
    base.push_back('&');
    appendEscaped(base, parameterText);
    return base;
}

std::string oauthSigningKey(std::string_view consumerSecret, std::string_view tokenSecret) {
    std::string key;
    appendEscaped(key, consumerSecret);
    key.push_back('&');
    appendEscaped(key, tokenSecret);
    return key;
}

}  // namespace orv::sdk
