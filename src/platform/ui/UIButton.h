#pragma once
// Buttons: a title, title colour, image and background image per state, shown through a title
// label and an image view that the button lays out (image left of the title, both centred
// within the content insets). A state without its own value falls back to the normal one.
// Thread-safety: main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv {

enum class UIButtonType : int32_t {
    Custom = 0,
    RoundedRect = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5,
};

class UIButton : public UIControl {
    ORV_CLASS(UIButton, UIControl)
public:
    UIButton();
    explicit UIButton(const Rect& frame);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, UIControlState state);
    std::optional<std::string> titleForState(UIControlState state) const;
    void setTitleColor(std::optional<UIColor> color, UIControlState state);
    std::optional<UIColor> titleColorForState(UIControlState state) const;
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> imageForState(UIControlState state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;

    // The values for the present state.
    std::string currentTitle() const { return titleForState(state()).value_or(""); }
    UIColor currentTitleColor() const;
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    // The background image is shown through its own view, below the others.
    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundView_; }

    const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& e) { contentInsets_ = e; setNeedsLayout(); }
    const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& e) { titleInsets_ = e; setNeedsLayout(); }
    const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& e) { imageInsets_ = e; setNeedsLayout(); }
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool on) { adjustsImageWhenHighlighted_ = on; }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool on) { showsTouchWhenHighlighted_ = on; }

    // Image and title side by side plus the content insets, at least the background image.
    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;
    void stateDidChange() override;

private:
    template <class V>
    static std::optional<V> lookup(const std::map<UIControlState, V>& table, UIControlState state);
    void refresh();
    Size titleSize() const;

    UIButtonType type_ = UIButtonType::Custom;
    std::map<UIControlState, std::string> titles_;
    std::map<UIControlState, UIColor> titleColors_;
    std::map<UIControlState, std::shared_ptr<UIImage>> images_;
    std::map<UIControlState, std::shared_ptr<UIImage>> backgrounds_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIImageView> backgroundView_;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool showsTouchWhenHighlighted_ = false;
};

}  // namespace orv
