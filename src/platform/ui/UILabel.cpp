/*
 * Holds a label's text and works out how large it is, where it sits and at which font size it
 * shows. The setters store their value and ask for a redraw; the measuring methods go through
 * measureIn, which takes the attributed runs when there are some and the plain text otherwise.
 * textRectForBounds and measuredText use the font that displayedFont picks for the present bounds,
 * while sizeThatFits uses the full font.
 */
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UILabel.h"

#include <cmath>

namespace orv {

UILabel::UILabel() {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

UILabel::UILabel(const Rect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void UILabel::setText(std::string text) {
    ORV_DCHECK_MAIN_THREAD();
    text_ = std::move(text);
    attributed_.reset();
    setNeedsDisplay();
}

void UILabel::setAttributedText(std::optional<AttributedString> text) {
    ORV_DCHECK_MAIN_THREAD();
    attributed_ = std::move(text);
    // Kept in step with the runs, so that the checks for empty text serve both kinds; nullopt
    // leaves it empty.
    text_ = attributed_ ? attributed_->string() : std::string();
    setNeedsDisplay();
}

void UILabel::setFont(const UIFont& font) {
    ORV_DCHECK_MAIN_THREAD();
    font_ = font;
    setNeedsDisplay();
}

TextMeasurement UILabel::measureIn(double width, double height, int32_t lines,
                                   const UIFont& font) const {
    if (attributed_) return TextLayout::measure(*attributed_, font, width, lines, height, lineBreakMode_);
    return TextLayout::measure(text_, font, width, lines, height, lineBreakMode_);
}

// Tries sizes from large to small. At 17 points with a scale factor of 0.5 the minimum is 8.5: the
// loop measures 16.5, 16 and so on down to 9, then 8.5 is returned unmeasured.
UIFont UILabel::displayedFont() const {
    ORV_DCHECK_MAIN_THREAD();
    if (!adjustsFontSize_ || numberOfLines_ != 1 || text_.empty()) return font_;
    double minimum = minimumScaleFactor_ > 0 ? font_.pointSize * minimumScaleFactor_ : minimumFontSize_;
    if (minimum <= 0 || minimum >= font_.pointSize) return font_;
    const double width = bounds().size.width;
    auto natural = [&](double size) {
        UIFont f = font_.fontWithSize(size);
        return attributed_ ? TextLayout::measure(*attributed_, f, 0).size.width
                           : TextLayout::measure(text_, f, 0).size.width;
    };
    if (natural(font_.pointSize) <= width) return font_;
    // Half-point steps down to the minimum; the minimum when even that does not fit.
    for (double size = std::floor(font_.pointSize * 2 - 1) / 2; size > minimum; size -= 0.5)
        if (natural(size) <= width) return font_.fontWithSize(size);
    return font_.fontWithSize(minimum);
}

Size UILabel::sizeThatFits(const Size& size) const {
    ORV_DCHECK_MAIN_THREAD();
    if (text_.empty()) return Size{};
    // A single line is measured without a wrapping width, so the result can be wider than
    // size.width.
    return measureIn(numberOfLines_ == 1 ? 0 : size.width, 0, numberOfLines_, font_).size;
}

Rect UILabel::textRectForBounds(const Rect& bounds, int32_t numberOfLines) const {
    ORV_DCHECK_MAIN_THREAD();
    TextMeasurement m = measureIn(bounds.size.width, bounds.size.height, numberOfLines, displayedFont());
    // Capped to the bounds, so that the offsets below cannot turn negative.
    Size s{std::min(m.size.width, bounds.size.width), std::min(m.size.height, bounds.size.height)};
    double x = bounds.origin.x;
    // Justified and Natural text starts at the left edge, like Left.
    if (alignment_ == NSTextAlignment::Center) x += (bounds.size.width - s.width) / 2;
    else if (alignment_ == NSTextAlignment::Right) x += bounds.size.width - s.width;
    double y = bounds.origin.y + (bounds.size.height - s.height) / 2;
    if (verticalAlignment_ == 1) y = bounds.origin.y;
    else if (verticalAlignment_ == 2) y = bounds.origin.y + bounds.size.height - s.height;
    return Rect{{x, y}, s};
}

TextMeasurement UILabel::measuredText() const {
    ORV_DCHECK_MAIN_THREAD();
    return measureIn(bounds().size.width, bounds().size.height, numberOfLines_, displayedFont());
}

}  // namespace orv
