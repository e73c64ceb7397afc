#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/TextLayout.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

namespace orv {

uint32_t UIColor::rgb() const {
    auto channel = [](double v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

std::ostream& operator<<(std::ostream& os, const UIColor& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c.rgb()));
    return os << buf << "/" << c.alpha;
}

UIFont UIFont::fontWithName(const std::string& name, double size) {
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    bool bold = endsWith("Bold") || endsWith("-Medium") || endsWith("-Semibold") ||
                endsWith("-Heavy") || endsWith("-Black");
    return UIFont{name, size, bold};
}

double UIFont::lineHeight() const { return TextLayout::lineHeight(*this); }
double UIFont::ascender() const { return TextLayout::ascender(*this); }

std::ostream& operator<<(std::ostream& os, const UIFont& f) {
    return os << f.fontName << " " << f.pointSize << (f.bold ? " bold" : "");
}

}  // namespace orv
