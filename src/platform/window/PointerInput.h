#pragma once
// A desktop pointer as the device's finger. The window maps its pixels to screen points
// (WindowScaling) and hands presses, moves, releases and wheel turns here:
//
// - a press is a touch on the frontmost window that has a view under it; moves and the
//   release follow it, so taps, long presses (the recognisers' own timers) and swipes work as
//   on the phone, with the velocity of the moves' timestamps;
// - a move past a few points over a scroll view that scrolls that way, as the scroll view sees
//   it (a strip turned a quarter scrolls under a sideways move), becomes a drag of it instead
//   (the touch is cancelled) unless the finger is on a view that follows it itself (a map);
//   the release hands the scroll view the finger's last velocity, so a flick decelerates and
//   a list pulled at its end refreshes or loads more;
// - the wheel zooms a zoomable view under the pointer (a map: UIZoomHandler) about the
//   pointer, else scrolls the scroll view under it, within its content.
// - a long press (the window's right click) holds a finger still at a point, then lifts it.
//
// Times are seconds on any monotonic clock (the window's events carry their own).
//
// Thread-safety: main thread only.
#include <memory>

#include "platform/foundation/Geometry.h"

namespace orv {

class UITouch;
class UIScrollView;
class UIView;

class PointerInput {
public:
    // How far the pointer moves (points) before a press over a scroll view turns into a drag.
    static constexpr double kDragSlop = 8;
    // A release this long after the last move lifts the finger at rest.
    static constexpr double kRestAfter = 0.06;
    // Points the content moves per wheel step.
    static constexpr double kWheelStep = 40;
    // Zoom levels (powers of two) per wheel step.
    static constexpr double kWheelZoomPerStep = 0.5;
    // A second press this soon and this near counts as a double tap.
    static constexpr double kMultiTapInterval = 0.35;

    void press(const Point& screenPoint, double time);
    void move(const Point& screenPoint, double time);
    void release(const Point& screenPoint, double time);
    // The pointer left or the window lost the grab: the touch is cancelled, a drag ends at rest.
    void cancel();
    // A wheel turn of (dx, dy) steps (fractions for smooth wheels) at the point; true when a
    // scroll view moved.
    bool wheel(const Point& screenPoint, const Point& steps);
    // The zoom keys: zooms the largest zoomable view shown in the frontmost window that has
    // one by `scale` about its middle; false when none zoomed.
    static bool zoomKey(double scale);
    // A finger held at the point for kLongPressHold on the run loop's clock, then lifted (the
    // window's right click); nothing while the pointer is pressed.
    static constexpr double kLongPressHold = 0.6;
    void longPress(const Point& screenPoint);

    bool isPressed() const { return pressed_; }
    bool isDraggingScrollView() const { return scrolling_ != nullptr; }

    // The nearest scroll view at or above `view` that can scroll along the axis (vertical or
    // horizontal); null when none.
    static std::shared_ptr<UIScrollView> scrollViewFor(const std::shared_ptr<UIView>& view, bool vertical);

private:
    Point contentVelocity(double time) const;

    bool pressed_ = false;
    std::shared_ptr<UITouch> touch_;
    std::weak_ptr<UIView> pressedView_;
    std::shared_ptr<UIScrollView> scrolling_;
    Point start_, last_;
    // The last two moves, for the release velocity.
    Point previous_;
    double previousTime_ = 0, lastTime_ = 0;
    // Double taps.
    int32_t tapCount_ = 0;
    Point lastReleasePoint_;
    double lastReleaseTime_ = -1;
};

}  // namespace orv
