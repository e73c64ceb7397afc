/*
 * Keeps a table per attribute (title, title colour, image, background image) keyed by control
 * state, and shows the present state's values in three subviews. The table setters and
 * stateDidChange() end in refresh(), which looks the values up, hands them to the subviews, hides
 * the empty ones and asks for layout. layoutSubviews() then places image and title side by side in
 * the content rectangle, measuring the title as sizeThatFits() does.
 */
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"

#include <algorithm>

namespace orv {

UIButton::UIButton() : UIButton(Rect{}) {}

UIButton::UIButton(const Rect& frame)
    : UIControl(frame),
      titleLabel_(std::make_shared<UILabel>()),
      imageView_(std::make_shared<UIImageView>()),
      backgroundView_(std::make_shared<UIImageView>()) {
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);
    backgroundView_->setHidden(true);
    imageView_->setHidden(true);
    titleLabel_->setHidden(true);
    // The order of adding is the stacking order, so the background has to come first to lie behind
    // the image and the title.
    addSubview(backgroundView_);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

// The type is only recorded, apart from RoundedRect, which also gets title colours; the others
// start with the white that currentTitleColor() falls back to.
std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto b = std::make_shared<UIButton>();
    b->type_ = type;
    if (type == UIButtonType::RoundedRect) {
        // The system button's tint for its title.
        b->setTitleColor(UIColor::colorWithRed(0, 122 / 255.0, 1, 1), UIControlStateNormal);
        b->setTitleColor(UIColor::colorWithRed(0, 122 / 255.0, 1, 0.2), UIControlStateHighlighted);
    }
    return b;
}

// Tries the exact state first, then its parts. With entries for Selected and Normal, a button both
// highlighted and selected misses the exact entry, finds none for Highlighted and takes the
// Selected one. The test state != part skips a key that the first lookup has already missed.
template <class V>
std::optional<V> UIButton::lookup(const std::map<UIControlState, V>& table, UIControlState state) {
    if (auto it = table.find(state); it != table.end()) return it->second;
    // A combined state falls back to its strongest single part, then to normal.
    for (UIControlState part : {UIControlStateDisabled, UIControlStateHighlighted, UIControlStateSelected})
        if ((state & part) && state != part)
            if (auto it = table.find(part); it != table.end()) return it->second;
    if (auto it = table.find(UIControlStateNormal); it != table.end()) return it->second;
    return std::nullopt;
}

// Passing nullopt removes the entry, so the state falls back again. A title with no characters is
// kept as an entry of its own: it stops the fallback and hides the label in that state.
void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
    ORV_DCHECK_MAIN_THREAD();
    if (title) titles_[state] = std::move(*title);
    else titles_.erase(state);
    refresh();
}
std::optional<std::string> UIButton::titleForState(UIControlState state) const {
    ORV_DCHECK_MAIN_THREAD();
    return lookup(titles_, state);
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state) {
    ORV_DCHECK_MAIN_THREAD();
    if (color) titleColors_[state] = *color;
    else titleColors_.erase(state);
    refresh();
}
std::optional<UIColor> UIButton::titleColorForState(UIControlState state) const {
    ORV_DCHECK_MAIN_THREAD();
    return lookup(titleColors_, state);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) {
    ORV_DCHECK_MAIN_THREAD();
    if (image) images_[state] = std::move(image);
    else images_.erase(state);
    refresh();
}
std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const {
    ORV_DCHECK_MAIN_THREAD();
    // The setter never stores a null image, so null here means that neither the state, its parts
    // nor normal has one.
    return lookup(images_, state).value_or(nullptr);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) {
    ORV_DCHECK_MAIN_THREAD();
    if (image) backgrounds_[state] = std::move(image);
    else backgrounds_.erase(state);
    refresh();
}
std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const {
    ORV_DCHECK_MAIN_THREAD();
    return lookup(backgrounds_, state).value_or(nullptr);
}

UIColor UIButton::currentTitleColor() const {
    ORV_DCHECK_MAIN_THREAD();
    return titleColorForState(state()).value_or(UIColor::whiteColor());
}

void UIButton::stateDidChange() {
    ORV_DCHECK_MAIN_THREAD();
    refresh();
}

void UIButton::refresh() {
    std::string title = currentTitle();
    titleLabel_->setText(title);
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setHidden(title.empty());
    auto image = currentImage();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    auto background = currentBackgroundImage();
    backgroundView_->setImage(background);
    backgroundView_->setHidden(!background);
    setNeedsLayout();
}

Size UIButton::titleSize() const {
    std::string title = currentTitle();
    if (title.empty()) return Size{};
    return TextLayout::measure(title, titleLabel_->font(), 0, 1).size;
}

// The offered size is ignored, and title and image insets don't count. A 60x18 title, a 20x20
// image and content insets of 10 at the sides and 5 above and below give 100x30; a 120x25
// background raises that to 120x30.
Size UIButton::sizeThatFits(const Size&) const {
    ORV_DCHECK_MAIN_THREAD();
    Size t = titleSize();
    Size i = currentImage() ? currentImage()->size() : Size{};
    Size s{t.width + i.width + contentInsets_.left + contentInsets_.right,
           std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom};
    if (auto bg = currentBackgroundImage()) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    return s;
}

void UIButton::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const Rect b = bounds();
    backgroundView_->setFrame(b);
    Rect content = edgeInsetsInsetRect(b, contentInsets_);
    Size i = currentImage() ? currentImage()->size() : Size{};
    // An image larger than the content rectangle is drawn smaller to fit it, keeping its
    // shape, as on the phone; a smaller one keeps its own size.
    if (i.width > 0 && i.height > 0 && (i.width > content.size.width || i.height > content.size.height)) {
        // The smaller ratio wins: a 40x20 image in a 30x30 rectangle gets min(0.75, 1.5) and
        // becomes 30x15. The floor of 0 keeps the size from turning negative if the insets leave
        // less than nothing.
        const double scale = std::max(0.0, std::min(content.size.width / i.width, content.size.height / i.height));
        i = Size{i.width * scale, i.height * scale};
    }
    Size t = titleSize();
    // The title gets what the image leaves.
    t.width = std::min(t.width, std::max(0.0, content.size.width - i.width));
    t.height = std::min(t.height, content.size.height);
    // Image and title are aligned as one block. In a rectangle 100 wide, a 20 wide image and a 50
    // wide title start at 0 for left, 30 for right and 15 when centred.
    double total = i.width + t.width;
    double x = content.origin.x;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Left: break;
        case UIControlContentHorizontalAlignment::Right: x += content.size.width - total; break;
        default: x += (content.size.width - total) / 2; break;
    }
    // Called once for the image and once for the title, so each is aligned by its own height and a
    // low title stays centred beside a tall image.
    auto yFor = [&](double h) {
        switch (contentVerticalAlignment()) {
            case UIControlContentVerticalAlignment::Top: return content.origin.y;
            case UIControlContentVerticalAlignment::Bottom: return content.origin.y + content.size.height - h;
            default: return content.origin.y + (content.size.height - h) / 2;
        }
    };
    // Image insets move the image's place (it sits in the content rectangle made smaller or
    // larger by them) and never resize the image.
    imageView_->setFrame(makeRect(x + (imageInsets_.left - imageInsets_.right) / 2,
                                  yFor(i.height) + (imageInsets_.top - imageInsets_.bottom) / 2, i.width, i.height));
    // Title insets do resize: a left inset of 8 moves the title's start by 8 and makes it 8
    // narrower.
    titleLabel_->setFrame(
        edgeInsetsInsetRect(makeRect(x + i.width, yFor(t.height), t.width, t.height), titleInsets_));
}

}  // namespace orv
