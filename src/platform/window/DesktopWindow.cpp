#include "platform/window/DesktopWindow.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebEngineModule.h"
#include "platform/window/PointerInput.h"
#include "platform/window/WindowScaling.h"

namespace orv {

namespace {

const char kTag[] = "DesktopWindow";

// The toolkit's clock (CLOCK_MONOTONIC), which the window's frame times are read against.
double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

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

// The window's rules; the toolkit's window (in the engine module) reports its events here.
struct DesktopWindow::Impl final : web_module::WindowClient {
    std::unique_ptr<web_module::Window> window;
    Size screen;
    PointerInput pointer;
    std::function<void()> closeHandler;

    bool frameScheduled = false;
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
    bool adoptingDesktopText = false;

    WindowScaling scaling() const {
        return WindowScaling::fit(screen, Size{double(window->width()), double(window->height())});
    }
    std::optional<Point> screenPointOf(double x, double y) const {
        return scaling().screenPoint(Point{x, y}, screen);
    }

    static constexpr double kUnchangedFramePause = 0.004;

    void scheduleFrame() {
        if (frameScheduled || !window) return;
        const double now = monotonicSeconds();
        const double wait = lastFrameAt < 0 ? 0 : std::max(0.0, lastFrameAt + kFrameInterval - now);
        // Rounded up: a frame never comes sooner than the interval after the last.
        frameScheduled = true;
        window->startTimer(unsigned(std::ceil(wait * 1000)));
    }

    void timerFired() override {
        frameScheduled = false;
        const double now = monotonicSeconds();
        // The interval keeps shown frames apart. A render that changed nothing showed nothing:
        // the next may follow after a short pause (enough that work which never changes the
        // screen does not render on every turn of the loop), so that a change made just
        // after it, such as a tap's new screen, is not held back a whole interval.
        const bool changed = renderFrame();
        if (changed) lastChangedFrameAt = now;
        // The screen as it stands is on the display now (a render that found nothing changed
        // left the last frame, which shows it): timed texts added since count from here.
        FirstShown::framePresented();
        lastFrameAt = changed ? now : now - kFrameInterval + kUnchangedFramePause;
        // The next frame of an animation is due from the run loop, not from here: a render
        // that takes longer than the wait would otherwise be followed at once by the next,
        // and the loop's own work (timers, network replies, the driver's commands) would
        // wait behind a row of frames.
        if (screenAnimates())
            RunLoop::main().post([this, alive = std::weak_ptr<int>(alive)] {
                if (!alive.expired()) scheduleFrame();
            });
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
        // The frame's pixels as the window shows them, rounded out.
        const WindowScaling s = scaling();
        const double k = s.scale / 2;
        std::vector<web_module::WindowRect> part;
        part.reserve(damage.size());
        for (const PixelRect& r : damage) {
            const int left = int(std::floor(s.offset.x + r.x * k)), top = int(std::floor(s.offset.y + r.y * k));
            const int right = int(std::ceil(s.offset.x + (r.x + r.width) * k));
            const int bottom = int(std::ceil(s.offset.y + (r.y + r.height) * k));
            part.push_back(web_module::WindowRect{left, top, right - left, bottom - top});
        }
        window->drawNow(part);
    }

    // The toolkit paints the window: the last frame, on a dark grey, scaled to fit.
    web_module::WindowFrame frameToPaint() override {
        if (!compositor.frame()) renderFrame(false);
        web_module::WindowFrame paint;
        paint.background = 0.2;
        const RenderedImage* frame = compositor.frame();
        if (!frame) return paint;
        const WindowScaling s = scaling();
        paint.pixels.data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(frame->pixels.data()));
        paint.pixels.width = frame->width;
        paint.pixels.height = frame->height;
        paint.pixels.stride = frame->width * 4;
        paint.offsetX = s.offset.x;
        paint.offsetY = s.offset.y;
        // The image holds two pixels per point.
        paint.scale = s.scale / 2;
        paint.nearest = paint.scale * window->scaleFactor() == 1.0;
        if (!imageShown) {
            imageShown = true;
            ++shown;
        }
        return paint;
    }

    // ---- the pointer ------------------------------------------------------------------------

    void pointerButton(bool pressed, double x, double y, double time) override {
        std::optional<Point> p = screenPointOf(x, y);
        if (pressed) {
            if (p) pointer.press(*p, time);
        } else {
            if (p)
                pointer.release(*p, time);
            else
                pointer.cancel();  // let go outside the screen: the finger slid off it
        }
        scheduleFrame();
    }

    bool pointerMoved(double x, double y, double time) override {
        if (!pointer.isPressed()) return false;
        const WindowScaling s = scaling();
        // Beyond the screen's edge the finger keeps its way along it.
        Point p{(x - s.offset.x) / s.scale, (y - s.offset.y) / s.scale};
        p.x = std::clamp(p.x, 0.0, screen.width);
        p.y = std::clamp(p.y, 0.0, screen.height);
        pointer.move(p, time);
        scheduleFrame();
        return true;
    }

    bool wheelTurned(double x, double y, double stepsX, double stepsY) override {
        std::optional<Point> p = screenPointOf(x, y);
        if (!p) return false;
        if (pointer.wheel(*p, Point{stepsX, stepsY})) scheduleFrame();
        return true;
    }

    // ---- the application's life cycle ----------------------------------------------------------
    // Each activation comes once however the events meet: the focus gives back only what its
    // own loss took (not the launch's inactive moment, nor the driver's background), and a
    // window shown again is active before the focus follows.
    bool resignedForFocus = false;

    void focusGained() override {
        const bool resigned = std::exchange(resignedForFocus, false);
        const auto& app = UIApplication::sharedApplication();
        if (resigned && app->applicationState() == UIApplicationState::Inactive) {
            app->setApplicationState(UIApplicationState::Active);
            scheduleFrame();
        }
    }

    void focusLost() override {
        pointer.cancel();
        const auto& app = UIApplication::sharedApplication();
        if (app->applicationState() != UIApplicationState::Active) return;
        resignedForFocus = true;
        app->setApplicationState(UIApplicationState::Inactive);
        scheduleFrame();
    }

    void shownChanged(bool shown) override {
        resignedForFocus = false;
        const auto& app = UIApplication::sharedApplication();
        if (!shown) {
            pointer.cancel();
            app->setApplicationState(UIApplicationState::Background);
        } else if (app->applicationState() == UIApplicationState::Background) {
            // Only from the background: a window shown at the launch leaves the launch's own
            // steps alone.
            app->setApplicationState(UIApplicationState::Active);
        }
        scheduleFrame();
    }

    // ---- keys and text ------------------------------------------------------------------------

    void textTyped(const std::string& text) override {
        // With no field to type into, + and - are the zoom keys of a map on the screen.
        if (!UITextField::currentEditingField() && (text == "+" || text == "=" || text == "-"))
            PointerInput::zoomKey(text == "-" ? 0.5 : 2);
        else
            DeviceInput::typeText(text);
        scheduleFrame();
    }

    void secondaryPressed(double x, double y) override {
        // A right click is the phone's long press: it brings up the menu of what lies there.
        if (std::optional<Point> p = screenPointOf(x, y)) pointer.longPress(*p);
        scheduleFrame();
    }

    // The application's pasteboard is the one pasted from; text copied in another program
    // since the application's last copy comes onto it first.
    void pasteRequested(const char* desktopText) override {
        const auto& board = UIPasteboard::generalPasteboard();
        if (desktopText && board->string() != std::optional<std::string>(desktopText)) {
            adoptingDesktopText = true;
            board->setString(std::string(desktopText));
            adoptingDesktopText = false;
        }
        if (board->string()) DeviceInput::typeText(*board->string());
        scheduleFrame();
    }

    void pasteboardChanged(const UIPasteboard& board) {
        if (!adoptingDesktopText && board.string() && window) window->setClipboardText(*board.string());
    }

    void returnPressed() override {
        DeviceInput::pressReturn();
        scheduleFrame();
    }

    void backspacePressed() override {
        if (auto field = UITextField::currentEditingField()) field->deleteBackward();
        scheduleFrame();
    }

    void selectAllPressed() override {
        if (auto field = UITextField::currentEditingField()) field->selectAll();
        scheduleFrame();
    }

    bool closeRequested() override {
        if (!closeHandler) return false;
        std::function<void()> handler = closeHandler;
        handler();
        return true;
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
    // The window is the toolkit module's; the web engine stays unloaded until a web view is made.
    std::string why;
    web_module::Toolkit* toolkit = web_module::startToolkit(&why);
    if (!toolkit) return fail(why);

    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    Impl& d = *w->impl_;
    d.screen = UIScreen::mainScreen().bounds().size;
    // Two pixels per point, unless the display is smaller: a window taller than the display
    // would hide the tab bar below its edge. The screen then shows scaled, as in a resized window.
    Size size{d.screen.width * 2, d.screen.height * 2};
    int areaWidth = 0, areaHeight = 0;
    if (toolkit->displayWorkArea(areaWidth, areaHeight))
        size = WindowScaling::openingSize(size, Size{double(areaWidth), double(areaHeight)});
    d.window = toolkit->makeWindow(d, "orvianta", int(size.width), int(size.height));
    RunLoop::main().setBeforeWaitingObserver([impl = &d] { impl->scheduleFrame(); });
    FirstShown::setFrameSource(true);
    UIPasteboard::generalPasteboard()->setChangeObserver([impl = &d](const UIPasteboard& board) {
        impl->pasteboardChanged(board);
    });
    d.scheduleFrame();
    logInfo(kTag, "opened on " + std::string(display));
    return w;
}

DesktopWindow::~DesktopWindow() {
    RunLoop::main().setBeforeWaitingObserver(nullptr);
    FirstShown::setFrameSource(false);
    UIPasteboard::generalPasteboard()->setChangeObserver(nullptr);
    impl_->window.reset();
}

void DesktopWindow::setCloseHandler(std::function<void()> handler) {
    ORV_DCHECK_MAIN_THREAD();
    impl_->closeHandler = std::move(handler);
}
void DesktopWindow::setNeedsFrame() {
    ORV_DCHECK_MAIN_THREAD();
    impl_->scheduleFrame();
}
unsigned long DesktopWindow::xWindowId() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->window->xWindowId();
}
Size DesktopWindow::screenSize() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->screen;
}
uint64_t DesktopWindow::framesShown() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->shown;
}
uint64_t DesktopWindow::framesRendered() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->rendered;
}
uint64_t DesktopWindow::screenChecks() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->checks;
}
double DesktopWindow::lastFrameTime() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->lastChangedFrameAt;
}
bool DesktopWindow::isFrameScheduled() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->frameScheduled;
}
const RenderedImage* DesktopWindow::lastFrame() const {
    ORV_DCHECK_MAIN_THREAD();
    return impl_->compositor.frame();
}

}  // namespace orv
