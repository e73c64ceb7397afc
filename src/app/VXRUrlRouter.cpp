#include "app/VXRUrlRouter.h"

#include "app/VXRUrlAdapters.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlText.h"

namespace orv::app {

namespace {

const char kRouterTag[] = "VXRUrlRouter";
// A logged URL is cut here, shorter than the log's own bound: a data: URL may carry a whole
// page, and the line is read for where it leads. The log escapes what it holds.
constexpr size_t kLoggedUrlBytes = 160;

std::string loggable(const std::string& url) {
    if (url.size() <= kLoggedUrlBytes) return url;
    size_t cut = kLoggedUrlBytes;
    while (cut > 0 && (static_cast<unsigned char>(url[cut]) & 0xC0) == 0x80) --cut;  // a whole character
    return url.substr(0, cut) + "...";
}

// The parameters of the text's query: its "&"-separated pieces, 0 without a query.
size_t parameterCount(std::string_view text) {
    const size_t question = text.find('?');
    if (question == std::string_view::npos) return 0;
    const size_t end = text.find('#', question);
    const std::string_view query = text.substr(question + 1, end == std::string_view::npos ? std::string_view::npos : end - question - 1);
    if (query.empty()) return 0;
    size_t count = 1;
    for (char c : query)
        if (c == '&') ++count;
    return count;
}

}  // namespace

VXRUrlRouting VXRUrlRouter::route(std::string_view text) {
    VXRUrlRouting routing;
    if (text.size() > kVXRUrlMaxBytes) {
        routing.url = std::string(text.substr(0, kLoggedUrlBytes + 1));
        routing.overBounds = true;
        return routing;
    }
    orv::UrlText read = orv::readUrlText(text);
    if (parameterCount(read.text) > kVXRUrlMaxParameters) {
        if (read.text.size() > kLoggedUrlBytes) read.text.resize(kLoggedUrlBytes + 1);
        routing.url = std::move(read.text);
        routing.overBounds = true;
        return routing;
    }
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
    else if (routing.scheme == "itms-apps" || routing.scheme == "itms-appss")
        routing.route = VXRUrlRoute::AppStore;
    else if (routing.scheme == "tel" || routing.scheme == "mailto" || routing.scheme == "sms")
        routing.route = VXRUrlRoute::System;
    else if (routing.scheme == "file")
        routing.route = VXRUrlRoute::GuidePage;
    return routing;
}

void VXRUrlRouter::logNotOpened(const VXRUrlRouting& routing, std::string_view where) {
    std::string why;
    switch (routing.route) {
        case VXRUrlRoute::Screen: why = "no screen for"; break;
        case VXRUrlRoute::Browser:
        case VXRUrlRoute::AppStore:
        case VXRUrlRoute::System: why = "not opened:"; break;
        case VXRUrlRoute::GuidePage: why = "only a guide's own pages open from disk, not"; break;
        case VXRUrlRoute::Refused:
            if (routing.overBounds) {
                why = "longer than " + std::to_string(kVXRUrlMaxBytes) + " bytes or with more than " +
                      std::to_string(kVXRUrlMaxParameters) + " parameters, not opened:";
                break;
            }
            why = routing.scheme.empty() ? "not a URL that opens a screen:"
                                         : "the scheme " + routing.scheme + ": opens no screen:";
            break;
    }
    orv::logWarning(kRouterTag, std::string(where) + ": " + why + " " + loggable(routing.url));
}

}  // namespace orv::app
