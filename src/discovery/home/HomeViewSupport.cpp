/*
 * Shared building blocks for the discovery home: labels, separator lines, navigation pushes,
 * screens looked up by name and formatted dates. They are free functions that keep no state
 * between calls.
 */
#include "discovery/home/HomeViewSupport.h"

#include "app/VXRBaseViewController.h"
#include "app/VXRNavigationController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "views/UILabelAdditions.h"

namespace orv::discovery::home {

std::shared_ptr<orv::UILabel> clearLabel(const orv::Rect& frame, double size, uint32_t rgb) {
    return orv::views::clearLabel(frame, orv::UIFont::systemFontOfSize(size), orv::UIColor::colorWithRGB(rgb));
}

std::shared_ptr<orv::UIView> bottomSeparator(double x, double width, double height) {
    // One point high, at the last point of the parent: a height of 370 puts it at y = 369.
    auto line = std::make_shared<orv::UIImageView>(orv::makeRect(x, height - 1, width, 1));
    line->setImage(orv::UIImage::imageNamed("sep_line_horizontal"));
    // The flexible top margin keeps the line on the bottom edge when the parent's height changes.
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    return line;
}

bool pushFrom(const app::VXRBaseViewController& screen, const std::shared_ptr<app::VXRClickTrigger>& trigger,
              const std::shared_ptr<orv::UIViewController>& controller) {
    auto nav = screen.navigationContext();
    // A null controller also gives false, so the result of screenNamed can be passed straight in.
    if (!nav || !controller) return false;
    nav->pushViewControllerWithTrigger(trigger, controller, true);
    return true;
}

std::shared_ptr<orv::UIViewController> screenNamed(const std::string& name) {
    return orv::ClassRegistry::create<orv::UIViewController>(name);
}

std::string dottedDate(int64_t seconds) {
    // A new formatter each time: it takes the device's zone as it is now.
    return orv::DateFormatter("yyyy.MM.dd").stringFromDate(static_cast<orv::Date>(seconds));
}

}  // namespace orv::discovery::home
