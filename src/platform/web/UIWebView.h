#pragma once
// The platform's web view: a view that shows one page of the web engine (WebEngine.h). The
// page lives in an offscreen window of the view's size; the view shows the engine's latest
// snapshot of it (taken after each finished load and title change, and whenever the page
// draws something new: scripts and animations show without input), so screenshots
// show the page and the tree dump shows its URL and title. A tap on the view is a click of
// the engine's pointer at that point.
//
// Every navigation the page is about to start, in any frame, is put to the delegate first
// (webViewShouldStartLoadWithRequest); load events of the main document follow the phone's
// order: did-start, then did-finish or did-fail. The request is the committed document's
// until a new one commits, as on the phone.
//
// A server's redirect is asked again with its new URL, as navigation type Other (it is no
// click of its own) and `redirect` set; it carries the gesture of the navigation it redirects
// (a person's click), never one of a script's navigation.
//
// Who started a navigation: for each one the view names the documents that may have started
// it (`initiators`): the frame of a person's click on a link; for a navigation without such a
// click (a script, a redirect, a form), the document shown and every frame it holds (and, for
// a redirect, the URL it redirects), since the engine does not say which of them it was; none
// for a load the application itself asked for (`fromApplication`). A caller that gives rights
// by origin checks all of them.
//
// A script's alert() and confirm() show as the application's alert, titled with the host of
// the frame that asked ("本地网页" for a local file's, "来源不明的网页" where no host can be told:
// an opaque origin, a blank frame a page made), never untitled (alert: "确定"; confirm: "取消"
// and "确定", answering the script), while the script waits; a prompt() is answered as
// cancelled at once, and so is every dialog of a view on no screen. A view that goes while its
// dialog shows takes the alert away and cancels the dialog. The dialogs are counted by screen
// (the controller whose view holds the web view), whatever page, site or view of it asks: from
// the second dialog asked while one shows or within a few seconds of the last answer (a loop, a
// timer, pages that send the person to each other), the alert offers "不再显示此页的对话框",
// set apart above the title, so that the answers stay where the earlier dialogs had them:
// chosen, that screen's later dialogs are answered at once (a confirm as cancelled) and never
// shown, for as long as the screen lives.
//
// Thread-safety: main thread only. The first view made starts the engine (WebEngine::start());
// without an engine the view stays blank and fails every load with "WebEngineUnavailable".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/ui/UIView.h"

namespace orv {

class UIWebView;
class UIScrollView;
class UIImageView;
class UIImage;
class UITapGestureRecognizer;

enum class UIWebViewNavigationType : int32_t {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// A navigation about to start.
struct UIWebViewNavigation {
    std::string url;  // absolute text of the request's URL
    UIWebViewNavigationType navigationType = UIWebViewNavigationType::Other;
    bool userGesture = false;
    bool redirect = false;
    bool fromApplication = false;         // loadRequest / loadHTMLString of this view
    std::vector<std::string> initiators;  // see the header's note; empty when fromApplication
};

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    // Nothing: the delegate does not answer this call (the view loads).
    virtual std::optional<bool> webViewShouldStartLoadWithRequest(UIWebView& webView,
                                                                  const UIWebViewNavigation& navigation) {
        return std::nullopt;
    }
    virtual void webViewDidStartLoad(UIWebView& webView) {}
    virtual void webViewDidFinishLoad(UIWebView& webView) {}
    virtual void webViewDidFailLoadWithError(UIWebView& webView, const ErrorPtr& error) {}
};

// Which requests a view's pages may make at all (documents, frames, pictures, scripts, styles,
// XHR): URLs that begin with one of `urlPrefixes` (absolute, as the engine writes them, e.g.
// "file:///a/b/" with its escapes), and, with `loopback`, http and https on 127.0.0.1,
// localhost and [::1] at any port. The engine refuses every other request before it is made.
struct UIWebViewRequestFilter {
    std::vector<std::string> urlPrefixes;
    bool loopback = false;
};

// The engine's page process a view's pages run in.
enum class UIWebViewProcess : int32_t {
    // One of the view's own, as every view of pages from the web has.
    Own = 0,
    // The one the engine keeps ready for local files, shared with the other such views (no
    // process to start first). Such a view shows local files only: a navigation to anything
    // but a file: or about: URL, in any frame, is refused after its delegate was asked.
    LocalFiles = 1,
};

// The error domain of failed loads; codes are the engine's (cancelled loads too).
inline constexpr const char* kUIWebViewErrorDomain = "WebKitErrorDomain";
inline constexpr const char* kUIWebViewErrorFailingURLKey = "NSErrorFailingURLStringKey";

class UIWebView : public UIView {
    ORV_CLASS(UIWebView, UIView)
public:
    UIWebView();
    explicit UIWebView(const Rect& frame);
    ~UIWebView() override;
    UIWebViewProcess pageProcess() const { return process_; }

    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

    // Confines the requests of the pages loaded after the call (see UIWebViewRequestFilter);
    // nothing lifts the confinement again. A load asked for while the engine prepares the filter waits for it; a
    // filter the engine cannot take fails the view's loads rather than run them unconfined.
    void setRequestFilter(const UIWebViewRequestFilter& filter);

    // A GET of the URL with the registered user agent ("UserAgent" of the user defaults).
    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;

    // Absolute text of the current document's URL ("" before the first commit).
    std::string request() const;
    // The document's title ("" when it has none).
    std::string title() const;

    // The script's result as text ("" for none, for an error, or when it takes longer than two
    // seconds). Waits on the engine only (not on the run loop's other work), as the phone's
    // web view answered at once.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // The same without waiting: the completion gets the text, or nothing on an error.
    void evaluateJavaScript(const std::string& script,
                            std::function<void(std::optional<std::string>)> completion);

    // A click of the engine's pointer at a point of this view.
    void clickAtPoint(const Point& point);

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on);

    // The last snapshot of the page (null before the first).
    std::shared_ptr<UIImage> snapshot() const;
    // Takes a new snapshot now; the completion runs once it shows (false: none was taken).
    void refreshSnapshot(std::function<void(bool)> completion = {});

    // The URL and the title, for the tree dump.
    std::string textShown() const override;

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;

    struct Engine;

protected:
    // A view of local files whose pages share a page process (see UIWebViewProcess).
    UIWebView(const Rect& frame, UIWebViewProcess process);
    void didMoveToWindow() override;

private:
    void setUp();
    void resizePage();
    // Starts the load now, or keeps it while the request filter compiles or the session
    // holds page loads; fails it when the filter did not compile.
    void startLoad(std::function<void()> load, const std::string& url);
    void startWaitingLoads();
    // The delegate hears a failed load of the URL on the next turn of the run loop.
    void failLater(const std::string& url, const char* domain);
    void evaluateInWorld(const std::string& script, const char* world,
                         std::function<void(std::optional<std::string>)> completion);
    // The scroll view's offset moved (not by the page): the page follows.
    void contentOffsetDidChange();
    // Scrolls the page to the wanted offset when one waits, reads its position and size,
    // then takes a snapshot placed at that position.
    void syncWithPage(std::function<void(bool)> completion);
    void takeSnapshotAt(const Point& position, std::function<void(bool)> completion);
    // Takes in the page's position and document size as read from the engine.
    void adoptPageState(const std::string& state);

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIImageView> pageImage_;
    std::shared_ptr<UITapGestureRecognizer> tapRecognizer_;
    bool scalesPageToFit_ = false;
    UIWebViewProcess process_ = UIWebViewProcess::Own;
    std::unique_ptr<Engine> engine_;
};

}  // namespace orv
