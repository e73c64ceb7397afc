#pragma once
// VXRUrlRouter: where a URL may lead. Every path that opens a screen or the in-application
// browser for a URL asks here first (pushes and their URL commands, URLs other applications
// hand over, links of pages and guides, the service's lists and banners, the browser's own
// first load), so that one judgement holds for all of them:
//   - the application's scheme leads to its screens;
//   - http and https lead to the browser (or to the screen the URL center gives for them);
//   - file: leads only to a page of an installed guide, inside the reader, which confines it
//     to the guide's folder itself;
//   - a text without a scheme is read as the URL center reads it, an http URL;
//   - everything else (data:, javascript:, about:, view-source:, blob:, unknown schemes, a
//     text that is no URL) opens nothing, and is said in one log line.
// The URL is judged as the engine would read it (orv::readUrlText: trimmed, tabs and line
// breaks dropped, the scheme case-folded), and the routing's text is what is then opened.
//
// Thread-safety: any thread (pure, but for the log line).
#include <string>
#include <string_view>

#include "app/Namespace.h"

namespace orv::app {

enum class VXRUrlRoute {
    Screen,     // the application's scheme
    Browser,    // http, https
    GuidePage,  // file:, for the reader alone
    Refused,
};

struct VXRUrlRouting {
    VXRUrlRoute route = VXRUrlRoute::Refused;
    // The text to open: cleaned, its scheme in lower case, "http://" before a text without one.
    std::string url;
    // Lower case; "" when the text has none.
    std::string scheme;

    // Whether a screen (native or the browser) may open for the URL.
    bool opensScreen() const { return route == VXRUrlRoute::Screen || route == VXRUrlRoute::Browser; }
};

class VXRUrlRouter {
public:
    static VXRUrlRouting route(std::string_view text);
    // The one log line for a URL that `where` opened nothing for.
    static void logNotOpened(const VXRUrlRouting& routing, std::string_view where);
};

}  // namespace orv::app
