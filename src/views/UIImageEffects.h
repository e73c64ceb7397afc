#pragma once
// Images made by drawing (cairo, through the platform's image contexts), so that what they
// show is real pixels in screenshots:
//   imageMakeDark      UIImage(darkImage): the image at 60 % opacity on a transparent ground
//   circleImage        UIImage(CircleImage): transparent but for a centred circle of the
//                      shorter side's diameter, inside which the whole image is drawn,
//                      scaled into that square
//   clearImageWithSize UIImage(clearImage): fully transparent, at the screen's scale
//   saveImage          UIView(saveImage): an opaque picture of a rectangle of the view (its
//                      bounds by default) at the screen's scale
//   stretchedImage     the image drawn at another size as a cap-inset image is: the parts left
//                      of and above the caps keep their size, the one-point column and row at
//                      the caps take up the difference, the rest keeps its size on the far side
// An empty size (a zero-size image or view) gives no image (null) rather than a failure.
//
// Thread-safety: main thread only (saveImage draws views); the others any thread.
#include <memory>
#include <optional>

#include "views/Namespace.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace orv::views {

std::shared_ptr<orv::UIImage> imageMakeDark(const orv::UIImage& image);
std::shared_ptr<orv::UIImage> circleImage(const orv::UIImage& image);
std::shared_ptr<orv::UIImage> clearImageWithSize(const orv::Size& size);
std::shared_ptr<orv::UIImage> saveImage(const orv::UIView& view, std::optional<orv::Rect> rect = std::nullopt);
// Smaller than the image along an axis, that axis keeps its far part whole and as much of its
// near part as fits (so a bubble's tail or pointer stays where it is drawn). Null for no image
// or an empty size; the image itself when the caps lie outside it.
std::shared_ptr<orv::UIImage> stretchedImage(const std::shared_ptr<orv::UIImage>& image, double leftCap, double topCap,
                                             const orv::Size& size);

}  // namespace orv::views
