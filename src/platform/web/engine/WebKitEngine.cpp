// The engine module: WebKitGTK on the toolkit module's GTK 3, each page in an offscreen window
// on the X display. Built as a shared library of its own and loaded when the first web view is
// made (platform/web/WebEngineModule.h); it holds every call into the engine and no rule of
// the web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/web/WebEngineModule.h"

namespace orv::web_module {

namespace {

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

// A snapshot's pixels, held by the engine's image surface.
class SurfacePixels final : public HeldPixels {
public:
    // Takes over the reference of an ARGB32 or RGB24 image surface, flushed.
    explicit SurfacePixels(cairo_surface_t* surface) : surface_(surface) {}
    ~SurfacePixels() override { cairo_surface_destroy(surface_); }
    SurfacePixels(const SurfacePixels&) = delete;
    SurfacePixels& operator=(const SurfacePixels&) = delete;

    PixelBuffer pixels() const override {
        return PixelBuffer{cairo_image_surface_get_data(surface_), cairo_image_surface_get_width(surface_),
                           cairo_image_surface_get_height(surface_), cairo_image_surface_get_stride(surface_),
                           cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24};
    }

private:
    cairo_surface_t* surface_;
};

// The snapshot's pixels, taking over its reference; any other kind of surface, or another
// format, is painted into an ARGB32 image first. Null when it holds none.
std::unique_ptr<HeldPixels> heldPixelsOf(cairo_surface_t* surface) {
    if (!surface) return nullptr;
    const bool image = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
    const cairo_format_t format = image ? cairo_image_surface_get_format(surface) : CAIRO_FORMAT_INVALID;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && format != CAIRO_FORMAT_ARGB32 &&
        format != CAIRO_FORMAT_RGB24) {
        cairo_surface_t* mapped = cairo_surface_map_to_image(surface, nullptr);
        cairo_surface_t* converted = nullptr;
        if (cairo_surface_status(mapped) == CAIRO_STATUS_SUCCESS) {
            converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(mapped),
                                                   cairo_image_surface_get_height(mapped));
            cairo_t* cr = cairo_create(converted);
            cairo_set_source_surface(cr, mapped, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cairo_surface_unmap_image(surface, mapped);
        cairo_surface_destroy(surface);
        surface = converted;
        if (!surface) return nullptr;
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The pixels may still be in the engine's cache: written out once, before they are shared.
    cairo_surface_flush(surface);
    return std::make_unique<SurfacePixels>(surface);
}

// What a page asks of its embedder that a browser would put to a person in a dialog of the
// toolkit, answered at once: nothing prints, no file or colour is chosen, no permission
// (location, notifications, camera, pointer lock, storage, ...) is given, and no page takes
// the screen. The engine's own answers would show the dialogs, the print dialog in a nested
// main loop that holds the whole application until someone closes it, and there is nobody to
// close it. Connected to every view the engine makes, for its whole life: a view kept for a
// later page still runs its document's scripts. Script dialogs (alert, confirm, prompt) go to
// the page's owner (WebKitPage); the engine's own would be drawn over the offscreen page, where
// nobody sees it, and take every click meant for the page.
gboolean refusePrint(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

gboolean refuseFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean refuseColorChooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer) {
    webkit_color_chooser_request_cancel(request);
    return TRUE;
}

gboolean refusePermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean refuseFullscreen(WebKitWebView*, gpointer) { return TRUE; }

// For a view no page owns (the local files' holder, a kept view): its scripts' dialogs are
// answered as cancelled at once. A document that asks again at once after each answer (a
// dialog loop its page left behind) would hold its process's one thread for good, and with it
// every page that shares the process: a view that asks that often has its process ended (the
// local files' holder makes a new one).
constexpr int kUnownedDialogsPerSecond = 200;

gboolean cancelScriptDialog(WebKitWebView* view, WebKitScriptDialog*, gpointer) {
    struct Asks {
        gint64 since = 0;
        int count = 0;
    };
    static const GQuark key = g_quark_from_static_string("orvianta-unowned-dialogs");
    auto* asks = static_cast<Asks*>(g_object_get_qdata(G_OBJECT(view), key));
    if (!asks) {
        asks = new Asks;
        g_object_set_qdata_full(G_OBJECT(view), key, asks, [](gpointer data) { delete static_cast<Asks*>(data); });
    }
    const gint64 now = g_get_monotonic_time();
    if (now - asks->since > G_USEC_PER_SEC) {
        asks->since = now;
        asks->count = 0;
    }
    if (++asks->count == kUnownedDialogsPerSecond) {
        // Once the signal has returned, unless the view went meanwhile.
        auto** spinning = new WebKitWebView*(view);
        g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(spinning));
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto** held = static_cast<WebKitWebView**>(data);
                if (*held) {
                    g_object_remove_weak_pointer(G_OBJECT(*held), reinterpret_cast<gpointer*>(held));
                    webkit_web_view_terminate_web_process(*held);
                }
                delete held;
                return G_SOURCE_REMOVE;
            },
            spinning);
    }
    return TRUE;
}

// The engine tells a script dialog's message but not which frame asked, and a page may hold
// frames of other sites. A script set into every frame before any of the frame's own scripts
// runs has its alert, confirm and prompt put the frame's origin before the message, after a
// mark: "\1" + a secret of the page + "\1" + origin + "\1" + message. The frame's scripts
// cannot reach the functions it replaced, nor read the secret, nor change what it reads the
// origin from (the location's own, unforgeable, taken when the frame's window was made); a
// dialog asked without the mark (from a frame the script did not reach) tells no origin.
std::string dialogOriginScript(const std::string& secret) {
    return R"JS((function () {
  'use strict';
  var w = window, apply = Reflect.apply, location = w.location;
  var originOf = (Object.getOwnPropertyDescriptor(location, 'origin') ||
                  Object.getOwnPropertyDescriptor(Location.prototype, 'origin')).get;
  var mark = '\u0001' + ')JS" + secret + R"JS(' + '\u0001';
  var replace = function (name) {
    var original = w[name];
    if (typeof original !== 'function') return;
    var asks = {
      [name]: function (message, defaultText) {
        // As the functions read their message: none is "", and undefined is "" but for alert's.
        var text = arguments.length === 0 || (message === undefined && name !== 'alert') ? '' : `${message}`;
        var marked = mark + apply(originOf, location, []) + '\u0001' + text;
        return name === 'prompt' ? apply(original, w, [marked, arguments.length > 1 ? defaultText : undefined])
                                 : apply(original, w, [marked]);
      }
    }[name];
    Object.defineProperty(w, name, {value: asks, writable: true, enumerable: true, configurable: true});
  };
  replace('alert');
  replace('confirm');
  replace('prompt');
})();)JS";
}

// A secret of 128 random bits, in hexadecimal.
std::string randomSecret() {
    std::string secret;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", g_random_int());
        secret += part;
    }
    return secret;
}

// Splits a marked message (dialogOriginScript) into the asking frame's origin and the message;
// a message without the page's mark stays whole, with no origin.
void readDialogOrigin(const std::string& secret, std::string& message, std::string& origin) {
    const std::string mark = "\1" + secret + "\1";
    if (message.compare(0, mark.size(), mark) != 0) return;
    const size_t end = message.find('\1', mark.size());
    if (end == std::string::npos) return;
    origin = message.substr(mark.size(), end - mark.size());
    message.erase(0, end + 1);
}

// Sets the owner's answer on a dialog of the engine.
void setScriptDialogAnswer(WebKitScriptDialog* dialog, bool confirmed, const std::string& text) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            if (confirmed) webkit_script_dialog_prompt_set_text(dialog, text.c_str());
            break;
        default: break;
    }
}

void refuseDialogsAndPermissions(WebKitWebView* view) {
    g_signal_connect(view, "print", G_CALLBACK(refusePrint), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(refuseFileChooser), nullptr);
    g_signal_connect(view, "run-color-chooser", G_CALLBACK(refuseColorChooser), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(refusePermission), nullptr);
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(refuseFullscreen), nullptr);
}

class LocalFilesProcess;

template <typename Completion>
struct Call {
    std::weak_ptr<bool> alive;
    Completion completion;
    LocalFilesProcess* prepared;  // see WebKitPage's `prepared`
};

// Rules compiled lately, by their text: pages of one guide all take the same, and compiling
// them again would hold each page's first load back.
class CompiledRules {
public:
    static constexpr size_t kKept = 4;

    // A new reference to the rules compiled from this text, or null.
    WebKitUserContentFilter* find(const std::string& rules) const {
        for (const auto& [text, filter] : kept_)
            if (text == rules) return webkit_user_content_filter_ref(filter);
        return nullptr;
    }

    void add(const std::string& rules, WebKitUserContentFilter* filter) {
        if (WebKitUserContentFilter* known = find(rules)) return webkit_user_content_filter_unref(known);
        if (kept_.size() == kKept) {
            webkit_user_content_filter_unref(kept_.front().second);
            kept_.erase(kept_.begin());
        }
        kept_.emplace_back(rules, webkit_user_content_filter_ref(filter));
    }

private:
    std::vector<std::pair<std::string, WebKitUserContentFilter*>> kept_;
};

CompiledRules& compiledRules() {
    static auto* rules = new CompiledRules();  // as long as the engine: never destroyed
    return *rules;
}

// A page's view in its offscreen window.
struct PageView {
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
};

// The page process kept for local files (WebEngineModule.h): a hidden page holds it, and the
// views of local-file pages let go are kept for the next ones (a new view costs that process a
// new page, drawn empty at its size, before it can load anything). The holder's document has a
// file URL, so that to the engine's choice of process a related page's files are of the same
// site as what that process shows, and stay in it.
class LocalFilesProcess {
public:
    // An opening of a guide makes two pages: the one shown and the next.
    static constexpr size_t kKeptViews = 2;

    explicit LocalFilesProcess(WebKitWebContext* context) : context_(context) {}

    // The page to make local-file pages related to; made anew when none holds a process.
    WebKitWebView* holder() {
        if (!view_) make();
        return view_;
    }
    // Counts the processes made: views of an ended one are not kept.
    uint64_t generation() const { return generation_; }

    // Makes the process on an idle turn of the loop, unless there is one.
    void prepareSoon() {
        if (view_ || prepareAsked_) return;
        prepareAsked_ = true;
        g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer data) -> gboolean {
                static_cast<LocalFilesProcess*>(data)->holder();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
    }

    void make() {
        view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, nullptr)));
        refuseDialogsAndPermissions(view_);
        g_signal_connect(view_, "script-dialog", G_CALLBACK(cancelScriptDialog), this);
        ++generation_;
        served_ = false;
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onTerminated), this);
        webkit_web_view_load_html(view_, "<!DOCTYPE html><title></title>", "file:///");
    }

    // A kept view of the present process, if there is one (else none: a null view).
    PageView takeKept() {
        if (kept_.empty()) return {};
        PageView page = kept_.back();
        kept_.pop_back();
        g_signal_handlers_disconnect_by_data(page.view, this);
        // The earlier page's rules go with it; the new one sets its own.
        webkit_user_content_manager_remove_all_filters(webkit_web_view_get_user_content_manager(page.view));
        return page;
    }

    // Keeps a view that its page let go (stripped of that page's scripts and handlers; its
    // rules stay while it waits) when it is of the present process and there is room; else it
    // goes. Meanwhile its document goes nowhere.
    void keep(PageView page, uint64_t generation) {
        if (generation != generation_ || !view_ || kept_.size() >= kKeptViews) {
            gtk_widget_destroy(page.window);
            return;
        }
        g_signal_connect(page.view, "decide-policy", G_CALLBACK(refuseNavigation), this);
        g_signal_connect(page.view, "script-dialog", G_CALLBACK(cancelScriptDialog), this);
        kept_.push_back(page);
    }

private:
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) static_cast<LocalFilesProcess*>(data)->served_ = true;
    }

    static gboolean refuseNavigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
        auto* self = static_cast<LocalFilesProcess*>(data);
        g_signal_handlers_disconnect_by_data(view, self);
        self->view_ = nullptr;
        auto dead = std::make_unique<std::vector<GtkWidget*>>();
        dead->push_back(GTK_WIDGET(view));
        for (const PageView& page : self->kept_) dead->push_back(page.window);
        self->kept_.clear();
        // Let go of the views once the signal has returned.
        g_idle_add(
            [](gpointer data) -> gboolean {
                std::unique_ptr<std::vector<GtkWidget*>> widgets(static_cast<std::vector<GtkWidget*>*>(data));
                gtk_widget_destroy(widgets->front());
                g_object_unref(widgets->front());
                for (size_t i = 1; i < widgets->size(); ++i) gtk_widget_destroy((*widgets)[i]);
                return G_SOURCE_REMOVE;
            },
            dead.release());
        // A process that came up and ended (a crash, a page that ran out of memory) is made
        // again at once; one that never came up waits for the next page that asks, so that a
        // process that cannot start is not started over and over.
        if (self->served_) self->make();
    }

    WebKitWebContext* context_;
    WebKitWebView* view_ = nullptr;
    bool prepareAsked_ = false;
    uint64_t generation_ = 0;
    bool served_ = false;
    std::vector<PageView> kept_;
};

class WebKitPage final : public Page {
public:
    // `localFiles`: the process this page shares, null for one of its own; `prepared`: the one
    // to make once this page (of its own) showed its first picture.
    WebKitPage(WebKitWebContext* context, LocalFilesProcess* localFiles, LocalFilesProcess* prepared,
               PageClient& client, const PageSetup& setup)
        : client_(client), localFiles_(localFiles), prepared_(prepared) {
        const PageView kept = localFiles ? localFiles->takeKept() : PageView{};
        if (localFiles) generation_ = localFiles->generation();
        WebKitUserContentManager* content =
            kept.view ? WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(kept.view)))
                      : webkit_user_content_manager_new();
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
            messageHandler_ = setup.messageHandler;
            world_ = setup.world;
        }
        WebKitUserScript* dialogOrigins = webkit_user_script_new(
            dialogOriginScript(dialogSecret_).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, dialogOrigins);
        webkit_user_script_unref(dialogOrigins);
        WebKitSettings* settings = webkit_settings_new();
        if (!setup.userAgent.empty()) webkit_settings_set_user_agent(settings, setup.userAgent.c_str());
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        content_ = content;
        if (kept.view) {
            view_ = kept.view;
            window_ = kept.window;
            webkit_web_view_set_settings(view_, settings);
            g_object_unref(settings);
            // It keeps the size it had; a page of the same size draws nothing anew.
            sized_ = true;
            takenOver_ = true;
            connect();
        } else if (localFiles) {
            // Made on the first load: a new page costs the shared process work that would
            // otherwise come before the loads of the pages already there.
            settings_ = settings;
        } else {
            settings_ = settings;
            makeView(context, nullptr);
        }
    }

    ~WebKitPage() override {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
        // Dialogs still waiting are answered as cancelled: their scripts run on.
        for (const auto& waiting : dialogs_) {
            if (waiting->answered) continue;
            waiting->answered = true;
            webkit_script_dialog_close(waiting->dialog);
            webkit_script_dialog_unref(waiting->dialog);
        }
        WebKitUserContentManager* content = content_;
        if (!view_) {
            g_signal_handlers_disconnect_by_data(content, this);
            g_object_unref(content);
            g_object_unref(settings_);
            return;
        }
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(content, this);
        const bool wasLoading = webkit_web_view_is_loading(view_);
        webkit_web_view_stop_loading(view_);
        g_signal_handlers_disconnect_by_data(window_, this);
        // A view that is still loading would report that load to its next page: it goes.
        if (localFiles_ && runaway_) {
            // Its script, answered at once without end, holds the shared process's one thread:
            // the process ends (the holder makes a new one), and the view with it.
            webkit_web_view_terminate_web_process(view_);
            gtk_widget_destroy(window_);
        } else if (!localFiles_ || wasLoading) {
            gtk_widget_destroy(window_);
        } else {
            webkit_user_content_manager_remove_all_scripts(content);
            if (!messageHandler_.empty())
                webkit_user_content_manager_unregister_script_message_handler_in_world(
                    content, messageHandler_.c_str(), world_.c_str());
            localFiles_->keep(PageView{view_, window_}, generation_);
        }
        g_object_unref(content);
    }

    void loadUri(const std::string& url) override {
        startOwnLoad();
        webkit_web_view_load_uri(view_, url.c_str());
    }
    void loadHtml(const std::string& html, const std::string& baseUrl) override {
        startOwnLoad();
        webkit_web_view_load_html(view_, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
    }
    void stopLoading() override {
        if (view_) webkit_web_view_stop_loading(view_);
    }
    void reload() override {
        if (!showsEarlierPage()) webkit_web_view_reload(view_);
    }
    void goBack() override {
        if (canGoBack()) webkit_web_view_go_back(view_);
    }
    void goForward() override {
        if (canGoForward()) webkit_web_view_go_forward(view_);
    }
    bool canGoBack() const override {
        if (!view_) return false;
        if (!takenOver_) return webkit_web_view_can_go_back(view_);
        return !showsEarlierPage() && backLength() > historyFloor_;
    }
    bool canGoForward() const override { return !showsEarlierPage() && webkit_web_view_can_go_forward(view_); }
    bool isLoading() const override { return view_ && webkit_web_view_is_loading(view_); }
    std::string uri() const override {
        const char* uri = showsEarlierPage() ? nullptr : webkit_web_view_get_uri(view_);
        return uri ? uri : "";
    }
    std::string title() const override {
        const char* t = showsEarlierPage() ? nullptr : webkit_web_view_get_title(view_);
        return t ? t : "";
    }

    void evaluate(const std::string& script, const std::string& world,
                  std::function<void(std::optional<std::string>)> completion) override {
        using ScriptCall = Call<std::function<void(std::optional<std::string>)>>;
        if (showsEarlierPage()) return later(std::move(completion), std::optional<std::string>());
        auto* call = new ScriptCall{alive_, std::move(completion), nullptr};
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
        if (!view_) return;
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

    // A page with a size paints at once, and an empty one costs its process as much as one with
    // a document: it keeps a point's size until it is first asked to load (before which it
    // shows nothing anyway).
    void resize(int width, int height) override {
        wantedWidth_ = width;
        wantedHeight_ = height;
        if (sized_ && view_) applySize(width, height);
    }

    void snapshot(std::function<void(std::unique_ptr<HeldPixels>)> completion) override {
        using SnapshotCall = Call<std::function<void(std::unique_ptr<HeldPixels>)>>;
        if (showsEarlierPage()) return later(std::move(completion), std::unique_ptr<HeldPixels>());
        auto* call = new SnapshotCall{alive_, std::move(completion), prepared_};
        webkit_web_view_get_snapshot(
            view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
                cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (surface && !call->alive.expired() && call->prepared) call->prepared->prepareSoon();
                if (call->alive.expired() || !call->completion) {
                    if (surface) cairo_surface_destroy(surface);
                    return;
                }
                call->completion(heldPixelsOf(surface));
            },
            call);
    }

    void markRunaway() override { runaway_ = true; }
    void removeContentRules() override {
        webkit_user_content_manager_remove_all_filters(content_);
    }

    void addContentRules(const std::string& storeDirectory, const std::string& name, const std::string& rules,
                         std::function<bool()> stillWanted,
                         std::function<void(bool, const std::string&)> completion) override {
        if (WebKitUserContentFilter* compiled = compiledRules().find(rules)) {
            std::shared_ptr<WebKitUserContentFilter> held(compiled, webkit_user_content_filter_unref);
            later<bool>(
                [this, held, stillWanted = std::move(stillWanted), completion = std::move(completion)](bool) {
                    if (stillWanted && !stillWanted()) return;
                    webkit_user_content_manager_add_filter(content_, held.get());
                    if (completion) completion(true, "");
                },
                true);
            return;
        }
        struct RulesCall {
            std::weak_ptr<bool> alive;
            WebKitPage* page;
            std::string name;
            std::string rules;
            std::function<bool()> stillWanted;
            std::function<void(bool, const std::string&)> completion;
        };
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storeDirectory.c_str());
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        auto* call = new RulesCall{alive_, this, name, rules, std::move(stillWanted), std::move(completion)};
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
                if (made) compiledRules().add(call->rules, made);
                const bool wanted = !call->alive.expired() && (!call->stillWanted || call->stillWanted());
                if (made && wanted)
                    webkit_user_content_manager_add_filter(call->page->content_, made);
                if (made) webkit_user_content_filter_unref(made);
                if (wanted && call->completion) call->completion(made != nullptr, reason);
            },
            call);
        g_bytes_unref(source);
    }

private:
    // A view taken over from an earlier page shows that page's document until its own first
    // one commits: nothing of it is told, shown or run meanwhile. A view not made yet shows
    // nothing either.
    bool showsEarlierPage() const { return !view_ || (takenOver_ && !ownCommitted_); }

    // The view of a page of its own (`related`: null) or of one related to a page of the local
    // files' process, in its window; takes over the content manager and settings.
    void makeView(WebKitWebContext* context, WebKitWebView* related) {
        view_ = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                       settings_, "user-content-manager", content_, nullptr))
                        : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                                       settings_, "user-content-manager", content_, nullptr));
        g_object_unref(settings_);
        settings_ = nullptr;
        refuseDialogsAndPermissions(view_);
        window_ = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        connect();
        applySize(sized_ ? wantedWidth_ : 1, sized_ ? wantedHeight_ : 1);
        gtk_widget_show_all(window_);
    }

    void connect() {
        g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(view_, "notify::title", G_CALLBACK(onTitle), this);
        g_signal_connect(view_, "script-dialog", G_CALLBACK(onScriptDialog), this);
        g_signal_connect(window_, "damage-event", G_CALLBACK(onDamage), this);
    }

    // Runs the completion with the value from the GLib main context, as the engine's own
    // answers come, while the page lives.
    template <typename Value>
    void later(std::function<void(Value)> completion, Value value) {
        using Answer = std::tuple<std::weak_ptr<bool>, std::function<void(Value)>, Value>;
        g_idle_add(
            [](gpointer data) -> gboolean {
                std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
                if (!std::get<0>(*answer).expired() && std::get<1>(*answer))
                    std::get<1>(*answer)(std::move(std::get<2>(*answer)));
                return G_SOURCE_REMOVE;
            },
            new Answer(alive_, std::move(completion), std::move(value)));
    }

    void startOwnLoad() {
        if (!view_) {
            sized_ = true;
            makeView(nullptr, localFiles_->holder());
            generation_ = localFiles_->generation();
        }
        takeSize();
        if (!takenOver_ || ownLoadAsked_) return;
        ownLoadAsked_ = true;
        // Everything behind the document shown now (and that document) is the earlier page's.
        historyFloor_ = backLength() + (webkit_back_forward_list_get_current_item(
                                            webkit_web_view_get_back_forward_list(view_))
                                            ? 1
                                            : 0);
    }

    size_t backLength() const {
        GList* back = webkit_back_forward_list_get_back_list(webkit_web_view_get_back_forward_list(view_));
        const size_t length = g_list_length(back);
        g_list_free(back);
        return length;
    }

    // Whether a back or forward navigation goes to a document of this page's own. The engine
    // has already made its target the current item when it asks.
    bool ownHistoryHas(const char* url) const {
        WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_);
        const size_t back = backLength();
        if (back < historyFloor_ || !url) return false;
        GList* items = back > historyFloor_
                           ? webkit_back_forward_list_get_back_list_with_limit(list, guint(back - historyFloor_))
                           : nullptr;
        items = g_list_append(items, webkit_back_forward_list_get_current_item(list));
        items = g_list_concat(items, webkit_back_forward_list_get_forward_list(list));
        bool found = false;
        for (GList* l = items; l && !found; l = l->next) {
            const char* item = l->data ? webkit_back_forward_list_item_get_uri(WEBKIT_BACK_FORWARD_LIST_ITEM(l->data))
                                       : nullptr;
            found = item && std::string(item) == url;
        }
        g_list_free(items);
        return found;
    }

    void applySize(int width, int height) {
        gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
        gtk_window_resize(GTK_WINDOW(window_), width, height);
    }

    void takeSize() {
        if (sized_) return;
        sized_ = true;
        applySize(wantedWidth_, wantedHeight_);
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        // A taken-over view goes nowhere of its earlier page: neither where that page's document
        // would go before this page asked for its own, nor back into that page's history.
        if (self->takenOver_ &&
            (!self->ownLoadAsked_ ||
             (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD &&
              !self->ownHistoryHas(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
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
        if (self->takenOver_ && !self->ownLoadAsked_) return;
        if (event == WEBKIT_LOAD_COMMITTED) self->ownCommitted_ = true;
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
        if (static_cast<WebKitPage*>(data)->takenOver_ && !static_cast<WebKitPage*>(data)->ownLoadAsked_) return TRUE;
        static_cast<WebKitPage*>(data)->client_.loadFailed(failingUri ? failingUri : "", error ? error->code : 0,
                                                           error && error->message ? error->message : "");
        // Handled: the engine's own error page would replace the document that was showing,
        // where the phone's view keeps it and only tells its delegate.
        return TRUE;
    }

    static void onTitle(GObject*, GParamSpec*, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (!self->showsEarlierPage()) self->client_.titleChanged();
    }

    static gboolean onDamage(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (!self->showsEarlierPage()) self->client_.drew();
        return FALSE;
    }

    // A script's dialog goes to the client, which answers at once (while the engine still asks)
    // or later (the dialog is held until then).
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        if (self->showsEarlierPage()) return TRUE;  // not this page's: cancelled
        ScriptDialog asked;
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
            case WEBKIT_SCRIPT_DIALOG_ALERT: asked.kind = ScriptDialog::Kind::Alert; break;
            case WEBKIT_SCRIPT_DIALOG_CONFIRM: asked.kind = ScriptDialog::Kind::Confirm; break;
            case WEBKIT_SCRIPT_DIALOG_PROMPT: asked.kind = ScriptDialog::Kind::Prompt; break;
            default: asked.kind = ScriptDialog::Kind::LeaveConfirm; break;
        }
        const char* message = webkit_script_dialog_get_message(dialog);
        asked.message = message ? message : "";
        readDialogOrigin(self->dialogSecret_, asked.message, asked.origin);
        if (asked.kind == ScriptDialog::Kind::Prompt) {
            const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
            asked.defaultText = text ? text : "";
        }
        // Answered ones go; at most the one waiting now stays.
        self->dialogs_.erase(std::remove_if(self->dialogs_.begin(), self->dialogs_.end(),
                                            [](const auto& d) { return d->answered; }),
                             self->dialogs_.end());
        auto waiting = std::make_shared<WaitingDialog>();
        waiting->dialog = dialog;
        waiting->asking = true;
        self->dialogs_.push_back(waiting);
        self->client_.scriptDialog(asked, [held = std::weak_ptr<WaitingDialog>(waiting)](bool confirmed,
                                                                                        const std::string& text) {
            auto w = held.lock();
            if (!w || w->answered) return;
            w->answered = true;
            setScriptDialogAnswer(w->dialog, confirmed, text);
            // While the engine still asks, it takes the answer as the signal returns.
            if (w->asking) return;
            webkit_script_dialog_close(w->dialog);
            webkit_script_dialog_unref(w->dialog);
        });
        waiting->asking = false;
        if (!waiting->answered) webkit_script_dialog_ref(dialog);
        return TRUE;
    }

    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        gchar* text = jsc_value_to_string(value);
        const std::string message = text ? text : "";
        g_free(text);
        auto* self = static_cast<WebKitPage*>(data);
        if (!self->showsEarlierPage()) self->client_.messageReceived(message);
    }

    // A script dialog the client has not answered yet (held while it waits).
    struct WaitingDialog {
        WebKitScriptDialog* dialog = nullptr;
        bool asking = false;  // the engine's signal has not returned yet
        bool answered = false;
    };

    PageClient& client_;
    std::vector<std::shared_ptr<WaitingDialog>> dialogs_;
    bool runaway_ = false;
    WebKitUserContentManager* content_ = nullptr;  // the view's, or the one it will be made with
    WebKitSettings* settings_ = nullptr;           // until the view is made
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    bool sized_ = false;
    int wantedWidth_ = 1;
    int wantedHeight_ = 1;
    LocalFilesProcess* localFiles_ = nullptr;
    LocalFilesProcess* prepared_ = nullptr;
    uint64_t generation_ = 0;  // of the local files' process the page was made in
    std::string messageHandler_;
    std::string world_;
    // The mark of this page's dialogs (dialogOriginScript).
    const std::string dialogSecret_ = randomSecret();
    // A view taken over from a local-file page let go (see showsEarlierPage): whether this page
    // asked for its own first load, whether that committed, and how many history items are
    // the earlier page's.
    bool takenOver_ = false;
    bool ownLoadAsked_ = false;
    bool ownCommitted_ = false;
    size_t historyFloor_ = 0;
    // Async results check this before they touch the page: it dies with the page.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    GCancellable* cancellable_ = g_cancellable_new();
};

class WebKitEngine final : public Engine {
public:
    bool start(const EngineSetup& setup, std::string* error) override {
        if (!gdk_display_get_default()) {
            if (error) *error = "the toolkit has not started";
            return false;
        }
        WebKitWebsiteDataManager* manager =
            setup.inMemory ? webkit_website_data_manager_new_ephemeral()
                           : webkit_website_data_manager_new("base-data-directory", setup.dataDirectory.c_str(),
                                                             "base-cache-directory", setup.cacheDirectory.c_str(),
                                                             nullptr);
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
        if (!setup.inMemory)
            webkit_cookie_manager_set_persistent_storage(cookies, setup.cookieFile.c_str(),
                                                         WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
        webkit_web_context_set_sandbox_enabled(context_, TRUE);
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        localFiles_ = std::make_unique<LocalFilesProcess>(context_);
        return true;
    }

    std::string defaultUserAgent() override {
        WebKitSettings* settings = webkit_settings_new();
        std::string agent = webkit_settings_get_user_agent(settings);
        g_object_unref(settings);
        return agent;
    }

    std::unique_ptr<Page> makePage(PageClient& client, const PageSetup& setup) override {
        // The local files' process comes with the first page that needs it, or once a page of
        // the web has shown its first picture: it never holds back a first page.
        return std::make_unique<WebKitPage>(context_, setup.localFilesProcess ? localFiles_.get() : nullptr,
                                            setup.localFilesProcess ? nullptr : localFiles_.get(), client, setup);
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

private:
    WebKitWebContext* context_ = nullptr;
    std::unique_ptr<LocalFilesProcess> localFiles_;
};

}  // namespace

}  // namespace orv::web_module

extern "C" __attribute__((visibility("default"))) orv::web_module::Engine* orv_web_engine() {
    // Lives as long as the engine's processes: never destroyed.
    static auto* engine = new orv::web_module::WebKitEngine();
    return engine;
}
