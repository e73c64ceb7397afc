#pragma once
// Starting the application on the headless platform, as the device would: the bundle pointed
// at a service, the home folder prepared, every layer's classes registered, the delegate
// installed on the shared application object, the launch run with its launch options, and the
// application made active. The program `orvianta`, its tests and the launch benchmark all
// start the application through here, so that they run the same sequence.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/VXRUrl.h"
#include "platform/foundation/Json.h"

namespace orv::app {

// What the command line asks the launch to carry; empty fields are left out.
struct LaunchRequest {
    std::string url;
    std::string sourceApplication;
    std::shared_ptr<const Json> remoteNotification;  // a JSON object; null for none
};

// The launch options dictionary of a request, with the platform's keys (an empty object when
// it carries nothing).
Json launchOptionsFor(const LaunchRequest& request);

// Points every service host of the bundle (info_keys::kServiceHostKeys: API, login kit,
// usage-event collector, web sites, hotel prices; the patch check lives on the API host) at
// `baseUrl`, and trusts its pages as the maker's sites (VXRWebTrust). False, with the reason,
// when the text is not an http(s) base URL ("scheme://host[:port]", a trailing "/" is
// dropped).
bool pointBundleAtService(const std::string& baseUrl, std::string* error = nullptr);
// Whether a base URL accepted by pointBundleAtService names this machine (localhost, 127.x.x.x,
// [::1]).
bool isLoopbackBaseUrl(const std::string& baseUrl);
// Keeps every transfer of this process, and of the processes it starts, on this machine (the
// HTTP client's and the web engine's loopback-only switch). It cannot be turned off again.
// It sets an environment variable: call it before any thread exists.
void restrictNetworkToLoopback();

// Registers the classes of every layer with the class registry, and installs what the device
// shows for the layers: the sign-in screens and the store page (for the web pages' store links
// and the store links handed to the system). Safe to call more than once.
void registerAllLayers();

// ---- URLs handed to the desktop ----------------------------------------------------------------
// Starts the desktop's program for a URL and calls `done` once, on the main run loop, with
// whether it opened the URL: false when none could be started or it ended with a failure.
using DesktopUrlLauncher = std::function<void(const std::string& url, std::function<void(bool opened)> done)>;
// PATH, or "" without one.
std::string defaultSearchPath();
// The desktop's opener: "xdg-open", else "gio open", found in the folders of `searchPath` (PATH
// by default) and started with the URL as its one argument (no shell), in a session of its own,
// reaped when it ends; empty when neither is installed.
DesktopUrlLauncher findDesktopUrlLauncher(const std::string& searchPath = defaultSearchPath());
// From now on the URLs the application hands to the system (a call, mail, a web page) go to
// `launcher`, but for those the device shows itself (store links show the store page; the
// application's own URLs come back to it); without a launcher, or when the opener cannot be
// started or ends with a failure, the key window shows one line saying the URL could not be
// opened. For the program's window: a
// script run leaves this off, and the URLs are only recorded (UIApplication::openedURLs).
void handSystemUrlsToDesktop(DesktopUrlLauncher launcher);
// The line the key window shows for a URL that could not be opened: "无法打开：" and the URL as
// a person reads it (its escapes decoded where they make text, control characters as blanks),
// its first kUnopenedUrlShownCharacters characters and "…" when it is longer.
inline constexpr size_t kUnopenedUrlShownCharacters = 300;
std::string unopenedUrlLine(const std::string& url);
// A URL handed over at the launch (--url, as another application hands one over) opens only
// the application's own screens. For any other the key window shows, for a few seconds, why
// it was not opened: kLaunchUrlOnlyOwnLine, then the URL's unopenedUrlLine; for one of the
// application's own that opened no screen (`opened` false: none is made for it),
// kNoScreenForLinkText (app/VXRUrl.h, what a page's such link says too), then the same line. This answers that text, or "" for a URL of the
// application's own that opened its screen.
inline constexpr const char* kLaunchUrlOnlyOwnLine = "其他应用只能打开本应用的链接（orvianta://）";
std::string unopenedLaunchUrlText(const std::string& url, bool opened);

// A home that cannot be written (a disk the system remounted read-only, modes that refuse this
// user) keeps none of the run's changes: the key window says so once at the launch, for a few
// seconds, in this line (the first for a read-only disk); "" for a home that can be written.
inline constexpr const char* kReadOnlyHomeLine = "存储为只读：本次的改动都无法保存";
inline constexpr const char* kUnwritableHomeLine = "存储无法写入：本次的改动都无法保存";
std::string unwritableHomeLine();

// Prepares the home folder, registers the layers, connects the service SDK to the application
// object, installs the delegate and runs the launch with `launchOptions`, then makes the
// application active. False, with the reason, when the
// home folder cannot be prepared or the launch answers NO.
bool launchApplication(const Json& launchOptions, std::string* error = nullptr);

}  // namespace orv::app
