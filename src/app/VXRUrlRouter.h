#pragma once
// VXRUrlRouter: where a URL may lead. Every path that opens a screen or the in-application
// browser for a URL asks here first (pushes and their URL commands, URLs other applications
// hand over, links of pages and guides, the service's lists and banners, the browser's own
// first load), so that one judgement holds for all of them. One row a kind of URL:
//
//   | kind                              | route     | where it leads                              |
//   |-----------------------------------|-----------|---------------------------------------------|
//   | the application's scheme          | Screen    | its screen (URL center, screen registry)    |
//   | http, https, a host without scheme| Browser   | the in-application browser, or the screen   |
//   |                                   |           | the URL center gives for it                 |
//   | itms-apps, itms-appss             | AppStore  | the store page: the browser's store handling|
//   | tel, mailto, sms                  | System    | the system (UIApplication::openURL): a call,|
//   |                                   |           | a mail, a message                           |
//   | file:                             | GuidePage | a page of an installed guide, in the reader |
//   |                                   |           | alone, which confines it to its folder      |
//   | data:, javascript:, about:,       | Refused   | nothing; said in one log line               |
//   | view-source:, blob:, any other    |           |                                             |
//   | scheme, a text that is no URL     |           |                                             |
//
// Which entries take which rows: a push's URL command, the service's lists and banners and a
// person's tap on a link of a page open every row but file:; a URL another application hands
// over opens only the application's own; a guide's links turn to the guide's own pages, open
// the browser or a screen, and hand calls, mail, messages and store links to the system.
//
// A URL is bounded before it is read: a text longer than kVXRUrlMaxBytes, or whose query holds
// more than kVXRUrlMaxParameters parameters, is refused whatever its scheme (a link carrying a
// megabyte of parameters would hold the main thread while its parameters are read).
//
// The URL is judged as the engine would read it (orv::readUrlText: trimmed, tabs and line
// breaks dropped, the scheme case-folded), and the routing's text is what is then opened.
//
// Thread-safety: any thread (pure, but for the log line).
#include <cstddef>
#include <string>
#include <string_view>

#include "app/Namespace.h"

namespace orv::app {

// Far beyond any address the application, its pages or the service make (the longest are
// pages' links with their tracking parameters, a few kilobytes).
inline constexpr size_t kVXRUrlMaxBytes = 64 * 1024;
inline constexpr size_t kVXRUrlMaxParameters = 1024;

enum class VXRUrlRoute {
    Screen,     // the application's scheme
    Browser,    // http, https
    AppStore,   // itms-apps, itms-appss
    System,     // tel, mailto, sms
    GuidePage,  // file:, for the reader alone
    Refused,
};

struct VXRUrlRouting {
    VXRUrlRoute route = VXRUrlRoute::Refused;
    // The text to open: cleaned, its scheme in lower case, "http://" before a text without one.
    // Only its beginning for a text over the bounds.
    std::string url;
    // Lower case; "" when the text has none.
    std::string scheme;
    // Refused for its size: its length in bytes, or its count of parameters, is over the bound.
    bool overBounds = false;

    // Whether a screen (native or the browser) may open for the URL.
    bool opensScreen() const { return route == VXRUrlRoute::Screen || route == VXRUrlRoute::Browser; }
    // Whether another application may open it: only the application's own screens.
    bool opensForOtherApplication() const { return route == VXRUrlRoute::Screen; }
};

class VXRUrlRouter {
public:
    static VXRUrlRouting route(std::string_view text);
    // The one log line for a URL that `where` opened nothing for.
    static void logNotOpened(const VXRUrlRouting& routing, std::string_view where);
};

}  // namespace orv::app
