#pragma once
// Which pages may drive the application. A page can open sign-in, push native screens and open
// store pages only from a document of the maker's own sites: an https URL whose host is in the
// bundle setting "WebTrustedHosts" (an array of host names), or one of the origins added here
// (the local service of tests and the demo, which serves plain http on loopback).
//
// Thread-safety: main thread only.
#include <string>
#include <vector>

namespace orv::discovery {

inline constexpr const char* kWebTrustedHostsKey = "WebTrustedHosts";

class VXRWebTrust {
public:
    // True for an http(s) URL of a trusted host or origin.
    static bool isTrustedUrl(const std::string& url);
    // True when every document is trusted (and there is at least one).
    static bool areAllTrusted(const std::vector<std::string>& urls);
    // "scheme://host[:port]" joins the trusted origins (tests, the demo).
    static void addTrustedOrigin(const std::string& origin);
    static void resetForTesting();
    // The cookie domains of the maker's sites: the trusted hosts and the hosts of the added
    // origins.
    static std::vector<std::string> siteDomains();
};

}  // namespace orv::discovery
