/*
 * Scrolls content by moving the bounds' origin, which serves as the content offset. Drags, plain
 * offset changes and timed motions all end in setBounds, and boundsDidChange turns a changed
 * origin into a layout request and a delegate call. endDragging works out where the content should
 * rest and hands that to startMotion, whose repeating timer calls motionFrame until the time is
 * up. Deceleration, animated offsets and scrolling to the top share one set of motion fields, and
 * three flags decide which end callback follows.
 */
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {
// Sets only how often motionFrame runs. Positions come from the clock, so a late frame jumps ahead
// and does not lengthen the motion.
constexpr double kFrame = 1.0 / 60;
constexpr double kAnimatedScrollDuration = 0.3;
constexpr double kPagingDuration = 0.3;
}  // namespace

UIScrollView::UIScrollView() { setClipsToBounds(true); }
UIScrollView::UIScrollView(const Rect& frame) : UIView(frame) { setClipsToBounds(true); }
UIScrollView::~UIScrollView() { RunLoop::main().cancelTarget(this); }

void UIScrollView::setContentSize(const Size& size) {
    ORV_DCHECK_MAIN_THREAD();
    contentSize_ = size;
    // Content that shrank under the part on show (a list reloaded shorter while it was scrolled
    // far down) leaves the view at the content's new end, not over empty space that only a drag
    // would leave. A drag or a motion under way ends within the content on its own.
    if (tracking_ || dragging_ || motionTimer_) return;
    // With content 1000 high in a view of 400 and an offset of 600, shrinking the content to 500
    // makes the last offset 100, and the view moves there. An offset before the start is kept,
    // since only the far end is checked.
    const Point shown = contentOffset(), last = maximumContentOffset();
    if (shown.x > last.x || shown.y > last.y) setContentOffset(Point{std::min(shown.x, last.x), std::min(shown.y, last.y)});
}

void UIScrollView::setContentOffset(const Point& offset) {
    ORV_DCHECK_MAIN_THREAD();
    // Without this the next frame of a running motion would overwrite the new offset. A drag goes
    // on from the new offset, as its flags are not touched.
    stopMotion();
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void UIScrollView::boundsDidChange(const Rect& oldBounds) {
    // A change of size alone is not scrolling.
    if (oldBounds.origin == bounds().origin) return;
    // Scrolling lays the content out again (tables fill the rows that came into view).
    setNeedsLayout();
    // The delegate may drop the last reference to the view while it runs. Locking the weak pointer
    // gives null, where shared_from_this would throw, if no shared_ptr owns the view.
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(const Point& offset, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (!animated) return setContentOffset(offset);
    stopMotion();
    if (offset == contentOffset()) return;
    // Set after stopMotion, which clears it. It makes motionFrame report the end of the animation.
    animatingScroll_ = true;
    startMotion(offset, kAnimatedScrollDuration, false);
}

Point UIScrollView::minimumContentOffset() const {
    ORV_DCHECK_MAIN_THREAD();
    return Point{-contentInset_.left, -contentInset_.top};
}

Point UIScrollView::maximumContentOffset() const {
    ORV_DCHECK_MAIN_THREAD();
    Point min = minimumContentOffset();
    const Size& s = bounds().size;
    // Content 1000 high with a bottom inset of 20 in a view of 400 gives 620. Content shorter than
    // the view gives the minimum, so the maximum is not below it, as std::clamp in clampOffset
    // requires.
    return Point{std::max(min.x, contentSize_.width + contentInset_.right - s.width),
                 std::max(min.y, contentSize_.height + contentInset_.bottom - s.height)};
}

Point UIScrollView::clampOffset(Point p) const {
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return Point{std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
}

bool UIScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ ||
           contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

void UIScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    Point o = contentOffset();
    const Size& s = bounds().size;
    // At offset 100 with 400 on show, a rectangle at 450 of size 100 ends at 550, past 500, so the
    // offset becomes 150. One too large to fit, at 600 with size 500, gives the smaller of 600 and
    // 700, which shows its start.
    auto axis = [](double offset, double length, double lo, double size) {
        if (lo < offset) return lo;
        if (lo + size > offset + length) return std::min(lo, lo + size - length);
        return offset;
    };
    Point target{axis(o.x, s.width, rect.origin.x, rect.size.width),
                 axis(o.y, s.height, rect.origin.y, rect.size.height)};
    setContentOffset(clampOffset(target), animated);
}

void UIScrollView::scrollToTop() {
    ORV_DCHECK_MAIN_THREAD();
    if (!scrollsToTop_) return;
    auto keep = weak_from_this().lock();
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
    Point target{contentOffset().x, minimumContentOffset().y};
    // Already at the top: no motion starts, and scrollViewDidScrollToTop is not sent.
    if (target == contentOffset()) return;
    stopMotion();
    startMotion(target, kAnimatedScrollDuration, false);
    // Reported as the platform does: at the end of the motion, in place of the animation end.
    animatingScroll_ = false;
    scrollingToTop_ = true;
}

// ---- the drag driver -------------------------------------------------------------------------

void UIScrollView::beginDragging() {
    ORV_DCHECK_MAIN_THREAD();
    if (!scrollEnabled_ || tracking_) return;
    auto keep = weak_from_this().lock();
    stopMotion();
    tracking_ = true;
    dragging_ = true;
    velocity_ = Point{};
    // The first dragBy measures its speed from this moment.
    lastMoveTime_ = RunLoop::main().now();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragBy(const Point& delta) {
    ORV_DCHECK_MAIN_THREAD();
    if (!tracking_) return;
    Point o = contentOffset();
    Point next{scrollsHorizontally() ? o.x - delta.x : o.x, scrollsVertically() ? o.y - delta.y : o.y};
    if (!bounces_) next = clampOffset(next);
    // Comes before setBounds, so that a delegate told of the scroll already reads this move's
    // speed. setContentOffset would not do here, because its stopMotion sets the velocity back to
    // zero.
    trackVelocity(o, next);
    Rect b = bounds();
    b.origin = next;
    setBounds(b);
}

void UIScrollView::trackVelocity(const Point& from, const Point& to) {
    const double now = RunLoop::main().now();
    const double ms = (now - lastMoveTime_) * 1000;
    // Moves within one instant (a scripted drag on a still clock) keep the last speed.
    if (ms > 0) velocity_ = Point{(to.x - from.x) / ms, (to.y - from.y) / ms};
    lastMoveTime_ = now;
}

void UIScrollView::endDragging(const Point& velocity) {
    ORV_DCHECK_MAIN_THREAD();
    if (!tracking_) return;
    auto keep = weak_from_this().lock();
    tracking_ = false;
    Point v{scrollsHorizontally() ? velocity.x : 0, scrollsVertically() ? velocity.y : 0};
    velocity_ = v;
    lastMoveTime_ = RunLoop::main().now();
    const Point o = contentOffset();
    // The points travelled per unit of velocity: the normal rate 0.998 gives 0.998 / 0.002 = 499,
    // the fast rate 0.99 gives 99. The rate must stay below 1.
    const double reach = decelerationRate_ / (1 - decelerationRate_);
    Point target{o.x + v.x * reach, o.y + v.y * reach};
    if (pagingEnabled_) {
        // One page on in the direction of a flick, else the nearest page.
        auto page = [](double offset, double speed, double length) {
            if (length <= 0) return offset;
            double at = offset / length;
            double index = speed > 0.05 ? std::ceil(at) : speed < -0.05 ? std::floor(at) : std::round(at);
            return index * length;
        };
        target = Point{page(o.x, v.x, bounds().size.width), page(o.y, v.y, bounds().size.height)};
    }
    // Kept unclamped for motionFrame. With a projection of 900 and an end at 600 the target is
    // 600, but if the bottom inset grows by 50 during the motion, the content comes to rest at
    // 650.
    Point raw = target;
    target = clampOffset(target);
    if (auto d = delegate()) {
        const Point offered = target;
        d->scrollViewWillEndDragging(*this, v, &target);
        // A target the delegate changed replaces the projection, also before clamping.
        if (target != offered) raw = target;
        target = clampOffset(target);
    }
    // Reads the offset afresh, since the delegate may have moved the content in the call above.
    const bool decelerate = target != contentOffset();
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    // Cleared only after the callback, so during scrollViewDidEndDragging the view reports
    // dragging but no longer tracking.
    dragging_ = false;
    if (!decelerate) {
        velocity_ = Point{};
        return;
    }
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    if (!decelerating_) return;  // the delegate stopped it
    // A flick that travels 499 points takes 0.3 + 0.499 = 0.799 s, and from 1700 points on the
    // time stays at 2 s. Paging and a release without speed take the fixed 0.3 s.
    double distance = std::hypot(target.x - o.x, target.y - o.y);
    double duration = pagingEnabled_ || (v.x == 0 && v.y == 0)
                          ? kPagingDuration
                          : std::clamp(0.3 + distance / 1000, 0.3, 2.0);
    startMotion(target, duration, true);
    // Must follow startMotion, which resets it.
    motionRawTarget_ = raw;
}

void UIScrollView::drag(const Point& delta, const Point& velocity, int steps) {
    ORV_DCHECK_MAIN_THREAD();
    beginDragging();
    steps = std::max(1, steps);
    for (int i = 0; i < steps; ++i) dragBy(Point{delta.x / steps, delta.y / steps});
    endDragging(velocity);
}

// ---- motion on the run loop ------------------------------------------------------------------

void UIScrollView::startMotion(const Point& target, double duration, bool deceleration) {
    motionFrom_ = contentOffset();
    motionTo_ = target;
    motionStart_ = RunLoop::main().now();
    motionDuration_ = duration;
    motionRawTarget_.reset();
    decelerating_ = deceleration;
    // The timer's callback holds the view weakly, so a motion under way does not keep it alive.
    std::weak_ptr<Object> weak = weak_from_this();
    motionTimer_ = RunLoop::main().scheduleRepeating(kFrame, [weak] {
        if (auto self = weak.lock()) static_cast<UIScrollView*>(self.get())->motionFrame();
    }, this);
}

void UIScrollView::motionFrame() {
    auto keep = weak_from_this().lock();
    // A motion without duration counts as finished at its first frame.
    double t = motionDuration_ > 0 ? (RunLoop::main().now() - motionStart_) / motionDuration_ : 1;
    if (decelerating_ && motionRawTarget_) motionTo_ = clampOffset(*motionRawTarget_);
    Rect b = bounds();
    // The small tolerance lets a frame that rounding puts just short of the end count as the last
    // one.
    if (t >= 1 - 1e-9) {
        RunLoop::main().cancel(motionTimer_);
        motionTimer_ = 0;
        b.origin = motionTo_;
        velocity_ = Point{};
        setBounds(b);
        // The flags are copied and cleared before the end callback, so that a delegate which
        // starts another motion there does not have its state wiped afterwards.
        bool wasDecelerating = decelerating_, wasAnimating = animatingScroll_, wasTop = scrollingToTop_;
        decelerating_ = animatingScroll_ = scrollingToTop_ = false;
        auto d = delegate();
        if (!d) return;
        if (wasDecelerating) d->scrollViewDidEndDecelerating(*this);
        else if (wasAnimating) d->scrollViewDidEndScrollingAnimation(*this);
        else if (wasTop) d->scrollViewDidScrollToTop(*this);
        return;
    }
    // Halfway through the time, e is 1 - 0.125 = 0.875, so most of the way is covered early and
    // the content slows towards its target.
    double e = 1 - std::pow(1 - t, 3);  // ease out
    b.origin = Point{motionFrom_.x + (motionTo_.x - motionFrom_.x) * e,
                     motionFrom_.y + (motionTo_.y - motionFrom_.y) * e};
    trackVelocity(bounds().origin, b.origin);
    setBounds(b);
}

// Stops the motion where it is, without its end callback (as a finger landing does).
void UIScrollView::stopMotion() {
    if (motionTimer_) RunLoop::main().cancel(motionTimer_);
    motionTimer_ = 0;
    // tracking_ and dragging_ are left alone: stopping a motion does not end a drag.
    decelerating_ = animatingScroll_ = scrollingToTop_ = false;
    velocity_ = Point{};
}

}  // namespace orv
