/*
 * Builds labels, image views and separator lines for the place sections, and ties control taps to
 * the view that owns them. A missing image gives a zero size or an empty view, so callers get a
 * usable result without checking. The functions share no state.
 */
#include "places/PlaceViews.h"

#include "platform/ui/UIImage.h"
#include "views/UILabelAdditions.h"

namespace orv::places {

std::shared_ptr<orv::UILabel> clearLabel(const std::string& text, double size, uint32_t color) {
    auto label = orv::views::clearLabel({}, orv::UIFont::systemFontOfSize(size), rgb(color));
    label->setText(text);
    return label;
}

void fitToText(orv::UILabel& label) {
    // The zero size sets no width to wrap within; only the frame's size is replaced afterwards.
    const orv::Size size = label.sizeThatFits(orv::Size{0, 0});
    orv::Rect frame = label.frame();
    frame.size = size;
    label.setFrame(frame);
}

orv::Size namedImageSize(const std::string& name) {
    auto image = orv::UIImage::imageNamed(name);
    return image ? image->size() : orv::Size{0, 0};
}

std::shared_ptr<orv::UIImageView> namedImageView(const std::string& name) {
    auto image = orv::UIImage::imageNamed(name);
    auto view = std::make_shared<orv::UIImageView>(image);
    view->setFrame(orv::makeRect(0, 0, image ? image->size().width : 0, image ? image->size().height : 0));
    return view;
}

void onTouchUpInside(const std::shared_ptr<orv::UIControl>& control, const orv::UIView* owner,
                     std::function<void()> action) {
    control->addTarget(
        orv::WeakReference(),
        [owner, action = std::move(action)](const std::shared_ptr<orv::UIControl>& sender, orv::UIControlEvents) {
            // The sender is tested at tap time, not when the action is added, so a control taken
            // out of the owner's tree falls silent although its handler is still attached.
            if (sender && sender->isDescendantOfView(owner)) action();
        },
        orv::UIControlEventTouchUpInside);
}

}  // namespace orv::places

namespace orv::places {
std::shared_ptr<orv::UIImageView> lineImageView(const orv::Rect& frame, const std::string& imageName) {
    auto line = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed(imageName));
    line->setFrame(frame);
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    // The line takes no touches, so it cannot catch a tap meant for the views around it.
    line->setUserInteractionEnabled(false);
    return line;
}
}  // namespace orv::places
