#include "platform/web/EngineWebSession.h"

#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"

namespace orv {

namespace {

class HiddenEnginePage final : public HiddenWebPage,
                               public UIWebViewDelegate,
                               public std::enable_shared_from_this<HiddenEnginePage> {
public:
    explicit HiddenEnginePage(LoadEnded ended) : ended_(std::move(ended)) {}

    void setUp() {
        view_ = std::make_shared<UIWebView>(Rect{});
        view_->setDelegate(weak_from_this());
    }

    void loadRequest(const std::string& url) override { view_->loadRequest(url); }

    void webViewDidFinishLoad(UIWebView& webView) override {
        if (ended_) ended_(true, webView.request());
    }

    void webViewDidFailLoadWithError(UIWebView& webView, const ErrorPtr& error) override {
        std::string url = error ? error->infoString(kUIWebViewErrorFailingURLKey) : "";
        if (url.empty()) url = webView.request();
        if (ended_) ended_(false, url);
    }

private:
    LoadEnded ended_;
    std::shared_ptr<UIWebView> view_;
};

}  // namespace

std::shared_ptr<HiddenWebPage> EngineWebSession::makeHiddenPage(HiddenWebPage::LoadEnded ended) {
    if (!WebEngine::start()) return nullptr;
    auto page = std::make_shared<HiddenEnginePage>(std::move(ended));
    page->setUp();
    return page;
}

void EngineWebSession::allCookies(std::function<void(std::vector<WebCookie>)> completion) {
    WebCookieStore::allCookies(std::move(completion));
}

void EngineWebSession::deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                              std::function<void(size_t deleted)> completion) {
    WebCookieStore::deleteCookiesOfDomains(domains, std::move(completion));
}

void EngineWebSession::deleteAllCookies(std::function<void()> completion) {
    WebCookieStore::deleteAllCookies(std::move(completion));
}

}  // namespace orv
