#pragma once
// Fonts as plain values: a family name, a size in points and a weight. Every family is drawn
// and measured with the one pinned font (TextLayout.h); the name is kept so that screens and
// the tree dump can tell fonts apart, and "bold" selects the emboldened face.
// Thread-safety: any thread (a plain value).
#include <ostream>
#include <string>

namespace orv {

struct UIFont {
    std::string fontName = "Helvetica";
    double pointSize = 17;
    bool bold = false;
    friend bool operator==(const UIFont&, const UIFont&) = default;

    // The interface font: "Helvetica" (bold: "Helvetica-Bold") until an application puts its
    // own face in its place with replaceSystemFont; then both answer that face, not bold, as an
    // application font of one weight does.
    static UIFont systemFontOfSize(double size);
    static UIFont boldSystemFontOfSize(double size);
    // Installed once before the interface is built (an empty name restores the built-in face).
    // `name` must outlive the process (a literal).
    static void replaceSystemFont(const char* name);
    static const char* replacedSystemFontName();
    // A name that ends in "Bold" or "-Medium"/"-Semibold" selects the bold face.
    static UIFont fontWithName(const std::string& name, double size);
    UIFont fontWithSize(double size) const { return {fontName, size, bold}; }

    // The height of one line and the distance from a line's top to its baseline, in points
    // (measured with the pinned font).
    double lineHeight() const;
    double ascender() const;
};

std::ostream& operator<<(std::ostream& os, const UIFont& f);

}  // namespace orv
