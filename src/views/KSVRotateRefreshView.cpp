/*
 * Spins an image by chaining one-turn animations, and gives any view a pop-in.
 * startRotateAnimation adds the first turn; when it ends, TurnDelegate passes the event to the
 * view's animationDidStop, which adds the next as long as isAnimating_ is set. That flag is the
 * only link between stopping and the chain.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/KSVRotateRefreshView.h"

namespace orv::views {

namespace {

// Only the address matters, as the key under which a turn carries its type string.
const char kTypeKey = 0;

// The turn's delegate holds the view weakly: an animation holds its delegate, and the view's
// layer holds the animation.
class TurnDelegate : public orv::CAAnimationDelegate {
public:
    // The view must be a KSVRotateRefreshView, because animationDidStop casts to it without a
    // check.
    explicit TurnDelegate(std::weak_ptr<orv::Object> view) : view_(std::move(view)) {}
    void animationDidStop(orv::CAAnimation& animation, bool finished) override {
        if (auto view = std::static_pointer_cast<KSVRotateRefreshView>(view_.lock()))
            view->animationDidStop(animation, finished);
    }

private:
    std::weak_ptr<orv::Object> view_;
};

}  // namespace

KSVRotateRefreshView::KSVRotateRefreshView(const orv::Rect& frame) : orv::UIImageView(frame) {}

std::shared_ptr<std::string> KSVRotateRefreshView::animationType(const orv::CAAnimation& animation) {
    return animation.getAssociativeValue<std::string>(&kTypeKey);
}

std::shared_ptr<orv::CABasicAnimation> KSVRotateRefreshView::makeTurn() {
    auto turn = orv::CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    // A full circle ends looking as it began, so neither the removal of a finished turn nor the
    // start of the next shows as a jump. Linear timing keeps the speed even across that join.
    turn->setToValue(6.2831855);
    turn->setDuration(1.0);
    turn->setRepeatCount(1);
    turn->setTimingFunction(orv::kCAMediaTimingFunctionLinear);
    turn->setFillMode(orv::kCAFillModeForwards);
    turn->setRemovedOnCompletion(true);
    turn->setRetainNonatomicProperty(std::make_shared<std::string>(kAnimationType), &kTypeKey);
    turn->setDelegate(std::make_shared<TurnDelegate>(weak_from_this()));
    return turn;
}

void KSVRotateRefreshView::startRotateAnimation() {
    ORV_DCHECK_MAIN_THREAD();
    if (isAnimating_) return;
    isAnimating_ = true;
    setHidden(false);
    // A turn left running by stopRotateAnimation is dropped here, so two chains can't overlap.
    // This clears every animation on the layer, whatever its key.
    layer()->removeAllAnimations();
    layer()->addAnimation(makeTurn(), kAnimationKey);
}

void KSVRotateRefreshView::stopRotateAnimation() {
    ORV_DCHECK_MAIN_THREAD();
    isAnimating_ = false;
}

void KSVRotateRefreshView::startAnimating() {
    ORV_DCHECK_MAIN_THREAD();
    // Clearing the flag first gets past the early return in startRotateAnimation, so a spinning
    // view restarts too.
    stopRotateAnimation();
    startRotateAnimation();
}

void KSVRotateRefreshView::animationDidStop(orv::CAAnimation&, bool finished) {
    ORV_DCHECK_MAIN_THREAD();
    // A turn that was removed or replaced reports finished as false and must not add another, or
    // it would displace the turn that took its place.
    if (!isAnimating_ || !finished) return;
    layer()->addAnimation(makeTurn(), kAnimationKey);
}

void duduAnimation(orv::UIView& view) {
    auto pop = orv::CAKeyframeAnimation::animationWithKeyPath("transform");
    // The last pair is the identity, so a view without a transform of its own doesn't jump when
    // the animation is removed.
    const double scales[][2] = {{0.1, 0.1}, {1, 1}, {1.15, 0.85}, {0.9, 1.1}, {1.15, 0.97}, {0.975, 1.025}, {1, 1}};
    std::vector<orv::AnimationValue> values;
    for (const auto& s : scales) values.emplace_back(orv::AffineTransform::makeScale(s[0], s[1]));
    pop->setValues(std::move(values));
    pop->setDuration(0.4);
    pop->setFillMode(orv::kCAFillModeForwards);
    pop->setRemovedOnCompletion(true);
    view.layer()->addAnimation(pop, "duduAnimation");
}

void duduRemoveAnimation(orv::UIView&) {}

}  // namespace orv::views
