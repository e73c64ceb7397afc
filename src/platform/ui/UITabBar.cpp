/*
 * Shows a row of equally wide buttons, one per item, over either a plain background with a
 * hairline or an image. setItems() rebuilds the buttons and listens to the items; a changed item
 * or a new selection goes through refreshButtons(), which has each button copy its item's state
 * again. A tap only reports its index to onSelect_, and the highlight follows selected_, which
 * setSelectedItem() sets.
 */
#include "platform/ui/UITabBar.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv {

namespace {
constexpr double kTabBarHeight = 49;
constexpr uint32_t kDefaultTabBarRGB = 0xF7F7F7;
constexpr double kHairline = 0.5;
}

UITabBarButton::UITabBarButton() {
    imageView_ = std::make_shared<UIImageView>();
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(10));
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    badgeLabel_ = std::make_shared<UILabel>();
    badgeLabel_->setFont(UIFont::systemFontOfSize(13));
    badgeLabel_->setTextAlignment(NSTextAlignment::Center);
    badgeLabel_->setTextColor(UIColor::whiteColor());
    badgeLabel_->setBackgroundColor(UIColor::redColor());
    badgeLabel_->setHidden(true);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // Added last, so the badge lies over the image and the title.
    addSubview(badgeLabel_);
}

void UITabBarButton::showItem(const UITabBarItem& item, bool selected) {
    ORV_DCHECK_MAIN_THREAD();
    setSelected(selected);
    // An item without a selected image keeps its normal one when selected.
    imageView_->setImage(selected && item.selectedImage() ? item.selectedImage() : item.image());
    titleLabel_->setText(item.title());
    setAccessibilityLabel(item.title());
    const auto& badge = item.badgeValue();
    badgeLabel_->setText(badge.value_or(""));
    // An absent badge and an empty one both hide the label, and layoutSubviews() then skips its
    // frame.
    badgeLabel_->setHidden(!badge || badge->empty());
    setEnabled(item.isEnabled());
    setNeedsLayout();
}

void UITabBarButton::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const Rect b = bounds();
    Size image = imageView_->sizeThatFits(b.size);
    imageView_->setFrame(makeRect((b.size.width - image.width) / 2, 4, image.width, image.height));
    titleLabel_->setFrame(makeRect(0, b.size.height - 14, b.size.width, 12));
    if (!badgeLabel_->isHidden()) {
        Size s = badgeLabel_->sizeThatFits(Size{0, 0});
        // At least 18 wide, which equals the height, so short texts get a square: a text 5 wide
        // gives 18, one 20 wide gives 30.
        const double w = std::max(18.0, s.width + 10);
        badgeLabel_->setFrame(makeRect(b.size.width / 2 + 6, 2, w, 18));
    }
}

UITabBar::UITabBar() : UITabBar(Rect{{0, 0}, {320, kTabBarHeight}}) {}

UITabBar::UITabBar(const Rect& frame) : UIView(frame) {
    defaultBackground_ = CALayer::layer();
    defaultBackground_->setBackgroundColor(UIColor::colorWithRGB(kDefaultTabBarRGB));
    defaultHairline_ = CALayer::layer();
    defaultHairline_->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    showBackground();
}

void UITabBar::setBackgroundImage(std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    backgroundImage_ = std::move(image);
    showBackground();
}

void UITabBar::showBackground() {
    if (backgroundImage_) {
        // The image and the plain layers exclude each other, so the layers go before the image
        // view comes in.
        defaultBackground_->removeFromSuperlayer();
        defaultHairline_->removeFromSuperlayer();
        if (!backgroundImageView_) {
            backgroundImageView_ = std::make_shared<UIImageView>(bounds());
            backgroundImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                                      UIViewAutoresizingFlexibleHeight);
            backgroundImageView_->setUserInteractionEnabled(false);
        }
        backgroundImageView_->setImage(backgroundImage_);
        // At index 0 the image stays behind buttons that are already there.
        if (backgroundImageView_->superview().get() != this) insertSubview(backgroundImageView_, 0);
        return;
    }
    if (backgroundImageView_) backgroundImageView_->removeFromSuperview();
    backgroundImageView_.reset();
    // The two layers are added and removed together, so the one check covers both and keeps them
    // from being added twice.
    if (!defaultBackground_->superlayer()) {
        layer()->addSublayer(defaultBackground_);
        layer()->addSublayer(defaultHairline_);
    }
    setNeedsLayout();
}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // The old items may live on elsewhere and must stop refreshing this bar. This comes before the
    // new handlers are set, so an item in both lists ends up with a working one.
    for (const auto& i : items_) i->setChangeHandler({});
    // Nulls go before the indices are given out: from {a, null, b}, b reports index 1.
    // refreshButtons() relies on there being no null items.
    std::erase(items, nullptr);
    items_ = std::move(items);
    // Weak, because the bar holds the items and buttons that hold these closures. The bar must
    // already be owned by a shared_ptr, so this can't be called from its constructor.
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    for (const auto& i : items_)
        i->setChangeHandler([weak] {
            if (auto bar = std::static_pointer_cast<UITabBar>(weak.lock())) bar->refreshButtons();
        });
    for (const auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (size_t index = 0; index < items_.size(); ++index) {
        auto button = std::make_shared<UITabBarButton>();
        button->addTarget(WeakReference(), [weak, index](const std::shared_ptr<UIControl>&, UIControlEvents) {
            auto bar = std::static_pointer_cast<UITabBar>(weak.lock());
            if (bar && bar->onSelect_) {
                // Called through a copy, since the handler may replace onSelect_ while it runs.
                auto handler = bar->onSelect_;
                handler(index);
            }
        }, UIControlEventTouchUpInside);
        buttons_.push_back(button);
        addSubview(button);
    }
    refreshButtons();
}

void UITabBar::setSelectedItem(const std::shared_ptr<UITabBarItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    // Held weakly. Null, or an item that is not in the bar, leaves no button selected.
    selected_ = item;
    refreshButtons();
}

void UITabBar::refreshButtons() {
    ORV_DCHECK_MAIN_THREAD();
    auto selected = selected_.lock();
    for (size_t i = 0; i < buttons_.size() && i < items_.size(); ++i)
        buttons_[i]->showItem(*items_[i], items_[i] == selected);
    setNeedsLayout();
}

Size UITabBar::sizeThatFits(const Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    return Size{size.width, kTabBarHeight};
}

void UITabBar::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const Rect b = bounds();
    defaultBackground_->setFrame(b);
    defaultHairline_->setFrame(makeRect(b.origin.x, b.origin.y, b.size.width, kHairline));
    if (buttons_.empty()) return;
    // Four items in a bar 320 wide get 80 each, starting at 0, 80, 160 and 240.
    const double w = b.size.width / buttons_.size();
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(makeRect(w * i, 0, w, b.size.height));
}

}  // namespace orv
