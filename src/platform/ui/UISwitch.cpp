/*
 * Keeps the switch's state in on_ and derives its look from it: each change of state, tint or
 * layout ends in restyle(), which colours the track and places the knob.
 */
#include "platform/ui/UISwitch.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"

namespace orv {

namespace {
constexpr double kWidth = 51;
constexpr double kHeight = 31;
}  // namespace

UISwitch::UISwitch() : UISwitch(makeRect(0, 0, kWidth, kHeight)) {}

UISwitch::UISwitch(const Rect& frame) : UIControl(frame) {
    layer()->setCornerRadius(kHeight / 2);
    knob_ = std::make_shared<UIView>(makeRect(2, 2, kHeight - 4, kHeight - 4));
    knob_->setBackgroundColor(UIColor::whiteColor());
    knob_->layer()->setCornerRadius((kHeight - 4) / 2);
    // Lets touches on the knob reach the switch itself, which does the tracking.
    knob_->setUserInteractionEnabled(false);
    addSubview(knob_);
    restyle();
}

void UISwitch::setOn(bool on, bool) {
    ORV_DCHECK_MAIN_THREAD();
    on_ = on;
    restyle();
}

void UISwitch::setOnTintColor(const UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    onTint_ = color;
    restyle();
}

Size UISwitch::sizeThatFits(const Size&) const {
    ORV_DCHECK_MAIN_THREAD();
    return Size{kWidth, kHeight};
}

void UISwitch::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    UIControl::layoutSubviews();
    restyle();
}

void UISwitch::endTracking(const Point& point) {
    UIControl::endTracking(point);
    // A finger lifted outside cancels the flip.
    if (!isTouchInside()) return;
    // Flipped before the actions go out, so handlers read the new state.
    setOn(!on_);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::restyle() {
    setBackgroundColor(on_ ? onTint_ : UIColor::colorWithRGB(0xE5E5E5));
    // At 51 by 31 the knob is 27 wide, at x 2 when off and x 22 when on.
    const double side = bounds().size.height - 4;
    knob_->setFrame(makeRect(on_ ? bounds().size.width - side - 2 : 2, 2, side, side));
}

}  // namespace orv
