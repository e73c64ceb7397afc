/*
 * Works out what layer animations show at a moment and tells when they end. An animation maps
 * local time to eased progress, then progress to a value for a key path; a layer runs its
 * animations over its model value to get the presentation. For a layer with a view, the view
 * stores most of the model (alpha, frame, affine transform). An animation added on its own is
 * timed by its layer and reports to its delegate, while those of an animation block share one
 * transaction, whose clock finishes them together and which completes once. Removing an animation
 * early goes through stopEntry, running out goes through finishAnimation.
 */
#include "platform/ui/CALayer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/UIView.h"

namespace orv {

namespace {

// The span of one pass at the animation's speed.
double passSpan(double duration, double speed) {
    // The sign of the speed only sets the direction (progressAt flips it), so the length uses its
    // magnitude: 2 s at speed -4 takes 0.5 s. Speed 0 counts as 1 here, which avoids a division by
    // zero.
    const double s = std::fabs(speed);
    return s > 0 ? duration / s : duration;
}

// A cubic Bézier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1): y at x.
double bezierAt(double x1, double y1, double x2, double y2, double x) {
    auto curve = [](double a, double b, double t) {
        return 3 * a * (1 - t) * (1 - t) * t + 3 * b * (1 - t) * t * t + t * t * t;
    };
    // The curve gives x and y by a parameter t, not y by x, so t is first found by bisection. This
    // needs x to rise with t, which holds while x1 and x2 lie within 0 to 1, as they do for the
    // curves below. Sixty halvings narrow t to about the precision of a double.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (curve(x1, x2, t) < x) lo = t;
        else hi = t;
    }
    return curve(y1, y2, t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Affine and 3D transforms become one kind here, so that an animation may mix them. Any other kind
// gives nullopt.
std::optional<CATransform3D> asTransform3D(const AnimationValue& v) {
    if (const auto* t = std::get_if<CATransform3D>(&v)) return *t;
    if (const auto* a = std::get_if<AffineTransform>(&v)) return CATransform3DMakeAffineTransform(*a);
    return std::nullopt;
}

}  // namespace

double evaluateTimingFunction(const std::string& name, double t) {
    t = std::clamp(t, 0.0, 1.0);
    // The ends are returned exactly, not as the bisection's near miss, so a finished animation
    // lands on its final value.
    if (t == 0 || t == 1 || name == kCAMediaTimingFunctionLinear) return t;
    if (name == kCAMediaTimingFunctionEaseIn) return bezierAt(0.42, 0, 1, 1, t);
    if (name == kCAMediaTimingFunctionEaseOut) return bezierAt(0, 0, 0.58, 1, t);
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return bezierAt(0.42, 0, 0.58, 1, t);
    // Any name not matched above, an unknown one included, gets this curve.
    return bezierAt(0.25, 0.1, 0.25, 1, t);
}

AnimationValue interpolateAnimationValue(const AnimationValue& from, const AnimationValue& to, double p) {
    // An unset side gives the other side unchanged, whatever p is.
    if (std::holds_alternative<std::monostate>(from)) return to;
    if (std::holds_alternative<std::monostate>(to)) return from;
    if (from.index() == to.index()) {
        if (const auto* a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), p);
        if (const auto* a = std::get_if<Point>(&from)) {
            const Point& b = std::get<Point>(to);
            return Point{lerp(a->x, b.x, p), lerp(a->y, b.y, p)};
        }
        if (const auto* a = std::get_if<Size>(&from)) {
            const Size& b = std::get<Size>(to);
            return Size{lerp(a->width, b.width, p), lerp(a->height, b.height, p)};
        }
        if (const auto* a = std::get_if<Rect>(&from)) {
            const Rect& b = std::get<Rect>(to);
            return makeRect(lerp(a->origin.x, b.origin.x, p), lerp(a->origin.y, b.origin.y, p),
                            lerp(a->size.width, b.size.width, p), lerp(a->size.height, b.size.height, p));
        }
        if (const auto* a = std::get_if<UIColor>(&from)) {
            const UIColor& b = std::get<UIColor>(to);
            return UIColor{lerp(a->red, b.red, p), lerp(a->green, b.green, p), lerp(a->blue, b.blue, p),
                           lerp(a->alpha, b.alpha, p)};
        }
    }
    // Reached by transforms and by values of different kinds. Two transforms are blended in 3D
    // even when one is affine; anything else cannot be blended and jumps from `from` to `to` once
    // p reaches 1.
    auto a = asTransform3D(from), b = asTransform3D(to);
    if (a && b) return CATransform3DInterpolate(*a, *b, p);
    return p < 1 ? from : to;
}

// Counted from the moment of adding, so the begin time is included. With begin time 0.5, duration
// 1, speed 2, autoreverse and 3 repeats, one pass takes 0.5 s, there and back 1 s, and the answer
// is 3.5. A repeat count of 0 or less plays once.
double CAAnimation::activeDuration() const {
    ORV_DCHECK_MAIN_THREAD();
    if (std::isinf(repeatCount_)) return std::numeric_limits<double>::infinity();
    double once = passSpan(duration_, speed_) * (autoreverses_ ? 2 : 1);
    return beginTime_ + once * (repeatCount_ > 0 ? repeatCount_ : 1);
}

// `localTime` counts from the end of the begin time, which is why `total` leaves that out. Answers
// false, with `progress` untouched, when the animation has no say at that time: before its start
// or after its end without a fill mode that holds it there.
bool CAAnimation::progressAt(double localTime, double* progress) const {
    ORV_DCHECK_MAIN_THREAD();
    const double span = passSpan(duration_, speed_);
    const double cycle = span * (autoreverses_ ? 2 : 1);
    const double total = activeDuration() - beginTime_;
    const bool holdsBefore = fillMode_ == kCAFillModeBackwards || fillMode_ == kCAFillModeBoth;
    const bool holdsAfter = fillMode_ == kCAFillModeForwards || fillMode_ == kCAFillModeBoth;
    double raw;
    if (localTime < 0) {
        if (!holdsBefore) return false;
        raw = 0;
    } else if (localTime >= total) {
        if (!holdsAfter) return false;
        // An autoreversing animation ends back where it began, so that is the value it holds.
        raw = autoreverses_ ? 0 : 1;
    } else if (span <= 0) {
        // Only a zero-length animation that repeats forever gets here, since a finite one is
        // already past its total. It shows its end, and fmod is spared a zero divisor.
        raw = 1;
    } else {
        const double inCycle = std::fmod(localTime, cycle);
        raw = inCycle / span;
        // Past one span the pass runs backwards. With a span of 1 and autoreverse, time 3.25 is
        // 1.25 into its cycle of 2, which gives 0.75.
        if (raw > 1) raw = 2 - raw;
    }
    // Flipped before the easing is applied, so a negative speed retraces the same eased curve from
    // its end.
    if (speed_ < 0) raw = 1 - raw;
    *progress = evaluateTimingFunction(timingFunction_, raw);
    return true;
}

std::optional<AnimationValue> CAAnimation::valueForKeyPath(const std::string&, double,
                                                           const AnimationValue&) const {
    ORV_DCHECK_MAIN_THREAD();
    return std::nullopt;
}

std::optional<AnimationValue> CABasicAnimation::valueForKeyPath(const std::string& keyPath, double localTime,
                                                                const AnimationValue& model) const {
    ORV_DCHECK_MAIN_THREAD();
    double p = 0;
    if (keyPath != keyPath_ || !progressAt(localTime, &p)) return std::nullopt;
    const bool hasFrom = !std::holds_alternative<std::monostate>(from_);
    const bool hasTo = !std::holds_alternative<std::monostate>(to_);
    // An end left unset is taken from the model value, so an animation with only a `from` runs
    // from there to what the layer currently holds.
    AnimationValue from = hasFrom ? from_ : model;
    AnimationValue to = hasTo ? to_ : model;
    if (!hasTo && !std::holds_alternative<std::monostate>(by_)) to = interpolateAnimationValue(from, by_, 1);
    return interpolateAnimationValue(from, to, p);
}

std::optional<AnimationValue> CAKeyframeAnimation::valueForKeyPath(const std::string& keyPath, double localTime,
                                                                   const AnimationValue&) const {
    ORV_DCHECK_MAIN_THREAD();
    double p = 0;
    if (keyPath != keyPath_ || values_.empty() || !progressAt(localTime, &p)) return std::nullopt;
    const size_t n = values_.size();
    // Also keeps the even spacing below from dividing by n - 1 = 0.
    if (n == 1) return values_[0];
    // Key times count only when there is one per value; otherwise the values are spaced evenly.
    // Three values stand at 0, 0.5 and 1, so p = 0.75 falls halfway between the second and the
    // third.
    auto timeOf = [&](size_t i) {
        return keyTimes_.size() == n ? keyTimes_[i] : static_cast<double>(i) / static_cast<double>(n - 1);
    };
    if (p <= timeOf(0)) return values_[0];
    for (size_t i = 1; i < n; ++i) {
        const double t0 = timeOf(i - 1), t1 = timeOf(i);
        if (p <= t1) {
            // Two keys at the same time make a jump: the later value is taken, with no division by
            // zero.
            const double f = t1 > t0 ? (p - t0) / (t1 - t0) : 1;
            return interpolateAnimationValue(values_[i - 1], values_[i], f);
        }
    }
    // Reached when the last key time lies before p; the last value then holds.
    return values_.back();
}

std::optional<AnimationValue> CAAnimationGroup::valueForKeyPath(const std::string& keyPath, double localTime,
                                                                const AnimationValue& model) const {
    ORV_DCHECK_MAIN_THREAD();
    double p = 0;
    if (!progressAt(localTime, &p)) return std::nullopt;
    // The children see the group's own time, played at its speed and easing.
    const double groupTime = p * duration();
    std::optional<AnimationValue> value;
    for (const auto& child : animations_) {
        if (!child) continue;
        // Each child is given the value of the children before it as its model, so a later child
        // with an unset end continues from theirs. The child's begin time is taken off because
        // progressAt counts from after it.
        if (auto v = child->valueForKeyPath(keyPath, groupTime - child->beginTime(), value ? *value : model))
            value = std::move(v);
    }
    return value;
}

// Drops the layer's own timers and pending start reports (all posted for this layer).
CALayer::~CALayer() { RunLoop::main().cancelTarget(this); }

float CALayer::opacity() const {
    ORV_DCHECK_MAIN_THREAD();
    // With a view its alpha is the only store; opacity_ serves a layer without one.
    return view_ ? static_cast<float>(view_->alpha()) : opacity_;
}
void CALayer::setOpacity(float o) {
    ORV_DCHECK_MAIN_THREAD();
    if (view_) view_->setAlpha(o);
    else opacity_ = o;
}

CATransform3D CALayer::transform() const {
    ORV_DCHECK_MAIN_THREAD();
    // For a layer with a view this is set only while the transform is not affine, and then
    // outranks the view's, which holds just the affine part.
    if (transform3D_) return *transform3D_;
    return view_ ? CATransform3DMakeAffineTransform(view_->transform()) : CATransform3D{};
}

void CALayer::setTransform(const CATransform3D& t) {
    ORV_DCHECK_MAIN_THREAD();
    if (!view_) {
        transform3D_ = t;
        return;
    }
    // Read before anything is stored, because transform() looks at both stores changed below and
    // the animation has to start from the old value.
    const CATransform3D old = transform();
    if (old == t) return;
    // Dropped for an affine transform, or the stale 3D one would go on hiding the view's.
    if (CATransform3DIsAffine(t)) transform3D_.reset();
    else transform3D_ = t;
    view_->transform_ = CATransform3DGetAffineTransform(t);
    view_->animateKey("transform", old, t);
}

AnimationValue CALayer::modelValue(const std::string& key) const {
    if (key == "position") {
        if (view_) return view_->center();
        const Rect f = frame();
        return Point{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }
    if (key == "bounds") return bounds();
    if (key == "transform") return transform();
    // Widened to double, the kind of number that interpolateAnimationValue blends.
    if (key == "opacity") return static_cast<double>(opacity());
    if (key == "backgroundColor") return backgroundColor_.value_or(UIColor::clearColor());
    return std::monostate{};
}

AnimationValue CALayer::presentationValue(const std::string& key) const {
    ORV_DCHECK_MAIN_THREAD();
    const AnimationValue model = modelValue(key);
    if (animations_.empty()) return model;
    const double now = RunLoop::main().now();
    AnimationValue value = model;
    // Each animation starts from the model, not from the result of the one before it, so the last
    // added that has a value for the key wins.
    for (const auto& [k, entry] : animations_) {
        const CAAnimation& a = *entry.animation;
        if (auto v = a.valueForKeyPath(key, now - a.addedAt_ - a.beginTime_, model)) value = std::move(*v);
    }
    return value;
}

CALayerPresentation CALayer::presentation() const {
    ORV_DCHECK_MAIN_THREAD();
    CALayerPresentation p;
    if (animations_.empty()) {
        p.position = std::get<Point>(modelValue("position"));
        p.bounds = bounds();
        p.transform = transform();
        p.opacity = opacity();
        p.backgroundColor = backgroundColor_;
        return p;
    }
    // A value of the wrong kind (an animation made by hand) leaves the model value.
    auto as = [this](const char* key, auto fallback) {
        const AnimationValue v = presentationValue(key);
        const auto* typed = std::get_if<decltype(fallback)>(&v);
        return typed ? *typed : fallback;
    };
    p.position = as("position", std::get<Point>(modelValue("position")));
    p.bounds = as("bounds", bounds());
    // Goes through asTransform3D rather than `as`, because an animation may yield an affine
    // transform, which `as` would discard as the wrong kind.
    p.transform = asTransform3D(presentationValue("transform")).value_or(transform());
    // Key values and blends may lie outside 0 to 1.
    p.opacity = std::clamp(as("opacity", static_cast<double>(opacity())), 0.0, 1.0);
    const UIColor bg = as("backgroundColor", backgroundColor_.value_or(UIColor::clearColor()));
    // A layer without a background stays without one, unless an animation gives it a visible
    // colour.
    p.backgroundColor = backgroundColor_ || !bg.isClear() ? std::optional<UIColor>(bg) : std::nullopt;
    return p;
}

Rect CALayer::frame() const {
    ORV_DCHECK_MAIN_THREAD();
    return view_ ? view_->frame() : frame_;
}
void CALayer::setFrame(const Rect& r) {
    ORV_DCHECK_MAIN_THREAD();
    if (view_) view_->setFrame(r);
    else frame_ = r;
}
Rect CALayer::bounds() const {
    ORV_DCHECK_MAIN_THREAD();
    if (view_) return view_->bounds();
    return makeRect(0, 0, frame_.size.width, frame_.size.height);
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    ORV_DCHECK_MAIN_THREAD();
    if (!layer || layer.get() == this) return;
    // `layer` may refer to the very element of the old parent's list that the removal erases, so a
    // copy keeps the layer alive. Adding a layer again moves it to the end.
    auto keep = layer;
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(keep);
}

void CALayer::removeFromSuperlayer() {
    ORV_DCHECK_MAIN_THREAD();
    if (!superlayer_) return;
    auto& list = superlayer_->sublayers_;
    // Cleared before the erase, which may drop the last reference to this layer; no member may be
    // touched after it.
    superlayer_ = nullptr;
    std::erase_if(list, [this](const std::shared_ptr<CALayer>& l) { return l.get() == this; });
}

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    ORV_DCHECK_MAIN_THREAD();
    if (!animation) return;
    std::string k = key.empty() ? "anonymous-" + std::to_string(++nextAnonymousKey_) : key;
    // An animation already under this key is stopped first and reported as unfinished.
    removeAnimationForKey(k);
    animation->addedAt_ = RunLoop::main().now();
    Entry entry{animation, 0};
    // An animation of a block gets no timer and no start report here: its transaction's clock
    // finishes it.
    if (!animation->transaction_) {
        double active = animation->activeDuration();
        std::weak_ptr<CALayer> weakSelf =
            std::static_pointer_cast<CALayer>(shared_from_this());
        const CAAnimation* raw = animation.get();
        if (!std::isinf(active))
            entry.timer = RunLoop::main().postDelayed(active, [weakSelf, k, raw] {
                if (auto self = weakSelf.lock()) self->finishAnimation(k, raw);
            }, this);
        if (animation->delegate_) {
            std::weak_ptr<CAAnimation> weakAnim = animation;
            // The start is reported after the begin time and from the run loop, so not inside this
            // call.
            RunLoop::main().postDelayed(animation->beginTime_, [weakAnim] {
                if (auto a = weakAnim.lock())
                    // The delegate is held through its call: it may let the animation go.
                    if (auto delegate = a->delegate_) delegate->animationDidStart(*a);
            }, this);
        }
    }
    animations_.emplace_back(k, std::move(entry));
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    ORV_DCHECK_MAIN_THREAD();
    for (const auto& [k, e] : animations_)
        if (k == key) return e.animation;
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    ORV_DCHECK_MAIN_THREAD();
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [&](const auto& p) { return p.first == key; });
    if (it == animations_.end()) return;
    // Taken out of the list before it is stopped, since the delegate called then may add or remove
    // animations on this layer.
    Entry entry = std::move(it->second);
    animations_.erase(it);
    stopEntry(std::move(entry), false);
}

void CALayer::removeAllAnimations() {
    ORV_DCHECK_MAIN_THREAD();
    // The whole list is taken first, so animations that a delegate adds during the loop are
    // neither visited nor lost.
    auto all = std::move(animations_);
    animations_.clear();
    for (auto& [k, e] : all) stopEntry(std::move(e), false);
}

std::vector<std::string> CALayer::animationKeys() const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::string> keys;
    for (const auto& [k, e] : animations_) keys.push_back(k);
    return keys;
}

void CALayer::stopEntry(Entry entry, bool finished) {
    if (entry.timer) RunLoop::main().cancel(entry.timer);
    CAAnimation& a = *entry.animation;
    if (a.transaction_) {
        // Held locally because the animation lets go of its reference, perhaps the last, before
        // the transaction is told.
        auto t = a.transaction_;
        a.transaction_.reset();
        if (!finished) t->animationRemovedEarly();
        return;
    }
    // The animation and its delegate are held through the call: the delegate may let the
    // animation go, or the animation its delegate (then perhaps its last owner).
    if (auto delegate = a.delegate_) {
        auto keep = entry.animation;
        delegate->animationDidStop(a, finished);
    }
}

// The animation's time is over: it leaves the layer (unless told to stay) and reports a finish.
void CALayer::finishAnimation(const std::string& key, const CAAnimation* animation) {
    // The key alone is not enough: another animation may have taken it since, and must not be
    // ended in place of the one that ran out.
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& p) {
        return p.first == key && p.second.animation.get() == animation;
    });
    if (it == animations_.end()) return;
    it->second.timer = 0;
    std::shared_ptr<CAAnimation> keep = it->second.animation;
    // Let go without animationRemovedEarly, since running out is not an interruption.
    keep->transaction_.reset();
    if (keep->removedOnCompletion_) animations_.erase(it);
    if (auto delegate = keep->delegate_) delegate->animationDidStop(*keep, true);
}

namespace detail {

void AnimationTransaction::start() {
    started = true;
    // Animations removed while the block still ran could not complete it, as animationRemovedEarly
    // waits for `started`. If none is left, that is made up for here, without waiting for the
    // clock.
    if (interrupted && live <= 0 && !members.empty()) {
        ended = true;
        std::shared_ptr<AnimationTransaction> self = shared_from_this();
        RunLoop::main().post([self] { self->complete(false); });
        return;
    }
    // A repeating block has no clock; it completes only when its last live animation is removed.
    if (options & 0x8u /* UIViewAnimationOptionRepeat */) return;
    // The timer holds the block: a block that changed nothing animatable has nothing else
    // holding it, and still completes after its time.
    std::shared_ptr<AnimationTransaction> self = shared_from_this();
    timer = RunLoop::main().postDelayed(std::max(0.0, delay) + std::max(0.0, duration),
                                        [self] { self->finishByClock(); });
}

void AnimationTransaction::animationRemovedEarly() {
    interrupted = true;
    --live;
    // While others are live the clock goes on: with one of three removed, the two left run to
    // their end and the block then completes as not finished.
    if (live > 0 || ended || !started) return;
    if (timer) RunLoop::main().cancel(timer);
    timer = 0;
    // Reported on the loop, as the platform does, never from inside the removing call.
    std::shared_ptr<AnimationTransaction> self = shared_from_this();
    RunLoop::main().post([self] { self->complete(false); });
    ended = true;
}

void AnimationTransaction::finishByClock() {
    if (ended) return;
    // Set before the layers are called, so that an animation removed by a delegate meanwhile
    // cannot complete the block a second time.
    ended = true;
    timer = 0;
    // finishAnimation drops the animations' references to this transaction, which is still needed
    // for complete().
    auto keep = shared_from_this();
    for (const Member& m : members)
        if (auto layer = m.layer.lock()) layer->finishAnimation(m.key, m.animation);
    complete(!interrupted);
}

}  // namespace detail
}  // namespace orv
