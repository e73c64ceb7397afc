#include "platform/ui/UIViewAnimation.h"

#include <cmath>

namespace orv {

namespace {

constexpr double kStepDuration = 0.3;

// One quarter turn; `then` runs only when the step ran to its end and the view is still there.
void spinStep(const std::shared_ptr<UIView>& view, uint32_t curve, std::function<void(const std::shared_ptr<UIView>&)> then) {
    if (!view) return;
    std::weak_ptr<UIView> weak = view;
    const AffineTransform turned = affineTransformConcat(view->transform(), AffineTransform::makeRotation(M_PI / 2));
    UIView::animateWithDuration(
        kStepDuration, 0, curve | UIViewAnimationOptionAllowUserInteraction, [&] { view->setTransform(turned); },
        [weak, then = std::move(then)](bool finished) {
            auto v = weak.lock();
            if (finished && v && then) then(v);
        });
}

// After a step: another one while the block says to go on, else the last one.
std::function<void(const std::shared_ptr<UIView>&)> decideAfterStep(std::function<bool()> needStop) {
    return [needStop = std::move(needStop)](const std::shared_ptr<UIView>& view) {
        if (needStop && !needStop())
            resumeSpinView(view, needStop);
        else
            stopSpinView(view);
    };
}

}  // namespace

void startSpinWithNeedStopBlock(const std::shared_ptr<UIView>& view, std::function<bool()> needStop) {
    spinStep(view, UIViewAnimationOptionCurveEaseIn, decideAfterStep(std::move(needStop)));
}

void resumeSpinView(const std::shared_ptr<UIView>& view, std::function<bool()> needStop) {
    spinStep(view, UIViewAnimationOptionCurveLinear, decideAfterStep(std::move(needStop)));
}

void stopSpinView(const std::shared_ptr<UIView>& view) { spinStep(view, UIViewAnimationOptionCurveEaseOut, nullptr); }

}  // namespace orv
