#pragma once
// Controls: the enabled, selected and highlighted states and target-action. Touches reach a
// control through the track* calls (in the control's own space), which the touch delivery
// and the test drivers make; they highlight the control and send the touch events the
// platform sends. Targets are held weakly: an action whose target has gone is skipped.
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/foundation/WeakReference.h"
#include "platform/ui/UIView.h"

namespace orv {

using UIControlEvents = uint32_t;
inline constexpr UIControlEvents UIControlEventTouchDown = 1u << 0;
inline constexpr UIControlEvents UIControlEventTouchDownRepeat = 1u << 1;
inline constexpr UIControlEvents UIControlEventTouchDragInside = 1u << 2;
inline constexpr UIControlEvents UIControlEventTouchDragOutside = 1u << 3;
inline constexpr UIControlEvents UIControlEventTouchDragEnter = 1u << 4;
inline constexpr UIControlEvents UIControlEventTouchDragExit = 1u << 5;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1u << 6;
inline constexpr UIControlEvents UIControlEventTouchUpOutside = 1u << 7;
inline constexpr UIControlEvents UIControlEventTouchCancel = 1u << 8;
inline constexpr UIControlEvents UIControlEventValueChanged = 1u << 12;
inline constexpr UIControlEvents UIControlEventEditingDidBegin = 1u << 16;
inline constexpr UIControlEvents UIControlEventEditingChanged = 1u << 17;
inline constexpr UIControlEvents UIControlEventEditingDidEnd = 1u << 18;
inline constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1u << 19;
inline constexpr UIControlEvents UIControlEventAllTouchEvents = 0x00000FFFu;
inline constexpr UIControlEvents UIControlEventAllEditingEvents = 0x000F0000u;
inline constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFFu;

using UIControlState = uint32_t;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1u << 0;
inline constexpr UIControlState UIControlStateDisabled = 1u << 1;
inline constexpr UIControlState UIControlStateSelected = 1u << 2;

enum class UIControlContentHorizontalAlignment : int32_t { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class UIControlContentVerticalAlignment : int32_t { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class UIControl : public UIView {
    ORV_CLASS(UIControl, UIView)
public:
    // The action gets the control that sent it and the event that made it send.
    using Action = std::function<void(const std::shared_ptr<UIControl>& sender, UIControlEvents event)>;

    UIControl() = default;
    explicit UIControl(const Rect& frame) : UIView(frame) {}

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    // Normal, or the highlighted, disabled and selected bits that are set.
    UIControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); }
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); }

    // ---- Target-action -----------------------------------------------------------------------
    // A null target means "no object": the action always runs (like a block).
    void addTarget(const WeakReference& target, Action action, UIControlEvents events);
    // A member function of the target: void (T::*)() or void (T::*)(sender) or
    // void (T::*)(sender, event).
    template <class T, class M>
    void addTarget(const std::shared_ptr<T>& target, M T::*method, UIControlEvents events) {
        std::weak_ptr<T> weak = target;
        addTarget(WeakReference(target),
                  [weak, method](const std::shared_ptr<UIControl>& sender, UIControlEvents event) {
                      auto t = weak.lock();
                      if (!t) return;
                      if constexpr (std::is_invocable_v<M T::*, T&, const std::shared_ptr<UIControl>&, UIControlEvents>)
                          ((*t).*method)(sender, event);
                      else if constexpr (std::is_invocable_v<M T::*, T&, const std::shared_ptr<UIControl>&>)
                          ((*t).*method)(sender);
                      else
                          ((*t).*method)();
                  },
                  events);
    }
    // Removes the target's actions for these events (every target's for a null target).
    void removeTarget(const WeakReference& target, UIControlEvents events);
    // The events some action listens to.
    UIControlEvents allControlEvents() const;
    // How many (living or null-target) actions listen to any of these events.
    size_t actionCount(UIControlEvents events) const;
    // Sends the actions of every event in the mask, in the order they were added.
    void sendActionsForControlEvents(UIControlEvents events);

    // ---- Touches -----------------------------------------------------------------------------
    // A touch at a point of the control's space. A disabled control ignores touches. Moving
    // out of the bounds extended by 70 points counts as outside (as on the phone).
    void trackTouchBegan(const Point& point, int32_t tapCount = 1);
    void trackTouchMoved(const Point& point);
    void trackTouchEnded(const Point& point);
    void trackTouchCancelled();
    // A whole tap at the control's centre: down, then up inside.
    void simulateTap();

    // Hooks for subclasses; answering NO from begin or continue ends the tracking.
    virtual bool beginTracking(const Point& point) { return true; }
    virtual bool continueTracking(const Point& point) { return true; }
    virtual void endTracking(const Point& point) {}
    virtual void cancelTracking() {}

    // State changes hook (buttons restyle themselves).
    virtual void stateDidChange() {}

private:
    struct Target {
        WeakReference target;
        bool hasTarget;
        Action action;
        UIControlEvents events;
    };
    bool insideForTracking(const Point& point) const;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UIControlContentHorizontalAlignment hAlign_ = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment vAlign_ = UIControlContentVerticalAlignment::Center;
    std::vector<Target> targets_;
};

}  // namespace orv
