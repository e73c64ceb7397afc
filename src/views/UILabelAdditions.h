#pragma once
// Label conveniences that cells and screens share: a clear background in one expression, the
// font at another size, sizing to the text within limits, colour or font on a character
// range, the vertical place of the text, and a font that shrinks to fit the width.
//
// Thread-safety: main thread only (views).
#include <cstdint>
#include <limits>
#include <memory>

#include "views/Namespace.h"
#include "platform/ui/UILabel.h"

namespace orv::views {

// A character range: UTF-16 units, as the phone counts characters.
struct NSRange {
    uint64_t location = 0;
    uint64_t length = 0;
};

// UILabel(SetClearColor): the background becomes clear; answers the label itself.
const std::shared_ptr<orv::UILabel>& makeClear(const std::shared_ptr<orv::UILabel>& label);
// A new label over a clear background with the font and the text colour, as cells and screens
// make most of theirs.
std::shared_ptr<orv::UILabel> clearLabel(const orv::Rect& frame, const orv::UIFont& font, const orv::UIColor& colour);
// UILabel(SetFontSize): the label's own font (name and weight) at another size.
void setFontSize(orv::UILabel& label, double size);

// UILabel(Typesetting): the label sized to its text on one line, at (x, y); a size that would
// pass the limit x (y) is cut back to reach it. Answers the frame set.
orv::Rect autoLayoutAtStartX(orv::UILabel& label, double x, double y,
                             double limitX = std::numeric_limits<double>::max(),
                             double limitY = std::numeric_limits<double>::max());
orv::Rect autoLayoutAt(orv::UILabel& label, const orv::Point& at);
orv::Rect autoLayoutAt(orv::UILabel& label, const orv::Point& at, const orv::Point& limit);

// UILabel(FormattedText): the label's attributed text (its plain text when it has none) with
// the colour or the font set on the range; a range past the text is cut to it.
void setTextColor(orv::UILabel& label, const orv::UIColor& color, NSRange range);
void setFont(orv::UILabel& label, const orv::UIFont& font, NSRange range);

// UILabel(VerticalAlignment): 1 the text at the top of the bounds, 2 at the bottom, 0 or any
// other value in the middle. Storing it redraws the label.
void setVerticalAlignment(orv::UILabel& label, int32_t alignment);
int32_t verticalAlignment(const orv::UILabel& label);

// UILabel(adjusts): the font at `size`, shrinking to fit the width down to `minimum`, any
// number of lines, and the baseline mode kept (1: centres aligned).
void setFontSize(orv::UILabel& label, double size, double minimum, int32_t baselineAdjustment = 1);
// The baseline mode set by the call above (1 when none was set).
int32_t baselineAdjustment(const orv::UILabel& label);

}  // namespace orv::views
