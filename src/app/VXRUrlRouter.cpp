#include "app/VXRUrlRouter.h"

#include "app/VXRUrlAdapters.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlText.h"

namespace orv::app {

namespace {

const char kRouterTag[] = "VXRUrlRouter";
// A logged URL is cut here: a data: URL may carry a whole page.
constexpr size_t kLoggedUrlBytes = 160;

std::string loggable(const std::string& url) {
    std::string out = url.substr(0, kLoggedUrlBytes);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (url.size() > kLoggedUrlBytes) out += "...";
    return out;
}

}  // namespace

VXRUrlRouting VXRUrlRouter::route(std::string_view text) {
    orv::UrlText read = orv::readUrlText(text);
    VXRUrlRouting routing;
    routing.scheme = read.scheme;
    routing.url = std::move(read.text);
    if (read.relative) {
        // A host and a path; a text that begins with "/" or is empty names no host.
        if (routing.url.empty() || routing.url.front() == '/') return routing;
        routing.url = "http://" + routing.url;
        routing.scheme = "http";
        routing.route = VXRUrlRoute::Browser;
        return routing;
    }
    if (routing.scheme == kVXRAppUrlScheme)
        routing.route = VXRUrlRoute::Screen;
    else if (routing.scheme == "http" || routing.scheme == "https")
        routing.route = VXRUrlRoute::Browser;
    else if (routing.scheme == "file")
        routing.route = VXRUrlRoute::GuidePage;
    return routing;
}

void VXRUrlRouter::logNotOpened(const VXRUrlRouting& routing, std::string_view where) {
    std::string why;
    switch (routing.route) {
        case VXRUrlRoute::Screen: why = "no screen for"; break;
        case VXRUrlRoute::Browser: why = "not opened:"; break;
        case VXRUrlRoute::GuidePage: why = "only a guide's own pages open from disk, not"; break;
        case VXRUrlRoute::Refused:
            why = routing.scheme.empty() ? "not a URL that opens a screen:"
                                         : "the scheme " + routing.scheme + ": opens no screen:";
            break;
    }
    orv::logWarning(kRouterTag, std::string(where) + ": " + why + " " + loggable(routing.url));
}

}  // namespace orv::app
