#pragma once
// The web session (platform/foundation/WebSession.h) over the engine: hidden pages are web
// views that are never shown, and the cookie store is the engine's (WebCookieStore).
//
// Nothing here starts the engine: a process that shows no web page never pays for it. Until
// the first web view (or the desktop window) starts it, hidden pages keep their latest load
// (an earlier one ends as failed) and the cookie store's work waits, in order. When it starts,
// that work runs first, and web views keep their own loads until it has ended (at most
// kSessionWorkWait seconds), so that a page never sees the cookies of a sign-in or sign-out
// it was made after. When the engine cannot start, the kept loads fail and cookie work
// answers as an empty store.
//
// Thread-safety: main thread only.
#include "platform/foundation/WebSession.h"

namespace orv {

class EngineWebSession : public WebSession {
public:
    static constexpr double kSessionWorkWait = 10.0;

    std::shared_ptr<HiddenWebPage> makeHiddenPage(HiddenWebPage::LoadEnded ended) override;
    void allCookies(std::function<void(std::vector<WebCookie>)> completion) override;
    void deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                std::function<void(size_t deleted)> completion) override;
    void deleteAllCookies(std::function<void()> completion) override;
};

}  // namespace orv
