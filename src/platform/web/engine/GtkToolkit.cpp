// The toolkit module: GTK 3 on the X display and the GLib main context the main run loop
// drives, with the desktop window's toolkit half (GtkDesktopWindow.cpp). Loaded when the window
// opens or the web engine starts (platform/web/WebEngineModule.h); the engine module's pages
// live on the GTK it starts.
#include <gtk/gtk.h>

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

class GtkToolkit final : public Toolkit {
public:
    // Tries of a display that refuses, the second 50 ms after the first, each wait twice the
    // last (0.75 s in all).
    static constexpr int kDisplayAttempts = 5;
    static constexpr unsigned kFirstRetryMicroseconds = 50000;

    bool start(std::string* error) override {
        const char* display = std::getenv("DISPLAY");
        const std::string name = display ? display : "";
        // The display is opened first, with a few tries a moment apart: GTK would say less, a
        // display that is not there costs one line, and a server may refuse a connection for a
        // moment (one that resets when its last client leaves refuses every connection while
        // it resets). That first connection is held until GTK has its own: closed before, it
        // could be the server's last client, and GTK's connection would come in the reset
        // that its leaving starts.
        std::unique_ptr<HeldXDisplay> held;
        const auto openDisplay = [&] {
            held = std::make_unique<HeldXDisplay>(name);
            return bool(*held);
        };
        if (!tryAFewTimes(openDisplay)) {
            if (error) *error = "cannot open the display " + name;
            return false;
        }
        // GTK may be asked again after it could not open its display.
        if (!tryAFewTimes([] { return bool(gtk_init_check(nullptr, nullptr)); })) {
            if (error) *error = "GTK cannot open the display " + name;
            return false;
        }
        return true;
    }

    // `attempt` until it succeeds, at most kDisplayAttempts times, the waits between doubling.
    template <typename Attempt>
    static bool tryAFewTimes(Attempt attempt) {
        for (int tried = 0;; ++tried) {
            if (attempt()) return true;
            if (tried + 1 == kDisplayAttempts) return false;
            g_usleep(gulong(kFirstRetryMicroseconds) << tried);
        }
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

    bool displayWorkArea(int& widthPixels, int& heightPixels) override {
        return displayWorkAreaPixels(widthPixels, heightPixels);
    }

    std::unique_ptr<Window> makeWindow(WindowClient& client, const std::string& title, int widthPixels,
                                       int heightPixels) override {
        return makeGtkDesktopWindow(client, title, widthPixels, heightPixels);
    }
};

}  // namespace

}  // namespace orv::web_module

extern "C" __attribute__((visibility("default"))) orv::web_module::Toolkit* orv_toolkit() {
    // Lives as long as the process: never destroyed.
    static auto* toolkit = new orv::web_module::GtkToolkit();
    return toolkit;
}
