/*
 * Writes a view tree as text by walking it depth first, each view before its subviews.
 * dumpKeyWindow settles pending layout and then shares dumpViewTree with callers that have a root
 * of their own; dumpViewTree itself prints the frames as they stand.
 */
#include "platform/ui/ViewTreeDump.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace orv {

namespace {

std::string number(double v) {
    // Without this a tiny negative such as -0.001 would print as "-0".
    if (std::fabs(v) < 0.005) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    // The two decimals guarantee a point, which stops the trimming: 100 goes from "100.00" to
    // "100." to "100", and 12.5 keeps its "12.5".
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Backslashes are escaped too, so a typed \n stays distinct from a line break.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

void dump(const UIView& view, int depth, std::ostringstream& out) {
    const Rect f = view.frame();
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << view.className() << " (" << number(f.origin.x)
        << ", " << number(f.origin.y) << ", " << number(f.size.width) << ", " << number(f.size.height) << ")";
    const std::string text = DeviceInput::textOfView(view);
    if (!text.empty()) out << " " << quoted(text);
    if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        if (imageView->image() && !imageView->image()->name().empty())
            out << " image " << quoted(imageView->image()->name());
    }
    if (view.isHidden()) out << " hidden";
    out << "\n";
    // Subviews of a hidden view are printed as well, marked only if hidden themselves.
    for (const auto& sub : view.subviews()) dump(*sub, depth + 1, out);
}

}  // namespace

std::string dumpViewTree(const UIView& root) {
    std::ostringstream out;
    dump(root, 0, out);
    return out.str();
}

std::string dumpKeyWindow() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return "";
    window->layoutIfNeeded();
    return dumpViewTree(*window);
}

}  // namespace orv
