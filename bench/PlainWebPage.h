#pragma once
// The benchmarks' reference for web pages: the engine as it comes, with none of the platform's
// web view around it: a web view in an offscreen window of the main screen's size below the
// bars, a page loaded, its snapshot taken to a cairo surface. Main thread only; the engine's
// own headers, so include it last.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/foundation/RunLoop.h"

namespace bench {

struct PlainWebPage {
    // The engine's site data and cache as it keeps them, but in the run's temporary folder
    // rather than the user's (under the program's name in ~/.cache and ~/.local/share).
    WebKitWebContext* context = [] {
        const std::string folder = std::string(g_get_tmp_dir()) + "/plain-web-page";
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
            "base-data-directory", (folder + "/data").c_str(), "base-cache-directory", (folder + "/cache").c_str(),
            nullptr);
        WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        return made;
    }();
    GtkWidget* window = gtk_offscreen_window_new();
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    bool failed = false;
    bool drawn = false;

    PlainWebPage() {
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_set_size_request(GTK_WIDGET(view), 320, 504);
        gtk_window_resize(GTK_WINDOW(window), 320, 504);
        g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);
        gtk_widget_show_all(window);
    }
    ~PlainWebPage() {
        gtk_widget_destroy(window);
        g_object_unref(context);
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_FINISHED) return;
        webkit_web_view_get_snapshot(
            view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                benchmark::DoNotOptimize(surface);
                if (surface) cairo_surface_destroy(surface);
                static_cast<PlainWebPage*>(data)->drawn = true;
            },
            data);
    }
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
        static_cast<PlainWebPage*>(data)->failed = true;
        return FALSE;
    }

    bool loadAndDraw(const std::string& url) {
        drawn = failed = false;
        webkit_web_view_load_uri(view, url.c_str());
        return orv::RunLoop::main().runUntil([&] { return drawn || failed; }, 60) && !failed;
    }
};

}  // namespace bench
