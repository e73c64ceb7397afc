/*
 * Keeps the application's device-wide state in one shared object. State changes walk one step at a
 * time, each setting state_ before the delegate and then the notification centre hear of it.
 * Windows are held weakly in the order shown, and that list supplies a new key window when the
 * current one hides. URLs are checked by canOpenURL before the installed handler gets them.
 * Scheduled notifications and their timers lie in two lists that must stay in step.
 */
#include "platform/ui/UIApplication.h"

#include <algorithm>
#include <cctype>
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

const char* const kBuiltInSchemes[] = {"http", "https", "mailto", "tel", "telprompt", "sms",
                                       "itms", "itms-apps", "itms-appss", "maps"};

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string s = url.substr(0, colon);
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
    return asciiLowercase(s);
}

}  // namespace

const std::shared_ptr<UIApplication>& UIApplication::sharedApplication() { return sharedSingleton<UIApplication>(); }

// ---- State ---------------------------------------------------------------------------------------

void UIApplication::goInactiveFromActive() {
    state_ = UIApplicationState::Inactive;
    // Calls through a local copy, so the delegate lives through the call even if it has itself
    // replaced meanwhile.
    if (auto d = delegate_) d->applicationWillResignActive(*this);
    NotificationCenter::defaultCenter().post(UIApplicationWillResignActiveNotification, shared_from_this());
}

void UIApplication::goActive() {
    state_ = UIApplicationState::Active;
    if (auto d = delegate_) d->applicationDidBecomeActive(*this);
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification, shared_from_this());
}

void UIApplication::setApplicationState(UIApplicationState target) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // Takes one step per turn and reads state_ afresh, so if a delegate changes the state during a
    // step, the loop goes on from there to the target.
    while (state_ != target) {
        switch (state_) {
        case UIApplicationState::Active:
            goInactiveFromActive();
            break;
        case UIApplicationState::Inactive:
            if (target == UIApplicationState::Active) {
                goActive();
            } else {
                state_ = UIApplicationState::Background;
                if (auto d = delegate_) d->applicationDidEnterBackground(*this);
                NotificationCenter::defaultCenter().post(UIApplicationDidEnterBackgroundNotification, keep);
            }
            break;
        case UIApplicationState::Background:
            state_ = UIApplicationState::Inactive;
            if (auto d = delegate_) d->applicationWillEnterForeground(*this);
            NotificationCenter::defaultCenter().post(UIApplicationWillEnterForegroundNotification, keep);
            break;
        }
    }
}

void UIApplication::terminate() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate_) d->applicationWillTerminate(*this);
    NotificationCenter::defaultCenter().post(UIApplicationWillTerminateNotification, shared_from_this());
}

void UIApplication::receiveMemoryWarning() {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = delegate_) d->applicationDidReceiveMemoryWarning(*this);
    NotificationCenter::defaultCenter().post(UIApplicationDidReceiveMemoryWarningNotification, shared_from_this());
}

// ---- Windows -------------------------------------------------------------------------------------

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<UIWindow>> out;
    for (const auto& w : windows_)
        if (auto s = w.lock()) out.push_back(s);
    // The sort must be stable to keep windows of equal level in the order shown: levels 0, 1, 0
    // come out as first, third, second.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return out;
}

void UIApplication::windowDidShow(const std::shared_ptr<UIWindow>& window) {
    ORV_DCHECK_MAIN_THREAD();
    // Takes out an earlier entry first, so a window shown again moves to the end and is listed
    // once.
    windowDidHide(window.get());
    windows_.push_back(window);
}

void UIApplication::windowDidHide(const UIWindow* window) {
    ORV_DCHECK_MAIN_THREAD();
    const size_t before = windows_.size();
    std::erase_if(windows_, [window](const auto& w) {
        auto s = w.lock();
        return !s || s.get() == window;
    });
    if (windows_.size() != before) FirstShown::windowHidden();
    if (keyWindow_.lock().get() == window) {
        keyWindow_.reset();
        // Each match overwrites the one before, and windows() runs back to front, so the frontmost
        // normal-level window wins; with none, there is no key window.
        for (const auto& w : windows())
            if (w->windowLevel() == UIWindowLevelNormal) keyWindow_ = w;
    }
}

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& window) {
    ORV_DCHECK_MAIN_THREAD();
    auto old = keyWindow_.lock();
    if (old == window) return;
    // The old window resigns while it is still the key window; the new one is recorded before it
    // is told, so keyWindow() already answers it inside becomeKeyWindow.
    if (old) old->resignKeyWindow();
    keyWindow_ = window;
    if (window) window->becomeKeyWindow();
}

void UIApplication::sendEvent(const UIEvent& event, const std::shared_ptr<UIWindow>& window) {
    ORV_DCHECK_MAIN_THREAD();
    if (event.type() == UIEventType::Touches && isIgnoringInteractionEvents()) {
        logDebug("UIKit", "touch dropped while interaction events are ignored");
        return;
    }
    auto target = window ? window : keyWindow();
    if (target) target->sendEvent(event);
}

Rect UIApplication::statusBarFrame() const {
    ORV_DCHECK_MAIN_THREAD();
    if (statusBarHidden_) return Rect{};
    return makeRect(0, 0, UIScreen::mainScreen().bounds().size.width, 20);
}

// ---- URLs ----------------------------------------------------------------------------------------

bool UIApplication::canOpenURL(const std::string& url) const {
    ORV_DCHECK_MAIN_THREAD();
    const std::string scheme = schemeOf(url);
    // A blocked scheme loses even when it is built in or listed in the bundle, so this test must
    // come first.
    if (scheme.empty() || blockedSchemes_.count(scheme)) return false;
    if (extraSchemes_.count(scheme)) return true;
    for (const char* s : kBuiltInSchemes)
        if (scheme == s) return true;
    // The application's own schemes.
    Json types = Bundle::mainBundle().objectForInfoDictionaryKey(info_keys::kURLTypes);
    if (types.is_array())
        for (const auto& type : types) {
            if (!type.is_object() || !type.contains("CFBundleURLSchemes")) continue;
            const auto& schemes = type["CFBundleURLSchemes"];
            if (!schemes.is_array()) continue;
            // Bundle entries go through schemeOf as well, so "MyApp" there matches "myapp:", and
            // an entry that is no valid scheme gives "", which cannot equal the non-empty scheme.
            for (const auto& s : schemes)
                if (s.is_string() && schemeOf(s.get<std::string>() + ":") == scheme) return true;
        }
    return false;
}

bool UIApplication::openURL(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    // Asked before the handler runs, as the handler might change what can be opened. The result
    // tells whether the URL could be opened, not what the handler made of it.
    const bool openable = canOpenURL(url);
    openURL(url, nullptr);
    return openable;
}

void UIApplication::openURL(const std::string& url, std::function<void(bool opened)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    // Posts the answer to the main run loop, so completion learns it later even when the URL is
    // refused at once. An empty completion, as the other openURL passes, is skipped.
    auto later = [completion = std::move(completion)](bool opened) {
        if (completion) dispatchMain([completion, opened] { completion(opened); });
    };
    openedURLs_.push_back(url);
    if (!canOpenURL(url)) {
        later(false);
        return;
    }
    if (!openedURLHandler_) {
        later(true);
        return;
    }
    OpenedURLHandler handler = openedURLHandler_;  // it may replace itself
    handler(url, later);
}

void UIApplication::scheduleLocalNotification(const UILocalNotification& notification) {
    ORV_DCHECK_MAIN_THREAD();
    const uint64_t serial = ++notificationSerial_;
    scheduled_.push_back(notification);
    // A fire date already past is due at once: for a date of 100 with the clock at 130, max(0,
    // -30) gives 0.
    const double delay = std::max(0.0, notification.fireDate - Clock::now());
    std::weak_ptr<UIApplication> weak = std::static_pointer_cast<UIApplication>(shared_from_this());
    const auto timer = RunLoop::main().postDelayed(delay, [weak, serial] {
        auto app = weak.lock();
        if (!app) return;
        auto& timers = app->notificationTimers_;
        // Looks its entry up by serial because removals shift the indexes: of serials 1, 2 and 3,
        // when 2 fires first, 3 moves from index 2 to index 1. Taking the same index out of both
        // lists keeps them paired.
        auto at = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.first == serial; });
        if (at == timers.end()) return;
        const size_t index = static_cast<size_t>(at - timers.begin());
        timers.erase(at);
        // Copied out because the erase destroys the element. Both lists are settled before the
        // delegate is told, so it may schedule or cancel from within the call.
        UILocalNotification fired = app->scheduled_[index];
        app->scheduled_.erase(app->scheduled_.begin() + static_cast<std::ptrdiff_t>(index));
        app->delivered_.push_back(fired);
        if (auto delegate = app->delegate_)
            delegate->applicationDidReceiveLocalNotification(*app, fired.userInfo ? *fired.userInfo : Json::object());
    });
    notificationTimers_.emplace_back(serial, timer);
}

void UIApplication::cancelAllLocalNotifications() {
    ORV_DCHECK_MAIN_THREAD();
    // Timers and notifications are emptied together, so the indexes of those scheduled later still
    // match.
    for (const auto& [serial, timer] : notificationTimers_) RunLoop::main().cancel(timer);
    notificationTimers_.clear();
    scheduled_.clear();
}

void UIApplication::setSchemeOpenable(const std::string& scheme, bool openable) {
    ORV_DCHECK_MAIN_THREAD();
    // The added colon lets schemeOf check and lower-case a bare scheme: "Foo" becomes "foo". Each
    // branch takes the scheme out of the other set, so it sits in at most one.
    const std::string s = schemeOf(scheme + ":");
    if (s.empty()) return;
    if (openable) {
        extraSchemes_.insert(s);
        blockedSchemes_.erase(s);
    } else {
        extraSchemes_.erase(s);
        blockedSchemes_.insert(s);
    }
}

// ---- The interaction lock ------------------------------------------------------------------------

void UIApplication::beginIgnoringInteractionEvents() {
    ORV_DCHECK_MAIN_THREAD();
    ++ignoreCount_;
}

void UIApplication::endIgnoringInteractionEvents() {
    ORV_DCHECK_MAIN_THREAD();
    if (ignoreCount_ == 0) {
        logWarning("UIKit", "endIgnoringInteractionEvents without a matching beginIgnoringInteractionEvents");
        return;
    }
    --ignoreCount_;
}

// ---- The device ----------------------------------------------------------------------------------

std::string UIApplication::systemVersion() const {
    // The setter's version wins over the bundle's, and an empty text in either counts as unset.
    if (!systemVersion_.empty()) return systemVersion_;
    if (auto v = Bundle::mainBundle().stringForInfoDictionaryKey("SystemVersion"); v && !v->empty()) return *v;
    return "7.0";
}

// Reads the leading digits of each dotted part and pads the shorter list with zeros: "7.0.1" gives
// 7, 0, 1 against 7, 0, 0 for "7.0", so the answer is 1. "7" and "7.0" are equal, and a part such
// as "b2" counts as 0.
int UIApplication::compareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& v) {
        std::vector<long long> out;
        size_t i = 0;
        // With <= rather than <, an empty text or a trailing dot still yields a part of 0; the
        // step past the last dot ends the loop.
        while (i <= v.size()) {
            size_t dot = v.find('.', i);
            if (dot == std::string::npos) dot = v.size();
            long long n = 0;
            for (size_t k = i; k < dot && std::isdigit(static_cast<unsigned char>(v[k])); ++k)
                n = n * 10 + (v[k] - '0');
            out.push_back(n);
            i = dot + 1;
        }
        return out;
    };
    auto pa = parts(a), pb = parts(b);
    const size_t n = std::max(pa.size(), pb.size());
    pa.resize(n, 0);
    pb.resize(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

bool UIApplication::systemVersionAtLeast(const std::string& version) const {
    return compareVersions(systemVersion(), version) >= 0;
}

}  // namespace orv
