#include "platform/ui/CALayer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/UIView.h"

namespace orv {

double CAAnimation::activeDuration() const {
    if (std::isinf(repeatCount_)) return std::numeric_limits<double>::infinity();
    double once = duration_ * (autoreverses_ ? 2 : 1);
    return beginTime_ + once * (repeatCount_ > 0 ? repeatCount_ : 1);
}

// Drops the layer's own timers and pending start reports (all posted for this layer).
CALayer::~CALayer() { RunLoop::main().cancelTarget(this); }

float CALayer::opacity() const { return view_ ? static_cast<float>(view_->alpha()) : opacity_; }
void CALayer::setOpacity(float o) {
    if (view_) view_->setAlpha(o);
    else opacity_ = o;
}

Rect CALayer::frame() const { return view_ ? view_->frame() : frame_; }
void CALayer::setFrame(const Rect& r) {
    if (view_) view_->setFrame(r);
    else frame_ = r;
}
Rect CALayer::bounds() const {
    if (view_) return view_->bounds();
    return makeRect(0, 0, frame_.size.width, frame_.size.height);
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
    if (!layer || layer.get() == this) return;
    auto keep = layer;
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(keep);
}

void CALayer::removeFromSuperlayer() {
    if (!superlayer_) return;
    auto& list = superlayer_->sublayers_;
    superlayer_ = nullptr;
    std::erase_if(list, [this](const std::shared_ptr<CALayer>& l) { return l.get() == this; });
}

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    if (!animation) return;
    std::string k = key.empty() ? "anonymous-" + std::to_string(++nextAnonymousKey_) : key;
    removeAnimationForKey(k);
    Entry entry{animation, 0};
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
            RunLoop::main().postDelayed(animation->beginTime_, [weakAnim] {
                if (auto a = weakAnim.lock())
                    if (a->delegate_) a->delegate_->animationDidStart(*a);
            }, this);
        }
    }
    animations_.emplace_back(k, std::move(entry));
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    for (const auto& [k, e] : animations_)
        if (k == key) return e.animation;
    return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [&](const auto& p) { return p.first == key; });
    if (it == animations_.end()) return;
    Entry entry = std::move(it->second);
    animations_.erase(it);
    stopEntry(std::move(entry), false);
}

void CALayer::removeAllAnimations() {
    auto all = std::move(animations_);
    animations_.clear();
    for (auto& [k, e] : all) stopEntry(std::move(e), false);
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, e] : animations_) keys.push_back(k);
    return keys;
}

void CALayer::stopEntry(Entry entry, bool finished) {
    if (entry.timer) RunLoop::main().cancel(entry.timer);
    CAAnimation& a = *entry.animation;
    if (a.transaction_) {
        auto t = a.transaction_;
        a.transaction_.reset();
        if (!finished) t->animationRemovedEarly();
        return;
    }
    if (a.delegate_) {
        auto keep = entry.animation;
        a.delegate_->animationDidStop(a, finished);
    }
}

// The animation's time is over: it leaves the layer (unless told to stay) and reports a finish.
void CALayer::finishAnimation(const std::string& key, const CAAnimation* animation) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& p) {
        return p.first == key && p.second.animation.get() == animation;
    });
    if (it == animations_.end()) return;
    it->second.timer = 0;
    std::shared_ptr<CAAnimation> keep = it->second.animation;
    keep->transaction_.reset();
    if (keep->removedOnCompletion_) animations_.erase(it);
    if (keep->delegate_) keep->delegate_->animationDidStop(*keep, true);
}

namespace detail {

void AnimationTransaction::start() {
    started = true;
    if (interrupted && live <= 0 && !members.empty()) {
        ended = true;
        std::shared_ptr<AnimationTransaction> self = shared_from_this();
        RunLoop::main().post([self] { self->complete(false); });
        return;
    }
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
    ended = true;
    timer = 0;
    auto keep = shared_from_this();
    for (const Member& m : members)
        if (auto layer = m.layer.lock()) layer->finishAnimation(m.key, m.animation);
    complete(!interrupted);
}

}  // namespace detail
}  // namespace orv
