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

// Quarter turns from the view's turn to the next whole one (1 to 4).
int quartersToUpright(const UIView& view) {
    const AffineTransform& t = view.transform();
    const long quarters = std::lround(std::atan2(t.b, t.a) / (M_PI / 2));
    const int q = static_cast<int>(((quarters % 4) + 4) % 4);
    return q == 0 ? 4 : 4 - q;
}

// The steps that end the spin upright: linear quarter turns, the last one easing out.
void finishSpin(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    if (quartersToUpright(*view) == 1)
        spinStep(view, UIViewAnimationOptionCurveEaseOut, nullptr);
    else
        spinStep(view, UIViewAnimationOptionCurveLinear, [](const std::shared_ptr<UIView>& v) { finishSpin(v); });
}

// After a step: another one while the block says to go on, else the last ones.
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

void stopSpinView(const std::shared_ptr<UIView>& view) { finishSpin(view); }

}  // namespace orv
