/*
 * Plays a person's input into the application: it finds a view, turns a point on it into window
 * coordinates and sends touch events through UIApplication as a finger would. The searches yield a
 * view, and the tap, swipe and long-press calls build one touch with touchDown, pass that same
 * object through any moves and finish it with touchUp. No state is kept here between calls; a
 * gesture lives in its touch, so touchDown must come first and its null answer ends the gesture.
 * Typing and scroll drags bypass touches and talk to the field or scroll view directly.
 */
#include "platform/ui/DeviceInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

// Visible windows, frontmost first.
std::vector<std::shared_ptr<UIWindow>> windowsFrontFirst() {
    auto windows = UIApplication::sharedApplication()->windows();
    // windows() lists the rearmost window first; the reversal works on a local copy, so the
    // application's own order stays as it is.
    std::reverse(windows.begin(), windows.end());
    return windows;
}

// A hidden view cuts off its whole subtree. The view is tested before its subviews, so a container
// wins over a child that matches as well.
template <class Match>
std::shared_ptr<UIView> searchTree(const std::shared_ptr<UIView>& view, const Match& match) {
    if (!view || view->isHidden()) return nullptr;
    if (match(*view)) return view;
    for (const auto& sub : view->subviews())
        if (auto found = searchTree(sub, match)) return found;
    return nullptr;
}

template <class Match>
std::shared_ptr<UIView> searchWindows(const Match& match) {
    for (const auto& w : windowsFrontFirst())
        if (auto found = searchTree(w, match)) return found;
    return nullptr;
}

// An empty query is no path, so findView("") gives null although viewAtPath("") gives the key
// window. The cast matters because isdigit is undefined for negative char values, as bytes of
// non-ASCII text can be.
bool isPath(const std::string& query) {
    return !query.empty() && std::all_of(query.begin(), query.end(), [](char c) {
        return c == '/' || std::isdigit(static_cast<unsigned char>(c));
    });
}

// Clipping to the window keeps the point touchable: a view from y 400 to 600 in a window 480 high
// shows 400 to 480, so the answer is y 440, not 500. A view wholly outside keeps its own centre,
// which then lies off the window.
Point visibleCentre(const UIView& view, const UIWindow& window) {
    Rect r = view.convertRectToView(view.bounds(), &window);
    Rect visible = rectIntersection(r, window.bounds());
    if (rectIsEmpty(visible)) visible = r;
    return Point{rectGetMidX(visible), rectGetMidY(visible)};
}

std::shared_ptr<UIEvent> touchEvent(const std::shared_ptr<UITouch>& touch) {
    auto event = std::make_shared<UIEvent>(UIEventType::Touches);
    event->setTimestamp(RunLoop::main().now());
    touch->setTimestamp(event->timestamp());
    event->addTouch(touch);
    return event;
}

// One ancestor with interaction switched off is enough to keep touches from the view.
bool takesTouches(const UIView& view) {
    for (const UIView* v = &view; v; v = v->superview().get())
        if (!v->isUserInteractionEnabled()) return false;
    return true;
}

}  // namespace

std::string DeviceInput::textOfView(const UIView& view) {
    if (auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
    if (auto* button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
    if (auto* field = dynamic_cast<const UITextField*>(&view)) return field->text();
    return view.textShown();
}

std::shared_ptr<UIView> DeviceInput::viewWithAccessibilityLabel(const std::string& label) {
    // An empty label would match the first view that has none.
    if (label.empty()) return nullptr;
    return searchWindows([&](const UIView& v) { return v.accessibilityLabel() == label; });
}

std::shared_ptr<UIView> DeviceInput::viewWithText(const std::string& text) {
    if (text.empty()) return nullptr;
    return searchWindows([&](const UIView& v) {
        if (textOfView(v) == text) return true;
        // A placeholder counts only while the field is empty; textOfView answers with the typed
        // text alone.
        auto* field = dynamic_cast<const UITextField*>(&v);
        return field && field->text().empty() && field->placeholder() == text;
    });
}

std::shared_ptr<UIView> DeviceInput::viewAtPath(const std::string& path) {
    std::shared_ptr<UIView> view = UIApplication::sharedApplication()->keyWindow();
    size_t i = 0;
    // For "0/2/1" the parts are "0", "2" and "1"; the last one ends at path.size(), which puts i
    // past the end and stops the loop. Empty parts from leading, doubled or trailing slashes are
    // skipped. Unlike the searches, this walk also enters hidden views.
    while (view && i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(i, slash - i);
        i = slash + 1;
        if (part.empty()) continue;
        if (!std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return nullptr;
        const size_t index = std::stoul(part);
        if (index >= view->subviews().size()) return nullptr;
        view = view->subviews()[index];
    }
    return view;
}

// The order decides for digits: a view labelled or showing "3" wins over the key window's fourth
// subview.
std::shared_ptr<UIView> DeviceInput::findView(const std::string& query) {
    if (auto v = viewWithAccessibilityLabel(query)) return v;
    if (auto v = viewWithText(query)) return v;
    if (isPath(query)) return viewAtPath(query);
    return nullptr;
}

void DeviceInput::send(const std::shared_ptr<UITouch>& touch) {
    auto event = touchEvent(touch);
    UIApplication::sharedApplication()->sendEvent(*event, touch->window());
}

// Ignored interaction is checked here alone, so a touch that has begun can still be moved, lifted
// or cancelled. Callers also pass a window as the view, with a point in its own coordinates, which
// relies on a window's window() being itself.
std::shared_ptr<UITouch> DeviceInput::touchDown(const std::shared_ptr<UIView>& view, const Point& pointInView,
                                                int32_t tapCount) {
    if (!view) return nullptr;
    auto window = std::dynamic_pointer_cast<UIWindow>(view->window());
    if (!window || window->isHidden()) return nullptr;
    if (UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return nullptr;
    auto touch = std::make_shared<UITouch>();
    touch->setWindow(window);
    touch->setTapCount(tapCount);
    const Point p = view->convertPointToView(pointInView, window.get());
    touch->moveTo(p);
    // The same point goes in twice, so that a previous place, where the touch keeps one, equals
    // the current one when the finger lands.
    touch->moveTo(p);
    touch->setPhase(UITouchPhase::Began);
    send(touch);
    return touch;
}

void DeviceInput::touchMove(const std::shared_ptr<UITouch>& touch, const Point& windowPoint) {
    if (!touch) return;
    touch->moveTo(windowPoint);
    touch->setPhase(UITouchPhase::Moved);
    send(touch);
}

// The finger lifts where it last was; a different end point needs a touchMove first.
void DeviceInput::touchUp(const std::shared_ptr<UITouch>& touch) {
    if (!touch) return;
    touch->setPhase(UITouchPhase::Ended);
    send(touch);
}

void DeviceInput::touchCancel(const std::shared_ptr<UITouch>& touch) {
    if (!touch) return;
    touch->setPhase(UITouchPhase::Cancelled);
    send(touch);
}

bool DeviceInput::tapView(const std::shared_ptr<UIView>& view, int32_t tapCount) {
    if (!view) return false;
    auto window = std::dynamic_pointer_cast<UIWindow>(view->window());
    if (!window || window->isHidden()) return false;
    // A person cannot tap what does not show.
    for (const UIView* v = view.get(); v; v = v->superview().get())
        if (v->isHidden() || v->alpha() < 0.01) return false;
    // Pending layout must run before any frame is read, or the centre would come from old
    // positions.
    window->layoutIfNeeded();
    const Point p = visibleCentre(*view, *window);
    // A window in front that takes the point covers the view.
    for (const auto& w : windowsFrontFirst()) {
        // Only windows in front of the view's own can cover it, so the walk stops there.
        if (w == window) break;
        w->layoutIfNeeded();
        if (w->hitTest(w->convertPointFromView(p, window.get()))) return false;
    }
    // So does a view in front of it; a view that takes no touches itself is tapped through,
    // as a finger on it touches what lies beneath.
    auto hit = window->hitTest(p);
    if (!hit) return false;
    // A hit on an ancestor counts too: tapping a label inside a button hits the button, which is
    // what a person means by tapping that text.
    const bool related = hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit.get());
    if (!related && takesTouches(*view)) return false;
    // The window is passed rather than the view because p is already in window coordinates.
    auto touch = touchDown(window, p, tapCount);
    if (!touch) return false;
    touchUp(touch);
    return true;
}

bool DeviceInput::tap(const std::string& query) { return tapView(findView(query), 1); }

std::shared_ptr<UITouch> DeviceInput::touchDownAt(const Point& screenPoint, int32_t tapCount) {
    // The keyboard lies over every window: nothing under it takes a touch.
    if (UIKeyboard::covers(screenPoint)) return nullptr;
    for (const auto& w : windowsFrontFirst()) {
        w->layoutIfNeeded();
        // A window with no view at the point lets the touch go on to the next one behind it.
        if (w->hitTest(screenPoint)) return touchDown(w, screenPoint, tapCount);
    }
    return nullptr;
}

bool DeviceInput::tapAt(const Point& windowPoint) {
    // The keyboard gets the first chance. If it covers the point but takes no press, touchDownAt
    // still refuses, so nothing beneath is tapped.
    if (UIKeyboard::pressAt(windowPoint)) return true;
    auto touch = touchDownAt(windowPoint, 1);
    if (!touch) return false;
    touchUp(touch);
    return true;
}

bool DeviceInput::swipeView(const std::shared_ptr<UIView>& view, const Point& delta, int steps) {
    if (!view) return false;
    auto window = std::dynamic_pointer_cast<UIWindow>(view->window());
    if (!window) return false;
    window->layoutIfNeeded();
    const Point start = visibleCentre(*view, *window);
    auto touch = touchDown(window, start, 1);
    if (!touch) return false;
    // At least one move is sent, and the division below never meets zero.
    steps = std::max(steps, 1);
    // Each place is worked out from the start, so rounding does not add up: a delta of -100 in 5
    // steps gives -20, -40 and so on to -100. Nothing here waits between moves.
    for (int i = 1; i <= steps; ++i)
        touchMove(touch, Point{start.x + delta.x * i / steps, start.y + delta.y * i / steps});
    touchUp(touch);
    return true;
}

bool DeviceInput::longPressView(const std::shared_ptr<UIView>& view, double seconds) {
    if (!view) return false;
    auto window = std::dynamic_pointer_cast<UIWindow>(view->window());
    if (!window) return false;
    window->layoutIfNeeded();
    // A refused touch arrives as null, which holdAndLift answers with false.
    return holdAndLift(touchDown(window, visibleCentre(*view, *window), 1), seconds);
}

bool DeviceInput::longPressAt(const Point& screenPoint, double seconds) {
    return holdAndLift(touchDownAt(screenPoint, 1), seconds);
}

// The finger stays down while the loop's time passes, so whatever is timed on that loop can act
// before the lift.
bool DeviceInput::holdAndLift(const std::shared_ptr<UITouch>& touch, double seconds) {
    if (!touch) return false;
    auto& loop = RunLoop::main();
    if (loop.isVirtualClock()) {
        loop.advance(seconds);
    } else {
        const double until = loop.now() + seconds;
        // The condition is meant to end the wait; the second argument is a second longer so that
        // it does not cut the hold short.
        loop.runUntil([&] { return loop.now() >= until; }, seconds + 1);
    }
    touchUp(touch);
    return true;
}

// No touch is made, so neither hit testing nor the check for ignored interaction in touchDown
// applies.
void DeviceInput::dragScrollView(UIScrollView& scrollView, const Point& delta, const Point& velocity) {
    scrollView.drag(delta, velocity);
}

bool DeviceInput::scrollsAlong(const UIScrollView& s, bool vertical) {
    if (!s.isScrollEnabled()) return false;
    // Insets count as content: a height of 460 with insets of 20 and 10 makes 490 and scrolls in
    // bounds of 480, while exactly 480 would not, unless the view always bounces.
    const EdgeInsets& inset = s.contentInset();
    if (vertical)
        return s.alwaysBounceVertical() || s.contentSize().height + inset.top + inset.bottom > s.bounds().size.height;
    return s.alwaysBounceHorizontal() || s.contentSize().width + inset.left + inset.right > s.bounds().size.width;
}

Point DeviceInput::deltaInView(const UIView& view, const Point& from, const Point& to) {
    // Both ends through the same bounds: the view's own scrolling cancels out.
    const Point a = view.convertPointFromView(from, nullptr), b = view.convertPointFromView(to, nullptr);
    // Subtracting drops any offset and leaves turn and scale: in a view drawn at twice its size, a
    // move of 100 window points is 50 here.
    return Point{b.x - a.x, b.y - a.y};
}

std::shared_ptr<UIScrollView> DeviceInput::scrollViewForDrag(const std::shared_ptr<UIView>& view, const Point& from,
                                                             const Point& to, Point* localDelta) {
    for (auto v = view; v; v = v->superview()) {
        // A view that follows the finger itself (a map, a calendar) keeps the drag, as its own
        // pan wins over the scroll view's on the phone.
        if (dynamic_cast<UITouchHandler*>(v.get())) return nullptr;
        auto s = std::dynamic_pointer_cast<UIScrollView>(v);
        if (!s) continue;
        const Point d = deltaInView(*s, from, to);
        // The larger part of the move picks the axis, and a tie counts as vertical. A view that
        // cannot scroll that way is passed over, so a vertical drag begun on a sideways strip
        // reaches the list around it.
        if (!scrollsAlong(*s, std::abs(d.y) >= std::abs(d.x))) continue;
        // Written only on success; with a null answer the caller's value is untouched.
        if (localDelta) *localDelta = d;
        return s;
    }
    return nullptr;
}

bool DeviceInput::typeText(const std::shared_ptr<UITextField>& field, const std::string& text) {
    if (!field) return false;
    if (!field->isEditing()) {
        tapView(field);
        // The tap's result is ignored because only editing matters: a field that the tap did not
        // reach is asked directly.
        if (!field->isEditing() && !field->becomeFirstResponder()) return false;
    }
    return typeText(text);
}

bool DeviceInput::typeText(const std::string& text) {
    auto field = UITextField::currentEditingField();
    if (!field) return false;
    bool all = true;
    // One key press per character (code point).
    size_t i = 0;
    while (i < text.size()) {
        // UTF-8 continuation bytes have the top bits 10, so "é" (C3 A9) gives n = 2 and goes in as
        // one press.
        size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        // insertText stands first so that it still runs after a refusal; the remaining characters
        // are typed and the answer is false.
        all = field->insertText(text.substr(i, n)) && all;
        i += n;
    }
    return all;
}

bool DeviceInput::pressReturn() {
    auto field = UITextField::currentEditingField();
    return field && field->returnKey();
}

void DeviceInput::shake() {
    auto app = UIApplication::sharedApplication();
    UIEvent event(UIEventType::Motion, UIEventSubtype::MotionShake);
    event.setTimestamp(RunLoop::main().now());
    // Sent without send(), which takes its window from a touch; a shake has none.
    app->sendEvent(event, app->keyWindow());
}

}  // namespace orv
