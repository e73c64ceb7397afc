/*
 * Runs a tab bar button whose background view stays behind the other subviews and whose badge is
 * restyled from the selection state. The badge text is kept in badgeString_, so a change of
 * selection can run the whole badge layout again through setBadgeString. Background colour changes
 * go through a short animation with a temporary view.
 */
#include "platform/foundation/ThreadCheck.h"
#include "views/VXRTabBarItemView.h"

namespace orv::views {

using orv::UIColor;

VXRTabBarItemView::VXRTabBarItemView(const orv::Rect& frame) : orv::UIButton(frame) {
    backgroundView_ = std::make_shared<orv::UIView>(bounds());
    backgroundView_->setAutoresizingMask(
        orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleWidth |
        orv::UIViewAutoresizingFlexibleRightMargin | orv::UIViewAutoresizingFlexibleTopMargin |
        orv::UIViewAutoresizingFlexibleHeight | orv::UIViewAutoresizingFlexibleBottomMargin);
    // Touches have to reach the button itself, not this view that covers it.
    backgroundView_->setUserInteractionEnabled(false);
    addSubview(backgroundView_);
    sendSubviewToBack(backgroundView_.get());

    badgeLabel_ = std::make_shared<orv::UILabel>(orv::Rect{});
    badgeLabel_->setFont(badgeLabel_->font().fontWithSize(10));
    badgeLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    badgeLabel_->layer()->setCornerRadius(3);
    badgeLabel_->setHidden(true);
    addSubview(badgeLabel_);
}

void VXRTabBarItemView::willMoveToWindow(orv::UIView* newWindow) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::willMoveToWindow(newWindow);
    // Repeated when the button enters a window, as subviews may have been added or reordered since
    // the constructor. A null window means removal, where the order does not matter.
    if (newWindow) sendSubviewToBack(backgroundView_.get());
}

void VXRTabBarItemView::setHighlighted(bool) {
    ORV_DCHECK_MAIN_THREAD();
}

void VXRTabBarItemView::setSelected(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    // Has to come first: setBadgeString reads isSelected() to pick the colours.
    orv::UIButton::setSelected(on);
    setBadgeString(badgeString_);
    bringSubviewToFront(badgeLabel_.get());
}

void VXRTabBarItemView::setBadgeString(const std::optional<std::string>& badge) {
    ORV_DCHECK_MAIN_THREAD();
    badgeString_ = badge;
    badgeLabel_->setText(badge.value_or(""));
    // The stored string is already updated here, so a hidden badge stays hidden when the selection
    // changes.
    if (!badge || badge->empty()) {
        badgeLabel_->setHidden(true);
        return;
    }
    orv::Size size = badgeLabel_->sizeThatFits(orv::Size{0, 0});
    // Padding around the text: 5 points left and right, 2 above and below.
    size.width += 10;
    size.height += 4;
    badgeLabel_->setFrame(orv::Rect{{0, 0}, size});
    badgeLabel_->setHidden(false);
    // Bottom-left corner at the upper right of the icon's centre.
    const orv::Rect b = bounds();
    const double cx = b.size.width / 2, cy = b.size.height / 2;
    // In a 64 by 48 button with a 16 by 16 badge the centre is (32, 24), so the badge sits at x 37
    // and y 24 - 5 - 16 = 3, and its bottom edge at 19 is 5 above the centre.
    badgeLabel_->setFrame(orv::makeRect(cx + 5, cy - 5 - size.height, size.width, size.height));

    const UIColor orange = UIColor::colorWithRGB(kVXRTabBarBadgeOrange, 1);
    auto* layer = badgeLabel_->layer().get();
    if (isSelected()) {
        badgeLabel_->setTextColor(orange);
        badgeLabel_->setBackgroundColor(UIColor::whiteColor());
        layer->setBorderWidth(1);
        layer->setBorderColor(orange);
    } else {
        badgeLabel_->setTextColor(UIColor::whiteColor());
        badgeLabel_->setBackgroundColor(orange);
        // The border from the selected state must be taken off again, since the same layer serves
        // both states.
        layer->setBorderWidth(0);
        layer->setBorderColor(UIColor::clearColor());
    }
}

void VXRTabBarItemView::_setBgColorWithAnimation(const UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    // A temporary child takes over the old colour, so that the background view itself can be given
    // the new one before the animation starts.
    auto inner = std::make_shared<orv::UIView>(backgroundView_->bounds());
    inner->setBackgroundColor(backgroundView_->backgroundColor());
    backgroundView_->addSubview(inner);
    backgroundView_->setBackgroundColor(color);
    backgroundView_->setAlpha(0);
    inner->setAlpha(1);
    // The animation holds the background weakly and does not keep it alive if the button goes
    // away; inner is held strongly until the completion has removed it, whether or not the
    // animation finished. Each call makes its own inner view.
    std::weak_ptr<orv::UIView> weakBackground = backgroundView_;
    orv::UIView::animateWithDuration(
        0.2,
        [weakBackground, inner] {
            if (auto background = weakBackground.lock()) background->setAlpha(1);
            inner->setAlpha(0);
        },
        [inner](bool) { inner->removeFromSuperview(); });
}

}  // namespace orv::views
