#pragma once
// Small helpers shared by the discovery home's views and screens.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"

namespace orv { class UILabel; class UIView; class UIViewController; }
namespace orv::app { class VXRBaseViewController; class VXRClickTrigger; }

namespace orv::discovery::home {

// A label on a clear background in the system font of `size` and the colour 0xRRGGBB.
std::shared_ptr<orv::UILabel> clearLabel(const orv::Rect& frame, double size, uint32_t rgb);
// The "sep_line_horizontal" line along the bottom edge of a view `height` high.
std::shared_ptr<orv::UIView> bottomSeparator(double x, double width, double height);
// Pushes through the screen's navigation context with the trigger, animated; false without one.
bool pushFrom(const app::VXRBaseViewController& screen, const std::shared_ptr<app::VXRClickTrigger>& trigger,
              const std::shared_ptr<orv::UIViewController>& controller);
// A new screen of the registered name (null when nothing of that name is a screen).
std::shared_ptr<orv::UIViewController> screenNamed(const std::string& name);
// "yyyy.MM.dd" of whole seconds since 1970 in the device's time zone.
std::string dottedDate(int64_t seconds);

}  // namespace orv::discovery::home
