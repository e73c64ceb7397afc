#pragma once
// An on/off switch: a tap flips it and sends the value-changed actions; setOn() from code
// sends nothing. Drawn as a rounded track (the on tint when on) with a white knob.
//
// Thread-safety: main thread only.
#include "platform/ui/UIColor.h"
#include "platform/ui/UIControl.h"

namespace orv {

class UISwitch : public UIControl {
    ORV_CLASS(UISwitch, UIControl)
public:
    UISwitch();
    explicit UISwitch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    const UIColor& onTintColor() const { return onTint_; }
    void setOnTintColor(const UIColor& color);

    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;

protected:
    void endTracking(const Point& point) override;

private:
    void restyle();
    bool on_ = false;
    UIColor onTint_ = UIColor::colorWithRGB(0x4CD964);
    std::shared_ptr<UIView> knob_;
};

}  // namespace orv
