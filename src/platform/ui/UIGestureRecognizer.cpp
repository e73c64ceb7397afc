/*
 * Turns the touches handed to handleTouches into gesture states and target calls. The base class
 * keeps the list of active touches and passes each phase to a subclass hook, which measures
 * movement in window space and reports its verdict through setState. From there the delegate may
 * refuse, the targets are called, and gestureDidBegin settles matters with rival recognisers. A
 * finished recogniser ignores further touches until resetIfTouchesEnded or reset brings it back to
 * Possible. The functions at the end keep each view's recognisers in a list attached to the view.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIView.h"

namespace orv {

namespace {

// Movement a tap tolerates, and the travel of a swipe.
constexpr double kTapSlop = 10;
// Compared with >=, while the tap's slop is compared with >. At exactly 10 points a pan begins,
// though the tap's own check has not failed it yet.
constexpr double kPanThreshold = 10;
constexpr double kSwipeDistance = 50;

struct RecognizerList {
    std::vector<std::shared_ptr<UIGestureRecognizer>> items;
};
// Only the address serves as the key; the value is not read.
const char kRecognizersKey = 0;

// The plain average of the touch positions: fingers at (10, 20) and (30, 40) give (20, 30). The
// empty check avoids dividing by zero.
Point centroid(const UITouchSet& touches, const UIView* view) {
    if (touches.empty()) return {};
    Point sum;
    for (const auto& t : touches) {
        Point p = t->locationInView(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    return Point{sum.x / touches.size(), sum.y / touches.size()};
}

double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Recognized has the same value as Ended, so it prints as "Ended" and cannot have a case of its
// own. The final return covers a value cast from outside the enum.
const char* toString(UIGestureRecognizerState state) {
    switch (state) {
    case UIGestureRecognizerState::Possible: return "Possible";
    case UIGestureRecognizerState::Began: return "Began";
    case UIGestureRecognizerState::Changed: return "Changed";
    case UIGestureRecognizerState::Ended: return "Ended";
    case UIGestureRecognizerState::Cancelled: return "Cancelled";
    case UIGestureRecognizerState::Failed: return "Failed";
    }
    return "?";
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const WeakReference& target, Action action) {
    ORV_DCHECK_MAIN_THREAD();
    if (!action) return;
    // The flag remembers whether an object was given at all. Without it, sendActions could not
    // tell an action that needs no object from one whose object has died.
    targets_.push_back(Target{target, target.originalObjectValue() != nullptr, std::move(action)});
}

// A null reference removes every entry, including those added without an object.
void UIGestureRecognizer::removeTarget(const WeakReference& target) {
    ORV_DCHECK_MAIN_THREAD();
    const bool all = target.originalObjectValue() == nullptr;
    std::erase_if(targets_, [&](const Target& t) { return all || t.target == target; });
}

void UIGestureRecognizer::setEnabled(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    if (on == enabled_) return;
    enabled_ = on;
    if (!on) {
        // Cancelling comes before reset because reset writes the state without calling anyone. In
        // this order the targets of a running gesture hear that it was cancelled.
        if (state_ == UIGestureRecognizerState::Began || state_ == UIGestureRecognizerState::Changed)
            setState(UIGestureRecognizerState::Cancelled);
        reset();
    }
}

Point UIGestureRecognizer::locationInView(const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    return centroid(touches_, view);
}

Point UIGestureRecognizer::locationOfTouch(size_t index, const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    return index < touches_.size() ? touches_[index]->locationInView(view) : Point{};
}

void UIGestureRecognizer::handleTouches(UITouchPhase phase, const UITouchSet& touches, const UIEvent& event) {
    ORV_DCHECK_MAIN_THREAD();
    if (!enabled_) return;
    // An action run from the hooks below may drop the last outside reference to this recogniser;
    // this one keeps it alive until the touch list has been updated.
    auto keep = shared_from_this();
    if (phase == UITouchPhase::Began) {
        // A touch reported as begun twice is kept once, so the finger count stays right.
        for (const auto& t : touches)
            if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
    }
    // A finished recogniser skips the hooks but still adds and removes touches, since
    // resetIfTouchesEnded needs the list to empty before it can start afresh.
    const bool done = state_ == UIGestureRecognizerState::Failed ||
                      state_ == UIGestureRecognizerState::Cancelled ||
                      state_ == UIGestureRecognizerState::Ended;
    if (!done) {
        switch (phase) {
        case UITouchPhase::Began: touchesBegan(touches, event); break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary: touchesMoved(touches, event); break;
        case UITouchPhase::Ended: touchesEnded(touches, event); break;
        case UITouchPhase::Cancelled: touchesCancelled(touches, event); break;
        }
    }
    // Lifted touches leave the list after the hook has run, and the touchesEnded overrides rely on
    // that to spot the last finger. With two fingers down and one lifting, they compare 1 with 2
    // and wait; when the other lifts, they compare 1 with 1 and decide.
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
        std::erase_if(touches_, [&](const auto& t) {
            return std::find(touches.begin(), touches.end(), t) != touches.end();
        });
    }
}

void UIGestureRecognizer::resetIfTouchesEnded() {
    ORV_DCHECK_MAIN_THREAD();
    // A gesture that the lifted fingers left undecided cannot happen any more.
    if (touches_.empty() && state_ != UIGestureRecognizerState::Possible) reset();
}

// Targets are told about a gesture that had begun. One still in Possible goes to Failed, which
// calls no targets.
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEvent&) {
    if (state_ == UIGestureRecognizerState::Began || state_ == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Cancelled);
    else
        setState(UIGestureRecognizerState::Failed);
}

// Writes the state directly, so neither the delegate nor the targets are called. didReset comes
// last and sees the cleared touch list.
void UIGestureRecognizer::reset() {
    ORV_DCHECK_MAIN_THREAD();
    state_ = UIGestureRecognizerState::Possible;
    touches_.clear();
    didReset();
}

// Each delegate gets its own recogniser as the first argument, hence the swapped order in the
// second question. That one is asked only when the first delegate is absent or declines.
bool UIGestureRecognizer::canRecognizeTogetherWith(UIGestureRecognizer& other) {
    ORV_DCHECK_MAIN_THREAD();
    auto d1 = delegate();
    if (d1 && d1->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) return true;
    auto d2 = other.delegate();
    return d2 && d2->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this);
}

// A recogniser that has already ended, failed or been cancelled is left as it is.
void UIGestureRecognizer::forceFail() {
    ORV_DCHECK_MAIN_THREAD();
    if (state_ == UIGestureRecognizerState::Possible)
        state_ = UIGestureRecognizerState::Failed;
    else if (state_ == UIGestureRecognizerState::Began || state_ == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Cancelled);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    if (state_ == UIGestureRecognizerState::Possible &&
        (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended)) {
        auto d = delegate();
        // A refusal ends here: no target is called, and the rival recognisers of these touches are
        // not failed.
        if (d && !d->gestureRecognizerShouldBegin(*this)) {
            state_ = UIGestureRecognizerState::Failed;
            return;
        }
    }
    // Must be worked out before state_ is overwritten. A tap jumping from Possible to Ended counts
    // as a start, as does a pan reaching Began; a pan's later Changed and Ended do not, so rivals
    // are dealt with once per gesture.
    const bool starts = state_ == UIGestureRecognizerState::Possible &&
                        (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended);
    state_ = state;
    if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed ||
        state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled)
        sendActions();
    if (starts) {
        auto keep = shared_from_this();
        detail::gestureDidBegin(*this, touches_);
    }
}

void UIGestureRecognizer::sendActions() {
    // Works on a copy, because an action may add or remove targets and so invalidate the loop. A
    // target removed during the round can still be called in it.
    auto targets = targets_;
    for (const auto& t : targets)
        if (!t.hasTarget || t.target.isAlive()) t.action(*this);
}

// ---- Tap ---------------------------------------------------------------------------------------

void UITapGestureRecognizer::touchesBegan(const UITouchSet&, const UIEvent&) {
    // Keeps the peak count, not the current one, so a two-finger tap still counts as two when its
    // fingers lift one after the other.
    maxFingers_ = std::max(maxFingers_, activeTouches().size());
    if (maxFingers_ > static_cast<size_t>(fingers_)) setState(UIGestureRecognizerState::Failed);
    start_ = locationInView(nullptr);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet&, const UIEvent&) {
    if (distance(locationInView(nullptr), start_) > kTapSlop) setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent&) {
    // Recognised when the last finger lifts, with the finger count and the tap count asked for.
    if (touches.size() < activeTouches().size()) return;
    // With two taps required, the first lift has a tap count of 1, matches neither branch and
    // leaves the state at Possible for the next tap. A count of 2 then ends the gesture, or fails
    // it if the peak finger count differs from the one required.
    int32_t taps = touches.empty() ? 0 : touches.front()->tapCount();
    if (maxFingers_ == static_cast<size_t>(fingers_) && taps == taps_)
        setState(UIGestureRecognizerState::Ended);
    else if (taps >= taps_)
        setState(UIGestureRecognizerState::Failed);
}

// ---- Pan ---------------------------------------------------------------------------------------

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent& event) {
    // Each finger landing before the pan begins moves the origin to the new centroid. A second
    // finger 40 points from the first shifts the centroid by 20, which would otherwise pass the
    // threshold with no movement. Once the pan is under way the origin stays put.
    if (state() == UIGestureRecognizerState::Possible) {
        origin_ = locationInView(nullptr);
        last_ = origin_;
        lastTime_ = event.timestamp();
    }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet&, const UIEvent& event) {
    const Point now = locationInView(nullptr);
    const double dt = event.timestamp() - lastTime_;
    // Needs last_ and lastTime_ from the previous event, so both are updated afterwards. Moving 5
    // points in 0.01 seconds gives 500 points per second.
    velocity_ = dt > 0 ? Point{(now.x - last_.x) / dt, (now.y - last_.y) / dt} : Point{};
    last_ = now;
    lastTime_ = event.timestamp();
    const size_t n = activeTouches().size();
    if (state() == UIGestureRecognizerState::Possible) {
        if (n < minTouches_ || n > maxTouches_) return;
        // The origin is not moved here, so the first translation the targets see already includes
        // the travel that passed the threshold.
        if (distance(now, origin_) >= kPanThreshold) setState(UIGestureRecognizerState::Began);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent&) {
    if (touches.size() < activeTouches().size()) return;
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else
        setState(UIGestureRecognizerState::Failed);
}

Point UIPanGestureRecognizer::translationInView(const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    Point t{last_.x - origin_.x, last_.y - origin_.y};
    if (!view) return t;
    // Translations are vectors: convert both ends and take the difference.
    Point a = view->convertPointFromView(origin_, nullptr);
    Point b = view->convertPointFromView(last_, nullptr);
    return Point{b.x - a.x, b.y - a.y};
}

// Moves the origin rather than storing an offset. With the last position at (100, 50), a
// translation of zero puts the origin there too, and a move to (104, 50) then reads as (4, 0).
void UIPanGestureRecognizer::setTranslation(const Point& translation, const UIView* view) {
    ORV_DCHECK_MAIN_THREAD();
    Point t = translation;
    if (view) {
        Point a = view->convertPointToView(Point{0, 0}, nullptr);
        Point b = view->convertPointToView(translation, nullptr);
        t = Point{b.x - a.x, b.y - a.y};
    }
    origin_ = Point{last_.x - t.x, last_.y - t.y};
}

Point UIPanGestureRecognizer::velocityInView(const UIView* view) const {
    ORV_DCHECK_MAIN_THREAD();
    if (!view) return velocity_;
    // A velocity has no position, so the view's offset must drop out. For a view 30 points to the
    // right, (0, 0) becomes (-30, 0) and (500, 0) becomes (470, 0), and their difference is still
    // (500, 0).
    Point a = view->convertPointFromView(Point{0, 0}, nullptr);
    Point b = view->convertPointFromView(velocity_, nullptr);
    return Point{b.x - a.x, b.y - a.y};
}

// ---- Swipe -------------------------------------------------------------------------------------

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet&, const UIEvent&) {
    if (activeTouches().size() > static_cast<size_t>(fingers_)) setState(UIGestureRecognizerState::Failed);
    // Measured afresh for each finger that lands, so the centroid's jump is not taken for travel.
    start_ = locationInView(nullptr);
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet&, const UIEvent&) {
    if (activeTouches().size() != static_cast<size_t>(fingers_)) return;
    const Point p = locationInView(nullptr);
    const double dx = p.x - start_.x, dy = p.y - start_.y;
    auto along = [&](double main, double cross, UISwipeGestureRecognizerDirection d) {
        // A move of 60 along and 20 across passes, since 20 is under 30; 60 along and 30 across
        // does not. As the cross movement must stay under half, at most one direction can match a
        // given move.
        return (direction_ & d) && main >= kSwipeDistance && std::fabs(cross) < main / 2;
    };
    if (along(dx, dy, UISwipeGestureRecognizerDirectionRight) || along(-dx, dy, UISwipeGestureRecognizerDirectionLeft) ||
        along(dy, dx, UISwipeGestureRecognizerDirectionDown) || along(-dy, dx, UISwipeGestureRecognizerDirectionUp))
        setState(UIGestureRecognizerState::Ended);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent&) {
    if (touches.size() < activeTouches().size()) return;
    // Reached only by a swipe still undecided, since handleTouches skips the hooks once a swipe
    // has ended.
    setState(UIGestureRecognizerState::Failed);
}

// ---- Long press ------------------------------------------------------------------------------

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() {
    if (timer_) RunLoop::main().cancel(timer_);
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet&, const UIEvent&) {
    const size_t n = activeTouches().size();
    if (n > static_cast<size_t>(fingers_)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    start_ = locationInView(nullptr);
    // The timer starts when the required number of fingers is down, and a pending one is not
    // started again.
    if (n == static_cast<size_t>(fingers_) && !timer_) {
        // A strong reference in the callback would keep the recogniser alive until the timer
        // fired.
        std::weak_ptr<Object> weak = weak_from_this();
        timer_ = RunLoop::main().postDelayed(duration_, [this, weak] {
            auto keep = weak.lock();
            if (!keep) return;
            // Cleared first, because the timer is spent and an action run by setState may lead to
            // didReset, which would cancel the old id.
            timer_ = 0;
            // Moving too far fails the recogniser but leaves the timer pending until the reset, so
            // the state has to be checked again here.
            if (state() == UIGestureRecognizerState::Possible && !activeTouches().empty())
                setState(UIGestureRecognizerState::Began);
        }, this);
    }
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet&, const UIEvent&) {
    if (state() == UIGestureRecognizerState::Possible) {
        // The movement limit applies while waiting. After the press has begun, any move is
        // reported as Changed, however far it goes.
        if (distance(locationInView(nullptr), start_) > movement_) setState(UIGestureRecognizerState::Failed);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent&) {
    if (touches.size() < activeTouches().size()) return;
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else
        setState(UIGestureRecognizerState::Failed);
}

void UILongPressGestureRecognizer::didReset() {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
}

// ---- The view's list -------------------------------------------------------------------------

void addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recogniser belongs to one view at a time. Adding it again to the same view resets it and
    // moves it to the end of the list.
    if (auto old = recognizer->view()) removeGestureRecognizer(*old, recognizer.get());
    auto list = view.getAssociativeValue<RecognizerList>(&kRecognizersKey);
    if (!list) {
        list = std::make_shared<RecognizerList>();
        view.setRetainNonatomicProperty(list, &kRecognizersKey);
    }
    list->items.push_back(recognizer);
    recognizer->attachToView(std::static_pointer_cast<UIView>(view.shared_from_this()));
}

void removeGestureRecognizer(UIView& view, const UIGestureRecognizer* recognizer) {
    auto list = view.getAssociativeValue<RecognizerList>(&kRecognizersKey);
    if (!list) return;
    auto it = std::find_if(list->items.begin(), list->items.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == list->items.end()) return;
    // The list may hold the last reference, and detachFromView still has to run after the erase.
    auto keep = *it;
    list->items.erase(it);
    keep->detachFromView();
}

// Returns a copy, so a caller can loop over it while actions add or remove recognisers.
std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers(const UIView& view) {
    auto list = view.getAssociativeValue<RecognizerList>(&kRecognizersKey);
    return list ? list->items : std::vector<std::shared_ptr<UIGestureRecognizer>>{};
}

}  // namespace orv
