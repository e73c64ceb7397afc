// The engine module: WebKitGTK with GTK 3, each page in an offscreen window on the X display.
// Built as a shared library of its own and loaded on first use (platform/web/WebEngineModule.h);
// it holds every call into the engine and no rule of the web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/web/WebEngineModule.h"
#include "platform/web/engine/GtkDesktopWindow.h"

namespace orv::web_module {

namespace {

// Drives the default GLib main context from the main run loop.
class GLibContextSource final : public RunLoop::ExternalSource {
public:
    explicit GLibContextSource(GMainContext* context) : context_(context) {}

    bool dispatchReady() override {
        // Bounded, so that a page that keeps the engine busy cannot starve the loop's own work.
        bool ran = false;
        for (int i = 0; i < 64 && g_main_context_iteration(context_, FALSE); ++i) ran = true;
        return ran;
    }

    void wait(double seconds) override {
        if (!g_main_context_acquire(context_)) return;
        gint priority = 0;
        g_main_context_prepare(context_, &priority);
        gint timeout = -1;
        gint count = 0;
        for (;;) {
            count = g_main_context_query(context_, priority, &timeout, fds_.data(), gint(fds_.size()));
            if (count <= gint(fds_.size())) break;
            fds_.resize(size_t(count));
        }
        if (seconds >= 0) {
            const gint limit = gint(std::ceil(seconds * 1000));
            timeout = timeout < 0 ? limit : std::min(timeout, limit);
        }
        g_poll(fds_.data(), guint(count), timeout);
        if (g_main_context_check(context_, priority, fds_.data(), count)) g_main_context_dispatch(context_);
        g_main_context_release(context_);
    }

    void wakeUp() override { g_main_context_wakeup(context_); }

private:
    GMainContext* context_;
    std::vector<GPollFD> fds_ = std::vector<GPollFD>(16);
};

int32_t navigationTypeOf(WebKitNavigationType type) {
    // UIWebViewNavigationType's values.
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return 0;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return 1;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return 2;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return 3;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return 4;
        default: return 5;
    }
}

template <typename Completion>
struct Call {
    std::weak_ptr<bool> alive;
    Completion completion;
};

class WebKitPage final : public Page {
public:
    WebKitPage(WebKitWebContext* context, PageClient& client, const PageSetup& setup) : client_(client) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        if (!setup.reporterScript.empty()) {
            WebKitUserScript* reporter = webkit_user_script_new_for_world(
                setup.reporterScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, setup.world.c_str(), nullptr, nullptr);
            webkit_user_content_manager_add_script(content, reporter);
            webkit_user_script_unref(reporter);
            webkit_user_content_manager_register_script_message_handler_in_world(
                content, setup.messageHandler.c_str(), setup.world.c_str());
            g_signal_connect(content, ("script-message-received::" + setup.messageHandler).c_str(),
                             G_CALLBACK(onMessage), this);
        }
        WebKitSettings* settings = webkit_settings_new();
        if (!setup.userAgent.empty()) webkit_settings_set_user_agent(settings, setup.userAgent.c_str());
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                             "user-content-manager", content, nullptr));
        g_object_unref(settings);
        g_object_unref(content);
        window_ = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(view_, "notify::title", G_CALLBACK(onTitle), this);
        g_signal_connect(window_, "damage-event", G_CALLBACK(onDamage), this);
        resize(1, 1);
        gtk_widget_show_all(window_);
    }

    ~WebKitPage() override {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
        webkit_web_view_stop_loading(view_);
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }

    void loadUri(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }
    void loadHtml(const std::string& html, const std::string& baseUrl) override {
        webkit_web_view_load_html(view_, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
    }
    void stopLoading() override { webkit_web_view_stop_loading(view_); }
    void reload() override { webkit_web_view_reload(view_); }
    void goBack() override { webkit_web_view_go_back(view_); }
    void goForward() override { webkit_web_view_go_forward(view_); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(view_); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(view_); }
    bool isLoading() const override { return webkit_web_view_is_loading(view_); }
    std::string uri() const override {
        const char* uri = webkit_web_view_get_uri(view_);
        return uri ? uri : "";
    }
    std::string title() const override {
        const char* t = webkit_web_view_get_title(view_);
        return t ? t : "";
    }

    void evaluate(const std::string& script, const std::string& world,
                  std::function<void(std::optional<std::string>)> completion) override {
        using ScriptCall = Call<std::function<void(std::optional<std::string>)>>;
        auto* call = new ScriptCall{alive_, std::move(completion)};
        webkit_web_view_evaluate_javascript(
            view_, script.c_str(), gssize(script.size()), world.empty() ? nullptr : world.c_str(), nullptr,
            cancellable_,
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

    void click(double x, double y) override {
        GtkWidget* widget = GTK_WIDGET(view_);
        GdkWindow* window = gtk_widget_get_window(widget);
        if (!window) return;
        GdkDisplay* display = gdk_window_get_display(window);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        const GdkEventType types[] = {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
        for (GdkEventType type : types) {
            GdkEvent* event = gdk_event_new(type);
            if (type == GDK_MOTION_NOTIFY) {
                event->motion.window = GDK_WINDOW(g_object_ref(window));
                event->motion.x = x;
                event->motion.y = y;
                event->motion.time = GDK_CURRENT_TIME;
            } else {
                event->button.window = GDK_WINDOW(g_object_ref(window));
                event->button.x = x;
                event->button.y = y;
                event->button.button = 1;
                event->button.time = GDK_CURRENT_TIME;
                if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
            }
            gdk_event_set_device(event, pointer);
            gtk_widget_event(widget, event);
            gdk_event_free(event);
        }
    }

    void resize(int width, int height) override {
        gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
        gtk_window_resize(GTK_WINDOW(window_), width, height);
    }

    void snapshot(std::function<void(_cairo_surface*)> completion) override {
        using SnapshotCall = Call<std::function<void(_cairo_surface*)>>;
        auto* call = new SnapshotCall{alive_, std::move(completion)};
        webkit_web_view_get_snapshot(
            view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
                cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (call->alive.expired() || !call->completion) {
                    if (surface) cairo_surface_destroy(surface);
                    return;
                }
                call->completion(surface);
            },
            call);
    }

    void removeContentRules() override {
        webkit_user_content_manager_remove_all_filters(webkit_web_view_get_user_content_manager(view_));
    }

    void addContentRules(const std::string& storeDirectory, const std::string& name, const std::string& rules,
                         std::function<bool()> stillWanted,
                         std::function<void(bool, const std::string&)> completion) override {
        struct RulesCall {
            std::weak_ptr<bool> alive;
            WebKitPage* page;
            std::string name;
            std::function<bool()> stillWanted;
            std::function<void(bool, const std::string&)> completion;
        };
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeDirectory.c_str());
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        auto* call = new RulesCall{alive_, this, name, std::move(stillWanted), std::move(completion)};
        webkit_user_content_filter_store_save(
            store, name.c_str(), source, cancellable_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<RulesCall> call(static_cast<RulesCall*>(data));
                auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
                GError* error = nullptr;
                WebKitUserContentFilter* made = webkit_user_content_filter_store_save_finish(store, result, &error);
                const std::string reason = error && error->message ? error->message : "";
                if (error) g_error_free(error);
                // The compiled rules live on in `made`; the store's copy is only scratch. The
                // engine insists on a callback even when nobody needs the answer; the store
                // goes with it.
                webkit_user_content_filter_store_remove(
                    store, call->name.c_str(), nullptr,
                    [](GObject* store, GAsyncResult* removed, gpointer) {
                        webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store),
                                                                       removed, nullptr);
                        g_object_unref(store);
                    },
                    nullptr);
                const bool wanted = !call->alive.expired() && (!call->stillWanted || call->stillWanted());
                if (made && wanted)
                    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(call->page->view_),
                                                           made);
                if (made) webkit_user_content_filter_unref(made);
                if (wanted && call->completion) call->completion(made != nullptr, reason);
            },
            call);
        g_bytes_unref(source);
    }

private:
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        Navigation nav;
        nav.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        nav.type = navigationTypeOf(webkit_navigation_action_get_navigation_type(action));
        nav.userGesture = webkit_navigation_action_is_user_gesture(action);
        nav.redirect = webkit_navigation_action_is_redirect(action);
        nav.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        // The decision outlives a client that lets the page go.
        g_object_ref(decision);
        if (self->client_.decideNavigation(nav))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
        return TRUE;
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        switch (event) {
            case WEBKIT_LOAD_STARTED: self->client_.loadStarted(); break;
            case WEBKIT_LOAD_COMMITTED: self->client_.loadCommitted(); break;
            case WEBKIT_LOAD_FINISHED: self->client_.loadFinished(); break;
            case WEBKIT_LOAD_REDIRECTED: {
                const char* uri = webkit_web_view_get_uri(view);
                if (!self->client_.loadRedirected(uri ? uri : "")) webkit_web_view_stop_loading(view);
                break;
            }
            default: break;
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer data) {
        static_cast<WebKitPage*>(data)->client_.loadFailed(failingUri ? failingUri : "", error ? error->code : 0,
                                                           error && error->message ? error->message : "");
        // Handled: the engine's own error page would replace the document that was showing,
        // where the phone's view keeps it and only tells its delegate.
        return TRUE;
    }

    static void onTitle(GObject*, GParamSpec*, gpointer data) { static_cast<WebKitPage*>(data)->client_.titleChanged(); }

    static gboolean onDamage(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<WebKitPage*>(data)->client_.drew();
        return FALSE;
    }

    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        gchar* text = jsc_value_to_string(value);
        const std::string message = text ? text : "";
        g_free(text);
        static_cast<WebKitPage*>(data)->client_.messageReceived(message);
    }

    PageClient& client_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    // Async results check this before they touch the page: it dies with the page.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    GCancellable* cancellable_ = g_cancellable_new();
};

class WebKitEngine final : public Engine {
public:
    bool start(const EngineSetup& setup, std::string* error) override {
        if (!gtk_init_check(nullptr, nullptr)) {
            const char* display = std::getenv("DISPLAY");
            if (error) *error = std::string("GTK cannot open the display ") + (display ? display : "");
            return false;
        }
        WebKitWebsiteDataManager* manager =
            webkit_website_data_manager_new("base-data-directory", setup.dataDirectory.c_str(),
                                            "base-cache-directory", setup.cacheDirectory.c_str(), nullptr);
        if (!setup.refusingProxy.empty()) {
            // Loopback requests go straight; everything else goes to a proxy on this machine
            // that answers nothing, so it never leaves.
            const gchar* const direct[] = {"localhost", "127.0.0.0/8", "::1", nullptr};
            WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(setup.refusingProxy.c_str(), direct);
            webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
            webkit_network_proxy_settings_free(proxy);
        }
        context_ = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context_);
        webkit_cookie_manager_set_persistent_storage(cookies, setup.cookieFile.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
        webkit_web_context_set_sandbox_enabled(context_, TRUE);
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        return true;
    }

    std::shared_ptr<RunLoop::ExternalSource> mainContextSource() override {
        return std::make_shared<GLibContextSource>(g_main_context_default());
    }

    void spinUntil(const std::function<bool()>& done, double seconds) override {
        const gint64 deadline = g_get_monotonic_time() + gint64(seconds * 1e6);
        GMainContext* context = g_main_context_default();
        while (!done() && g_get_monotonic_time() < deadline)
            if (!g_main_context_iteration(context, FALSE)) g_usleep(500);
    }

    std::string defaultUserAgent() override {
        WebKitSettings* settings = webkit_settings_new();
        std::string agent = webkit_settings_get_user_agent(settings);
        g_object_unref(settings);
        return agent;
    }

    std::unique_ptr<Page> makePage(PageClient& client, const PageSetup& setup) override {
        return std::make_unique<WebKitPage>(context_, client, setup);
    }

    void allCookies(std::function<void(std::vector<WebCookie>)> completion) override {
        using Listing = std::function<void(std::vector<WebCookie>)>;
        webkit_cookie_manager_get_all_cookies(
            webkit_web_context_get_cookie_manager(context_), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Listing> done(static_cast<Listing*>(data));
                GList* cookies =
                    webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                std::vector<WebCookie> out;
                for (GList* l = cookies; l; l = l->next) {
                    auto* c = static_cast<SoupCookie*>(l->data);
                    out.push_back({soup_cookie_get_name(c), soup_cookie_get_value(c), soup_cookie_get_domain(c),
                                   soup_cookie_get_path(c)});
                }
                g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
                if (*done) (*done)(std::move(out));
            },
            new Listing(std::move(completion)));
    }

    void deleteCookies(const std::vector<WebCookie>& cookies, std::function<void()> completion) override {
        struct Countdown {
            size_t left = 1;
            std::function<void()> completion;
            void done() {
                if (--left > 0) return;
                if (completion) completion();
                delete this;
            }
        };
        auto* countdown = new Countdown{1, std::move(completion)};
        WebKitCookieManager* manager = webkit_web_context_get_cookie_manager(context_);
        for (const WebCookie& c : cookies) {
            SoupCookie* cookie = soup_cookie_new(c.name.c_str(), c.value.c_str(), c.domain.c_str(), c.path.c_str(), -1);
            ++countdown->left;
            webkit_cookie_manager_delete_cookie(
                manager, cookie, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                    static_cast<Countdown*>(data)->done();
                },
                countdown);
            soup_cookie_free(cookie);
        }
        countdown->done();
    }

    void deleteAllCookies(std::function<void()> completion) override {
        using Done = std::function<void()>;
        webkit_website_data_manager_clear(
            webkit_web_context_get_website_data_manager(context_), WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Done> done(static_cast<Done*>(data));
                webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
                if (*done) (*done)();
            },
            new Done(std::move(completion)));
    }

    bool canOpenXDisplay(const std::string& name) override { return canOpenXDisplayNamed(name); }
    bool displayWorkArea(int& widthPixels, int& heightPixels) override {
        return displayWorkAreaPixels(widthPixels, heightPixels);
    }

    std::unique_ptr<Window> makeWindow(WindowClient& client, const std::string& title, int widthPixels,
                                       int heightPixels) override {
        return makeGtkDesktopWindow(client, title, widthPixels, heightPixels);
    }

private:
    WebKitWebContext* context_ = nullptr;
};

}  // namespace

}  // namespace orv::web_module

extern "C" __attribute__((visibility("default"))) orv::web_module::Engine* orv_web_engine() {
    // Lives as long as the engine's processes: never destroyed.
    static auto* engine = new orv::web_module::WebKitEngine();
    return engine;
}
