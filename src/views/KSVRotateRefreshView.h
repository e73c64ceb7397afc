#pragma once
// Small animations: KSVRotateRefreshView, an image that turns once a second while it spins
// (each turn a 1 s animation of "transform.rotation.z" to 2π, added again when it ends, so
// stopping lets the turn under way finish); and UIView(duduAnimation), a springy pop-in of any
// view (0.4 s through seven scales, from a tenth of its size, wobbling wider, taller, wider and
// nearly still before it settles).
//
// Thread-safety: main thread only.
#include <memory>

#include "views/Namespace.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImageView.h"

namespace orv::views {

class KSVRotateRefreshView : public orv::UIImageView {
    ORV_CLASS(KSVRotateRefreshView, orv::UIImageView)
public:
    KSVRotateRefreshView() : KSVRotateRefreshView(orv::Rect{}) {}
    explicit KSVRotateRefreshView(const orv::Rect& frame);

    // Starts spinning unless it spins already.
    void startRotateAnimation();
    // The turn under way finishes; no new one starts.
    void stopRotateAnimation();
    // A restart from angle 0 (the image view's own frame animation is not used).
    void startAnimating();
    bool isAnimating() const { return isAnimating_; }

    // The key of the turn on the layer, and the value its "Type" holds.
    static constexpr const char* kAnimationKey = "loadingAnimation";
    static constexpr const char* kAnimationType = "loading";
    // The "Type" of an animation made here (null for others).
    static std::shared_ptr<std::string> animationType(const orv::CAAnimation& animation);

    // From the turn's delegate.
    void animationDidStop(orv::CAAnimation& animation, bool finished);

private:
    std::shared_ptr<orv::CABasicAnimation> makeTurn();
    bool isAnimating_ = false;
};

// UIView(duduAnimation): the pop-in on the view's layer, under the key "duduAnimation".
void duduAnimation(orv::UIView& view);
// Nothing (a running pop-in is left alone).
void duduRemoveAnimation(orv::UIView& view);

}  // namespace orv::views
