/*
 * Fits the device's screen into a window and maps window positions back; screenPoint undoes the
 * scale and offset that fit set, so both need the same screen size.
 */
#include "platform/window/WindowScaling.h"

#include <algorithm>
#include <cmath>

namespace orv {

WindowScaling WindowScaling::fit(const Size& screen, const Size& window) {
    WindowScaling s;
    if (screen.width <= 0 || screen.height <= 0 || window.width <= 0 || window.height <= 0) return s;
    s.scale = std::min(window.width / screen.width, window.height / screen.height);
    // The spare room is split evenly: a 400 by 800 screen in a 1000 by 1000 window gets scale
    // 1.25, so it covers 500 by 1000 at offset (250, 0).
    s.offset = Point{(window.width - screen.width * s.scale) / 2, (window.height - screen.height * s.scale) / 2};
    return s;
}

std::optional<Point> WindowScaling::screenPoint(const Point& w, const Size& screen) const {
    const Point p{(w.x - offset.x) / scale, (w.y - offset.y) / scale};
    if (p.x < 0 || p.y < 0 || p.x >= screen.width || p.y >= screen.height) return std::nullopt;
    return p;
}

Size WindowScaling::openingSize(const Size& wanted, const Size& workArea) {
    if (wanted.width <= 0 || wanted.height <= 0) return wanted;
    const double roomHeight = workArea.height - kFrameAllowance;
    if (workArea.width <= 0 || roomHeight <= 0) return wanted;
    // The 1.0 keeps a window that already fits from being enlarged.
    const double k = std::min({1.0, workArea.width / wanted.width, roomHeight / wanted.height});
    return Size{std::max(1.0, std::floor(wanted.width * k)), std::max(1.0, std::floor(wanted.height * k))};
}

}  // namespace orv
