/*
 * Decides whether a web page's URL belongs to the app's own sites. Two sources feed the answer:
 * the host list in the bundle, read again on each check, and a process-wide list of origins added
 * at run time. isTrustedUrl parses the text and tests both, areAllTrusted applies it to a set of
 * documents, and siteDomains turns the same two sources into plain host names.
 */
#include "discovery/VXRWebTrust.h"

#include "platform/foundation/JsonValue.h"

#include <algorithm>

#include "app/VXRUrl.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Value.h"

namespace orv::discovery {

namespace {

// A function-local static, so the list exists from its first use whatever the order of static
// initialisation.
std::vector<std::string>& addedOrigins() {
    static std::vector<std::string> origins;
    return origins;
}

std::string originOf(const app::VXRUrl& url) {
    std::string origin = orv::asciiLowercase(url.scheme()) + "://" + orv::asciiLowercase(url.host());
    if (url.port()) origin += ":" + std::to_string(*url.port());
    return origin;
}

std::vector<std::string> trustedHosts() {
    std::vector<std::string> hosts;
    const Json value = Bundle::mainBundle().objectForInfoDictionaryKey(kWebTrustedHostsKey);
    // A missing or wrongly typed setting gives an empty list, and entries that are not strings are
    // skipped.
    if (value.is_array())
        for (const Json& h : value)
            if (h.is_string()) hosts.push_back(orv::asciiLowercase(h.get<std::string>()));
    return hosts;
}

}  // namespace

bool VXRWebTrust::isTrustedUrl(const std::string& text) {
    const app::VXRUrl url = app::VXRUrl::URLWithString(text);
    const std::string scheme = orv::asciiLowercase(url.scheme());
    if ((scheme != "http" && scheme != "https") || url.host().empty()) return false;
    const auto& added = addedOrigins();
    if (std::find(added.begin(), added.end(), originOf(url)) != added.end()) return true;
    if (scheme != "https" || (url.port() && *url.port() != 443)) return false;
    const auto hosts = trustedHosts();
    // Whole host names are compared: an entry "example.com" does not cover "m.example.com".
    return std::find(hosts.begin(), hosts.end(), orv::asciiLowercase(url.host())) != hosts.end();
}

bool VXRWebTrust::areAllTrusted(const std::vector<std::string>& urls) {
    // all_of is true for an empty range, so the empty list is refused separately.
    return !urls.empty() && std::all_of(urls.begin(), urls.end(), [](const std::string& u) {
        // A frame written by its page (about:blank, about:srcdoc) is that page's own.
        return u.rfind("about:", 0) == 0 || isTrustedUrl(u);
    });
}

void VXRWebTrust::addTrustedOrigin(const std::string& origin) {
    const app::VXRUrl url = app::VXRUrl::URLWithString(origin);
    if (url.host().empty()) return;
    addedOrigins().push_back(originOf(url));
}

void VXRWebTrust::resetForTesting() { addedOrigins().clear(); }

std::vector<std::string> VXRWebTrust::siteDomains() {
    std::vector<std::string> domains = trustedHosts();
    for (const auto& o : addedOrigins()) domains.push_back(app::VXRUrl::URLWithString(o).host());
    return domains;
}

}  // namespace orv::discovery
