#pragma once
// Gesture recognisers: they watch the touches that land on their view (or its subviews),
// before the views themselves get them, and call their targets when the gesture is seen.
// Discrete gestures (tap, swipe) go Possible -> Recognized (Ended); continuous ones (pan, long
// press) go Possible -> Began -> Changed ... -> Ended (or Cancelled). A recogniser that cannot
// match its gesture goes to Failed. Once one recogniser of a touch has begun, the others fail
// unless a delegate of either lets them recognise together. When a recogniser begins and
// cancelsTouchesInView is on, the view's touches are cancelled.
//
// Recognisers live in the view's list (addGestureRecognizer below); the list holds them.
// Targets are held weakly. The long press waits on the run loop's clock.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakReference.h"
#include "platform/ui/UIEvent.h"

namespace orv {

class UIView;

enum class UIGestureRecognizerState : int32_t {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};
const char* toString(UIGestureRecognizerState state);

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) {
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer& recognizer, UIGestureRecognizer& other) {
        return false;
    }
};

class UIGestureRecognizer : public Object {
    ORV_CLASS(UIGestureRecognizer, Object)
public:
    using Action = std::function<void(UIGestureRecognizer& recognizer)>;

    UIGestureRecognizer() = default;
    ~UIGestureRecognizer() override;

    // A null target means "no object": the action always runs.
    void addTarget(const WeakReference& target, Action action);
    // A member function of the target: void (T::*)() or void (T::*)(UIGestureRecognizer&).
    template <class T, class M>
    void addTarget(const std::shared_ptr<T>& target, M T::*method) {
        std::weak_ptr<T> weak = target;
        addTarget(WeakReference(target), [weak, method](UIGestureRecognizer& r) {
            auto t = weak.lock();
            if (!t) return;
            if constexpr (std::is_invocable_v<M T::*, T&, UIGestureRecognizer&>)
                ((*t).*method)(r);
            else
                ((*t).*method)();
        });
    }
    void removeTarget(const WeakReference& target);

    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    // Switching off cancels a gesture in progress.
    void setEnabled(bool on);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> d) { delegate_ = std::move(d); }

    // The centroid of the touches in a view's space (null: the window's).
    Point locationInView(const UIView* view) const;
    size_t numberOfTouches() const { return touches_.size(); }
    // One touch's location, in the order the touches landed; the origin past the last one.
    Point locationOfTouch(size_t index, const UIView* view) const;

    // ---- Touches (the window calls these) -------------------------------------------------
    void handleTouches(UITouchPhase phase, const UITouchSet& touches, const UIEvent& event);
    // Back to Possible once every touch is up (the window calls it after each delivery, so
    // that an ended gesture is seen as ended until then).
    void resetIfTouchesEnded();
    void reset();
    // Whether this recogniser may be recognised alongside `other` (either delegate agrees).
    bool canRecognizeTogetherWith(UIGestureRecognizer& other);
    // The window fails the others of a touch when one begins; a recogniser in Possible goes to
    // Failed, one in progress is cancelled.
    void forceFail();

    // The view's list sets this (addGestureRecognizer).
    void attachToView(const std::shared_ptr<UIView>& view) { view_ = view; }
    void detachFromView() { view_.reset(); reset(); }

protected:
    // Subclasses read the touches and move the state through setState.
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent& event) {}
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent& event) {}
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent& event) {}
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent& event);
    virtual void didReset() {}
    // Leaving Possible for Began or Recognized asks the delegate first (a NO fails the
    // recogniser). Began, Changed, Ended and Cancelled call the targets.
    void setState(UIGestureRecognizerState state);
    const UITouchSet& activeTouches() const { return touches_; }

private:
    struct Target {
        WeakReference target;
        bool hasTarget;
        Action action;
    };
    void sendActions();

    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    std::vector<Target> targets_;
    UITouchSet touches_;
};

class UITapGestureRecognizer : public UIGestureRecognizer {
    ORV_CLASS(UITapGestureRecognizer, UIGestureRecognizer)
public:
    int32_t numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int32_t n) { taps_ = n; }
    int32_t numberOfTouchesRequired() const { return fingers_; }
    void setNumberOfTouchesRequired(int32_t n) { fingers_ = n; }

protected:
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void didReset() override { maxFingers_ = 0; }

private:
    int32_t taps_ = 1;
    int32_t fingers_ = 1;
    size_t maxFingers_ = 0;
    Point start_;
};

class UIPanGestureRecognizer : public UIGestureRecognizer {
    ORV_CLASS(UIPanGestureRecognizer, UIGestureRecognizer)
public:
    uint32_t minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(uint32_t n) { minTouches_ = n; }
    uint32_t maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(uint32_t n) { maxTouches_ = n; }
    // The movement since the gesture began (or since the last setTranslation), in a view's
    // space (null: the window's).
    Point translationInView(const UIView* view) const;
    void setTranslation(const Point& translation, const UIView* view);
    // Points per second from the last two moves (zero when they share a timestamp).
    Point velocityInView(const UIView* view) const;

protected:
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void didReset() override { velocity_ = {}; }

private:
    uint32_t minTouches_ = 1;
    uint32_t maxTouches_ = UINT32_MAX;
    Point origin_;  // window space
    Point last_;
    double lastTime_ = 0;
    Point velocity_;
};

using UISwipeGestureRecognizerDirection = uint32_t;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionRight = 1u << 0;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionLeft = 1u << 1;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionUp = 1u << 2;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionDown = 1u << 3;

// Recognised once the touches have moved 50 points in an allowed direction while straying
// less than half that distance across it.
class UISwipeGestureRecognizer : public UIGestureRecognizer {
    ORV_CLASS(UISwipeGestureRecognizer, UIGestureRecognizer)
public:
    UISwipeGestureRecognizerDirection direction() const { return direction_; }
    void setDirection(UISwipeGestureRecognizerDirection d) { direction_ = d; }
    int32_t numberOfTouchesRequired() const { return fingers_; }
    void setNumberOfTouchesRequired(int32_t n) { fingers_ = n; }

protected:
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;

private:
    UISwipeGestureRecognizerDirection direction_ = UISwipeGestureRecognizerDirectionRight;
    int32_t fingers_ = 1;
    Point start_;
};

// Begins when the touches have stayed (within allowableMovement) for minimumPressDuration on
// the run loop's clock.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
    ORV_CLASS(UILongPressGestureRecognizer, UIGestureRecognizer)
public:
    ~UILongPressGestureRecognizer() override;
    double minimumPressDuration() const { return duration_; }
    void setMinimumPressDuration(double s) { duration_ = s; }
    double allowableMovement() const { return movement_; }
    void setAllowableMovement(double p) { movement_ = p; }
    int32_t numberOfTouchesRequired() const { return fingers_; }
    void setNumberOfTouchesRequired(int32_t n) { fingers_ = n; }

protected:
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void didReset() override;

private:
    double duration_ = 0.5;
    double movement_ = 10;
    int32_t fingers_ = 1;
    Point start_;
    RunLoop::TimerId timer_ = 0;
};

namespace detail {
// What follows a recogniser's start (UIWindow.cpp): the other recognisers of its touches fail
// unless they may go together, and the view's touches are cancelled when it says so.
void gestureDidBegin(UIGestureRecognizer& recognizer, const UITouchSet& touches);
}  // namespace detail

// ---- A view's recognisers (held by the view) --------------------------------------------------
void addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& recognizer);
void removeGestureRecognizer(UIView& view, const UIGestureRecognizer* recognizer);
std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers(const UIView& view);

}  // namespace orv
