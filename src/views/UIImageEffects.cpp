#include "views/UIImageEffects.h"

#include <algorithm>

#include "platform/ui/UIGraphics.h"

namespace orv::views {

std::shared_ptr<orv::UIImage> imageMakeDark(const orv::UIImage& image) {
    orv::UIGraphicsImageContext context(image.size(), false, 0);
    context.drawImage(image, orv::Rect{{0, 0}, image.size()}, 0.6);
    return context.image();
}

std::shared_ptr<orv::UIImage> circleImage(const orv::UIImage& image) {
    const orv::Size size = image.size();
    const double d = std::min(size.width, size.height);
    orv::UIGraphicsImageContext context(size, false, image.scale());
    const orv::Rect circle = orv::makeRect((size.width - d) / 2, (size.height - d) / 2, d, d);
    context.clipToEllipse(circle);
    context.drawImage(image, circle);
    return context.image();
}

std::shared_ptr<orv::UIImage> clearImageWithSize(const orv::Size& size) {
    return orv::UIGraphicsImageContext(size, false, 0).image();
}

std::shared_ptr<orv::UIImage> saveImage(const orv::UIView& view, std::optional<orv::Rect> rect) {
    const orv::Rect r = rect.value_or(view.bounds());
    orv::UIGraphicsImageContext context(r.size, true, 0);
    context.drawView(view, orv::Point{view.bounds().origin.x - r.origin.x, view.bounds().origin.y - r.origin.y});
    return context.image();
}

}  // namespace orv::views
