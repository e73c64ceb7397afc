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
