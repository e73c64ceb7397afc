#include "platform/web/EngineWebSession.h"

#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebEngineInternal.h"

namespace orv {

namespace {

// Work of the session kept until the engine has started. Each item calls `done` once its
// completion has run.
using SessionTask = std::function<void(std::function<void()> done)>;

struct SessionWork {
    bool waitingForEngine = false;
    bool preparing = false;  // page loads are held
    size_t inFlight = 0;
    RunLoop::TimerId deadline = 0;
    std::vector<SessionTask> queued;
};

SessionWork& sessionWork() {
    static SessionWork* work = new SessionWork();
    return *work;
}

void endPreparation() {
    SessionWork& w = sessionWork();
    if (!w.preparing) return;
    w.preparing = false;
    if (w.deadline) RunLoop::main().cancel(w.deadline);
    w.deadline = 0;
    web_internal::releasePageLoads();
}

void finishOne() {
    SessionWork& w = sessionWork();
    if (w.inFlight > 0 && --w.inFlight == 0) endPreparation();
}

void engineTried();

// Runs the task now when the engine is up or cannot start; otherwise keeps it for the start.
void runOrKeep(SessionTask task) {
    if (web_internal::startTried()) return task([] {});
    SessionWork& w = sessionWork();
    w.queued.push_back(std::move(task));
    if (!w.waitingForEngine) {
        w.waitingForEngine = true;
        web_internal::whenStarted(engineTried);
    }
}

class HiddenEnginePage final : public HiddenWebPage,
                               public UIWebViewDelegate,
                               public std::enable_shared_from_this<HiddenEnginePage> {
public:
    explicit HiddenEnginePage(LoadEnded ended) : ended_(std::move(ended)) {}

    void setUp() {
        // The session's own page: the loads it holds are this page's to end.
        web_internal::LoadsNotHeld notHeld;
        view_ = std::make_shared<UIWebView>(Rect{});
        view_->setDelegate(weak_from_this());
    }

    void loadRequest(const std::string& url) override {
        if (view_) {
            // A load made while the session's work holds page loads keeps the hold until it ends.
            if (sessionWork().preparing) {
                ++countedLoads_;
                ++sessionWork().inFlight;
            }
            view_->loadRequest(url);
            return;
        }
        if (web_internal::startTried()) return failLater(url);
        // A load still in progress gives way: the kept one ends as a replaced load does.
        if (pending_) failLater(*pending_);
        const bool first = !pending_;
        pending_ = url;
        if (first) {
            std::weak_ptr<HiddenEnginePage> weak = weak_from_this();
            runOrKeep([weak](std::function<void()> done) {
                auto self = weak.lock();
                if (!self || !self->pending_) return done();
                const std::string url = std::move(*self->pending_);
                self->pending_.reset();
                if (!WebEngine::isStarted()) {
                    self->failLater(url);
                    return done();
                }
                if (!self->view_) self->setUp();
                self->loadRequest(url);
                done();
            });
        }
    }

    void webViewDidFinishLoad(UIWebView& webView) override {
        ended();
        if (ended_) ended_(true, webView.request());
    }

    void webViewDidFailLoadWithError(UIWebView& webView, const ErrorPtr& error) override {
        ended();
        std::string url = error ? error->infoString(kUIWebViewErrorFailingURLKey) : "";
        if (url.empty()) url = webView.request();
        if (ended_) ended_(false, url);
    }

private:
    void ended() {
        if (countedLoads_ == 0) return;
        --countedLoads_;
        finishOne();
    }

    void failLater(const std::string& url) {
        RunLoop::main().post([weak = weak_from_this(), url] {
            if (auto self = weak.lock(); self && self->ended_) self->ended_(false, url);
        });
    }

    LoadEnded ended_;
    std::shared_ptr<UIWebView> view_;
    std::optional<std::string> pending_;
    // Loads started while the session's work holds page loads; each end releases one.
    size_t countedLoads_ = 0;
};

// The engine's start was tried: the kept work runs in the order it came, and page loads wait
// until it has ended (or the wait is over).
void engineTried() {
    SessionWork& w = sessionWork();
    w.waitingForEngine = false;
    auto queued = std::move(w.queued);
    w.queued.clear();
    if (WebEngine::isStarted()) {
        w.preparing = true;
        web_internal::holdPageLoads();
        w.deadline = RunLoop::main().postDelayed(EngineWebSession::kSessionWorkWait, [] {
            sessionWork().deadline = 0;
            endPreparation();
        });
    }
    ++w.inFlight;  // until every task has been started
    for (auto& task : queued) {
        ++w.inFlight;
        // A hidden page's counted load keeps the hold by itself.
        task([] { finishOne(); });
    }
    finishOne();
}

}  // namespace

std::shared_ptr<HiddenWebPage> EngineWebSession::makeHiddenPage(HiddenWebPage::LoadEnded ended) {
    ORV_DCHECK_MAIN_THREAD();
    // An engine that could not start makes no page, as before the start.
    if (web_internal::startTried() && !WebEngine::isStarted()) return nullptr;
    auto page = std::make_shared<HiddenEnginePage>(std::move(ended));
    if (WebEngine::isStarted()) page->setUp();
    return page;
}

void EngineWebSession::allCookies(std::function<void(std::vector<WebCookie>)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    runOrKeep([completion = std::move(completion)](std::function<void()> done) {
        WebCookieStore::allCookies([completion, done](std::vector<WebCookie> cookies) {
            if (completion) completion(std::move(cookies));
            done();
        });
    });
}

void EngineWebSession::deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                              std::function<void(size_t deleted)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    runOrKeep([domains, completion = std::move(completion)](std::function<void()> done) {
        WebCookieStore::deleteCookiesOfDomains(domains, [completion, done](size_t deleted) {
            if (completion) completion(deleted);
            done();
        });
    });
}

void EngineWebSession::deleteAllCookies(std::function<void()> completion) {
    ORV_DCHECK_MAIN_THREAD();
    runOrKeep([completion = std::move(completion)](std::function<void()> done) {
        WebCookieStore::deleteAllCookies([completion, done] {
            if (completion) completion();
            done();
        });
    });
}

}  // namespace orv
