/*
 * Packs a colour into 24-bit RGB, prints colours and fonts, and builds font values by name or from
 * the system face. Both system font builders first consult one process-wide replacement name, so
 * it must be set before fonts are made; fonts already built keep their name. Line metrics are
 * delegated to TextLayout.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/ui/TextLayout.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

namespace orv {

uint32_t UIColor::rgb() const {
    auto channel = [](double v) {
        // Clamping comes first so an out-of-range channel cannot spill into its neighbour's byte;
        // 0.5 becomes 127.5 and rounds to 128 (0x80).
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

std::ostream& operator<<(std::ostream& os, const UIColor& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c.rgb()));
    return os << buf << "/" << c.alpha;
}

namespace {
// Fonts are values read on any thread; the face is set once at start and only read after.
std::atomic<const char*> systemFontName{nullptr};
}  // namespace

void UIFont::replaceSystemFont(const char* name) {
    // Only the pointer is kept, so the text must outlive every later use. Null or empty brings the
    // built-in faces back.
    systemFontName.store(name && *name ? name : nullptr, std::memory_order_release);
}

const char* UIFont::replacedSystemFontName() { return systemFontName.load(std::memory_order_acquire); }

UIFont UIFont::systemFontOfSize(double size) {
    if (const char* name = replacedSystemFontName()) return {name, size, false};
    return {"Helvetica", size, false};
}

UIFont UIFont::boldSystemFontOfSize(double size) {
    if (const char* name = replacedSystemFontName()) return {name, size, false};
    return {"Helvetica-Bold", size, true};
}

UIFont UIFont::fontWithName(const std::string& name, double size) {
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        // The length test keeps the subtraction from wrapping on names shorter than the suffix.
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
