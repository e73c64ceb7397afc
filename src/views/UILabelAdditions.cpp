/*
 * Free functions that change a label in place: its background, font, frame, baseline mode and the
 * look of a part of its text. The range forms of setTextColor and setFont both go through
 * changeRange, which turns UTF-16 positions into byte offsets, rebuilds the attributed text run by
 * run and hands the result back to the label. The autoLayoutAt forms end in autoLayoutAtStartX,
 * which measures, cuts to the limits and sets the frame. The baseline mode is kept on the label
 * itself as an associated value, so setter and getter must use the same key and type.
 */
#include "views/UILabelAdditions.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"

namespace orv::views {

namespace {

// The address is the key; the value is never read.
const char kBaselineAdjustmentKey = 0;

// The byte offset in `text` where UTF-16 unit `units` starts; a unit inside a character that
// takes two moves to that character's end.
size_t byteOffsetOfUnits(const std::string& text, uint64_t units) {
    // Example: in "a😀b", 2 units fall inside the emoji. "a" counts 1, the emoji adds 2 and brings
    // the count to 3, so the answer is byte 5, just after it. Units past the end give text.size().
    size_t at = 0;
    uint64_t counted = 0;
    while (at < text.size() && counted < units) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so n grows to its whole length
        // and no character is split.
        size_t n = 1;
        while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
        counted += orv::utf16Length(std::string_view(text).substr(at, n));
        at += n;
    }
    return at;
}

// Splits the label's runs at the range's edges and lets `change` alter the runs inside it.
template <class Change>
void changeRange(orv::UILabel& label, NSRange range, Change&& change) {
    orv::AttributedString source =
        label.attributedText() ? *label.attributedText() : orv::AttributedString(label.text());
    const std::string whole = source.string();
    const size_t from = byteOffsetOfUnits(whole, range.location);
    const size_t to = byteOffsetOfUnits(whole, range.location + range.length);
    orv::AttributedString out;
    size_t at = 0;
    for (const orv::AttributedRun& run : source.runs()) {
        // Example: one run "abcdef" with the range {2, 3} gives cuts 2 and 5, so "ab", "cde" and
        // "f". For a run wholly before or after the range both cuts meet at its end or its start,
        // and its text goes through unchanged.
        const size_t begin = at, end = at + run.text.size();
        at = end;
        // The run's parts before, inside and after the range.
        const size_t cut1 = std::clamp(from, begin, end), cut2 = std::clamp(to, begin, end);
        out.append(run.text.substr(0, cut1 - begin), run.font, run.color);
        orv::AttributedRun inside = run;
        inside.text = run.text.substr(cut1 - begin, cut2 - cut1);
        change(inside);
        out.append(inside.text, inside.font, inside.color);
        out.append(run.text.substr(cut2 - begin), run.font, run.color);
    }
    label.setAttributedText(std::move(out));
}

}  // namespace

// The answer is the caller's own reference, so it must not outlive the pointer passed in. Null
// passes through.
const std::shared_ptr<orv::UILabel>& makeClear(const std::shared_ptr<orv::UILabel>& label) {
    if (label) label->setBackgroundColor(orv::UIColor::clearColor());
    return label;
}

std::shared_ptr<orv::UILabel> clearLabel(const orv::Rect& frame, const orv::UIFont& font, const orv::UIColor& colour) {
    auto label = std::make_shared<orv::UILabel>(frame);
    label->setBackgroundColor(orv::UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

void setFontSize(orv::UILabel& label, double size) { label.setFont(label.font().fontWithSize(size)); }

orv::Rect autoLayoutAtStartX(orv::UILabel& label, double x, double y, double limitX, double limitY) {
    const orv::Size size = label.text().empty()
                               ? orv::Size{}
                               : orv::TextLayout::measure(label.text(), label.font(), 0, 1).size;
    // Example: x 10, text 200 wide and limitX 150 give the width 140. With the default limits the
    // text's own size stays.
    const double width = x + size.width > limitX ? limitX - x : size.width;
    const double height = y + size.height > limitY ? limitY - y : size.height;
    const orv::Rect frame = orv::makeRect(x, y, width, height);
    label.setFrame(frame);
    return frame;
}

orv::Rect autoLayoutAt(orv::UILabel& label, const orv::Point& at) { return autoLayoutAtStartX(label, at.x, at.y); }

orv::Rect autoLayoutAt(orv::UILabel& label, const orv::Point& at, const orv::Point& limit) {
    return autoLayoutAtStartX(label, at.x, at.y, limit.x, limit.y);
}

void setTextColor(orv::UILabel& label, const orv::UIColor& color, NSRange range) {
    changeRange(label, range, [&](orv::AttributedRun& run) { run.color = color; });
}

void setFont(orv::UILabel& label, const orv::UIFont& font, NSRange range) {
    changeRange(label, range, [&](orv::AttributedRun& run) { run.font = font; });
}

void setVerticalAlignment(orv::UILabel& label, int32_t alignment) { label.setVerticalAlignment(alignment); }

int32_t verticalAlignment(const orv::UILabel& label) { return label.verticalAlignment(); }

void setFontSize(orv::UILabel& label, double size, double minimum, int32_t baselineAdjustment) {
    label.setAdjustsFontSizeToFitWidth(true);
    label.setNumberOfLines(0);
    setFontSize(label, size);
    label.setRetainNonatomicProperty(std::make_shared<int32_t>(baselineAdjustment), &kBaselineAdjustmentKey);
    // The scale is a share of the full size: 20 with a minimum of 10 gives 0.5. A size of 0 must
    // not be divided by.
    label.setMinimumScaleFactor(size > 0 ? minimum / size : 0);
    label.setMinimumFontSize(minimum);
}

int32_t baselineAdjustment(const orv::UILabel& label) {
    auto value = label.getAssociativeValue<int32_t>(&kBaselineAdjustmentKey);
    return value ? *value : 1;
}

}  // namespace orv::views
