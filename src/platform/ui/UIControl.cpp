/*
 * Turns a touch sequence into control state, subclass hooks and target actions. A touch must begin
 * on an enabled control before moves, an end or a cancel have any effect, because these return
 * early unless tracking is on. State setters call stateDidChange only on a real change, and events
 * go through one sender that filters the target list by event bit and target life.
 */
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIControl.h"

namespace orv {

void UIControl::setEnabled(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    if (on == enabled_) return;
    enabled_ = on;
    // The flag is cleared directly, not through setHighlighted, so one stateDidChange covers both
    // changes.
    if (!on) highlighted_ = false;
    stateDidChange();
}

void UIControl::setSelected(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    if (on == selected_) return;
    selected_ = on;
    stateDidChange();
}

void UIControl::setHighlighted(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    if (on == highlighted_) return;
    highlighted_ = on;
    stateDidChange();
}

UIControlState UIControl::state() const {
    ORV_DCHECK_MAIN_THREAD();
    UIControlState s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::addTarget(const WeakReference& target, Action action, UIControlEvents events) {
    ORV_DCHECK_MAIN_THREAD();
    if (!action || events == 0) return;
    // Whether a target existed is recorded now, since later a dead reference must be told apart
    // from an action added without one.
    targets_.push_back(Target{target, target.originalObjectValue() != nullptr, std::move(action), events});
}

void UIControl::removeTarget(const WeakReference& target, UIControlEvents events) {
    ORV_DCHECK_MAIN_THREAD();
    const bool all = target.originalObjectValue() == nullptr;
    // Only the given bits are cleared: an entry for 0x41 with 0x40 removed stays on as 0x01, and
    // entries left with none are erased below.
    for (auto& t : targets_)
        if (all || t.target == target) t.events &= ~events;
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

UIControlEvents UIControl::allControlEvents() const {
    ORV_DCHECK_MAIN_THREAD();
    UIControlEvents e = 0;
    for (const auto& t : targets_)
        if (!t.hasTarget || t.target.isAlive()) e |= t.events;
    return e;
}

size_t UIControl::actionCount(UIControlEvents events) const {
    ORV_DCHECK_MAIN_THREAD();
    size_t n = 0;
    for (const auto& t : targets_)
        if ((t.events & events) && (!t.hasTarget || t.target.isAlive())) ++n;
    return n;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
    ORV_DCHECK_MAIN_THREAD();
    // The strong reference is the sender and keeps the control alive through its actions; a
    // control not owned by a shared_ptr sends nothing.
    auto self = std::static_pointer_cast<UIControl>(weak_from_this().lock());
    if (!self) return;
    // Actions may add or remove targets while they run: walk a copy.
    auto targets = targets_;
    // Events go out lowest bit first, and within one event in the order added. Mask 0x3 runs all
    // touch-down actions before the repeat ones, so an action listening to both runs twice, each
    // time with a single bit.
    for (uint32_t bit = 0; bit < 32; ++bit) {
        UIControlEvents event = 1u << bit;
        if (!(events & event)) continue;
        for (const auto& t : targets)
            if ((t.events & event) && (!t.hasTarget || t.target.isAlive())) t.action(self, event);
    }
}

bool UIControl::insideForTracking(const Point& point) const {
    return rectContainsPoint(rectInset(bounds(), -70, -70), point);
}

void UIControl::trackTouchBegan(const Point& point, int32_t tapCount) {
    ORV_DCHECK_MAIN_THREAD();
    if (!enabled_) return;
    // An action may release the last outside reference, and members are still used after the send.
    auto keep = weak_from_this().lock();
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    UIControlEvents events = UIControlEventTouchDown;
    if (tapCount > 1) events |= UIControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
    // The hook is asked after touch-down was sent; a refusal sends no cancel event, and the later
    // calls of this touch are ignored.
    if (!beginTracking(point)) {
        tracking_ = false;
        setHighlighted(false);
    }
}

void UIControl::trackTouchMoved(const Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    if (!tracking_) return;
    auto keep = weak_from_this().lock();
    bool inside = insideForTracking(point);
    const bool crossed = inside != touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    // Crossing the edge is told first, then the move itself.
    if (crossed) sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
    if (!continueTracking(point)) {
        tracking_ = false;
        setHighlighted(false);
    }
}

void UIControl::trackTouchEnded(const Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    if (!tracking_) return;
    auto keep = weak_from_this().lock();
    // Cleared before the hook and the actions, so a nested end or cancel from them returns at
    // once.
    tracking_ = false;
    bool inside = insideForTracking(point);
    touchInside_ = inside;
    setHighlighted(false);
    endTracking(point);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::trackTouchCancelled() {
    ORV_DCHECK_MAIN_THREAD();
    if (!tracking_) return;
    auto keep = weak_from_this().lock();
    tracking_ = false;
    setHighlighted(false);
    cancelTracking();
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

void UIControl::simulateTap() {
    ORV_DCHECK_MAIN_THREAD();
    // The bounds origin counts: origin (0, 20) with size 100 by 40 gives (50, 40).
    Point c{bounds().origin.x + bounds().size.width / 2, bounds().origin.y + bounds().size.height / 2};
    trackTouchBegan(c);
    trackTouchEnded(c);
}

}  // namespace orv
