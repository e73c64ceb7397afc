#pragma once
// The web session (platform/foundation/WebSession.h) over the engine: hidden pages are web
// views that are never shown, and the cookie store is the engine's (WebCookieStore). The
// engine starts with the first hidden page.
//
// Thread-safety: main thread only.
#include "platform/foundation/WebSession.h"

namespace orv {

class EngineWebSession : public WebSession {
public:
    std::shared_ptr<HiddenWebPage> makeHiddenPage(HiddenWebPage::LoadEnded ended) override;
    void allCookies(std::function<void(std::vector<WebCookie>)> completion) override;
    void deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                std::function<void(size_t deleted)> completion) override;
    void deleteAllCookies(std::function<void()> completion) override;
};

}  // namespace orv
