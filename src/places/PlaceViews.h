#pragma once
// Small building helpers that the place sections share: labels in the system font at a size
// and an 0xRRGGBB colour, fitting a label to its one-line text, named images in image views,
// and tap actions of subcontrols that stop once their owner is gone.
//
// Thread-safety: main thread only (views).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "places/Namespace.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::places {

inline orv::UIColor rgb(uint32_t value, double alpha = 1) { return orv::UIColor::colorWithRGB(value, alpha); }

// A clear label with the text in the system font of `size` and the colour.
std::shared_ptr<orv::UILabel> clearLabel(const std::string& text, double size, uint32_t color);
// The label sized to its text on one line (origin kept).
void fitToText(orv::UILabel& label);
// An image view of the named image at the image's own size (zero when the image is missing).
std::shared_ptr<orv::UIImageView> namedImageView(const std::string& name);
// The named image's size in points; zero when it is missing.
orv::Size namedImageSize(const std::string& name);
// Runs `action` on touch-up-inside while the control is still inside `owner` (a view that is
// gone has dropped its subviews, so a stray control left alive never calls into it).
void onTouchUpInside(const std::shared_ptr<orv::UIControl>& control, const orv::UIView* owner,
                     std::function<void()> action);

}  // namespace orv::places

namespace orv::places {
// A one-point line drawn with the named image over the frame, following the width.
std::shared_ptr<orv::UIImageView> lineImageView(const orv::Rect& frame, const std::string& imageName);
}  // namespace orv::places
