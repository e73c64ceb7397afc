#pragma once
// Touches and events as the window hands them out. A touch is one finger: it keeps the view
// it landed on (found by hit testing when it began) and its positions in window space. An
// event groups the touches of one moment, or carries a device motion (a shake).
//
// Raw touches reach views that take them through UITouchHandler: the window gives each phase
// to the first object up the responder chain (from the touched view) that is a control (it
// tracks the touch) or a touch handler. A handler that is also a control gets the raw
// touches and may call the control's track* calls itself to keep the control's behaviour.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace orv {

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum class UITouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class UITouch {
public:
    UITouchPhase phase() const { return phase_; }
    int32_t tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    // The view the touch landed on (null when it landed on nothing that takes touches).
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    // The position in a view's space; a null view means the window's.
    Point locationInView(const UIView* view) const;
    Point previousLocationInView(const UIView* view) const;
    // The recognisers that see this touch (the touched view's and its ancestors').
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // ---- Set by the window and the input drivers ---------------------------------------------
    void setPhase(UITouchPhase phase) { phase_ = phase; }
    void setTapCount(int32_t n) { tapCount_ = n; }
    void setTimestamp(double t) { timestamp_ = t; }
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
    void setWindow(const std::shared_ptr<UIWindow>& window);
    // Moves the touch to a new window position (the old one becomes the previous one).
    void moveTo(const Point& windowPoint);
    const Point& windowLocation() const { return location_; }
    void setRecognizers(std::vector<std::shared_ptr<UIGestureRecognizer>> r) { recognizers_ = std::move(r); }
    // Set when a recogniser took the touch from the view (it got touchesCancelled).
    bool isCancelledForView() const { return cancelledForView_; }
    void setCancelledForView(bool on) { cancelledForView_ = on; }
    // Set once the view (its control or handler) has had the touch's beginning.
    bool isDeliveredToView() const { return deliveredToView_; }
    void setDeliveredToView(bool on) { deliveredToView_ = on; }

private:
    UITouchPhase phase_ = UITouchPhase::Began;
    int32_t tapCount_ = 1;
    double timestamp_ = 0;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    UIView* windowView_ = nullptr;  // for conversions; valid while window_ lives
    Point location_, previous_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    bool cancelledForView_ = false;
    bool deliveredToView_ = false;
};

using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

enum class UIEventType : int32_t { Touches = 0, Motion = 1, RemoteControl = 2 };
enum class UIEventSubtype : int32_t { None = 0, MotionShake = 1 };

class UIEvent {
public:
    UIEvent(UIEventType type, UIEventSubtype subtype = UIEventSubtype::None)
        : type_(type), subtype_(subtype) {}
    UIEventType type() const { return type_; }
    UIEventSubtype subtype() const { return subtype_; }
    double timestamp() const { return timestamp_; }
    void setTimestamp(double t) { timestamp_ = t; }
    // Every touch of the event.
    const UITouchSet& allTouches() const { return touches_; }
    void addTouch(std::shared_ptr<UITouch> touch) { touches_.push_back(std::move(touch)); }
    // The touches of the event that are in a phase.
    UITouchSet touchesInPhase(UITouchPhase phase) const;

private:
    UIEventType type_;
    UIEventSubtype subtype_;
    double timestamp_ = 0;
    UITouchSet touches_;
};

// Views (and controllers) that want raw touches implement this beside their UIView (or
// UIViewController) base.
class UITouchHandler {
public:
    virtual ~UITouchHandler() = default;
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent& event) {}
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent& event) {}
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent& event) {}
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent& event) {}
};

// Views that zoom their content themselves (a map) implement this beside their UIView base:
// the desktop window hands them the wheel over them, before any scroll view around them, and
// the zoom keys.
class UIZoomHandler {
public:
    virtual ~UIZoomHandler() = default;
    // Zooms in by `scale` (below 1: out), the content under `pointInView` staying under it;
    // false when nothing changed (a zoom limit).
    virtual bool zoomAboutPoint(double scale, const Point& pointInView) = 0;
};

}  // namespace orv
