#pragma once
// The message entry: an envelope over a one-line title, with a round badge of the unread count
// at a fixed point. "亲，新消息" while there are unread messages, "没有新消息" when none.
//
// The badge is a label drawn as a disc (at least `minimumDiameter` wide, wider for long
// numbers) centred on its fixed point; a value of 0 hides it. Whether it blinks is kept as a
// setting for the drawing: nothing here runs a timer, so an idle screen stays idle.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>

#include "account/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace orv::account {

class VXRMessageBadge : public orv::UILabel {
    ORV_CLASS(VXRMessageBadge, orv::UILabel)
public:
    VXRMessageBadge();

    int64_t badgeValue() const { return value_; }
    void setBadgeValue(int64_t value);
    const orv::UIColor& badgeColor() const { return badgeColor_; }
    void setBadgeColor(const orv::UIColor& color);
    // The badge library's placement number; with a fixed centre the centre decides.
    int32_t placement() const { return placement_; }
    void setPlacement(int32_t placement) { placement_ = placement; }
    orv::Point fixedCenter() const { return fixedCenter_; }
    void setFixedCenter(orv::Point center);
    double outlineWidth() const { return outlineWidth_; }
    void setOutlineWidth(double width);
    void setOutlineColor(const orv::UIColor& color);
    double minimumDiameter() const { return minimumDiameter_; }
    void setMinimumDiameter(double diameter);
    bool blinks() const { return blinks_; }
    void setBlinks(bool on) { blinks_ = on; }
    // Sizes and places the disc for the value, font and centre now set.
    void updateBadge();

private:
    int64_t value_ = 0;
    orv::UIColor badgeColor_ = orv::UIColor::redColor();
    int32_t placement_ = 0;
    orv::Point fixedCenter_{};
    double outlineWidth_ = 0;
    double minimumDiameter_ = 16;
    bool blinks_ = false;
};

class VXRMessageEntryButton : public orv::UIButton {
    ORV_CLASS(VXRMessageEntryButton, orv::UIButton)
public:
    explicit VXRMessageEntryButton(const orv::Rect& frame);
    VXRMessageEntryButton() : VXRMessageEntryButton(orv::makeRect(0, 0, 96, 64)) {}

    const std::shared_ptr<VXRMessageBadge>& badge() const { return badge_; }
    // The badge value and the title for it.
    void setMessageNum(uint64_t number);
    // No count is known (offline, nothing pulled yet): no badge, and the title makes no claim
    // ("消息中心", where the button leads), never "没有新消息".
    void setMessageNumUnknown();
    uint64_t messageNum() const { return messageNum_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<VXRMessageBadge> badge_;
    uint64_t messageNum_ = 0;
};

}  // namespace orv::account
