#pragma once
// The tab bar: one button (class "UITabBarButton") per item, side by side across the bar,
// each showing its item's image (the selected image for the selected item), title and badge.
// A tap on a button asks the select handler (the tab bar controller); the bar itself changes
// its selection only through setSelectedItem.
//
// Look: while no background image is set, the bar draws the platform's own light bar colour
// (#F7F7F7, opaque) with a grey hairline 0.5 points high along its top edge. Both are
// drawing-only layers, not subviews, so an application that clears the bar's subviews to draw
// buttons of its own keeps them. A background image, once set, is shown instead, behind the
// buttons.
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIControl.h"

namespace orv {

class CALayer;
class UIImage;
class UIImageView;
class UILabel;

// One tab's button (the platform's own class of tab buttons).
class UITabBarButton : public UIControl {
    ORV_CLASS(UITabBarButton, UIControl)
public:
    UITabBarButton();
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    // Hidden while the item has no badge.
    const std::shared_ptr<UILabel>& badgeLabel() const { return badgeLabel_; }
    void showItem(const UITabBarItem& item, bool selected);
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> badgeLabel_;
};

class UITabBar : public UIView {
    ORV_CLASS(UITabBar, UIView)
public:
    UITabBar();
    explicit UITabBar(const Rect& frame);

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool animated = false);
    std::shared_ptr<UITabBarItem> selectedItem() const { return selected_.lock(); }
    void setSelectedItem(const std::shared_ptr<UITabBarItem>& item);
    // The buttons, in item order.
    const std::vector<std::shared_ptr<UITabBarButton>>& buttons() const { return buttons_; }
    // Called with the index of a tapped button.
    void setSelectHandler(std::function<void(size_t index)> handler) { onSelect_ = std::move(handler); }

    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on) { translucent_ = on; }
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> c) { tintColor_ = c; }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> c) { barTintColor_ = c; }
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& selectionIndicatorImage() const { return selectionImage_; }
    void setSelectionIndicatorImage(std::shared_ptr<UIImage> image) { selectionImage_ = std::move(image); }
    const std::shared_ptr<UIImage>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<UIImage> image) { shadowImage_ = std::move(image); }

    // Brings the buttons in step with the items (the items call it when they change).
    void refreshButtons();
    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;

private:
    void showBackground();

    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::weak_ptr<UITabBarItem> selected_;
    std::vector<std::shared_ptr<UITabBarButton>> buttons_;
    std::function<void(size_t)> onSelect_;
    bool translucent_ = true;
    std::optional<UIColor> tintColor_, barTintColor_;
    std::shared_ptr<UIImage> backgroundImage_, selectionImage_, shadowImage_;
    // The default look: a layer of bar colour and the hairline on top of it.
    std::shared_ptr<CALayer> defaultBackground_, defaultHairline_;
    // Made when a background image is set.
    std::shared_ptr<UIImageView> backgroundImageView_;
};

}  // namespace orv
