#include "platform/window/PointerInput.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

bool scrollsAlong(const UIScrollView& s, bool vertical) {
    if (!s.isScrollEnabled()) return false;
    const EdgeInsets& inset = s.contentInset();
    if (vertical)
        return s.alwaysBounceVertical() || s.contentSize().height + inset.top + inset.bottom > s.bounds().size.height;
    return s.alwaysBounceHorizontal() || s.contentSize().width + inset.left + inset.right > s.bounds().size.width;
}

// The view under a point of the screen, in the frontmost visible window that has one.
std::shared_ptr<UIView> viewAt(const Point& screenPoint) {
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        (*it)->layoutIfNeeded();
        if (auto hit = (*it)->hitTest(screenPoint)) return hit;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<UIScrollView> PointerInput::scrollViewFor(const std::shared_ptr<UIView>& view, bool vertical) {
    for (auto v = view; v; v = v->superview())
        if (auto s = std::dynamic_pointer_cast<UIScrollView>(v); s && scrollsAlong(*s, vertical)) return s;
    return nullptr;
}

void PointerInput::press(const Point& p, double time) {
    if (pressed_) cancel();
    const bool near = std::hypot(p.x - lastReleasePoint_.x, p.y - lastReleasePoint_.y) < kDragSlop;
    tapCount_ = (lastReleaseTime_ >= 0 && time - lastReleaseTime_ < kMultiTapInterval && near) ? tapCount_ + 1 : 1;
    touch_ = DeviceInput::touchDownAt(p, tapCount_);
    pressedView_ = touch_ ? touch_->view() : nullptr;
    // A press on nothing (or refused) still tracks the pointer: it may yet drag a scroll view.
    if (!touch_) pressedView_ = viewAt(p);
    pressed_ = true;
    start_ = last_ = previous_ = p;
    lastTime_ = previousTime_ = time;
}

void PointerInput::move(const Point& p, double time) {
    if (!pressed_) return;
    const Point from = last_;
    previous_ = last_;
    previousTime_ = lastTime_;
    last_ = p;
    lastTime_ = time;
    if (scrolling_) {
        scrolling_->dragBy(Point{p.x - from.x, p.y - from.y});
        return;
    }
    const double dx = p.x - start_.x, dy = p.y - start_.y;
    if (std::hypot(dx, dy) >= kDragSlop) {
        if (auto s = scrollViewFor(pressedView_.lock(), std::abs(dy) >= std::abs(dx))) {
            // The finger is scrolling, not pressing: what it landed on lets go of it.
            if (touch_) DeviceInput::touchCancel(touch_);
            touch_ = nullptr;
            scrolling_ = s;
            s->beginDragging();
            s->dragBy(Point{dx, dy});
            return;
        }
    }
    if (touch_) DeviceInput::touchMove(touch_, p);
}

Point PointerInput::contentVelocity(double time) const {
    const double span = lastTime_ - previousTime_;
    if (span <= 0 || time - lastTime_ > kRestAfter) return Point{0, 0};
    // Points per millisecond; the content's offset moves against the finger.
    return Point{-(last_.x - previous_.x) / (span * 1000), -(last_.y - previous_.y) / (span * 1000)};
}

void PointerInput::release(const Point& p, double time) {
    if (!pressed_) return;
    if (p.x != last_.x || p.y != last_.y) move(p, time);
    if (scrolling_) {
        auto s = std::move(scrolling_);
        scrolling_ = nullptr;
        s->endDragging(contentVelocity(time));
    } else if (touch_) {
        DeviceInput::touchUp(touch_);
    }
    touch_ = nullptr;
    pressed_ = false;
    lastReleasePoint_ = p;
    lastReleaseTime_ = time;
}

void PointerInput::cancel() {
    if (!pressed_) return;
    if (scrolling_) scrolling_->endDragging(Point{0, 0});
    if (touch_) DeviceInput::touchCancel(touch_);
    scrolling_ = nullptr;
    touch_ = nullptr;
    pressed_ = false;
    lastReleaseTime_ = -1;
}

bool PointerInput::wheel(const Point& p, const Point& steps) {
    const bool vertical = std::abs(steps.y) >= std::abs(steps.x);
    auto s = scrollViewFor(viewAt(p), vertical);
    if (!s) return false;
    const Point lo = s->minimumContentOffset(), hi = s->maximumContentOffset();
    const Point from = s->contentOffset();
    const Point to{std::clamp(from.x + steps.x * kWheelStep, lo.x, std::max(lo.x, hi.x)),
                   std::clamp(from.y + steps.y * kWheelStep, lo.y, std::max(lo.y, hi.y))};
    if (to.x == from.x && to.y == from.y) return false;
    s->setContentOffset(to);
    return true;
}

void PointerInput::longPress(const Point& p) {
    if (pressed_) return;
    auto touch = DeviceInput::touchDownAt(p, 1);
    if (!touch) return;
    // Lifted on the clock, not here: the long press recogniser fires on its own timer meanwhile.
    RunLoop::main().postDelayed(kLongPressHold, [touch] {
        if (touch->phase() != UITouchPhase::Ended && touch->phase() != UITouchPhase::Cancelled) DeviceInput::touchUp(touch);
    });
}

}  // namespace orv
