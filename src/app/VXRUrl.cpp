/*
 * Parses a URL text by peeling parts off one working copy in a fixed order: fragment, query,
 * scheme, authority, and whatever remains becomes the path. The path and query readers work on the
 * stored parts, while the untouched input text is kept for comparing, printing and rebuilding.
 * Parsing rejects nothing: a text that fits no pattern simply ends up as a path.
 */
#include "app/VXRUrl.h"

#include "platform/foundation/JsonValue.h"

#include <cctype>

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/QueryAdditions.h"

namespace orv::app {

namespace {

// The cast to unsigned char matters because the ctype functions are undefined for negative values,
// which bytes of UTF-8 text can be.
bool isSchemeText(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

VXRUrl VXRUrl::URLWithString(const std::string& text) {
    VXRUrl url;
    url.absolute_ = text;
    std::string rest = text;

    // The fragment goes first, since a "?" after "#" belongs to it: "a#b?c" has the fragment "b?c"
    // and no query.
    if (auto hash = rest.find('#'); hash != std::string::npos) {
        url.fragment_ = rest.substr(hash + 1);
        rest.erase(hash);
    }
    if (auto q = rest.find('?'); q != std::string::npos) {
        url.query_ = rest.substr(q + 1);
        rest.erase(q);
    }
    if (auto colon = rest.find(':'); colon != std::string::npos) {
        std::string scheme = rest.substr(0, colon);
        // A colon after the first "/" belongs to the path ("a/b:c" has no scheme).
        if (isSchemeText(scheme) && rest.find('/') > colon) {
            url.scheme_ = scheme;
            rest.erase(0, colon + 1);
        }
    }
    if (!url.scheme_.empty() && rest.rfind("//", 0) == 0) {
        rest.erase(0, 2);
        auto slash = rest.find('/');
        std::string authority = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
        if (auto colon = authority.rfind(':');
            colon != std::string::npos && authority.find(']') == std::string::npos) {
            std::string port = authority.substr(colon + 1);
            authority.erase(colon);
            if (!port.empty()) url.port_ = orv::intValue(port);
        }
        url.host_ = authority;
    }
    url.path_ = rest;
    return url;
}

std::vector<std::string> VXRUrl::pathComponents() const {
    std::vector<std::string> parts;
    if (path_.empty()) return parts;
    if (path_[0] == '/') parts.emplace_back("/");
    size_t start = 0;
    // "/a//b/" gives "/", "a", "b": empty stretches between slashes are skipped, and the last pass
    // sets start past the size, which ends the loop.
    while (start <= path_.size()) {
        size_t end = path_.find('/', start);
        if (end == std::string::npos) end = path_.size();
        if (end > start) parts.push_back(path_.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string VXRUrl::lastPathComponent() const {
    auto parts = pathComponents();
    return parts.empty() ? std::string() : parts.back();
}

VXRUrl VXRUrl::URLWithLowercaseScheme() const {
    if (scheme_.empty()) return *this;
    const std::string lowered = orv::asciiLowercase(scheme_);
    if (lowered == scheme_) return *this;
    // The scheme opens the text and lowering ASCII keeps its length, so cutting that many
    // characters leaves the rest unchanged.
    return URLWithString(lowered + absolute_.substr(scheme_.size()));
}

orv::Json VXRUrl::queryDict() const {
    if (!query_) return orv::Json();
    return decodedParametersForQuery(*query_);
}

std::ostream& operator<<(std::ostream& os, const VXRUrl& url) { return os << url.absoluteString(); }

std::optional<std::string> URLDecodeString(const std::string& text) {
    // Decoding comes before the check because escapes can form bytes that are not UTF-8, as "%FF"
    // does.
    std::string out = orv::percentDecoded(text);
    if (!orv::isValidUtf8(out)) return std::nullopt;
    return out;
}

std::string URLEncodeString(const std::string& text) { return urlEncode(text); }

}  // namespace orv::app
