#pragma once
// Colours as plain values (red, green, blue, alpha in 0..1). A view without a colour holds the
// clear colour.
// Thread-safety: any thread (a plain value).
#include <cstdint>
#include <ostream>

namespace orv {

struct UIColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
    friend bool operator==(const UIColor&, const UIColor&) = default;

    static UIColor colorWithRed(double r, double g, double b, double a) { return {r, g, b, a}; }
    static UIColor colorWithWhite(double white, double a) { return {white, white, white, a}; }
    // 0xRRGGBB with an alpha.
    static UIColor colorWithRGB(uint32_t rgb, double a = 1) {
        return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
    }
    // Channels as 0..255 integers; the alpha is taken as it is (0 transparent, 1 or more
    // opaque), as callers pass it.
    static UIColor colorWithIntRed(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return {r / 255.0, g / 255.0, b / 255.0, static_cast<double>(a)};
    }
    // 0xAARRGGBB; a value without its top byte (below 2^24) is opaque. The alpha byte is
    // passed on undivided (colorWithIntRed), so any non-zero one draws opaque.
    static UIColor colorWithARGB(uint32_t argb) {
        const uint32_t a = argb >> 24;
        return colorWithIntRed((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, a == 0 ? 255 : a);
    }
    static UIColor clearColor() { return {0, 0, 0, 0}; }
    static UIColor blackColor() { return {0, 0, 0, 1}; }
    static UIColor whiteColor() { return {1, 1, 1, 1}; }
    static UIColor grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static UIColor lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static UIColor darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static UIColor redColor() { return {1, 0, 0, 1}; }
    static UIColor greenColor() { return {0, 1, 0, 1}; }
    static UIColor blueColor() { return {0, 0, 1, 1}; }
    static UIColor orangeColor() { return {1, 0.5, 0, 1}; }

    UIColor colorWithAlphaComponent(double a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha == 0; }
    // 0xRRGGBB, each channel rounded.
    uint32_t rgb() const;
};

std::ostream& operator<<(std::ostream& os, const UIColor& c);

}  // namespace orv
