// The desktop window's toolkit half: a GTK 3 window with one drawing area, its events turned
// into the plain calls of WindowClient, and the frame the client hands over painted into it.
// Part of the engine module, so that a process without a window or a web page maps no GTK
// library.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/web/engine/GtkDesktopWindow.h"

// Last: X11's macros (None, Status ...) would clash with the names above.
#include <gdk/gdkx.h>

namespace orv::web_module {

namespace {

// Each GTK signal reaches a static handler that gets `this` as its data and calls the client
// directly. Painting has two ways in, GTK's own draw signal and drawNow(), and both end in
// paint(), which asks the client for the frame. Because the handlers hold a bare pointer, the
// destructor has to cut every connection before the object goes.
class GtkDesktopWindow final : public Window {
public:
    GtkDesktopWindow(WindowClient& client, const std::string& title, int widthPixels, int heightPixels)
        : client_(client) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
        // The asked pixels whatever the desktop's own scale.
        const int factor = std::max(1, gtk_widget_get_scale_factor(window_));
        // GTK sizes windows in its own units, not in pixels: 1280 pixels at a factor of 2 are
        // asked for as 640 units.
        gtk_window_set_default_size(GTK_WINDOW(window_), widthPixels / factor, heightPixels / factor);
        area_ = gtk_drawing_area_new();
        // A drawing area hears no pointer events unless they are asked for. The motion mask covers
        // movement with a button held, so plain hovering is not reported.
        gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON_MOTION_MASK |
                                         GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
        gtk_container_add(GTK_CONTAINER(window_), area_);
        g_signal_connect(area_, "draw", G_CALLBACK(&GtkDesktopWindow::onDraw), this);
        g_signal_connect(area_, "button-press-event", G_CALLBACK(&GtkDesktopWindow::onButton), this);
        g_signal_connect(area_, "button-release-event", G_CALLBACK(&GtkDesktopWindow::onButton), this);
        g_signal_connect(area_, "motion-notify-event", G_CALLBACK(&GtkDesktopWindow::onMotion), this);
        g_signal_connect(area_, "scroll-event", G_CALLBACK(&GtkDesktopWindow::onScroll), this);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkDesktopWindow::onKey), this);
        g_signal_connect(window_, "key-release-event", G_CALLBACK(&GtkDesktopWindow::onKey), this);
        g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkDesktopWindow::onFocus), this);
        g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkDesktopWindow::onFocus), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkDesktopWindow::onState), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkDesktopWindow::onDelete), this);
        im_ = gtk_im_multicontext_new();
        g_signal_connect(im_, "commit", G_CALLBACK(&GtkDesktopWindow::onCommit), this);
        gtk_widget_show_all(window_);
        // The window has no GDK window until it is shown, so the input method can be attached only
        // after gtk_widget_show_all().
        gtk_im_context_set_client_window(im_, gtk_widget_get_window(window_));
    }

    ~GtkDesktopWindow() override {
        stopTimer();
        gtk_im_context_set_client_window(im_, nullptr);
        // Dropping our reference need not end the input method at once, so its signal is cut
        // first.
        g_signal_handlers_disconnect_by_data(im_, this);
        g_object_unref(im_);
        // Nothing of the client is called while the window goes.
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(area_, this);
        gtk_widget_destroy(window_);
    }

    int width() const override { return gtk_widget_get_allocated_width(area_); }
    int height() const override { return gtk_widget_get_allocated_height(area_); }
    int scaleFactor() const override { return gtk_widget_get_scale_factor(area_); }

    void drawNow(const std::vector<WindowRect>& part) override {
        // The drawing area has a GDK window of its own, so the client's rectangles start at its
        // top left corner and need no offset.
        GdkWindow* window = gtk_widget_get_window(area_);
        if (!window || !gtk_widget_is_drawable(area_)) {
            // Before the area is mapped nothing can be painted. The request becomes a redraw of
            // the whole area, whatever part was asked for, and paint() then runs from the draw
            // signal.
            gtk_widget_queue_draw(area_);
            return;
        }
        cairo_region_t* region = cairo_region_create();
        for (const WindowRect& r : part) {
            const cairo_rectangle_int_t at{r.x, r.y, r.width, r.height};
            cairo_region_union_rectangle(region, &at);
        }
        if (part.empty()) {
            const cairo_rectangle_int_t all{0, 0, width(), height()};
            cairo_region_union_rectangle(region, &all);
        }
        // Straight onto the window, clipped to the changed part: the toolkit's double buffer
        // would allocate, fill and copy a second surface for every frame, however small.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        cairo_t* cr = gdk_cairo_create(window);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gdk_cairo_region(cr, region);
        // paint() reads this clip to decide which of the frame's pixels it hands over, so the clip
        // must be set before the call.
        cairo_clip(cr);
        paint(cr);
        cairo_destroy(cr);
        cairo_region_destroy(region);
        // Sends the buffered X requests now; otherwise the picture could wait until the main loop
        // next flushes them.
        gdk_display_flush(gdk_window_get_display(window));
    }

    void startTimer(unsigned milliseconds) override {
        stopTimer();
        timer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, &GtkDesktopWindow::onTimer, this, nullptr);
    }

    void stopTimer() override {
        // GLib source ids start at 1, so 0 stands for no timer.
        if (timer_) g_source_remove(timer_);
        timer_ = 0;
    }

    unsigned long xWindowId() const override { return gdk_x11_window_get_xid(gtk_widget_get_window(window_)); }
    void setClipboardText(const std::string& text) override {
        gtk_clipboard_set_text(gtk_widget_get_clipboard(window_, GDK_SELECTION_CLIPBOARD), text.c_str(),
                               int(text.size()));
    }

private:
    static gboolean onTimer(gpointer data) {
        auto* w = static_cast<GtkDesktopWindow*>(data);
        // Cleared before the client is called, because timerFired() may start the next timer.
        // Clearing it afterwards would lose the new timer's id, and stopTimer() could no longer
        // remove it.
        w->timer_ = 0;
        w->client_.timerFired();
        return G_SOURCE_REMOVE;
    }

    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        static_cast<GtkDesktopWindow*>(data)->paint(cr);
        return TRUE;
    }

    // Paints the client's frame within the clip of `cr`.
    void paint(cairo_t* cr) {
        // The frame's pixels are valid only until the client is next called, so nothing below may
        // call it again.
        const WindowFrame frame = client_.frameToPaint();
        cairo_set_source_rgb(cr, frame.background, frame.background, frame.background);
        cairo_paint(cr);
        const PixelBuffer& image = frame.pixels;
        if (!image.data || image.width <= 0 || image.height <= 0) return;
        cairo_save(cr);
        // Translating before scaling keeps the offset in window units: with an offset of 10 and a
        // scale of 0.5, frame pixel 100 lands at 10 + 100 * 0.5 = 60.
        cairo_translate(cr, frame.offsetX, frame.offsetY);
        cairo_scale(cr, frame.scale, frame.scale);
        // Only the frame's pixels under the clip (and a margin for the filter) are handed over:
        // the X surface copies its whole source, a whole screen for a spinner's step.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // With the translation and scale in place, the extents come back in frame pixels. A clip
        // from 60 to 85 under the offset and scale above reads as 100 to 150, and the margin
        // widens it to 98 to 152.
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        constexpr double kFilterMargin = 2;
        // Clamped while still a double, so that a clip reaching far outside the frame cannot
        // overflow the int.
        const int left = int(std::clamp(std::floor(x1) - kFilterMargin, 0.0, double(image.width)));
        const int top = int(std::clamp(std::floor(y1) - kFilterMargin, 0.0, double(image.height)));
        const int right = int(std::clamp(std::ceil(x2) + kFilterMargin, 0.0, double(image.width)));
        const int bottom = int(std::clamp(std::ceil(y2) + kFilterMargin, 0.0, double(image.height)));
        if (right > left && bottom > top) {
            // Points into the client's pixels at 4 bytes each. Rows of the part are still a full
            // frame row apart, which is why the whole image's stride is passed on.
            unsigned char* start = image.data + size_t(top) * size_t(image.stride) + size_t(left) * 4;
            cairo_surface_t* part = cairo_image_surface_create_for_data(
                start, image.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, right - left, bottom - top,
                image.stride);
            // Placed at (left, top), the part covers the same spot it has in the full frame.
            cairo_set_source_surface(cr, part, left, top);
            // The filter belongs to the source pattern, so it can be set only after
            // cairo_set_source_surface() has made that pattern.
            if (frame.nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_surface_destroy(part);
        }
        // Also brings back the earlier source, so `cr` keeps no reference to a surface that
        // borrows the client's pixels.
        cairo_restore(cr);
    }

    static gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer data) {
        auto* w = static_cast<GtkDesktopWindow*>(data);
        // The menu opens on the press; the second button's release falls through to the next test
        // and is left to GTK.
        if (e->button == 3 && e->type == GDK_BUTTON_PRESS) {
            w->client_.secondaryPressed(e->x, e->y);
            return TRUE;
        }
        if (e->button != 1) return FALSE;
        // GTK adds its own double- and triple-click events; the touches count taps themselves.
        if (e->type == GDK_BUTTON_PRESS || e->type == GDK_BUTTON_RELEASE)
            w->client_.pointerButton(e->type == GDK_BUTTON_PRESS, e->x, e->y, e->time / 1000.0);
        // A double click arrives as press, release, press, GDK_2BUTTON_PRESS, release. The client
        // hears two plain pairs, and the extra event is swallowed here.
        return TRUE;
    }

    static gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
        // The client's answer decides whether GTK passes the event on. Event times are in
        // milliseconds: 1500 becomes 1.5 seconds.
        return static_cast<GtkDesktopWindow*>(data)->client_.pointerMoved(e->x, e->y, e->time / 1000.0);
    }

    static gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
        double x = 0, y = 0;
        // Down and right are positive. A notch reported by direction counts as one whole step,
        // while smooth scrolling brings its own deltas, which may be fractions.
        switch (e->direction) {
            case GDK_SCROLL_UP: y = -1; break;
            case GDK_SCROLL_DOWN: y = 1; break;
            case GDK_SCROLL_LEFT: x = -1; break;
            case GDK_SCROLL_RIGHT: x = 1; break;
            case GDK_SCROLL_SMOOTH:
                x = e->delta_x;
                y = e->delta_y;
                break;
        }
        return static_cast<GtkDesktopWindow*>(data)->client_.wheelTurned(e->x, e->y, x, y);
    }

    static void onCommit(GtkIMContext*, const gchar* text, gpointer data) {
        static_cast<GtkDesktopWindow*>(data)->client_.textTyped(text);
    }

    // The order of the tests matters. The shortcuts come before the input method, so it cannot
    // take them; Return and Backspace come after it, so that keys used while composing text do not
    // also reach the client. Releases are offered to the input method as well.
    static gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
        auto* w = static_cast<GtkDesktopWindow*>(data);
        const bool control = e->state & GDK_CONTROL_MASK;
        // Both letters are tested because Shift or Caps Lock changes the key value.
        if (e->type == GDK_KEY_PRESS && control && (e->keyval == GDK_KEY_v || e->keyval == GDK_KEY_V)) {
            // The clipboard answers later, perhaps after the window is gone.
            struct Paste {
                std::weak_ptr<bool> alive;
                GtkDesktopWindow* window;
            };
            gtk_clipboard_request_text(
                gtk_widget_get_clipboard(w->window_, GDK_SELECTION_CLIPBOARD),
                [](GtkClipboard*, const gchar* text, gpointer pasteData) {
                    // Takes the request back into an owner, so it is freed whether or not the
                    // window still lives.
                    std::unique_ptr<Paste> paste(static_cast<Paste*>(pasteData));
                    // The window pointer may dangle by now; it is used only while the weak pointer
                    // shows that alive_, a member of the window, still exists.
                    if (!paste->alive.expired()) paste->window->client_.pasteRequested(text);
                },
                new Paste{w->alive_, w});
            return TRUE;
        }
        if (e->type == GDK_KEY_PRESS && control && (e->keyval == GDK_KEY_a || e->keyval == GDK_KEY_A)) {
            w->client_.selectAllPressed();
            return TRUE;
        }
        if (gtk_im_context_filter_keypress(w->im_, e)) return TRUE;
        if (e->type != GDK_KEY_PRESS) return FALSE;
        switch (e->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_ISO_Enter:
                w->client_.returnPressed();
                return TRUE;
            case GDK_KEY_BackSpace:
                w->client_.backspacePressed();
                return TRUE;
            default:
                return FALSE;
        }
    }

    static gboolean onFocus(GtkWidget*, GdkEventFocus* e, gpointer data) {
        auto* w = static_cast<GtkDesktopWindow*>(data);
        if (e->in) {
            // The input method learns of the focus before the client does, so it is ready if the
            // client reacts at once.
            gtk_im_context_focus_in(w->im_);
            w->client_.focusGained();
        } else {
            gtk_im_context_focus_out(w->im_);
            w->client_.focusLost();
        }
        // Not claimed, so that GTK's own focus handling for the window still runs.
        return FALSE;
    }

    // Withdrawn (unmapped by the program or another) or minimised: hidden. Without a window
    // manager an unmap by another program shows here as minimised.
    static gboolean onState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
        auto* w = static_cast<GtkDesktopWindow*>(data);
        const bool shown = !(e->new_window_state & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED));
        // GTK sends this event for other changes too, such as maximising, so only a real flip is
        // told.
        if (shown != w->shown_) {
            w->shown_ = shown;
            w->client_.shownChanged(shown);
        }
        return FALSE;
    }

    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* w = static_cast<GtkDesktopWindow*>(data);
        // The window is used again after a false answer, so a client that destroys it during this
        // call must return true. Returning TRUE to GTK below stops its default, which would
        // destroy the widget while window_ still points to it.
        if (!w->client_.closeRequested()) gtk_widget_hide(w->window_);
        return TRUE;  // the owner ends the window with the program
    }

    // Not owned: the client must outlive the window.
    WindowClient& client_;
    GtkWidget* window_ = nullptr;
    GtkWidget* area_ = nullptr;
    GtkIMContext* im_ = nullptr;
    // Starts false, so the first event that finds the window visible is told as a change.
    bool shown_ = false;
    guint timer_ = 0;
    // A clipboard request still out holds this weakly.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// A display that cannot be opened leaves a null pointer, which the destructor skips.
HeldXDisplay::HeldXDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}

HeldXDisplay::~HeldXDisplay() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool displayWorkAreaPixels(int& widthPixels, int& heightPixels) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Not every display names a primary monitor; the first one then stands in.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return false;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    const int factor = std::max(1, gdk_monitor_get_scale_factor(monitor));
    // The work area comes in GTK's units: 960 x 540 at a factor of 2 gives 1920 x 1080 pixels.
    widthPixels = area.width * factor;
    heightPixels = area.height * factor;
    // An empty area counts as a failure, though the outputs are already written, so they mean
    // something only when the answer is true.
    return widthPixels > 0 && heightPixels > 0;
}

std::unique_ptr<Window> makeGtkDesktopWindow(WindowClient& client, const std::string& title, int widthPixels,
                                             int heightPixels) {
    // The window is already on the screen when this returns, so GTK must have been started before.
    return std::make_unique<GtkDesktopWindow>(client, title, widthPixels, heightPixels);
}

}  // namespace orv::web_module
