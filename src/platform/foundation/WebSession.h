#pragma once
// What the layers below the web engine need of it: a hidden page that loads URLs and tells how
// each load of its document ended, and the cookie store that every web view of the process
// shares. The web layer implements it over the engine (platform/web/EngineWebSession.h) and the
// application installs that at start. Without one nothing can be loaded or deleted: a hidden
// page cannot be made, the cookie store reads as empty, and the callers go on without.
//
// Thread-safety: setShared() and shared() any thread; everything else main thread only, and
// every completion comes back on the main thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {

// A cookie of the shared store, as the store reports it (a domain cookie's domain starts
// with ".").
struct WebCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
};

class HiddenWebPage {
public:
    // How a load of the page's document ended: finished (true) or failed, with the URL that
    // was loaded (for a failure, the URL that failed).
    using LoadEnded = std::function<void(bool finished, const std::string& url)>;
    virtual ~HiddenWebPage() = default;
    // A GET of the URL with the registered user agent; a load still in progress gives way.
    virtual void loadRequest(const std::string& url) = 0;
};

class WebSession {
public:
    virtual ~WebSession() = default;

    static void setShared(std::shared_ptr<WebSession> session);
    // Null when none is installed.
    static std::shared_ptr<WebSession> shared();

    // A page that is never shown; null when the engine cannot run here.
    virtual std::shared_ptr<HiddenWebPage> makeHiddenPage(HiddenWebPage::LoadEnded ended) = 0;
    virtual void allCookies(std::function<void(std::vector<WebCookie>)> completion) = 0;
    // Deletes the cookies of these sites (host names): those set for one of them or below it
    // ("orvianta.com" also takes ".www.orvianta.com"), and the domain cookies a request to
    // one of them carries (".orvianta.com" for "m.orvianta.com"). The completion gets how many
    // went.
    virtual void deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                        std::function<void(size_t deleted)> completion) = 0;
    // Every cookie, whatever its site.
    virtual void deleteAllCookies(std::function<void()> completion) = 0;
};

}  // namespace orv
