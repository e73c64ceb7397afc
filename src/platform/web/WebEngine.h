#pragma once
// The process's one web engine: WebKitGTK with GTK 3, each web view in an offscreen window on
// an X display. start() brings it up once: GTK on the main thread, the engine's GLib main
// context driven by the main run loop (so its callbacks arrive there like any other work),
// the website data (cookies in "Library/Cookies/cookies.sqlite") under the home folder, the
// engine's process sandbox on, and, while the loopback-only switch (ORVIANTA_LOOPBACK_ONLY=1)
// is set, every request of every page sent through a proxy that refuses it, loopback
// addresses excepted, so that no page of a test reaches a public host.
//
// XvfbDisplay starts a private X server when the process has no display (the program and
// the tests); it stops with the process, however the process ends: at exit() and
// quick_exit() it is stopped and waited for, and on any other end (a crash, a signal, _Exit)
// the kernel's parent-death signal ends it.
//
// Thread-safety: main thread only. (The death signal follows the thread that started the
// server, so that thread must live as long as the process.)
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/WebSession.h"

namespace orv {

class WebEngine {
public:
    // Starts the engine once. False, with the reason, when there is no display or GTK
    // cannot start (the display is tried a few times a moment apart first). Later calls
    // answer the outcome; after a failure, the first call made once a pause has passed
    // (ten seconds) tries again, so that a display refused for a moment costs the pages
    // asked for meanwhile, not every later one.
    static bool start(std::string* error = nullptr);
    static bool isStarted();
    // Settles the process environment the engine reads when it starts (software drawing, the
    // X toolkit, the screen's scale; the toolkit's accessibility bridge stays off: the window
    // shows the screen's pixels, which carry no accessible tree, and the bridge costs every page
    // a round of bus look-ups), and makes the entry of the display that a private X server may
    // set later. Call at the start of main, before any thread exists: a variable added while
    // other threads read the environment can crash them.
    static void prepareProcessEnvironment();
    // The engine's own user agent (before the application registers its own).
    static std::string defaultUserAgent();
    // The proxy that refuses non-loopback requests (tests point it at their own listener
    // before start(); default: a loopback port where nothing listens).
    static void setRefusingProxyForTesting(const std::string& proxyUri);
    // The pause after a failed start before a call tries again (tests).
    static void setStartRetryPauseForTesting(double seconds);
    // Whether the loopback-only switch was on when the engine started.
    static bool isLoopbackOnly();
};

// The cookie store that every web view of the process shares (kept under the home folder).
// Results come back on the main thread.
class WebCookieStore {
public:
    static void allCookies(std::function<void(std::vector<WebCookie>)> completion);
    // Deletes the cookies of these sites, as WebSession::deleteCookiesOfDomains says; the
    // completion gets how many went.
    static void deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                       std::function<void(size_t deleted)> completion);
    // Every cookie, whatever its site.
    static void deleteAllCookies(std::function<void()> completion);
};

class XvfbDisplay {
public:
    // Sets DISPLAY to a new Xvfb server when it is not set; true when a display is there.
    // Main thread only.
    static bool ensure(std::string* error = nullptr);
    // Whether this process started the server.
    static bool startedHere();
};

}  // namespace orv
