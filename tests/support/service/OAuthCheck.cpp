/*
 * Rebuilds an OAuth-style request signature in steps. parseFormText turns query or form text into
 * decoded pairs, oauthBaseText sorts and escapes them into one text, and oauthSignature hashes
 * that text under the two secrets. Nothing is kept between calls, so the caller hands each result
 * on to the next step.
 */
#include "support/service/OAuthCheck.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>

#include "platform/foundation/TextUtils.h"

namespace orv::test {

std::string oauthEscape(std::string_view text) { return percentEncoded(text, isUrlUnreserved); }

namespace {
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

std::string formDecode(std::string_view text) { return percentDecoded(text, /*plusIsBlank=*/true); }

Pairs parseFormText(std::string_view text) {
    Pairs pairs;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view item = text.substr(0, amp);
        if (!item.empty()) {
            // The first "=" alone splits: "a=b=c" gives the key "a" and the value "b=c". Splitting
            // comes before decoding, so an escaped "%3D" or "%26" stays inside its key or value.
            size_t eq = item.find('=');
            if (eq == std::string_view::npos)
                pairs.emplace_back(formDecode(item), "");
            else
                pairs.emplace_back(formDecode(item.substr(0, eq)), formDecode(item.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return pairs;
}

std::string oauthBaseText(std::string_view method, std::string_view url, Pairs parameters) {
    // Keys alone decide the order, compared without case; values never do.
    std::stable_sort(parameters.begin(), parameters.end(), [](const auto& a, const auto& b) {
        return lowered(a.first) < lowered(b.first);
    });
    std::string parameterText;
    for (const auto& [key, value] : parameters) {
        if (!parameterText.empty()) parameterText.push_back('&');
        parameterText += oauthEscape(key) + "=" + oauthEscape(value);
    }
    // The parameter text is escaped a second time here: the pairs B=1 and a=2 become "a=2&B=1" and
    // then "a%3D2%26B%3D1".
    return std::string(method) + "&" + oauthEscape(url) + "&" + oauthEscape(parameterText);
}

std::string oauthSignature(std::string_view baseText, std::string_view consumerSecret,
                           std::string_view tokenSecret) {
    std::string key = oauthEscape(consumerSecret) + "&" + oauthEscape(tokenSecret);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(baseText.data()), baseText.size(), digest,
         &length);
    // SHA-1 gives 20 bytes, so this is 4 * 7 + 1 = 29: 28 Base64 characters and the closing NUL
    // that EVP_EncodeBlock writes; the resize below drops the NUL.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest,
                                  static_cast<int>(length));
    out.resize(static_cast<size_t>(written));
    return out;
}

}  // namespace orv::test
