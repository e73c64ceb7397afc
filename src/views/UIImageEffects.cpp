/*
 * Makes each picture by drawing into an image context of the wanted size and returning the
 * context's image. The functions share no state and leave their sources unchanged. Stretching is
 * the one with arithmetic: stretchAxis splits each axis into three spans, and stretchedImage draws
 * the nine resulting pieces.
 */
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
    // An image of 100 by 60 gives d = 60 and a square at (20, 0). The clip must be set before the
    // drawing to take effect.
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
    // Shifts the view so that the rectangle's corner lands on the context's origin: with bounds at
    // (0, 0) and a rectangle at (20, 30) it is drawn at (-20, -30).
    context.drawView(view, orv::Point{view.bounds().origin.x - r.origin.x, view.bounds().origin.y - r.origin.y});
    return context.image();
}

namespace {

// One axis of a stretched image: up to three source spans (start, length) and their lengths
// in the result.
struct StretchAxis {
    double from[3];
    double length[3];
    double out[3];
};

// With source 20 and cap 9 the far part is 10. Target 50 gives out lengths 9, 31, 10; target 15
// keeps 5 near and 10 far; target 8 keeps just the last 8.
StretchAxis stretchAxis(double source, double cap, double target) {
    const double far = source - cap - 1;
    if (target >= source) return {{0, cap, cap + 1}, {cap, 1, far}, {cap, target - source + 1, far}};
    const double keptFar = std::min(far, target);
    const double keptNear = target - keptFar;
    return {{0, cap, source - keptFar}, {keptNear, 0, keptFar}, {keptNear, 0, keptFar}};
}

}  // namespace

std::shared_ptr<orv::UIImage> stretchedImage(const std::shared_ptr<orv::UIImage>& image, double leftCap, double topCap,
                                             const orv::Size& size) {
    if (!image || size.width <= 0 || size.height <= 0) return nullptr;
    const orv::Size s = image->size();
    // Ensures there is a whole point at each cap, so the far length can't be negative.
    if (leftCap < 0 || topCap < 0 || leftCap + 1 > s.width || topCap + 1 > s.height) return image;
    const StretchAxis xs = stretchAxis(s.width, leftCap, size.width);
    const StretchAxis ys = stretchAxis(s.height, topCap, size.height);
    orv::UIGraphicsImageContext out(size, false, image->scale());
    double y = 0;
    for (int row = 0; row < 3; ++row) {
        double x = 0;
        for (int col = 0; col < 3; ++col) {
            // Empty spans, such as the middle one when shrinking, draw nothing.
            if (xs.length[col] > 0 && ys.length[row] > 0 && xs.out[col] > 0 && ys.out[row] > 0) {
                // Image contexts clip to their own size: each piece is cut out first, then drawn
                // at its place and size in the result.
                orv::UIGraphicsImageContext piece(orv::Size{xs.length[col], ys.length[row]}, false, image->scale());
                // The negative offset brings the span's start to the piece's origin.
                piece.drawImage(*image, orv::makeRect(-xs.from[col], -ys.from[row], s.width, s.height));
                if (auto part = piece.image()) out.drawImage(*part, orv::makeRect(x, y, xs.out[col], ys.out[row]));
            }
            x += xs.out[col];
        }
        y += ys.out[row];
    }
    return out.image();
}

}  // namespace orv::views
