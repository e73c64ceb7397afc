#include "sdk/utils/OAuthBaseText.h"

#include <algorithm>
#include <array>

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"

namespace orv::sdk {

namespace {

// urlEncode's rule, appended in place.
void appendEscaped(std::string& out, std::string_view text) { orv::appendPercentEncoded(out, text, orv::isUrlUnreserved); }

const std::array<bool, 256> kOAuthKeptBytes = [] {
    std::array<bool, 256> kept{};
    for (int c = 0; c < 256; ++c) kept[static_cast<size_t>(c)] = orv::isUrlUnreserved(static_cast<unsigned char>(c));
    return kept;
}();
constexpr char kOAuthHex[] = "0123456789ABCDEF";

// urlEncode's rule, written at `out` (room for three bytes per byte); answers the end. `twice`:
// the rule applied twice in one pass (room for five): the "%" of a byte's escape is escaped
// again, so each byte that is not kept becomes "%25XY". The parameter text is escaped once
// inside and once more as a whole; this writes both at once.
char* writeEscaped(char* out, std::string_view text, bool twice = false) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (kOAuthKeptBytes[c]) {
            *out++ = ch;
            continue;
        }
        *out++ = '%';
        if (twice) {
            *out++ = '2';
            *out++ = '5';
        }
        *out++ = kOAuthHex[c >> 4];
        *out++ = kOAuthHex[c & 0x0F];
    }
    return out;
}

char* writeText(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

}  // namespace

std::string oauthBaseText(const std::vector<std::pair<std::string, std::string>>& params,
                          std::string_view requestURL, bool requestIsPostMethod) {
    std::vector<const std::pair<std::string, std::string>*> sorted;
    sorted.reserve(params.size());
    size_t textSize = 0;
    for (const auto& pair : params) {
        sorted.push_back(&pair);
        textSize += pair.first.size() + pair.second.size();
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return orv::caseInsensitiveCompare(a->first, b->first) < 0;
    });

    // Written into room for the longest outcome, then cut to what was written.
    std::string base(8 + requestURL.size() * 3 + textSize * 5 + sorted.size() * 6, '\0');
    char* out = base.data();
    out = writeText(out, requestIsPostMethod ? "POST&" : "GET&");
    out = writeEscaped(out, requestURL);
    *out++ = '&';
    // "key=value" joined by "&", escaped once per part and once more as a whole: "=" and "&"
    // come out as "%3D" and "%26".
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) out = writeText(out, "%26");
        out = writeEscaped(out, sorted[i]->first, true);
        out = writeText(out, "%3D");
        out = writeEscaped(out, sorted[i]->second, true);
    }
    base.resize(static_cast<size_t>(out - base.data()));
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
