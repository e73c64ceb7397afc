#pragma once
// A label: one text (plain or in attributed runs) in a font and colour, aligned and wrapped
// within its bounds to a number of lines, optionally shrinking its font to fit one line.
// Measured through the pinned font (TextLayout.h).
// Thread-safety: main thread only.
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIView.h"

namespace orv {

enum class NSTextAlignment : int32_t { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

class UILabel : public UIView {
    ORV_CLASS(UILabel, UIView)
public:
    UILabel();
    explicit UILabel(const Rect& frame);

    // Setting the text drops attributed runs; setting runs sets the text to their string.
    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);

    const UIFont& font() const { return font_; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(const UIColor& color) { textColor_ = color; setNeedsDisplay(); }
    const std::optional<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<UIColor> c) { highlightedTextColor_ = c; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; setNeedsDisplay(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; setNeedsDisplay(); }
    const std::optional<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<UIColor> c) { shadowColor_ = c; }
    const Size& shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const Size& s) { shadowOffset_ = s; }
    // The text's shadow softened over this radius in points (0, the default: a sharp copy).
    double shadowBlur() const { return shadowBlur_; }
    void setShadowBlur(double radius) { shadowBlur_ = radius > 0 ? radius : 0; setNeedsDisplay(); }
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment a) { alignment_ = a; setNeedsDisplay(); }
    // 0: as many lines as fit.
    int32_t numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int32_t n) { numberOfLines_ = n < 0 ? 0 : n; setNeedsDisplay(); }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode m) { lineBreakMode_ = m; setNeedsDisplay(); }

    // Shrink-to-fit: with one line, the font shrinks (to no less than the minimum) until the
    // text fits the width.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) { minimumFontSize_ = size; }
    // A fraction of the font size; when above 0 it sets the minimum instead of minimumFontSize.
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double f) { minimumScaleFactor_ = f; }
    // Where the text sits across the bounds' height: 1 at the top, 2 at the bottom, any other
    // value (0 by default) in the middle, as the platform places it.
    int32_t verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(int32_t alignment) { verticalAlignment_ = alignment; setNeedsDisplay(); }

    // The font the text is shown in within the present bounds (the font, or a shrunk one).
    UIFont displayedFont() const;

    // The text's measured size within `size` and the line limit (the width 0 or less means no
    // wrapping width; the height 0 or less no height limit).
    Size sizeThatFits(const Size& size) const override;
    // Where the text sits within `bounds` with at most `numberOfLines` lines (0: any): the
    // measured text, placed vertically by verticalAlignment().
    Rect textRectForBounds(const Rect& bounds, int32_t numberOfLines) const;
    // The text measured in the present bounds (what a drawing would show).
    TextMeasurement measuredText() const;

private:
    TextMeasurement measureIn(double width, double height, int32_t lines, const UIFont& font) const;

    std::string text_;
    std::optional<AttributedString> attributed_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    std::optional<UIColor> highlightedTextColor_;
    std::optional<UIColor> shadowColor_;
    Size shadowOffset_{0, -1};
    double shadowBlur_ = 0;
    bool highlighted_ = false;
    bool enabled_ = true;
    NSTextAlignment alignment_ = NSTextAlignment::Left;
    int32_t numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::ByTruncatingTail;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    double minimumScaleFactor_ = 0;
    int32_t verticalAlignment_ = 0;
};

}  // namespace orv
