#include "platform/web/UIWebView.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/foundation/JsonValue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebEngineInternal.h"
#include "platform/web/WebUserAgent.h"

namespace orv {

namespace {

const char kTag[] = "UIWebView";
// The script world of our own page scripts, apart from the page's own scripts.
const char kWorld[] = "orvianta";
const char kMessageHandler[] = "orvianta";
constexpr double kScriptWait = 2.0;
// A click report older than this no longer names the frame of a navigation.
constexpr double kClickReportLifetime = 2.0;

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

UIWebViewNavigationType navigationTypeOf(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return UIWebViewNavigationType::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return UIWebViewNavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return UIWebViewNavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return UIWebViewNavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return UIWebViewNavigationType::FormResubmitted;
        default: return UIWebViewNavigationType::Other;
    }
}

// The engine normalises what it is given ("http://h" becomes "http://h/"); both forms match.
bool sameUrl(const std::string& a, const std::string& b) {
    if (a == b) return true;
    return (a + "/" == b) || (b + "/" == a);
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
// as a turn of the loop's own work.
void screenMayHaveChanged() {
    RunLoop::main().post([] {});
}

// The registered agent as the engine takes it (an agent it refuses would leave the engine's
// own in place); "" keeps the engine's own.
std::string userAgentSetting(WebKitSettings* settings) {
    const std::string registered = UserDefaults::standardUserDefaults().stringForKey("UserAgent").value_or("");
    if (registered.empty()) return "";
    const char* own = webkit_settings_get_user_agent(settings);
    return webUserAgent(registered, own ? own : "");
}

}  // namespace

struct UIWebView::Engine {
    UIWebView* owner = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // Async results check this before they touch the view: it dies with the view.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    GCancellable* cancellable = g_cancellable_new();

    struct ClickReport {
        std::string frame;
        std::string href;
        double at = 0;
    };
    std::deque<ClickReport> clicks;
    std::vector<std::string> frames;          // documents of the committed page, main first
    std::deque<std::string> applicationLoads;  // URLs this view was asked to load
    std::string provisional;                   // the URL the main document is loading
    // Loads asked for while the request filter's rules compile, run once it is in place.
    std::deque<std::function<void()>> waitingLoads;
    uint64_t filterGeneration = 0;  // the latest setRequestFilter call
    bool filterPending = false;
    bool filterBroken = false;
    bool failed = false;                       // the current load failed (no finish call)
    bool loading = false;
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

    ~Engine() {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
        if (view) {
            g_signal_handlers_disconnect_by_data(view, this);
            WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
            g_signal_handlers_disconnect_by_data(content, this);
            webkit_web_view_stop_loading(view);
        }
        if (window) g_signal_handlers_disconnect_by_data(window, this);
        if (window) gtk_widget_destroy(window);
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
        const char* committed = webkit_web_view_get_uri(view);
        if (committed && *committed) all.push_back(committed);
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

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* self = static_cast<Engine*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        UIWebViewNavigation nav;
        nav.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        nav.navigationType = navigationTypeOf(webkit_navigation_action_get_navigation_type(action));
        nav.userGesture = webkit_navigation_action_is_user_gesture(action);
        nav.redirect = webkit_navigation_action_is_redirect(action);
        if (!nav.redirect && nav.navigationType == UIWebViewNavigationType::Other && self->takeApplicationLoad(nav.url))
            nav.fromApplication = true;
        else
            nav.initiators = self->initiatorsFor(nav.url, nav.redirect);
        // The delegate may let the view go; keep it until the answer is given.
        auto keep = std::static_pointer_cast<UIWebView>(self->owner->shared_from_this());
        auto delegate = keep->delegate();
        if (delegate) screenMayHaveChanged();
        bool allow = true;
        if (delegate) allow = delegate->webViewShouldStartLoadWithRequest(*keep, nav).value_or(true);
        if (!allow) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // There is one page per view: a link for a new window opens here.
            webkit_policy_decision_ignore(decision);
            self->applicationLoads.push_back(nav.url);
            webkit_web_view_load_uri(self->view, nav.url.c_str());
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<Engine*>(data);
        auto keep = std::static_pointer_cast<UIWebView>(self->owner->shared_from_this());
        screenMayHaveChanged();
        switch (event) {
            case WEBKIT_LOAD_STARTED: {
                self->failed = false;
                self->loading = true;
                if (auto d = keep->delegate()) d->webViewDidStartLoad(*keep);
                break;
            }
            case WEBKIT_LOAD_COMMITTED: {
                self->frames.clear();
                self->provisional.clear();
                // A new document starts at its top; one the engine puts back elsewhere says so.
                self->pagePosition = Point{0, 0};
                self->wantedOffset.reset();
                auto& scroll = static_cast<WebScrollView&>(*keep->scrollView_);
                scroll.followingPage = true;
                scroll.setContentOffset(scroll.minimumContentOffset());
                scroll.followingPage = false;
                break;
            }
            case WEBKIT_LOAD_FINISHED: {
                self->loading = false;
                if (!self->failed) {
                    keep->refreshSnapshot();
                    if (auto d = keep->delegate()) d->webViewDidFinishLoad(*keep);
                }
                break;
            }
            case WEBKIT_LOAD_REDIRECTED: {
                // The engine follows a server's redirect without a policy decision; the
                // delegate is asked here, and a refusal stops the load.
                const char* uri = webkit_web_view_get_uri(view);
                UIWebViewNavigation nav;
                nav.url = uri ? uri : "";
                nav.redirect = true;
                nav.initiators = self->initiatorsFor(nav.url, true);
                self->provisional = nav.url;
                if (auto d = keep->delegate())
                    if (!d->webViewShouldStartLoadWithRequest(*keep, nav).value_or(true))
                        webkit_web_view_stop_loading(view);
                break;
            }
            default: break;
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer data) {
        auto* self = static_cast<Engine*>(data);
        self->failed = true;
        self->loading = false;
        auto keep = std::static_pointer_cast<UIWebView>(self->owner->shared_from_this());
        Json info = Json::object();
        info[kUIWebViewErrorFailingURLKey] = failingUri ? failingUri : "";
        info["NSLocalizedDescription"] = error && error->message ? error->message : "";
        auto err = makeError(kUIWebViewErrorDomain, error ? error->code : 0, info);
        screenMayHaveChanged();
        if (auto d = keep->delegate()) d->webViewDidFailLoadWithError(*keep, err);
        // Handled: the engine's own error page would replace the document that was showing,
        // where the phone's view keeps it and only tells its delegate.
        return TRUE;
    }

    static void onTitle(GObject*, GParamSpec*, gpointer data) {
        auto* self = static_cast<Engine*>(data);
        if (!self->loading) self->owner->refreshSnapshot();
        screenMayHaveChanged();
    }

    // The page drew into its window (a script, an animation, a picture that came late): the
    // view follows with a snapshot, one at a time, so that a busy page cannot queue them up.
    static gboolean onDamage(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<Engine*>(data)->followPage();
        return FALSE;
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

    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<Engine*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        gchar* text = jsc_value_to_string(value);
        Json message = Json::parse(text, nullptr, false);
        g_free(text);
        if (!message.is_object()) return;
        const std::string kind = message.value("kind", "");
        const std::string frame = message.value("frame", "");
        if (kind == "frame") {
            if (message.value("top", false))
                self->frames.insert(self->frames.begin(), frame);
            else
                self->frames.push_back(frame);
        } else if (kind == "click") {
            self->clicks.push_back({frame, message.value("href", ""), RunLoop::main().now()});
        } else if (kind == "page") {
            // Our own scrolling comes back here too: only a place we do not know is news.
            const Point at{message.value("x", 0.0), message.value("y", 0.0)};
            const Size size{message.value("w", 0.0), message.value("h", 0.0)};
            const Size& known = self->owner->scrollView_->contentSize();
            if (!(at == self->pagePosition) || size.width != known.width || size.height != known.height)
                self->owner->syncWithPage({});
        }
    }
};

UIWebView::UIWebView() : UIWebView(Rect{}) {}

UIWebView::UIWebView(const Rect& frame) : UIView(frame) {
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
    WebKitWebContext* context = web_internal::context();
    if (!context) {
        if (WebEngine::start()) context = web_internal::context();
        if (!context) return;
    }
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    e.owner = this;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* reporter = webkit_user_script_new_for_world(
        kReporterScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(content, reporter);
    webkit_user_script_unref(reporter);
    webkit_user_content_manager_register_script_message_handler_in_world(content, kMessageHandler, kWorld);
    g_signal_connect(content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                     G_CALLBACK(Engine::onMessage), &e);
    WebKitSettings* settings = webkit_settings_new();
    const std::string agent = userAgentSetting(settings);
    if (!agent.empty()) webkit_settings_set_user_agent(settings, agent.c_str());
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    e.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                          "user-content-manager", content, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    e.window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(e.window), GTK_WIDGET(e.view));
    g_signal_connect(e.view, "decide-policy", G_CALLBACK(Engine::onDecidePolicy), &e);
    g_signal_connect(e.view, "load-changed", G_CALLBACK(Engine::onLoadChanged), &e);
    g_signal_connect(e.view, "load-failed", G_CALLBACK(Engine::onLoadFailed), &e);
    g_signal_connect(e.view, "notify::title", G_CALLBACK(Engine::onTitle), &e);
    g_signal_connect(e.window, "damage-event", G_CALLBACK(Engine::onDamage), &e);
    resizePage();
    gtk_widget_show_all(e.window);
}

void UIWebView::resizePage() {
    if (!engine_) return;
    const int w = std::max(1, int(bounds().size.width));
    const int h = std::max(1, int(bounds().size.height));
    gtk_widget_set_size_request(GTK_WIDGET(engine_->view), w, h);
    gtk_window_resize(GTK_WINDOW(engine_->window), w, h);
}

void UIWebView::setFrame(const Rect& frame) {
    UIView::setFrame(frame);
    resizePage();
}

void UIWebView::setBounds(const Rect& bounds) {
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

namespace {

struct FilterCall {
    std::weak_ptr<bool> alive;
    UIWebView::Engine* engine;
    uint64_t generation;
    std::string identifier;
};

}  // namespace

void UIWebView::setRequestFilter(const UIWebViewRequestFilter& filter) {
    if (!engine_) return;
    // Between two filters nothing loads: the old rules go now, loads wait for the new ones.
    webkit_user_content_manager_remove_all_filters(webkit_web_view_get_user_content_manager(engine_->view));
    const uint64_t generation = ++engine_->filterGeneration;
    engine_->filterBroken = false;
    engine_->filterPending = true;
    static WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(
        (Sandbox::temporaryDirectory() + "/web-filters").c_str());
    const std::string rules = filterRules(filter);
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    // The compiled rules stay with the view once added; the store's copy is removed at once.
    static uint64_t made = 0;
    auto* call = new FilterCall{engine_->alive, engine_.get(), generation, "rules-" + std::to_string(++made)};
    webkit_user_content_filter_store_save(
        store, call->identifier.c_str(), source, engine_->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<FilterCall> call(static_cast<FilterCall*>(data));
            GError* error = nullptr;
            WebKitUserContentFilter* made =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
            const std::string reason = error && error->message ? error->message : "";
            if (error) g_error_free(error);
            // The compiled rules live on in `made`; the store's copy is only scratch. The engine
            // insists on a callback even when nobody needs the answer.
            webkit_user_content_filter_store_remove(
                WEBKIT_USER_CONTENT_FILTER_STORE(source), call->identifier.c_str(), nullptr,
                [](GObject* store, GAsyncResult* removed, gpointer) {
                    webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), removed,
                                                                   nullptr);
                },
                nullptr);
            if (call->alive.expired() || call->generation != call->engine->filterGeneration) {
                if (made) webkit_user_content_filter_unref(made);
                return;
            }
            Engine& e = *call->engine;
            e.filterPending = false;
            if (made) {
                webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(e.view), made);
                webkit_user_content_filter_unref(made);
            } else {
                logWarning(kTag, "request filter refused by the engine: " + reason);
                e.filterBroken = true;
            }
            auto waiting = std::move(e.waitingLoads);
            for (auto& load : waiting) load();
        },
        call);
    g_bytes_unref(source);
}

void UIWebView::startLoad(std::function<void()> load, const std::string& url) {
    if (engine_->filterPending) {
        engine_->waitingLoads.push_back(std::move(load));
        return;
    }
    if (engine_->filterBroken) return failLater(url, "WebRequestFilterUnavailable");
    load();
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
    if (!engine_) return failLater(url, "WebEngineUnavailable");
    startLoad([this, url] {
        engine_->applicationLoads.push_back(url);
        engine_->provisional = url;
        webkit_web_view_load_uri(engine_->view, url.c_str());
    }, url);
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    if (!engine_) return;
    startLoad([this, html, baseURL] {
        engine_->applicationLoads.push_back(baseURL.empty() ? "about:blank" : baseURL);
        engine_->provisional = baseURL;
        webkit_web_view_load_html(engine_->view, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    }, baseURL);
}

void UIWebView::stopLoading() {
    if (!engine_) return;
    engine_->waitingLoads.clear();
    webkit_web_view_stop_loading(engine_->view);
}

void UIWebView::reload() {
    if (engine_) webkit_web_view_reload(engine_->view);
}

void UIWebView::goBack() {
    if (engine_) webkit_web_view_go_back(engine_->view);
}

void UIWebView::goForward() {
    if (engine_) webkit_web_view_go_forward(engine_->view);
}

bool UIWebView::canGoBack() const { return engine_ && webkit_web_view_can_go_back(engine_->view); }

bool UIWebView::canGoForward() const { return engine_ && webkit_web_view_can_go_forward(engine_->view); }

bool UIWebView::isLoading() const { return engine_ && webkit_web_view_is_loading(engine_->view); }

std::string UIWebView::request() const {
    if (!engine_) return "";
    const char* uri = webkit_web_view_get_uri(engine_->view);
    return uri ? uri : "";
}

std::string UIWebView::title() const {
    if (!engine_) return "";
    const char* t = webkit_web_view_get_title(engine_->view);
    return t ? t : "";
}

namespace {

struct ScriptCall {
    std::weak_ptr<bool> alive;
    std::function<void(std::optional<std::string>)> completion;
};

}  // namespace

void UIWebView::evaluateJavaScript(const std::string& script,
                                   std::function<void(std::optional<std::string>)> completion) {
    evaluateInWorld(script, nullptr, std::move(completion));
}

void UIWebView::evaluateInWorld(const std::string& script, const char* world,
                                std::function<void(std::optional<std::string>)> completion) {
    if (!engine_) {
        if (completion) completion(std::nullopt);
        return;
    }
    auto* call = new ScriptCall{engine_->alive, std::move(completion)};
    webkit_web_view_evaluate_javascript(
        engine_->view, script.c_str(), gssize(script.size()), world, nullptr, engine_->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::optional<std::string> text;
            if (value) {
                if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                    gchar* s = jsc_value_to_string(value);
                    text = s ? s : "";
                    g_free(s);
                } else {
                    text = "";
                }
                g_object_unref(value);
            }
            if (error) g_error_free(error);
            if (call->alive.expired()) return;
            if (call->completion) call->completion(std::move(text));
        },
        call);
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    if (!engine_) return "";
    auto done = std::make_shared<bool>(false);
    auto out = std::make_shared<std::string>();
    evaluateJavaScript(script, [done, out](std::optional<std::string> text) {
        *done = true;
        *out = text.value_or("");
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kScriptWait);
    GMainContext* context = g_main_context_default();
    while (!*done && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(context, FALSE)) g_usleep(500);
    return *out;
}

void UIWebView::clickAtPoint(const Point& point) {
    if (!engine_) return;
    GtkWidget* widget = GTK_WIDGET(engine_->view);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) return;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    const GdkEventType types[] = {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
    for (GdkEventType type : types) {
        GdkEvent* event = gdk_event_new(type);
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.window = GDK_WINDOW(g_object_ref(window));
            event->motion.x = point.x;
            event->motion.y = point.y;
            event->motion.time = GDK_CURRENT_TIME;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(window));
            event->button.x = point.x;
            event->button.y = point.y;
            event->button.button = 1;
            event->button.time = GDK_CURRENT_TIME;
            if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
        }
        gdk_event_set_device(event, pointer);
        gtk_widget_event(widget, event);
        gdk_event_free(event);
    }
}

void UIWebView::setScalesPageToFit(bool on) {
    scalesPageToFit_ = on;
    // Pages are laid out at the view's width already; fitting needs no zoom beyond that.
}

std::shared_ptr<UIImage> UIWebView::snapshot() const { return pageImage_->image(); }

namespace {

struct SnapshotCall {
    std::weak_ptr<bool> alive;
    UIWebView* view;
    Point position;  // the page's scroll position it shows
    uint64_t sequence;
    std::function<void(bool)> completion;
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void UIWebView::refreshSnapshot(std::function<void(bool)> completion) {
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
    auto* call = new SnapshotCall{engine_->alive, this, position, ++engine_->snapshotsAsked, std::move(completion)};
    webkit_web_view_get_snapshot(
        engine_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, engine_->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (call->alive.expired()) {
                if (surface) cairo_surface_destroy(surface);
                return;
            }
            bool shown = false;
            Engine& e = *call->view->engine_;
            if (surface && call->sequence > e.snapshotShown) {
                std::string png;
                if (cairo_surface_write_to_png_stream(surface, appendBytes, &png) == CAIRO_STATUS_SUCCESS) {
                    const double width = call->view->bounds().size.width;
                    const int pixels = cairo_image_surface_get_width(surface);
                    const double scale = width > 0 && pixels > 0 ? pixels / width : 1;
                    if (auto image = UIImage::imageWithData(std::move(png), scale)) {
                        e.snapshotShown = call->sequence;
                        call->view->pageImage_->setImage(image);
                        call->view->pageImage_->setFrame(Rect{call->position, image->size()});
                        call->view->setNeedsDisplay();
                        screenMayHaveChanged();
                        shown = true;
                    }
                }
            }
            if (surface) cairo_surface_destroy(surface);
            if (call->completion) call->completion(shown);
        },
        call);
}

std::string UIWebView::textShown() const {
    const std::string url = request();
    const std::string t = title();
    if (url.empty()) return t;
    return t.empty() ? url : url + " " + t;
}

}  // namespace orv
