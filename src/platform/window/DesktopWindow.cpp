#include "platform/window/DesktopWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "platform/window/PointerInput.h"
#include "platform/window/WindowScaling.h"

// Last: X11's macros (None, Status ...) would clash with the names above.
#include <gdk/gdkx.h>

namespace orv {

namespace {

bool canOpenXDisplay(const char* name);

const char kTag[] = "DesktopWindow";

double monotonicSeconds() { return double(g_get_monotonic_time()) / 1e6; }

bool subtreeAnimates(const UIView& view) {
    if (view.isHidden()) return false;
    if (view.layer() && view.layer()->hasAnimations()) return true;
    for (const auto& sub : view.subviews())
        if (subtreeAnimates(*sub)) return true;
    return false;
}

// Whether the next frame may differ from this one with nothing else happening: a layer
// animation plays on the clock, not through the run loop.
bool screenAnimates() {
    if (UIView::runningAnimationCount() > 0) return true;
    for (const auto& window : UIApplication::sharedApplication()->windows())
        if (subtreeAnimates(*window)) return true;
    return false;
}

}  // namespace

struct DesktopWindow::Impl {
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    GtkIMContext* im = nullptr;
    Size screen;
    PointerInput pointer;
    std::function<void()> closeHandler;

    guint frameSource = 0;
    // When the next frame's wait is counted from (a render that changed nothing sets it back).
    double lastFrameAt = -1;
    double lastChangedFrameAt = -1;
    // Work posted to the run loop holds this weakly: it does nothing once the window is gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    ScreenCompositor compositor{2.0};
    bool imageShown = true;
    uint64_t shown = 0;
    uint64_t rendered = 0;
    uint64_t checks = 0;

    WindowScaling scaling() const {
        return WindowScaling::fit(screen, Size{double(gtk_widget_get_allocated_width(area)),
                                               double(gtk_widget_get_allocated_height(area))});
    }
    std::optional<Point> screenPointOf(double x, double y) const {
        return scaling().screenPoint(Point{x, y}, screen);
    }

    static constexpr double kUnchangedFramePause = 0.004;

    void scheduleFrame() {
        if (frameSource) return;
        const double now = monotonicSeconds();
        const double wait = lastFrameAt < 0 ? 0 : std::max(0.0, lastFrameAt + kFrameInterval - now);
        // Rounded up: a frame never comes sooner than the interval after the last.
        frameSource = g_timeout_add_full(G_PRIORITY_DEFAULT, guint(std::ceil(wait * 1000)), &Impl::onFrame, this, nullptr);
    }

    static gboolean onFrame(gpointer data) {
        auto* d = static_cast<Impl*>(data);
        d->frameSource = 0;
        const double now = monotonicSeconds();
        // The interval keeps shown frames apart. A render that changed nothing showed nothing:
        // the next may follow after a short pause (enough that work which never changes the
        // screen does not render on every turn of the loop), so that a change made just
        // after it, such as a tap's new screen, is not held back a whole interval.
        const bool changed = d->renderFrame();
        if (changed) d->lastChangedFrameAt = now;
        d->lastFrameAt = changed ? now : now - kFrameInterval + kUnchangedFramePause;
        // The next frame of an animation is due from the run loop, not from here: a render
        // that takes longer than the wait would otherwise be followed at once by the next,
        // and the loop's own work (timers, network replies, the driver's commands) would
        // wait behind a row of frames.
        if (screenAnimates())
            RunLoop::main().post([d, alive = std::weak_ptr<int>(d->alive)] {
                if (!alive.expired()) d->scheduleFrame();
            });
        return G_SOURCE_REMOVE;
    }

    // `show`: put a new image on the screen now (not from inside the toolkit's own painting).
    // Answers whether the screen changed: work that changed nothing on the screen draws
    // nothing, and a change draws and paints only its own pixels.
    bool renderFrame(bool show = true) {
        std::string why;
        ++checks;
        const std::vector<PixelRect> damage = compositor.update(&why);
        if (damage.empty()) return false;
        ++rendered;
        imageShown = false;
        if (show) paintNow(damage);
        return true;
    }

    // The new frame goes to the screen at once: waiting for the toolkit's next paint phase
    // would add up to one more frame interval between a tap and what it shows.
    void paintNow(const std::vector<PixelRect>& damage) {
        GdkWindow* window = gtk_widget_get_window(area);
        if (!window || !gtk_widget_is_drawable(area)) {
            gtk_widget_queue_draw(area);
            return;
        }
        // The frame's pixels as the window shows them, rounded out.
        const WindowScaling s = scaling();
        const double k = s.scale / 2;
        cairo_region_t* region = cairo_region_create();
        for (const PixelRect& r : damage) {
            const int left = int(std::floor(s.offset.x + r.x * k)), top = int(std::floor(s.offset.y + r.y * k));
            const int right = int(std::ceil(s.offset.x + (r.x + r.width) * k));
            const int bottom = int(std::ceil(s.offset.y + (r.y + r.height) * k));
            const cairo_rectangle_int_t at{left, top, right - left, bottom - top};
            cairo_region_union_rectangle(region, &at);
        }
        GdkDrawingContext* context = gdk_window_begin_draw_frame(window, region);
        paint(gdk_drawing_context_get_cairo_context(context));
        gdk_window_end_draw_frame(window, context);
        cairo_region_destroy(region);
        gdk_display_flush(gdk_window_get_display(window));
    }

    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* d = static_cast<Impl*>(data);
        if (!d->compositor.frame()) d->renderFrame(false);
        d->paint(cr);
        return TRUE;
    }

    void paint(cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_paint(cr);
        const RenderedImage* frame = compositor.frame();
        if (!frame) return;
        const RenderedImage& img = *frame;
        const WindowScaling s = scaling();
        cairo_translate(cr, s.offset.x, s.offset.y);
        // The image holds two pixels per point.
        cairo_scale(cr, s.scale / 2, s.scale / 2);
        // Only the frame's pixels under the paint's clip (and a margin for the filter) are
        // handed over: the X surface copies its whole source, a whole screen for a spinner's step.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        constexpr double kFilterMargin = 2;
        const int left = int(std::clamp(std::floor(x1) - kFilterMargin, 0.0, double(img.width)));
        const int top = int(std::clamp(std::floor(y1) - kFilterMargin, 0.0, double(img.height)));
        const int right = int(std::clamp(std::ceil(x2) + kFilterMargin, 0.0, double(img.width)));
        const int bottom = int(std::clamp(std::ceil(y2) + kFilterMargin, 0.0, double(img.height)));
        const bool nearest = s.scale / 2 * gtk_widget_get_scale_factor(area) == 1.0;
        if (right > left && bottom > top) paintPart(cr, img, left, top, right, bottom, nearest);
        if (!imageShown) {
            imageShown = true;
            ++shown;
        }
    }

    // `nearest`: one window pixel per image pixel.
    static void paintPart(cairo_t* cr, const RenderedImage& img, int left, int top, int right, int bottom,
                          bool nearest) {
        auto* pixels = const_cast<uint32_t*>(img.pixels.data()) + size_t(top) * size_t(img.width) + size_t(left);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, right - left, bottom - top, img.width * 4);
        cairo_set_source_surface(cr, surface, left, top);
        if (nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_surface_destroy(surface);
    }

    // ---- the pointer ------------------------------------------------------------------------

    static gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer data) {
        auto* d = static_cast<Impl*>(data);
        if (e->button != 1) return FALSE;
        // GTK adds its own double- and triple-click events; the touches count taps themselves.
        if (e->type == GDK_2BUTTON_PRESS || e->type == GDK_3BUTTON_PRESS) return TRUE;
        const double time = e->time / 1000.0;
        std::optional<Point> p = d->screenPointOf(e->x, e->y);
        if (e->type == GDK_BUTTON_PRESS) {
            if (p) d->pointer.press(*p, time);
        } else if (e->type == GDK_BUTTON_RELEASE) {
            if (p)
                d->pointer.release(*p, time);
            else
                d->pointer.cancel();  // let go outside the screen: the finger slid off it
        }
        d->scheduleFrame();
        return TRUE;
    }

    static gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
        auto* d = static_cast<Impl*>(data);
        if (!d->pointer.isPressed()) return FALSE;
        const WindowScaling s = d->scaling();
        // Beyond the screen's edge the finger keeps its way along it.
        Point p{(e->x - s.offset.x) / s.scale, (e->y - s.offset.y) / s.scale};
        p.x = std::clamp(p.x, 0.0, d->screen.width);
        p.y = std::clamp(p.y, 0.0, d->screen.height);
        d->pointer.move(p, e->time / 1000.0);
        d->scheduleFrame();
        return TRUE;
    }

    static gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
        auto* d = static_cast<Impl*>(data);
        std::optional<Point> p = d->screenPointOf(e->x, e->y);
        if (!p) return FALSE;
        Point steps;
        switch (e->direction) {
            case GDK_SCROLL_UP: steps.y = -1; break;
            case GDK_SCROLL_DOWN: steps.y = 1; break;
            case GDK_SCROLL_LEFT: steps.x = -1; break;
            case GDK_SCROLL_RIGHT: steps.x = 1; break;
            case GDK_SCROLL_SMOOTH: steps = Point{e->delta_x, e->delta_y}; break;
        }
        if (d->pointer.wheel(*p, steps)) d->scheduleFrame();
        return TRUE;
    }

    // ---- keys and text ------------------------------------------------------------------------

    static void onCommit(GtkIMContext*, const gchar* text, gpointer data) {
        DeviceInput::typeText(text);
        static_cast<Impl*>(data)->scheduleFrame();
    }

    static void onPasteText(GtkClipboard*, const gchar* text, gpointer data) {
        if (!text) return;
        DeviceInput::typeText(text);
        static_cast<Impl*>(data)->scheduleFrame();
    }

    static gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
        auto* d = static_cast<Impl*>(data);
        const bool control = e->state & GDK_CONTROL_MASK;
        if (e->type == GDK_KEY_PRESS && control && (e->keyval == GDK_KEY_v || e->keyval == GDK_KEY_V)) {
            // The clipboard answers later; the request holds no pointer past the window's life
            // because the window lives until the program ends.
            gtk_clipboard_request_text(gtk_widget_get_clipboard(d->window, GDK_SELECTION_CLIPBOARD),
                                       &Impl::onPasteText, d);
            return TRUE;
        }
        if (gtk_im_context_filter_keypress(d->im, e)) return TRUE;
        if (e->type != GDK_KEY_PRESS) return FALSE;
        switch (e->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_ISO_Enter:
                DeviceInput::pressReturn();
                break;
            case GDK_KEY_BackSpace:
                if (auto field = UITextField::currentEditingField()) field->deleteBackward();
                break;
            default:
                return FALSE;
        }
        d->scheduleFrame();
        return TRUE;
    }

    static gboolean onFocus(GtkWidget*, GdkEventFocus* e, gpointer data) {
        auto* d = static_cast<Impl*>(data);
        if (e->in)
            gtk_im_context_focus_in(d->im);
        else {
            gtk_im_context_focus_out(d->im);
            d->pointer.cancel();
        }
        return FALSE;
    }

    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* d = static_cast<Impl*>(data);
        if (d->closeHandler) {
            std::function<void()> handler = d->closeHandler;
            handler();
        } else {
            gtk_widget_hide(d->window);
        }
        return TRUE;  // the owner ends the window with the program
    }
};

DesktopWindow::DesktopWindow() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<DesktopWindow> DesktopWindow::open(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<DesktopWindow>();
    };
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return fail(wayland && *wayland ? "no X display: DISPLAY is not set (under Wayland, set it to the XWayland display)"
                                        : "no display: DISPLAY is not set");
    }
    // Asked first, so that a display that is not there costs one line, not the engine's too.
    if (!canOpenXDisplay(display)) return fail("cannot open the display " + std::string(display));
    // The window shares GTK and the GLib pump with the web engine, which brings both up.
    if (std::string why; !WebEngine::start(&why)) return fail(why);

    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    Impl& d = *w->impl_;
    d.screen = UIScreen::mainScreen().bounds().size;
    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d.window), "orvianta");
    // Two pixels per point whatever the desktop's own scale.
    const int factor = std::max(1, gtk_widget_get_scale_factor(d.window));
    gtk_window_set_default_size(GTK_WINDOW(d.window), int(d.screen.width * 2 / factor),
                                int(d.screen.height * 2 / factor));
    d.area = gtk_drawing_area_new();
    gtk_widget_add_events(d.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    gtk_container_add(GTK_CONTAINER(d.window), d.area);
    g_signal_connect(d.area, "draw", G_CALLBACK(&Impl::onDraw), &d);
    g_signal_connect(d.area, "button-press-event", G_CALLBACK(&Impl::onButton), &d);
    g_signal_connect(d.area, "button-release-event", G_CALLBACK(&Impl::onButton), &d);
    g_signal_connect(d.area, "motion-notify-event", G_CALLBACK(&Impl::onMotion), &d);
    g_signal_connect(d.area, "scroll-event", G_CALLBACK(&Impl::onScroll), &d);
    g_signal_connect(d.window, "key-press-event", G_CALLBACK(&Impl::onKey), &d);
    g_signal_connect(d.window, "key-release-event", G_CALLBACK(&Impl::onKey), &d);
    g_signal_connect(d.window, "focus-in-event", G_CALLBACK(&Impl::onFocus), &d);
    g_signal_connect(d.window, "focus-out-event", G_CALLBACK(&Impl::onFocus), &d);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(&Impl::onDelete), &d);
    d.im = gtk_im_multicontext_new();
    g_signal_connect(d.im, "commit", G_CALLBACK(&Impl::onCommit), &d);
    gtk_widget_show_all(d.window);
    gtk_im_context_set_client_window(d.im, gtk_widget_get_window(d.window));
    RunLoop::main().setBeforeWaitingObserver([impl = &d] { impl->scheduleFrame(); });
    d.scheduleFrame();
    logInfo(kTag, "opened on " + std::string(display));
    return w;
}

DesktopWindow::~DesktopWindow() {
    RunLoop::main().setBeforeWaitingObserver(nullptr);
    if (impl_->frameSource) g_source_remove(impl_->frameSource);
    if (impl_->im) {
        gtk_im_context_set_client_window(impl_->im, nullptr);
        g_object_unref(impl_->im);
    }
    if (impl_->window) gtk_widget_destroy(impl_->window);
}

void DesktopWindow::setCloseHandler(std::function<void()> handler) { impl_->closeHandler = std::move(handler); }
void DesktopWindow::setNeedsFrame() { impl_->scheduleFrame(); }
unsigned long DesktopWindow::xWindowId() const { return gdk_x11_window_get_xid(gtk_widget_get_window(impl_->window)); }
Size DesktopWindow::screenSize() const { return impl_->screen; }
uint64_t DesktopWindow::framesShown() const { return impl_->shown; }
uint64_t DesktopWindow::framesRendered() const { return impl_->rendered; }
uint64_t DesktopWindow::screenChecks() const { return impl_->checks; }
double DesktopWindow::lastFrameTime() const { return impl_->lastChangedFrameAt; }
bool DesktopWindow::isFrameScheduled() const { return impl_->frameSource != 0; }
const RenderedImage* DesktopWindow::lastFrame() const { return impl_->compositor.frame(); }

}  // namespace orv

namespace orv {
namespace {
bool canOpenXDisplay(const char* name) {
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}
}  // namespace
}  // namespace orv
