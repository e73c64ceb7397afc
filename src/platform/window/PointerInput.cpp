#include "platform/window/PointerInput.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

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
        if (auto s = std::dynamic_pointer_cast<UIScrollView>(v); s && DeviceInput::scrollsAlong(*s, vertical)) return s;
    return nullptr;
}

void PointerInput::press(const Point& p, double time) {
    ORV_DCHECK_MAIN_THREAD();
    if (pressed_) cancel();
    // A press on the keyboard is a key press, and no finger for the views under it.
    if (UIKeyboard::pressAt(p)) return;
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
    ORV_DCHECK_MAIN_THREAD();
    if (!pressed_) return;
    const Point from = last_;
    previous_ = last_;
    previousTime_ = lastTime_;
    last_ = p;
    lastTime_ = time;
    if (scrolling_) {
        scrolling_->dragBy(DeviceInput::deltaInView(*scrolling_, from, p));
        return;
    }
    if (std::hypot(p.x - start_.x, p.y - start_.y) >= kDragSlop) {
        // Along the scroll view's own axes: a strip turned a quarter scrolls under a sideways move.
        Point moved;
        if (auto s = DeviceInput::scrollViewForDrag(pressedView_.lock(), start_, p, &moved)) {
            // The finger is scrolling, not pressing: what it landed on lets go of it.
            if (touch_) DeviceInput::touchCancel(touch_);
            touch_ = nullptr;
            scrolling_ = s;
            s->beginDragging();
            s->dragBy(moved);
            return;
        }
    }
    if (touch_) DeviceInput::touchMove(touch_, p);
}

Point PointerInput::contentVelocity(double time) const {
    const double span = lastTime_ - previousTime_;
    if (span <= 0 || time - lastTime_ > kRestAfter || !scrolling_) return Point{0, 0};
    // Points per millisecond in the scroll view's space; the content's offset moves against the finger.
    const Point d = DeviceInput::deltaInView(*scrolling_, previous_, last_);
    return Point{-d.x / (span * 1000), -d.y / (span * 1000)};
}

void PointerInput::release(const Point& p, double time) {
    ORV_DCHECK_MAIN_THREAD();
    if (!pressed_) return;
    if (p.x != last_.x || p.y != last_.y) move(p, time);
    if (scrolling_) {
        const Point velocity = contentVelocity(time);
        auto s = std::move(scrolling_);
        scrolling_ = nullptr;
        s->endDragging(velocity);
    } else if (touch_) {
        DeviceInput::touchUp(touch_);
    }
    touch_ = nullptr;
    pressed_ = false;
    lastReleasePoint_ = p;
    lastReleaseTime_ = time;
}

void PointerInput::cancel() {
    ORV_DCHECK_MAIN_THREAD();
    if (!pressed_) return;
    if (scrolling_) scrolling_->endDragging(Point{0, 0});
    if (touch_) DeviceInput::touchCancel(touch_);
    scrolling_ = nullptr;
    touch_ = nullptr;
    pressed_ = false;
    lastReleaseTime_ = -1;
}

bool PointerInput::wheel(const Point& p, const Point& steps) {
    ORV_DCHECK_MAIN_THREAD();
    if (UIKeyboard::covers(p)) return false;
    const bool vertical = std::abs(steps.y) >= std::abs(steps.x);
    const std::shared_ptr<UIView> under = viewAt(p);
    // A view that zooms (a map) takes the wheel before a scroll view around it: turned away
    // from the person it zooms in, about the pointer.
    for (auto v = under; v; v = v->superview())
        if (auto* zoomable = dynamic_cast<UIZoomHandler*>(v.get())) {
            if (!vertical || steps.y == 0) return false;
            const Point inView = v->convertPointFromView(p, nullptr);
            return zoomable->zoomAboutPoint(std::exp2(-steps.y * kWheelZoomPerStep), inView);
        }
    auto s = scrollViewFor(under, vertical);
    if (!s) return false;
    const Point lo = s->minimumContentOffset(), hi = s->maximumContentOffset();
    const Point from = s->contentOffset();
    const Point to{std::clamp(from.x + steps.x * kWheelStep, lo.x, std::max(lo.x, hi.x)),
                   std::clamp(from.y + steps.y * kWheelStep, lo.y, std::max(lo.y, hi.y))};
    if (to.x == from.x && to.y == from.y) return false;
    s->setContentOffset(to);
    return true;
}

bool PointerInput::zoomKey(double scale) {
    // The largest zoomable view that shows in the frontmost window that has one.
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isHidden()) continue;
        (*it)->layoutIfNeeded();
        std::shared_ptr<UIView> best;
        double bestArea = 0;
        std::function<void(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& v) {
            if (v->isHidden() || v->alpha() < 0.01) return;
            if (dynamic_cast<UIZoomHandler*>(v.get())) {
                const Rect r = v->convertRectToView(v->bounds(), nullptr);
                const Rect shown = rectIntersection(r, (*it)->bounds());
                const double area = std::max(0.0, shown.size.width) * std::max(0.0, shown.size.height);
                if (area > bestArea) {
                    bestArea = area;
                    best = v;
                }
            }
            for (const auto& sub : v->subviews()) visit(sub);
        };
        visit(*it);
        if (!best) continue;
        const Rect b = best->bounds();
        return dynamic_cast<UIZoomHandler*>(best.get())
            ->zoomAboutPoint(scale, Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    }
    return false;
}

void PointerInput::longPress(const Point& p) {
    ORV_DCHECK_MAIN_THREAD();
    if (pressed_) return;
    auto touch = DeviceInput::touchDownAt(p, 1);
    if (!touch) return;
    // Lifted on the clock, not here: the long press recogniser fires on its own timer meanwhile.
    RunLoop::main().postDelayed(kLongPressHold, [touch] {
        if (touch->phase() != UITouchPhase::Ended && touch->phase() != UITouchPhase::Cancelled) DeviceInput::touchUp(touch);
    });
}

}  // namespace orv
