#pragma once
// When a view is first seen. A text given a lifetime (a tip, a status line) counts its time
// from the first frame that shows it, not from when it was added: the main thread's work
// after the add (a reply's handling, a re-layout, a frame that takes long to render) would
// otherwise eat the time a person has to read it, and so would a screen over it (the welcome
// tour, the dimming under an alert or a sheet, a screen still going away). A frame source (the
// desktop window) says when it has put the screen as it stands on the display; with none
// (scripts and tests, which draw no frames), a view counts as shown on the run loop's next turn
// after it was added on which no window lies over it.
//
// Thread-safety: main thread only.
#include <cstddef>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace orv {

class UIView;

class FirstShown {
public:
    // Runs `shown` once, at the first frame presented while `view` shows: in a window, with
    // neither it nor a view it is in hidden, and nothing drawn over it: no later view of its
    // window nor a window above its own that lays a ground over all of it, opaque or dimming,
    // as the frame shows them (a screen fading out covers until it has gone). With no frame
    // source, on the loop's next turn, or once no window lies over it. Dropped if the view
    // goes first.
    static void whenShown(const std::shared_ptr<UIView>& view, Task shown);
    // Runs `task` `seconds` after the view first shows (whenShown, then a delayed call).
    static void afterShownFor(const std::shared_ptr<UIView>& view, double seconds, Task task);

    // The frame source's side. While one is set, views wait for its frames; turning it off
    // hands what still waits to the loop's next turn.
    static void setFrameSource(bool on);
    static bool hasFrameSource();
    // A frame that shows the screen as it stands now is on the display.
    static void framePresented();
    // A window left the screen (UIWindow): with no frame source, the views a window lay over
    // are looked at again on the loop's next turn.
    static void windowHidden();
    // Views waiting for their first frame (tests, diagnostics).
    static size_t waitingCount();
};

}  // namespace orv
