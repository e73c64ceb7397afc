#include "platform/ui/TextBreaks.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/foundation/Value.h"

namespace orv {

void decodeUtf8(const std::string& bytes, std::vector<char32_t>& chars, std::vector<uint32_t>& offsets) {
    chars.clear();
    offsets.clear();
    for (size_t i = 0; i < bytes.size();) {
        offsets.push_back(static_cast<uint32_t>(i));
        char32_t c = 0;
        const size_t n = utf8Sequence(bytes, i, &c);
        chars.push_back(n > 0 ? c : 0xFFFD);
        i += n > 0 ? n : 1;
    }
    offsets.push_back(static_cast<uint32_t>(bytes.size()));
}

namespace {

using LB = LineBreakClass;

struct Range {
    char32_t first, last;
    LB cls;
};

// The class of every code point and the wide openings, from the Unicode Character Database
// (tools/textbreaks/generate_line_break_classes.py writes it).
#include "platform/ui/LineBreakClasses.inc"

// A letter or digit keeps to an opening parenthesis of Latin text, not to one of East Asian
// text ("ab（" may break before the bracket).
bool isWideOpening(char32_t c) {
    return std::binary_search(std::begin(kWideOpenings), std::end(kWideOpenings), c);
}

// The classes the rule for numbers has read since the process began.
std::atomic<uint64_t> numberClassesReadSoFar{0};

// For each position j in [0, n]: whether the characters before j end with a number, a digit
// then digits and separators (the run of digits and separators that ends at j holds a digit).
// Made once for a text: asking it anew at each position of a long run of digits would cost
// the square of the run's length.
std::vector<bool> numbersEndingAt(const std::vector<LB>& cls) {
    numberClassesReadSoFar.fetch_add(cls.size(), std::memory_order_relaxed);
    std::vector<bool> ends(cls.size() + 1, false);
    for (size_t j = 1; j <= cls.size(); ++j) {
        const LB c = cls[j - 1];
        if (c == LB::NU) ends[j] = true;
        else if (c == LB::SY || c == LB::IS) ends[j] = ends[j - 1];
    }
    return ends;
}

// Whether characters before b end with a number (numbersEndingAt), then (when `closing`
// allows) one closing mark.
bool numberEndsAt(const std::vector<LB>& cls, const std::vector<bool>& numbers, size_t b, bool closing) {
    size_t j = b;
    if (closing && j > 0 && (cls[j - 1] == LB::CL || cls[j - 1] == LB::CP)) --j;
    return numbers[j];
}

// A number and its prefix, suffix and separators keep together ("¥100", "(12.5%)", "-3").
bool keepsNumberTogether(const std::vector<LB>& cls, const std::vector<bool>& numbers, size_t b) {
    const LB prev = cls[b - 1], next = cls[b];
    if ((next == LB::PO || next == LB::PR) && numberEndsAt(cls, numbers, b, true)) return true;
    if ((next == LB::NU || next == LB::SY || next == LB::IS || next == LB::CL || next == LB::CP) &&
        numberEndsAt(cls, numbers, b, false))
        return true;
    const bool digitAfter = b + 1 < cls.size() && cls[b + 1] == LB::NU;
    if ((prev == LB::PR || prev == LB::PO) && (next == LB::NU || ((next == LB::OP || next == LB::HY) && digitAfter)))
        return true;
    return (prev == LB::OP || prev == LB::HY) && next == LB::NU;
}

}  // namespace

LineBreakClass lineBreakClassOf(char32_t c) {
    const auto* end = std::end(kRanges);
    const auto* at = std::upper_bound(std::begin(kRanges), end, c,
                                      [](char32_t v, const Range& r) { return v < r.first; });
    if (at == std::begin(kRanges)) return LB::AL;
    --at;
    return c <= at->last ? at->cls : LB::AL;
}

uint64_t numberClassesRead() { return numberClassesReadSoFar.load(std::memory_order_relaxed); }

const char* lineBreakUnicodeVersion() { return kLineBreakVersion; }

std::vector<LineBreakClass> lineBreakClasses(const std::vector<char32_t>& chars) {
    std::vector<LineBreakClass> classes;
    classes.reserve(chars.size());
    for (char32_t c : chars) classes.push_back(lineBreakClassOf(c));
    return classes;
}

std::vector<bool> lineBreakOpportunities(const std::vector<char32_t>& chars, const std::vector<LineBreakClass>& classes) {
    const size_t n = chars.size();
    std::vector<bool> breaks(n + 1, false);
    if (n == 0) return breaks;
    // Marks take their base's class (a mark after a space or a break stands as a letter).
    std::vector<LB> cls(classes.begin(), classes.end());
    for (size_t i = 0; i < n; ++i) {
        if (cls[i] != LB::CM && cls[i] != LB::ZWJ) continue;
        if (i > 0 && cls[i - 1] != LB::SP && cls[i - 1] != LB::BK && cls[i - 1] != LB::ZW) cls[i] = cls[i - 1];
        else cls[i] = LB::AL;
    }
    const std::vector<bool> numbers = numbersEndingAt(cls);
    // `before`: the class before the spaces that precede position b.
    LB before = cls[0];
    for (size_t b = 1; b < n; ++b) {
        const LB prev = cls[b - 1], next = cls[b];
        if (prev != LB::SP) before = prev;
        const bool afterSpaces = prev == LB::SP;
        bool allowed;
        const bool mark = classes[b] == LB::CM || classes[b] == LB::ZWJ;
        if (prev == LB::BK || next == LB::BK) allowed = false;                   // hard breaks: the caller's
        else if (next == LB::SP || next == LB::ZW) allowed = false;              // spaces stay before a break
        else if (before == LB::ZW) allowed = true;                              // after a zero-width space
        else if (classes[b - 1] == LB::ZWJ) allowed = false;                    // what a joiner joins
        else if (mark && prev != LB::SP) allowed = false;                       // marks stay on their base
        else if (next == LB::WJ || prev == LB::WJ) allowed = false;
        else if (prev == LB::GL && !afterSpaces) allowed = false;
        else if (next == LB::GL && !afterSpaces && prev != LB::BA && prev != LB::HY) allowed = false;
        else if (next == LB::CL || next == LB::CP || next == LB::EX || next == LB::IS || next == LB::SY) allowed = false;
        else if (before == LB::OP) allowed = false;                             // after an opening mark
        else if (before == LB::QU && next == LB::OP) allowed = false;
        else if ((before == LB::CL || before == LB::CP) && next == LB::NS) allowed = false;
        else if (before == LB::B2 && next == LB::B2) allowed = false;
        else if (afterSpaces) allowed = true;                                  // after spaces
        else if (next == LB::QU || prev == LB::QU) allowed = false;
        else if (next == LB::BA || next == LB::HY || next == LB::NS || next == LB::IN || prev == LB::BB) allowed = false;
        else if ((prev == LB::AL && next == LB::NU) || (prev == LB::NU && next == LB::AL)) allowed = false;
        else if ((prev == LB::PR && next == LB::ID) || (prev == LB::ID && next == LB::PO)) allowed = false;
        else if ((prev == LB::PR || prev == LB::PO) && next == LB::AL) allowed = false;
        else if (prev == LB::AL && (next == LB::PR || next == LB::PO)) allowed = false;
        else if (keepsNumberTogether(cls, numbers, b)) allowed = false;
        else if (prev == LB::AL && next == LB::AL) allowed = false;
        else if (prev == LB::IS && next == LB::AL) allowed = false;
        else if ((prev == LB::AL || prev == LB::NU) && next == LB::OP && !isWideOpening(chars[b])) allowed = false;
        else if (prev == LB::CP && (next == LB::AL || next == LB::NU)) allowed = false;
        else allowed = true;
        breaks[b] = allowed;
    }
    return breaks;
}

std::vector<bool> characterBoundaries(const std::vector<char32_t>& chars, const std::vector<LineBreakClass>& classes) {
    const size_t n = chars.size();
    std::vector<bool> boundaries(n + 1, true);
    for (size_t b = 1; b < n; ++b) {
        // Marks, joiners and what a joiner joins stay with what comes before; "\r\n" is one.
        const bool mark = classes[b] == LB::CM || classes[b] == LB::ZWJ;
        if (mark || chars[b - 1] == 0x200D || (chars[b - 1] == '\r' && chars[b] == '\n')) boundaries[b] = false;
    }
    return boundaries;
}

}  // namespace orv
