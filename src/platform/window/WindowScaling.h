#pragma once
// Where the device's screen sits in a desktop window of any size: scaled to fit, keeping its
// shape, centred (a resized window shows the same screen larger or smaller, never another
// layout), and the way back from a pointer position to a screen point. Pure arithmetic.
//
// Thread-safety: any thread (values only).
#include <optional>

#include "platform/foundation/Geometry.h"

namespace orv {

struct WindowScaling {
    double scale = 1;  // window units per screen point
    Point offset;      // the screen's top left corner in window units

    // The screen of `screenSize` points fitted into `windowSize` window units.
    static WindowScaling fit(const Size& screenSize, const Size& windowSize);
    // The screen point under a window position; nothing outside the screen.
    std::optional<Point> screenPoint(const Point& windowPoint, const Size& screenSize) const;

    // The size a new window opens at: `wanted` (pixels), shrunk to fit the display's work area
    // with room for the window's frame above it, keeping its shape; whole pixels, at least one.
    static constexpr double kFrameAllowance = 40;
    static Size openingSize(const Size& wanted, const Size& workArea);
};

}  // namespace orv
