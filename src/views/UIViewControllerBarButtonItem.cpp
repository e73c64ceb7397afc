/*
 * Builds an image button, wraps it in a bar button item and hangs it on the controller's
 * navigation item; the overload without a disabled image forwards to the full one, so the button
 * is put together in one place.
 */
#include "views/UIViewControllerBarButtonItem.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIViewController.h"

namespace orv::views {

void setBarButtonWithNormalImg(orv::UIViewController& controller, const std::string& normalImg,
                               const std::optional<std::string>& highlightedImg,
                               const orv::WeakReference& target, orv::UIControl::Action action,
                               int32_t type) {
    // The added std::nullopt selects the overload below and leaves the disabled state without an
    // image of its own.
    setBarButtonWithNormalImg(controller, normalImg, highlightedImg, std::nullopt, target, std::move(action), type);
}

void setBarButtonWithNormalImg(orv::UIViewController& controller, const std::string& normalImg,
                               const std::optional<std::string>& highlightedImg,
                               const std::optional<std::string>& disabledImg,
                               const orv::WeakReference& target, orv::UIControl::Action action,
                               int32_t type) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setImage(orv::UIImage::imageNamed(normalImg), orv::UIControlStateNormal);
    if (highlightedImg)
        button->setImage(orv::UIImage::imageNamed(*highlightedImg), orv::UIControlStateHighlighted);
    if (disabledImg) button->setImage(orv::UIImage::imageNamed(*disabledImg), orv::UIControlStateDisabled);
    // Fitting comes after the images because the size is taken from the content the button holds
    // at that moment.
    button->sizeToFit();
    button->addTarget(target, std::move(action), orv::UIControlEventTouchUpInside);
    auto item = orv::UIBarButtonItem::initWithCustomView(button);
    // Each side holds one item through this setter, so a second call with the same type replaces
    // the button there.
    if (type == 1) controller.navigationItem()->setLeftBarButtonItem(item);
    else controller.navigationItem()->setRightBarButtonItem(item);
}

}  // namespace orv::views
