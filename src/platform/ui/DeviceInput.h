#pragma once
// Input that a test or the device driver sends, as a person would: taps on views (found by
// accessibility label, by text or by a path of subview indexes), drags, swipes and long
// presses through the windows (hit testing, gesture recognisers, controls), scroll-view
// drags through their drag driver, typing into the field that edits, and shaking the device.
//
// Views are looked for in the visible windows, the frontmost window first; within a window
// depth first from the window down, back to front, skipping hidden views. A path such as
// "0/2/1" walks subview indexes from the key window ("" is the window itself).
//
// Touches are refused (the calls answer false) while the application ignores interaction
// events. Long presses wait on the run loop's clock: with a virtual clock it is advanced.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/ui/UIEvent.h"

namespace orv {

class UIView;
class UIScrollView;
class UITextField;

class DeviceInput {
public:
    // ---- Finding views ------------------------------------------------------------------------
    static std::shared_ptr<UIView> viewWithAccessibilityLabel(const std::string& label);
    // A label's text, a button's current title, a text field's text or placeholder.
    static std::shared_ptr<UIView> viewWithText(const std::string& text);
    static std::shared_ptr<UIView> viewAtPath(const std::string& path);
    // By accessibility label, then text, then (when it is a path) path.
    static std::shared_ptr<UIView> findView(const std::string& query);
    // The text a view shows (the same sources as viewWithText; "" for others).
    static std::string textOfView(const UIView& view);

    // ---- Touches ----------------------------------------------------------------------------------
    // A tap at the centre of the view's visible part. False when the view is in no visible
    // window, the touch is refused, or another view in front takes the point.
    static bool tapView(const std::shared_ptr<UIView>& view, int32_t tapCount = 1);
    // findView, then tapView; false when nothing matches.
    static bool tap(const std::string& query);
    // A tap at a point of the frontmost visible window that has a view there; on the shown
    // keyboard, a press of the key there (UIKeyboard::pressAt).
    static bool tapAt(const Point& windowPoint);
    // A finger from the view's centre moved by `delta` in `steps` moves, then lifted.
    static bool swipeView(const std::shared_ptr<UIView>& view, const Point& delta, int steps = 5);
    // A finger held on the view's centre for `seconds` (on the run loop's clock), then lifted.
    static bool longPressView(const std::shared_ptr<UIView>& view, double seconds = 0.6);
    // The same at a point of the screen (the frontmost visible window with a view there).
    static bool longPressAt(const Point& screenPoint, double seconds = 0.6);

    // The parts of a touch, for tests that need their own gestures. touchDown answers null
    // when the touch is refused.
    static std::shared_ptr<UITouch> touchDown(const std::shared_ptr<UIView>& view, const Point& pointInView,
                                              int32_t tapCount = 1);
    // A finger landing on a point of the screen: on the frontmost visible window with a view
    // there. Null when none has one, the touch is refused or the shown keyboard covers it.
    static std::shared_ptr<UITouch> touchDownAt(const Point& screenPoint, int32_t tapCount = 1);
    static void touchMove(const std::shared_ptr<UITouch>& touch, const Point& windowPoint);
    static void touchUp(const std::shared_ptr<UITouch>& touch);
    static void touchCancel(const std::shared_ptr<UITouch>& touch);

    // ---- Scrolling, text, device ------------------------------------------------------------
    // The scroll view's drag driver: the finger moves the content by `delta` and lifts with
    // `velocity` (points per millisecond).
    static void dragScrollView(UIScrollView& scrollView, const Point& delta, const Point& velocity = Point{0, 0});
    // Whether a finger can scroll the scroll view along its own vertical (or horizontal) axis.
    static bool scrollsAlong(const UIScrollView& scrollView, bool vertical);
    // The scroll view that a finger landing on `view` and moving from `windowFrom` to
    // `windowTo` drags: the nearest at or above it that scrolls along the move as it sees it
    // (a strip turned a quarter sees a sideways move along its length); null when none, or
    // when a view on the way takes raw touches (UITouchHandler: it follows the finger itself).
    // `localDelta` gets the move in that scroll view's space.
    static std::shared_ptr<UIScrollView> scrollViewForDrag(const std::shared_ptr<UIView>& view, const Point& windowFrom,
                                                           const Point& windowTo, Point* localDelta = nullptr);
    // A finger's move between two window points, in the view's space (its transforms undone).
    static Point deltaInView(const UIView& view, const Point& windowFrom, const Point& windowTo);
    // Taps the field to edit it (when it does not yet), then types the text character by
    // character. False when it could not edit or the delegate refused a character.
    static bool typeText(const std::shared_ptr<UITextField>& field, const std::string& text);
    // Types into the field that edits now; false when none does.
    static bool typeText(const std::string& text);
    static bool pressReturn();
    // A shake: a motion event for the key window.
    static void shake();

private:
    static void send(const std::shared_ptr<UITouch>& touch);
    static bool holdAndLift(const std::shared_ptr<UITouch>& touch, double seconds);
};

}  // namespace orv
