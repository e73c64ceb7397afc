#include "platform/web/UIWebView.h"

#include <cairo.h>

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebEngineInternal.h"
#include "platform/web/WebEngineModule.h"
#include "platform/web/WebUserAgent.h"

namespace orv {

namespace {

const char kTag[] = "UIWebView";

// The engine's pixels as an image surface of ours, without a copy: the surface holds them,
// handing them back to the engine once it is destroyed. Null when none can be made.
cairo_surface_t* surfaceHolding(std::unique_ptr<web_module::HeldPixels> held) {
    static cairo_user_data_key_t heldKey;
    const web_module::PixelBuffer p = held->pixels();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        p.data, p.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, p.width, p.height, p.stride);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_set_user_data(surface, &heldKey, held.get(), [](void* pixels) {
            delete static_cast<web_module::HeldPixels*>(pixels);
        }) == CAIRO_STATUS_SUCCESS) {
        held.release();
        return surface;
    }
    cairo_surface_destroy(surface);
    return nullptr;
}

// The script world of our own page scripts, apart from the page's own scripts.
const char kWorld[] = "orvianta";
const char kMessageHandler[] = "orvianta";
constexpr double kScriptWait = 2.0;
// A click report older than this no longer names the frame of a navigation.
constexpr double kClickReportLifetime = 2.0;
// A script dialog asked while another of the same screen shows, or this soon after the last
// one was answered, follows it: a screen whose pages ask again and again offers the person a
// way to stop their dialogs.
constexpr double kDialogRepeatWindow = 3.0;
const char kStopDialogsTitle[] = "不再显示此页的对话框";
// The titles of dialogs whose asking frame has no host to name.
const char kLocalPageDialogTitle[] = "本地网页";
const char kUnknownOriginDialogTitle[] = "来源不明的网页";

// In every frame, before the page's own scripts: reports the frame's URL, and each click of
// a person (never a script's) on a link with the frame it happened in, ahead of the
// navigation the click starts.
const char kReporterScript[] = R"JS(
(function () {
  var post = function (m) { try { window.webkit.messageHandlers.orvianta.postMessage(JSON.stringify(m)); } catch (e) {} };
  post({kind: 'frame', frame: String(location.href), top: window === window.top});
  document.addEventListener('click', function (e) {
    if (!e.isTrusted) return;
    var a = e.target && e.target.closest ? e.target.closest('a[href], area[href]') : null;
    if (!a) return;
    post({kind: 'click', frame: String(location.href), href: String(a.href)});
  }, true);
  if (window !== window.top) return;
  // The page's own scrolling and changes of the document's size, for the view's scroll view.
  var page = function () {
    var d = document.documentElement, b = document.body;
    post({kind: 'page', x: window.scrollX, y: window.scrollY,
          w: Math.max(d ? d.scrollWidth : 0, b ? b.scrollWidth : 0),
          h: Math.max(d ? d.scrollHeight : 0, b ? b.scrollHeight : 0)});
  };
  window.addEventListener('scroll', page, {passive: true});
  var watch = function () {
    if (!window.ResizeObserver || !document.documentElement) return;
    var observer = new ResizeObserver(page);
    observer.observe(document.documentElement);
    if (document.body) observer.observe(document.body);
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch); else watch();
})();
)JS";

// Scrolls the page when given a place, and answers where it is and how large its document is.
std::string pageStateScript(const std::optional<Point>& scrollTo) {
    std::string script = "(function () {";
    if (scrollTo) script += "window.scrollTo(" + std::to_string(scrollTo->x) + ", " + std::to_string(scrollTo->y) + ");";
    script +=
        "var d = document.documentElement, b = document.body;"
        "return JSON.stringify([window.scrollX, window.scrollY,"
        " Math.max(d ? d.scrollWidth : 0, b ? b.scrollWidth : 0),"
        " Math.max(d ? d.scrollHeight : 0, b ? b.scrollHeight : 0)]); })()";
    return script;
}

// The scroll view of a web view: it tells the view when its offset moves, except while the
// view itself moves it to where the page already is.
class WebScrollView : public UIScrollView {
public:
    using UIScrollView::UIScrollView;
    std::function<void()> onScroll;
    bool followingPage = false;

protected:
    void boundsDidChange(const Rect& oldBounds) override {
        UIScrollView::boundsDidChange(oldBounds);
        if (!(oldBounds.origin == bounds().origin) && !followingPage && onScroll) onScroll();
    }
};

// The engine normalises what it is given ("http://h" becomes "http://h/"); both forms match.
bool sameUrl(const std::string& a, const std::string& b) {
    if (a == b) return true;
    return (a + "/" == b) || (b + "/" == a);
}

// A file of this machine, or a document the engine makes itself (about:blank, about:srcdoc).
bool isLocalDocumentUrl(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = asciiLowercase(url.substr(0, colon));
    return scheme == "file" || scheme == "about";
}

// The engine's content rules for a request filter: block everything, then let through what the
// filter names. Its patterns know no alternatives, so each loopback host has a rule.
std::string filterRules(const UIWebViewRequestFilter& filter) {
    auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) out += '\\';
            out += c;
        }
        return out;
    };
    Json rules = Json::array();
    rules.push_back({{"trigger", {{"url-filter", ".*"}}}, {"action", {{"type", "block"}}}});
    auto allow = [&](const std::string& pattern) {
        rules.push_back({{"trigger", {{"url-filter", pattern}, {"url-filter-is-case-sensitive", true}}},
                         {"action", {{"type", "ignore-previous-rules"}}}});
    };
    for (const auto& prefix : filter.urlPrefixes) allow("^" + escaped(prefix));
    if (filter.loopback)
        for (const char* host : {"127\\.0\\.0\\.1", "localhost", "\\[::1\\]"})
            allow(std::string("^https?://") + host + "(:[0-9]+)?/");
    return rules.dump();
}

// Engine callbacks arrive through GLib, which the display does not watch (the engine's own
// housekeeping must cost no frames); what they may have changed on the screen is made known
// as a turn of the loop's own work. That turn also holds the view until the engine's call
// has returned: a delegate may let it go meanwhile.
void screenMayHaveChanged(std::shared_ptr<UIWebView> keep = nullptr) {
    RunLoop::main().post([keep = std::move(keep)] {});
}

// Who asks in a script dialog, as its title: the host of the asking frame's origin; a local
// file's words for a page of this device (a guide's); and for an origin that names no host (an
// opaque one: a data: or sandboxed frame) or one the engine could not tell (a blank frame that
// a page made, which the engine's mark does not reach), words that say it is unknown. Never
// empty, so that no first line of a message can stand where the title stands.
std::string dialogTitleFor(const std::string& origin) {
    const size_t scheme = origin.find("://");
    if (scheme != std::string::npos) {
        if (origin.compare(0, scheme, "file") == 0) return kLocalPageDialogTitle;
        const size_t start = scheme + 3;
        const size_t end = origin.find_first_of("/?#", start);
        std::string authority = origin.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
        if (!authority.empty()) return authority;
    }
    return kUnknownOriginDialogTitle;
}

// The script dialogs of one screen: the controller whose view holds the web view (the browser,
// the reader with its pages), whatever page, site or view of it asks. Pages that send the
// person to each other, or a reader's neighbouring pages, ask as one screen.
struct ScreenDialogs {
    // Dialogs shown one after another (each asked while one shows or within
    // kDialogRepeatWindow of the last answer), the alerts still showing, and the last answer.
    uint32_t shownInRun = 0;
    std::vector<std::weak_ptr<UIAlertView>> showing;
    std::optional<double> answeredAt;
    // The person stopped the screen's dialogs: they are answered at once while it lives.
    bool stopped = false;

    bool oneShows() {
        showing.erase(std::remove_if(showing.begin(), showing.end(),
                                     [](const std::weak_ptr<UIAlertView>& alert) {
                                         auto shown = alert.lock();
                                         return !shown || !shown->isVisible();
                                     }),
                      showing.end());
        return !showing.empty();
    }
};

const char kScreenDialogsKey = 0;

// The dialogs of the screen that holds the view; a view in no controller's view counts alone.
std::shared_ptr<ScreenDialogs> screenDialogsOf(const UIView& view, std::shared_ptr<ScreenDialogs>& own) {
    for (auto v = std::static_pointer_cast<const UIView>(view.shared_from_this()); v; v = v->superview()) {
        auto controller = v->viewController();
        if (!controller) continue;
        auto dialogs = controller->getAssociativeValue<ScreenDialogs>(&kScreenDialogsKey);
        if (!dialogs) {
            dialogs = std::make_shared<ScreenDialogs>();
            controller->setRetainNonatomicProperty(dialogs, &kScreenDialogsKey);
        }
        return dialogs;
    }
    if (!own) own = std::make_shared<ScreenDialogs>();
    return own;
}

// The registered agent as the engine takes it (an agent it refuses would leave the engine's
// own in place); "" keeps the engine's own.
std::string userAgentSetting(web_module::Engine& engine) {
    const std::string registered = UserDefaults::standardUserDefaults().stringForKey("UserAgent").value_or("");
    if (registered.empty()) return "";
    return webUserAgent(registered, engine.defaultUserAgent());
}

}  // namespace

struct UIWebView::Engine final : web_module::PageClient {
    UIWebView* owner = nullptr;
    std::unique_ptr<web_module::Page> page;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    struct ClickReport {
        std::string frame;
        std::string href;
        double at = 0;
    };
    std::deque<ClickReport> clicks;
    std::vector<std::string> frames;          // documents of the committed page, main first
    std::deque<std::string> applicationLoads;  // URLs this view was asked to load
    std::string provisional;                   // the URL the main document is loading
    std::string committedUrl;                  // the URL of the document shown ("" before the first)
    // The navigation under way was started by a person's gesture: its server redirects carry it.
    bool startedByPerson = false;
    // Loads asked for while the request filter's rules compile or the session holds page
    // loads, with their URLs; they start once both are done.
    std::deque<std::pair<std::function<void()>, std::string>> waitingLoads;
    bool heldBySession = false;
    uint64_t filterGeneration = 0;  // the latest setRequestFilter call
    bool filterPending = false;
    bool filterBroken = false;
    bool failed = false;                       // the current load failed (no finish call)
    bool loading = false;
    bool committedOnce = false;                // a document of the view's own committed
    bool liveSnapshot = false;                 // a snapshot for the page's own drawing is under way
    bool drawnAgain = false;                   // and the page drew again meanwhile

    // Scrolling: where the page was last read to be, the offset it is still to be scrolled
    // to, and one exchange with the page at a time (the latest offset wins).
    Point pagePosition;
    std::optional<Point> wantedOffset;
    bool syncing = false;
    bool syncAgain = false;
    std::vector<std::function<void(bool)>> syncWaiters;
    // Snapshots finish in any order; an older one never replaces a newer one.
    uint64_t snapshotsAsked = 0;
    uint64_t snapshotShown = 0;
    // The alert of the script dialog the page waits on, while it shows.
    std::shared_ptr<UIAlertView> dialogAlert;
    // The dialogs of a view that no controller's view holds.
    std::shared_ptr<ScreenDialogs> ownDialogs;

    ~Engine() override {
        // The page goes with its dialog: the alert goes too (the page answers the script).
        if (auto alert = std::move(dialogAlert)) {
            alert->setClickedHandler({});
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        }
    }

    std::shared_ptr<UIWebView> keepOwner() const {
        return std::static_pointer_cast<UIWebView>(owner->shared_from_this());
    }

    std::vector<std::string> initiatorsFor(const std::string& url, bool redirect) {
        const double now = RunLoop::main().now();
        while (!clicks.empty() && now - clicks.front().at > kClickReportLifetime) clicks.pop_front();
        for (auto it = clicks.begin(); it != clicks.end(); ++it) {
            if (!redirect && sameUrl(it->href, url)) {
                std::vector<std::string> found{it->frame};
                clicks.erase(it);
                return found;
            }
        }
        std::vector<std::string> all;
        if (redirect && !provisional.empty()) all.push_back(provisional);
        // The document shown, not the one the engine is loading (a redirect's target already).
        if (!committedUrl.empty()) all.push_back(committedUrl);
        for (const auto& f : frames) all.push_back(f);
        if (all.empty()) all.push_back("about:blank");
        return all;
    }

    bool takeApplicationLoad(const std::string& url) {
        for (auto it = applicationLoads.begin(); it != applicationLoads.end(); ++it) {
            if (sameUrl(*it, url)) {
                applicationLoads.erase(it);
                return true;
            }
        }
        return false;
    }

    bool decideNavigation(const web_module::Navigation& asked) override {
        UIWebViewNavigation nav;
        nav.url = asked.url;
        nav.navigationType = static_cast<UIWebViewNavigationType>(asked.type);
        nav.userGesture = asked.userGesture;
        nav.redirect = asked.redirect;
        if (nav.redirect) {
            // A server's redirect is no click of its own; it carries the gesture of the
            // navigation it redirects, and no script's navigation has one.
            nav.navigationType = UIWebViewNavigationType::Other;
            nav.userGesture = asked.userGesture || startedByPerson;
        }
        if (!nav.redirect && nav.navigationType == UIWebViewNavigationType::Other && takeApplicationLoad(nav.url))
            nav.fromApplication = true;
        else
            nav.initiators = initiatorsFor(nav.url, nav.redirect);
        auto keep = keepOwner();
        auto delegate = keep->delegate();
        if (delegate) screenMayHaveChanged(keep);
        bool allow = true;
        if (delegate) allow = delegate->webViewShouldStartLoadWithRequest(*keep, nav).value_or(true);
        if (!allow || !keep->engine_ || !mayShow(nav.url)) return false;
        if (asked.newWindow) {
            // There is one page per view: a link for a new window opens here.
            applicationLoads.push_back(nav.url);
            page->loadUri(nav.url);
            return false;
        }
        if (!nav.redirect) {
            // What a redirect of it is asked with (a frame's navigation may come between).
            startedByPerson = nav.userGesture;
            provisional = nav.url;
        }
        return true;
    }

    void loadStarted() override {
        auto keep = keepOwner();
        screenMayHaveChanged(keep);
        failed = false;
        loading = true;
        if (auto d = keep->delegate()) d->webViewDidStartLoad(*keep);
    }

    void loadCommitted() override {
        auto keep = keepOwner();
        screenMayHaveChanged(keep);
        committedOnce = true;
        frames.clear();
        provisional.clear();
        startedByPerson = false;
        committedUrl = page->uri();
        // A new document starts at its top; one the engine puts back elsewhere says so.
        pagePosition = Point{0, 0};
        wantedOffset.reset();
        auto& scroll = static_cast<WebScrollView&>(*keep->scrollView_);
        scroll.followingPage = true;
        scroll.setContentOffset(scroll.minimumContentOffset());
        scroll.followingPage = false;
    }

    void loadFinished() override {
        auto keep = keepOwner();
        screenMayHaveChanged(keep);
        loading = false;
        if (failed) return;
        keep->refreshSnapshot();
        if (auto d = keep->delegate()) d->webViewDidFinishLoad(*keep);
    }

    bool loadRedirected(const std::string& url) override {
        // The engine follows a server's redirect without a policy decision; the delegate is
        // asked here, and a refusal stops the load.
        auto keep = keepOwner();
        screenMayHaveChanged(keep);
        UIWebViewNavigation nav;
        nav.url = url;
        nav.redirect = true;
        nav.userGesture = startedByPerson;
        nav.initiators = initiatorsFor(nav.url, true);
        provisional = nav.url;
        if (auto d = keep->delegate())
            if (!d->webViewShouldStartLoadWithRequest(*keep, nav).value_or(true)) return false;
        return mayShow(nav.url);
    }

    // Pages from the web never run in the process that local files share.
    bool mayShow(const std::string& url) const {
        return owner->process_ != UIWebViewProcess::LocalFiles || isLocalDocumentUrl(url);
    }

    void loadFailed(const std::string& url, int32_t code, const std::string& message) override {
        failed = true;
        loading = false;
        startedByPerson = false;
        auto keep = keepOwner();
        Json info = Json::object();
        info[kUIWebViewErrorFailingURLKey] = url;
        info["NSLocalizedDescription"] = message;
        auto err = makeError(kUIWebViewErrorDomain, code, info);
        screenMayHaveChanged(keep);
        if (auto d = keep->delegate()) d->webViewDidFailLoadWithError(*keep, err);
    }

    void titleChanged() override {
        if (!loading) owner->refreshSnapshot();
        screenMayHaveChanged();
    }

    // The page drew into its window (a script, an animation, a picture that came late): the
    // view follows with a snapshot, one at a time, so that a busy page cannot queue them up.
    // Before its first document commits, the page is the engine's empty one: nothing to show,
    // and a snapshot would only keep its process from the load.
    void drew() override {
        if (committedOnce) followPage();
    }
    void followPage() {
        if (liveSnapshot) {
            drawnAgain = true;
            return;
        }
        liveSnapshot = true;
        owner->refreshSnapshot([this](bool) {  // runs only while the view lives
            liveSnapshot = false;
            if (drawnAgain) {
                drawnAgain = false;
                followPage();
            }
        });
    }

    // A script's alert or confirm shows as the application's alert, above everything, titled
    // with the host of the frame that asked (dialogTitleFor), and its script waits for the
    // person's answer; the page takes taps again once it is answered.
    // What nobody could answer is answered at once: a prompt (an alert has no field to type
    // in), the confirmation asked before a page is left (it is left), and any dialog of a view
    // that is on no screen.
    //
    // Pages that ask again right after each answer (a loop, a timer, two pages that send the
    // person to each other, each asking as it loads) would hold the person on the screen, the
    // alert over the back button. The screen counts the dialogs it shows, whatever page, site
    // or view asks: from the second one in a run, the alert adds the choice
    // "不再显示此页的对话框", set apart from the answers (which stay where they were), which
    // answers it as dismissed (a confirm as cancelled) and has the screen's later dialogs
    // answered so at once, for as long as the screen lives.
    void scriptDialog(const web_module::ScriptDialog& dialog, web_module::ScriptDialogAnswer answer) override {
        using Kind = web_module::ScriptDialog::Kind;
        auto keep = keepOwner();
        screenMayHaveChanged(keep);
        if (dialog.kind == Kind::LeaveConfirm) return answer(true, "");
        if (dialog.kind == Kind::Prompt || !keep->window() || dialogAlert) return answer(false, "");
        auto screen = screenDialogsOf(*keep, ownDialogs);
        if (screen->stopped) {
            // Its script may ask on for good, each ask answered at once.
            page->markRunaway();
            return answer(false, "");
        }
        const double now = RunLoop::main().now();
        const bool followsAnother = screen->oneShows() || (screen->answeredAt && now >= *screen->answeredAt &&
                                                           now - *screen->answeredAt <= kDialogRepeatWindow);
        if (!followsAnother) screen->shownInRun = 0;
        const bool offerStop = ++screen->shownInRun >= 2;
        const bool confirm = dialog.kind == Kind::Confirm;
        std::vector<std::string> others;
        if (confirm) others.emplace_back("确定");
        // Under the host of the frame that asked, which may be another site's than the page's:
        // no frame speaks in the page's name.
        auto alert = UIAlertView::initWithTitle(dialogTitleFor(dialog.origin), dialog.message, {},
                                                std::string(confirm ? "取消" : "确定"), others);
        // Apart from the answers, which stay where the page's earlier dialogs had them: a tap
        // meant for 确定 never stops the page's dialogs.
        const int64_t stopIndex = offerStop ? alert->addButtonApartWithTitle(kStopDialogsTitle) : -1;
        alert->setClickedHandler([this, alive = std::weak_ptr<bool>(this->alive), answer = std::move(answer), screen,
                                  stopIndex](UIAlertView& shown, int64_t index) {
            screen->answeredAt = RunLoop::main().now();
            if (index == stopIndex && !screen->stopped) {
                screen->stopped = true;
                logInfo(kTag, "the person stopped the script dialogs of the screen");
            }
            if (!alive.expired()) {
                dialogAlert.reset();
                if (index == stopIndex) page->markRunaway();
            }
            answer(index != shown.cancelButtonIndex() && index != stopIndex, "");
        });
        dialogAlert = alert;
        screen->showing.push_back(alert);
        alert->show();
    }

    void messageReceived(const std::string& text) override {
        Json message = Json::parse(text, nullptr, false);
        if (!message.is_object()) return;
        const std::string kind = message.value("kind", "");
        const std::string frame = message.value("frame", "");
        if (kind == "frame") {
            if (message.value("top", false))
                frames.insert(frames.begin(), frame);
            else
                frames.push_back(frame);
        } else if (kind == "click") {
            clicks.push_back({frame, message.value("href", ""), RunLoop::main().now()});
        } else if (kind == "page") {
            // Our own scrolling comes back here too: only a place we do not know is news.
            const Point at{message.value("x", 0.0), message.value("y", 0.0)};
            const Size size{message.value("w", 0.0), message.value("h", 0.0)};
            const Size& known = owner->scrollView_->contentSize();
            if (!(at == pagePosition) || size.width != known.width || size.height != known.height)
                owner->syncWithPage({});
        }
    }
};

UIWebView::UIWebView() : UIWebView(Rect{}) {}

UIWebView::UIWebView(const Rect& frame) : UIWebView(frame, UIWebViewProcess::Own) {}

UIWebView::UIWebView(const Rect& frame, UIWebViewProcess process) : UIView(frame), process_(process) {
    auto scroll = std::make_shared<WebScrollView>(Rect{Point{0, 0}, frame.size});
    scroll->onScroll = [this] { contentOffsetDidChange(); };
    scrollView_ = scroll;
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    pageImage_ = std::make_shared<UIImageView>(Rect{Point{0, 0}, frame.size});
    pageImage_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    pageImage_->setContentMode(UIViewContentMode::TopLeft);
    scrollView_->addSubview(pageImage_);
    addSubview(scrollView_);
    setUp();
}

UIWebView::~UIWebView() {
    // The scroll view may outlive this view in a caller's hands.
    static_cast<WebScrollView&>(*scrollView_).onScroll = nullptr;
}

void UIWebView::setUp() {
    // The first web view brings the engine up (loading its module); without one the view
    // stays blank and fails its loads.
    web_module::Engine* engine = web_internal::engine();
    if (!engine) {
        if (WebEngine::start()) engine = web_internal::engine();
        if (!engine) return;
    }
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    e.owner = this;
    web_module::PageSetup setup;
    setup.userAgent = userAgentSetting(*engine);
    setup.localFilesProcess = process_ == UIWebViewProcess::LocalFiles;
    setup.reporterScript = kReporterScript;
    setup.world = kWorld;
    setup.messageHandler = kMessageHandler;
    e.page = engine->makePage(e, setup);
    resizePage();
    if (web_internal::LoadsNotHeld::active()) return;
    e.heldBySession = true;
    web_internal::whenPageLoadsMayStart([&e, alive = std::weak_ptr<bool>(e.alive)] {
        if (alive.expired()) return;
        e.heldBySession = false;
        e.owner->startWaitingLoads();
    });
}

void UIWebView::resizePage() {
    if (!engine_) return;
    const int w = std::max(1, int(bounds().size.width));
    const int h = std::max(1, int(bounds().size.height));
    engine_->page->resize(w, h);
}

void UIWebView::setFrame(const Rect& frame) {
    ORV_DCHECK_MAIN_THREAD();
    UIView::setFrame(frame);
    resizePage();
}

void UIWebView::setBounds(const Rect& bounds) {
    ORV_DCHECK_MAIN_THREAD();
    UIView::setBounds(bounds);
    resizePage();
}

void UIWebView::didMoveToWindow() {
    UIView::didMoveToWindow();
    // Taps become clicks of the page; the recogniser needs the view made, so it comes here.
    if (!tapRecognizer_ && window()) {
        tapRecognizer_ = std::make_shared<UITapGestureRecognizer>();
        tapRecognizer_->addTarget(WeakReference(), [this](UIGestureRecognizer& r) {
            if (r.state() == UIGestureRecognizerState::Ended) clickAtPoint(r.locationInView(this));
        });
        addGestureRecognizer(*this, tapRecognizer_);
    }
    resizePage();
}

void UIWebView::setRequestFilter(const UIWebViewRequestFilter& filter) {
    ORV_DCHECK_MAIN_THREAD();
    if (!engine_) return;
    // Between two filters nothing loads: the old rules go now, loads wait for the new ones.
    engine_->page->removeContentRules();
    const uint64_t generation = ++engine_->filterGeneration;
    engine_->filterBroken = false;
    engine_->filterPending = true;
    static uint64_t made = 0;
    Engine* e = engine_.get();
    // The compiled rules stay with the page once added; the store's copy is removed at once.
    e->page->addContentRules(
        web_internal::filterScratchDirectory(), "rules-" + std::to_string(++made), filterRules(filter),
        // A newer filter replaces these rules before they are in place.
        [e, generation] { return generation == e->filterGeneration; },
        [e](bool compiled, const std::string& reason) {  // runs only while the page lives
            e->filterPending = false;
            if (!compiled) {
                logWarning(kTag, "request filter refused by the engine: " + reason);
                e->filterBroken = true;
            }
            e->owner->startWaitingLoads();
        });
}

void UIWebView::startLoad(std::function<void()> load, const std::string& url) {
    if (engine_->filterPending || engine_->heldBySession) {
        engine_->waitingLoads.push_back({std::move(load), url});
        return;
    }
    if (engine_->filterBroken) return failLater(url, "WebRequestFilterUnavailable");
    load();
}

void UIWebView::startWaitingLoads() {
    // Each goes through the same checks again: a filter that did not compile fails them.
    auto waiting = std::move(engine_->waitingLoads);
    engine_->waitingLoads.clear();
    for (auto& [load, url] : waiting) startLoad(std::move(load), url);
}

void UIWebView::failLater(const std::string& url, const char* domain) {
    auto keep = std::static_pointer_cast<UIWebView>(shared_from_this());
    RunLoop::main().post([weak = std::weak_ptr<UIWebView>(keep), url, domain] {
        auto self = weak.lock();
        if (!self) return;
        Json info = Json::object();
        info[kUIWebViewErrorFailingURLKey] = url;
        if (auto d = self->delegate()) d->webViewDidFailLoadWithError(*self, makeError(domain, -1, info));
    });
}

void UIWebView::loadRequest(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    if (!engine_) return failLater(url, "WebEngineUnavailable");
    startLoad([this, url] {
        engine_->applicationLoads.push_back(url);
        engine_->provisional = url;
        engine_->page->loadUri(url);
    }, url);
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    ORV_DCHECK_MAIN_THREAD();
    if (!engine_) return failLater(baseURL.empty() ? "about:blank" : baseURL, "WebEngineUnavailable");
    startLoad([this, html, baseURL] {
        engine_->applicationLoads.push_back(baseURL.empty() ? "about:blank" : baseURL);
        engine_->provisional = baseURL;
        engine_->page->loadHtml(html, baseURL);
    }, baseURL);
}

void UIWebView::stopLoading() {
    ORV_DCHECK_MAIN_THREAD();
    if (!engine_) return;
    engine_->waitingLoads.clear();
    engine_->page->stopLoading();
}

void UIWebView::reload() {
    ORV_DCHECK_MAIN_THREAD();
    if (engine_) engine_->page->reload();
}

void UIWebView::goBack() {
    ORV_DCHECK_MAIN_THREAD();
    if (engine_) engine_->page->goBack();
}

void UIWebView::goForward() {
    ORV_DCHECK_MAIN_THREAD();
    if (engine_) engine_->page->goForward();
}

bool UIWebView::canGoBack() const {
    ORV_DCHECK_MAIN_THREAD();
    return engine_ && engine_->page->canGoBack();
}

bool UIWebView::canGoForward() const {
    ORV_DCHECK_MAIN_THREAD();
    return engine_ && engine_->page->canGoForward();
}

bool UIWebView::isLoading() const {
    ORV_DCHECK_MAIN_THREAD();
    return engine_ && engine_->page->isLoading();
}

std::string UIWebView::request() const {
    ORV_DCHECK_MAIN_THREAD();
    return engine_ ? engine_->page->uri() : "";
}

std::string UIWebView::title() const {
    ORV_DCHECK_MAIN_THREAD();
    return engine_ ? engine_->page->title() : "";
}

void UIWebView::evaluateJavaScript(const std::string& script,
                                   std::function<void(std::optional<std::string>)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    evaluateInWorld(script, nullptr, std::move(completion));
}

void UIWebView::evaluateInWorld(const std::string& script, const char* world,
                                std::function<void(std::optional<std::string>)> completion) {
    if (!engine_) {
        if (completion) completion(std::nullopt);
        return;
    }
    engine_->page->evaluate(script, world ? world : "", std::move(completion));
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    ORV_DCHECK_MAIN_THREAD();
    if (!engine_) return "";
    auto done = std::make_shared<bool>(false);
    auto out = std::make_shared<std::string>();
    evaluateJavaScript(script, [done, out](std::optional<std::string> text) {
        *done = true;
        *out = text.value_or("");
    });
    web_module::startToolkit(nullptr)->spinUntil([done] { return *done; }, kScriptWait);
    return *out;
}

void UIWebView::clickAtPoint(const Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    if (engine_) engine_->page->click(point.x, point.y);
}

void UIWebView::setScalesPageToFit(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    scalesPageToFit_ = on;
    // Pages are laid out at the view's width already; fitting needs no zoom beyond that.
}

std::shared_ptr<UIImage> UIWebView::snapshot() const {
    ORV_DCHECK_MAIN_THREAD();
    return pageImage_->image();
}

void UIWebView::refreshSnapshot(std::function<void(bool)> completion) {
    ORV_DCHECK_MAIN_THREAD();
    // A round still reading the page asks for its snapshot after this call: it serves this one
    // too, rather than a second round behind it.
    if (engine_ && engine_->syncing) {
        if (completion) engine_->syncWaiters.push_back(std::move(completion));
        return;
    }
    // The page may have scrolled or changed size since: read it first, so the snapshot lies
    // where it was taken.
    syncWithPage(std::move(completion));
}

void UIWebView::contentOffsetDidChange() {
    if (!engine_) return;
    engine_->wantedOffset = scrollView_->contentOffset();
    syncWithPage({});
}

void UIWebView::syncWithPage(std::function<void(bool)> completion) {
    if (!engine_) {
        if (completion) completion(false);
        return;
    }
    Engine& e = *engine_;
    if (completion) e.syncWaiters.push_back(std::move(completion));
    if (e.syncing) {
        e.syncAgain = true;
        return;
    }
    e.syncing = true;
    const std::string script = pageStateScript(e.wantedOffset);
    e.wantedOffset.reset();
    // Our own script world: a page's own scrollTo or JSON cannot answer in place of the engine's.
    evaluateInWorld(script, kWorld, [this](std::optional<std::string> state) {
        Engine& e = *engine_;
        e.syncing = false;
        if (state) adoptPageState(*state);
        if (e.syncAgain) {
            // The offset moved meanwhile: a snapshot now would already be out of date.
            e.syncAgain = false;
            syncWithPage({});
            return;
        }
        auto waiters = std::move(e.syncWaiters);
        takeSnapshotAt(e.pagePosition, [waiters = std::move(waiters)](bool shown) {
            for (const auto& w : waiters) w(shown);
        });
    });
}

void UIWebView::adoptPageState(const std::string& state) {
    const Json v = Json::parse(state, nullptr, false);
    if (!v.is_array() || v.size() != 4) return;
    for (const auto& n : v)
        if (!n.is_number()) return;
    Engine& e = *engine_;
    e.pagePosition = Point{v[0].get<double>(), v[1].get<double>()};
    const Size document{v[2].get<double>(), v[3].get<double>()};
    auto& scroll = static_cast<WebScrollView&>(*scrollView_);
    const Size& known = scroll.contentSize();
    if (document.width != known.width || document.height != known.height) scroll.setContentSize(document);
    // Where the page would be had it only followed the offset (it cannot pass its edges,
    // where the offset may, by an inset or a bounce). Anywhere else, the page scrolled itself.
    if (scroll.isTracking() || scroll.isDragging() || scroll.isDecelerating() || e.wantedOffset || e.syncAgain) return;
    const Size& viewport = scroll.bounds().size;
    const Point offset = scroll.contentOffset();
    const Point expected{std::clamp(offset.x, 0.0, std::max(0.0, document.width - viewport.width)),
                         std::clamp(offset.y, 0.0, std::max(0.0, document.height - viewport.height))};
    if (std::abs(expected.x - e.pagePosition.x) < 1 && std::abs(expected.y - e.pagePosition.y) < 1) return;
    scroll.followingPage = true;
    scroll.setContentOffset(e.pagePosition);
    scroll.followingPage = false;
}

void UIWebView::takeSnapshotAt(const Point& position, std::function<void(bool)> completion) {
    const uint64_t sequence = ++engine_->snapshotsAsked;
    // Runs only while the page, and so this view, lives.
    engine_->page->snapshot([this, position, sequence, completion = std::move(completion)](
                                std::unique_ptr<web_module::HeldPixels> held) {
        bool shown = false;
        Engine& e = *engine_;
        cairo_surface_t* surface = held && sequence > e.snapshotShown ? surfaceHolding(std::move(held)) : nullptr;
        if (surface) {
            // The engine's pixels are the image: nothing is encoded or copied.
            const double width = bounds().size.width;
            const int pixels = cairo_image_surface_get_width(surface);
            const double scale = width > 0 && pixels > 0 ? pixels / width : 1;
            if (auto image = UIImage::imageWithSurface(surface, scale)) {
                e.snapshotShown = sequence;
                pageImage_->setImage(image);
                pageImage_->setFrame(Rect{position, image->size()});
                setNeedsDisplay();
                screenMayHaveChanged();
                shown = true;
            }
        }
        if (surface) cairo_surface_destroy(surface);
        if (completion) completion(shown);
    });
}

std::string UIWebView::textShown() const {
    ORV_DCHECK_MAIN_THREAD();
    const std::string url = request();
    const std::string t = title();
    if (url.empty()) return t;
    return t.empty() ? url : url + " " + t;
}

}  // namespace orv
