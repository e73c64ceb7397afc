#pragma once
// VXRUrl: the parts of a URL text as the frame's routing reads them (scheme, host, port, path,
// query, fragment), with the platform URL type's readings that the URL center uses: path
// components (the root "/" first, then each non-empty segment), the last path component, and
// the query as a dictionary (NSURL(QueryDict)). Also the percent coding of texts
// (NSString(URLDecode)).
//
// A text without a scheme ("m.orvianta.com/i/1.html") is a relative URL: no scheme, no host,
// everything before "?" is its path.
//
// Thread-safety: any thread (a plain value and pure functions).
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "platform/foundation/Json.h"

namespace orv::app {

// What a person is told of a link of the application's own (orvianta://) that no screen of it
// opens.
inline constexpr const char* kNoScreenForLinkText = "本应用没有能打开此链接的页面";

class VXRUrl {
public:
    VXRUrl() = default;
    // Parses any text; a text that is not a URL at all still gives one (a relative path).
    static VXRUrl URLWithString(const std::string& text);

    // The text the URL was made from.
    const std::string& absoluteString() const { return absolute_; }
    // "" when the URL has none.
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::optional<int32_t> port() const { return port_; }
    const std::string& path() const { return path_; }
    // Nothing without a "?"; "" for a bare "?".
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // "/" first when the path is absolute, then every non-empty segment: "/mdd/1.html" gives
    // "/", "mdd", "1.html"; a trailing "/" adds none.
    std::vector<std::string> pathComponents() const;
    // The last path component; "" without a path.
    std::string lastPathComponent() const;
    // The same URL text with the scheme in lower case (schemes are not case-sensitive).
    VXRUrl URLWithLowercaseScheme() const;

    // ---- NSURL(QueryDict) ----------------------------------------------------------------
    // The query's pairs as a JSON object of texts (values percent-decoded); null without a
    // query (or with an empty one).
    orv::Json queryDict() const;
    // The host.
    const std::string& action() const { return host_; }

    friend bool operator==(const VXRUrl& a, const VXRUrl& b) { return a.absolute_ == b.absolute_; }

private:
    std::string absolute_;
    std::string scheme_;
    std::string host_;
    std::optional<int32_t> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

std::ostream& operator<<(std::ostream& os, const VXRUrl& url);

// ---- NSString(URLDecode) ---------------------------------------------------------------------
// Replaces "%XX" escapes by their bytes ("+" stays); nothing when the bytes are not UTF-8.
std::optional<std::string> URLDecodeString(const std::string& text);
// Escapes every UTF-8 byte but letters, digits and "-", ".", "_", "~" (so also each of
// "!*'();:@&=+$,/?%#[] ").
std::string URLEncodeString(const std::string& text);

}  // namespace orv::app
