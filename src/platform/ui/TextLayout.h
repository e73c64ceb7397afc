#pragma once
// Text measurement and drawing with one pinned font, WenQuanYi Micro Hei, loaded from its file:
// no other font is looked for. Every family name, the system font and the bold system font map
// onto it, and sizes are taken as pixels, so a measured size is the same on every machine
// whatever fonts it has.
//
// Thread-safety: main thread only (one shared set of sized fonts).
#include <cstdint>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/UIFont.h"

// cairo's drawing context (cairo_t), declared here so that this header needs no cairo header.
struct _cairo;

namespace orv {

enum class NSLineBreakMode : int32_t {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

// How drawn text looks; the wrapping and limits are the measuring ones.
struct TextDrawStyle {
    UIColor color = UIColor::blackColor();
    // Across the box: 0 left, 1 centre, 2 right, 3 justified (NSTextAlignment's values).
    int32_t alignment = 0;
    int32_t maxLines = 0;
    NSLineBreakMode mode = NSLineBreakMode::ByWordWrapping;
    // Off: runs are drawn in `color` whatever their own colours (a text's shadow).
    bool runColors = true;
};

struct TextMeasurement {
    Size size;              // rounded up to whole points, as the phone reports it
    int32_t lineCount = 0;  // lines kept (after the line and height limits)
    bool truncated = false; // some text did not fit the limits
};

class TextLayout {
public:
    // Measures `text` wrapped at `width` (0 or less: no wrapping), keeping at most `maxLines`
    // lines (0: any number) and only the lines whose bottom fits `maxHeight` (0 or less: no
    // limit; at least one line is always kept). Wrapping modes wrap at words (by-word, and the
    // truncating and clipping modes on multi-line text) or at characters (by-char); with one
    // line the truncating modes keep the line within the width.
    static TextMeasurement measure(const std::string& text, const UIFont& font, double width,
                                   int32_t maxLines = 0, double maxHeight = 0,
                                   NSLineBreakMode mode = NSLineBreakMode::ByWordWrapping);
    // The same for runs with their own fonts; `font` is the font of runs without one.
    static TextMeasurement measure(const AttributedString& text, const UIFont& font, double width,
                                   int32_t maxLines = 0, double maxHeight = 0,
                                   NSLineBreakMode mode = NSLineBreakMode::ByWordWrapping);

    // The phone's sizeWithFont:constrainedToSize:lineBreakMode: (height limits whole lines).
    static Size sizeWithFont(const std::string& text, const UIFont& font,
                             Size constrainedTo = Size{0, 0},
                             NSLineBreakMode mode = NSLineBreakMode::ByWordWrapping);

    // Draws the text as measure(text, font, box width, style.maxLines, box height, style.mode)
    // lays it out: the kept lines, centred vertically in the box (as a label places its text)
    // and aligned across it, clipped to the box; a truncating mode puts an ellipsis where the
    // text was cut. `runs`, when given, is drawn instead of `text`. Answers the measurement.
    static TextMeasurement draw(_cairo* context, const std::string& text, const AttributedString* runs,
                                const UIFont& font, const Rect& box, const TextDrawStyle& style);

    // Where a caret after the whole text stands when the text wraps at `width` (as measure
    // wraps it with no line limit): the end of its last line, the top of that line, from the
    // text's top left. A text that ends with a line break puts it at the start of a new line.
    static Point endOfText(const std::string& text, const UIFont& font, double width);

    // The places between characters that wrapping has weighed, over every layout since the
    // process began: the work of breaking a text into lines, which grows with its length.
    static uint64_t placesWeighed();

    // Font metrics of the pinned font at this font's size (unrounded points).
    static double lineHeight(const UIFont& font);
    static double ascender(const UIFont& font);

    // The path of the pinned font file (an installed tree's own copy, else the machine's).
    static const std::string& fontFile();
    // Why the pinned font cannot be used (its file missing, empty or not a font), or "" when
    // it loaded; waits for the start-up below. While it fails, every text measures as empty
    // and draws nothing: a program checks this before it shows anything.
    static std::string fontError();

    // Starts the text's start-up on a worker, so that it runs while the program does other
    // work: the pinned font's file opened and a first text shaped and measured (which reads
    // the font's shaping tables and outlines). The first layout on any thread waits for what
    // is left of it. Any thread; later calls do nothing.
    static void prepareInBackground();
};

}  // namespace orv
