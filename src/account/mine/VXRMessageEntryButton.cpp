#include "account/mine/VXRMessageEntryButton.h"

#include <algorithm>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

// ---- Badge ----------------------------------------------------------------------------------

VXRMessageBadge::VXRMessageBadge() {
    setTextAlignment(orv::NSTextAlignment::Center);
    setTextColor(orv::UIColor::whiteColor());
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    setBadgeColor(badgeColor_);
    updateBadge();
}

void VXRMessageBadge::setBadgeValue(int64_t value) {
    ORV_DCHECK_MAIN_THREAD();
    value_ = value;
    updateBadge();
}

void VXRMessageBadge::setBadgeColor(const orv::UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    badgeColor_ = color;
    setBackgroundColor(color);
}

void VXRMessageBadge::setFixedCenter(orv::Point center) {
    ORV_DCHECK_MAIN_THREAD();
    fixedCenter_ = center;
    updateBadge();
}

void VXRMessageBadge::setOutlineWidth(double width) {
    ORV_DCHECK_MAIN_THREAD();
    outlineWidth_ = width;
    layer()->setBorderWidth(width);
}

void VXRMessageBadge::setOutlineColor(const orv::UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    layer()->setBorderColor(color);
}

void VXRMessageBadge::setMinimumDiameter(double diameter) {
    ORV_DCHECK_MAIN_THREAD();
    minimumDiameter_ = diameter;
    updateBadge();
}

void VXRMessageBadge::updateBadge() {
    ORV_DCHECK_MAIN_THREAD();
    setHidden(value_ == 0);
    setText(std::to_string(value_));
    const orv::Size text = sizeThatFits(orv::Size{1000, 1000});
    const double height = std::max(minimumDiameter_, text.height + 4 + 2 * outlineWidth_);
    const double width = std::max(height, text.width + 8 + 2 * outlineWidth_);
    setFrame(orv::makeRect(fixedCenter_.x - width / 2, fixedCenter_.y - height / 2, width, height));
    layer()->setCornerRadius(height / 2);
}

// ---- Button ---------------------------------------------------------------------------------

VXRMessageEntryButton::VXRMessageEntryButton(const orv::Rect& frame) : orv::UIButton(frame) {
    setImage(orv::UIImage::imageNamed("icon_message"), orv::UIControlStateNormal);
    titleLabel()->setTextAlignment(orv::NSTextAlignment::Center);
    titleLabel()->setFont(orv::UIFont::systemFontOfSize(12));
    const auto grey = orv::UIColor::colorWithRGB(0xB7B7B7);
    setTitleColor(grey, orv::UIControlStateNormal);
    setTitleColor(grey, orv::UIControlStateHighlighted);
    badge_ = std::make_shared<VXRMessageBadge>();
    badge_->setPlacement(3);
    badge_->setTextColor(orv::UIColor::whiteColor());
    badge_->setFont(orv::UIFont::systemFontOfSize(9));
    badge_->setBadgeColor(*orv::views::VXRUIStyleConfig::sharedInstance().colorFA9F00());
    badge_->setOutlineColor(orv::UIColor::whiteColor());
    badge_->setOutlineWidth(2);
    badge_->setMinimumDiameter(17);
    badge_->setBlinks(true);
    badge_->setFixedCenter(orv::Point{57, 21});
    addSubview(badge_);
    setMessageNum(0);
}

void VXRMessageEntryButton::setMessageNum(uint64_t number) {
    ORV_DCHECK_MAIN_THREAD();
    messageNum_ = number;
    badge_->setBadgeValue(static_cast<int64_t>(number));
    setTitle(std::string(number != 0 ? "亲，新消息" : "没有新消息"), orv::UIControlStateNormal);
}

void VXRMessageEntryButton::setMessageNumUnknown() {
    ORV_DCHECK_MAIN_THREAD();
    messageNum_ = 0;
    badge_->setBadgeValue(0);
    setTitle(std::string("消息中心"), orv::UIControlStateNormal);
}

void VXRMessageEntryButton::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::layoutSubviews();
    imageView()->setFrame(orv::makeRect(37, 20, 22, 16));
    titleLabel()->setFrame(orv::makeRect(0, 45, bounds().size.width, 14));
    // In front of the picture and the title, which the button may have re-added.
    bringSubviewToFront(badge_.get());
}

}  // namespace orv::account
