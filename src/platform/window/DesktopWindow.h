#pragma once
// The platform's main window as a window on the desktop (GTK 3, on the X display the web
// engine uses; under Wayland that is its X server). It shows exactly what a screenshot of
// the screen shows, at the screen's size in points at 2x, and turns the mouse and the
// keyboard into the device's input: the pointer through PointerInput, keys and pasted text
// (and the input method's committed text) into the field that edits, Return as the
// keyboard's return key, Ctrl+A as selecting the field's whole text; with no field editing,
// + and - zoom the map shown.
//
// Frames follow damage, never a clock: the run loop reports each busy stretch that ended
// (RunLoop::setBeforeWaitingObserver), input and the window's own exposure add theirs, and a
// frame follows at most one per 16 ms; while layers animate, frames keep coming at that
// pace, with the run loop's own work between any two of them however long a render takes;
// while nothing changes, nothing is drawn and the process sleeps. A frame draws and paints
// only the pixels of the views that changed (ScreenCompositor); after each, FirstShown hears
// that the screen as it stands is on the display (timed texts count from it). A resized window
// scales the same screen (WindowScaling), and so does one opened on a display too small for
// two pixels per point: it opens fitted to the display's work area. Closing the window calls
// the close handler.
//
// The window moves the application (UIApplication) through its life cycle: hidden (unmapped or
// minimised) to the background, shown again to the foreground and active; the focus lost, an
// active application resigns active, and the focus back makes it active again. Each
// activation comes once however the events meet (a map and the focus-in after it).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"

namespace orv {

struct RenderedImage;

class DesktopWindow {
public:
    // The shortest time between two frames (seconds).
    static constexpr double kFrameInterval = 0.016;

    // Opens the window on the display of DISPLAY. Null, with one line saying why, when no
    // display is set or it cannot be opened (the engine's private Xvfb is never started for
    // a window nobody would see). Only the toolkit starts: the web engine waits for the first
    // web view.
    static std::unique_ptr<DesktopWindow> open(std::string* error = nullptr);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Runs when a person closes the window (the window stays until destroyed).
    void setCloseHandler(std::function<void()> handler);
    // The screen changed: a frame follows within kFrameInterval.
    void setNeedsFrame();

    // The X window's id (for tools that grab or click it).
    unsigned long xWindowId() const;
    // The screen's size in points.
    Size screenSize() const;
    // Frames drawn into the window so far, and the last one's image.
    uint64_t framesShown() const;
    const RenderedImage* lastFrame() const;
    // Frames rendered (a frame is rendered, then shown at the window's next paint); a look at
    // the screen that found nothing changed renders none.
    uint64_t framesRendered() const;
    // Looks at the screen for changes so far; only those that found one rendered a frame.
    uint64_t screenChecks() const;
    // When the last frame that changed the screen was rendered, in seconds of the monotonic
    // clock (-1 before): renders that changed nothing show nothing and leave it alone.
    double lastFrameTime() const;
    // Whether a frame is due (damage came in since the last one).
    bool isFrameScheduled() const;

    struct Impl;

private:
    DesktopWindow();
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv
