#include "platform/ui/TextBreaks.h"

#include <algorithm>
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

// Sorted, non-overlapping; a code point in none is AL.
constexpr Range kRanges[] = {
    {0x09, 0x09, LB::BA},       {0x0A, 0x0D, LB::BK},       {0x20, 0x20, LB::SP},
    {0x21, 0x21, LB::EX},       {0x22, 0x22, LB::QU},       {0x24, 0x24, LB::PR},
    {0x25, 0x25, LB::PO},       {0x27, 0x27, LB::QU},       {0x28, 0x28, LB::OP},
    {0x29, 0x29, LB::CP},       {0x2B, 0x2B, LB::PR},       {0x2C, 0x2C, LB::IS},
    {0x2D, 0x2D, LB::HY},       {0x2E, 0x2E, LB::IS},       {0x2F, 0x2F, LB::SY},
    {0x30, 0x39, LB::NU},       {0x3A, 0x3B, LB::IS},       {0x3F, 0x3F, LB::EX},
    {0x5B, 0x5B, LB::OP},       {0x5C, 0x5C, LB::PR},       {0x5D, 0x5D, LB::CP},
    {0x7B, 0x7B, LB::OP},       {0x7C, 0x7C, LB::BA},       {0x7D, 0x7D, LB::CL},
    {0x85, 0x85, LB::BK},       {0xA0, 0xA0, LB::GL},       {0xA1, 0xA1, LB::OP},
    {0xA2, 0xA2, LB::PO},       {0xA3, 0xA5, LB::PR},       {0xAB, 0xAB, LB::QU},
    {0xAD, 0xAD, LB::BA},       {0xB0, 0xB0, LB::PO},       {0xB1, 0xB1, LB::PR},
    {0xBB, 0xBB, LB::QU},       {0xBF, 0xBF, LB::OP},       {0x0300, 0x036F, LB::CM},
    {0x0483, 0x0489, LB::CM},   {0x0591, 0x05BD, LB::CM},   {0x1AB0, 0x1AFF, LB::CM},
    {0x1DC0, 0x1DFF, LB::CM},   {0x2000, 0x2006, LB::BA},   {0x2007, 0x2007, LB::GL},
    {0x2008, 0x200A, LB::BA},   {0x200B, 0x200B, LB::ZW},   {0x200C, 0x200C, LB::CM},
    {0x200D, 0x200D, LB::ZWJ},  {0x2010, 0x2010, LB::BA},   {0x2011, 0x2011, LB::GL},
    {0x2012, 0x2013, LB::BA},   {0x2014, 0x2014, LB::B2},   {0x2018, 0x2019, LB::QU},
    {0x201C, 0x201D, LB::QU},   {0x2024, 0x2026, LB::IN},   {0x2028, 0x2029, LB::BK},
    {0x202F, 0x202F, LB::GL},   {0x2030, 0x2037, LB::PO},   {0x2039, 0x203A, LB::QU},
    {0x203C, 0x203D, LB::NS},   {0x2044, 0x2044, LB::IS},   {0x2047, 0x2049, LB::NS},
    {0x2060, 0x2060, LB::WJ},   {0x20A0, 0x20CF, LB::PR},   {0x20D0, 0x20FF, LB::CM},
    {0x2103, 0x2103, LB::PO},   {0x2109, 0x2109, LB::PO},   {0x2116, 0x2116, LB::PR},
    {0x2E80, 0x2FFF, LB::ID},   {0x3000, 0x3000, LB::BA},   {0x3001, 0x3002, LB::CL},
    {0x3003, 0x3004, LB::ID},   {0x3005, 0x3005, LB::NS},   {0x3006, 0x3007, LB::ID},
    {0x3008, 0x3008, LB::OP},   {0x3009, 0x3009, LB::CL},   {0x300A, 0x300A, LB::OP},
    {0x300B, 0x300B, LB::CL},   {0x300C, 0x300C, LB::OP},   {0x300D, 0x300D, LB::CL},
    {0x300E, 0x300E, LB::OP},   {0x300F, 0x300F, LB::CL},   {0x3010, 0x3010, LB::OP},
    {0x3011, 0x3011, LB::CL},   {0x3012, 0x3013, LB::ID},   {0x3014, 0x3014, LB::OP},
    {0x3015, 0x3015, LB::CL},   {0x3016, 0x3016, LB::OP},   {0x3017, 0x3017, LB::CL},
    {0x3018, 0x3018, LB::OP},   {0x3019, 0x3019, LB::CL},   {0x301A, 0x301A, LB::OP},
    {0x301B, 0x301B, LB::CL},   {0x301C, 0x301C, LB::NS},   {0x301D, 0x301D, LB::OP},
    {0x301E, 0x301F, LB::CL},   {0x3020, 0x3029, LB::ID},   {0x302A, 0x302F, LB::CM},
    {0x3030, 0x303A, LB::ID},   {0x303B, 0x303C, LB::NS},   {0x303D, 0x3040, LB::ID},
    {0x3041, 0x3041, LB::NS},   {0x3042, 0x3042, LB::ID},   {0x3043, 0x3043, LB::NS},
    {0x3044, 0x3044, LB::ID},   {0x3045, 0x3045, LB::NS},   {0x3046, 0x3046, LB::ID},
    {0x3047, 0x3047, LB::NS},   {0x3048, 0x3048, LB::ID},   {0x3049, 0x3049, LB::NS},
    {0x304A, 0x3062, LB::ID},   {0x3063, 0x3063, LB::NS},   {0x3064, 0x3082, LB::ID},
    {0x3083, 0x3083, LB::NS},   {0x3084, 0x3084, LB::ID},   {0x3085, 0x3085, LB::NS},
    {0x3086, 0x3086, LB::ID},   {0x3087, 0x3087, LB::NS},   {0x3088, 0x308D, LB::ID},
    {0x308E, 0x308E, LB::NS},   {0x308F, 0x3094, LB::ID},   {0x3095, 0x3096, LB::NS},
    {0x3099, 0x309A, LB::CM},   {0x309B, 0x309E, LB::NS},   {0x309F, 0x309F, LB::ID},
    {0x30A0, 0x30A1, LB::NS},   {0x30A2, 0x30A2, LB::ID},   {0x30A3, 0x30A3, LB::NS},
    {0x30A4, 0x30A4, LB::ID},   {0x30A5, 0x30A5, LB::NS},   {0x30A6, 0x30A6, LB::ID},
    {0x30A7, 0x30A7, LB::NS},   {0x30A8, 0x30A8, LB::ID},   {0x30A9, 0x30A9, LB::NS},
    {0x30AA, 0x30C2, LB::ID},   {0x30C3, 0x30C3, LB::NS},   {0x30C4, 0x30E2, LB::ID},
    {0x30E3, 0x30E3, LB::NS},   {0x30E4, 0x30E4, LB::ID},   {0x30E5, 0x30E5, LB::NS},
    {0x30E6, 0x30E6, LB::ID},   {0x30E7, 0x30E7, LB::NS},   {0x30E8, 0x30ED, LB::ID},
    {0x30EE, 0x30EE, LB::NS},   {0x30EF, 0x30F4, LB::ID},   {0x30F5, 0x30F6, LB::NS},
    {0x30F7, 0x30FA, LB::ID},   {0x30FB, 0x30FE, LB::NS},   {0x30FF, 0x31EF, LB::ID},
    {0x31F0, 0x31FF, LB::NS},   {0x3200, 0x4DBF, LB::ID},   {0x4E00, 0xA4CF, LB::ID},
    {0xAC00, 0xD7A3, LB::ID},   {0xF900, 0xFAFF, LB::ID},   {0xFE00, 0xFE0F, LB::CM},
    {0xFE10, 0xFE10, LB::IS},   {0xFE11, 0xFE12, LB::CL},   {0xFE13, 0xFE14, LB::IS},
    {0xFE15, 0xFE16, LB::EX},   {0xFE17, 0xFE17, LB::OP},   {0xFE18, 0xFE18, LB::CL},
    {0xFE19, 0xFE19, LB::IN},   {0xFE20, 0xFE2F, LB::CM},   {0xFE30, 0xFE4F, LB::ID},
    {0xFE50, 0xFE50, LB::CL},   {0xFE52, 0xFE52, LB::CL},   {0xFEFF, 0xFEFF, LB::WJ},
    {0xFF01, 0xFF01, LB::EX},   {0xFF02, 0xFF03, LB::ID},   {0xFF04, 0xFF04, LB::PR},
    {0xFF05, 0xFF05, LB::PO},   {0xFF06, 0xFF07, LB::ID},   {0xFF08, 0xFF08, LB::OP},
    {0xFF09, 0xFF09, LB::CP},   {0xFF0A, 0xFF0B, LB::ID},   {0xFF0C, 0xFF0C, LB::CL},
    {0xFF0D, 0xFF0D, LB::ID},   {0xFF0E, 0xFF0E, LB::CL},   {0xFF0F, 0xFF19, LB::ID},
    {0xFF1A, 0xFF1B, LB::NS},   {0xFF1C, 0xFF1E, LB::ID},   {0xFF1F, 0xFF1F, LB::EX},
    {0xFF20, 0xFF3A, LB::ID},   {0xFF3B, 0xFF3B, LB::OP},   {0xFF3C, 0xFF3C, LB::ID},
    {0xFF3D, 0xFF3D, LB::CP},   {0xFF3E, 0xFF5A, LB::ID},   {0xFF5B, 0xFF5B, LB::OP},
    {0xFF5C, 0xFF5C, LB::ID},   {0xFF5D, 0xFF5D, LB::CL},   {0xFF5E, 0xFF5E, LB::ID},
    {0xFF5F, 0xFF5F, LB::OP},   {0xFF60, 0xFF61, LB::CL},   {0xFF62, 0xFF62, LB::OP},
    {0xFF63, 0xFF64, LB::CL},   {0xFF65, 0xFF65, LB::NS},   {0xFF66, 0xFF6F, LB::ID},
    {0xFF70, 0xFF70, LB::NS},   {0xFF71, 0xFF9D, LB::ID},   {0xFF9E, 0xFF9F, LB::NS},
    {0xFFE0, 0xFFE0, LB::PO},   {0xFFE1, 0xFFE1, LB::PR},   {0xFFE2, 0xFFE4, LB::ID},
    {0xFFE5, 0xFFE6, LB::PR},   {0x1F000, 0x1FAFF, LB::ID}, {0x20000, 0x3FFFD, LB::ID},
    {0xE0001, 0xE007F, LB::CM}, {0xE0100, 0xE01EF, LB::CM},
};

// Whether characters [from, b) end with a number: a digit, then digits and separators, then
// (when `closing` allows) one closing mark.
bool numberEndsAt(const std::vector<LB>& cls, size_t b, bool closing) {
    size_t j = b;
    if (closing && j > 0 && (cls[j - 1] == LB::CL || cls[j - 1] == LB::CP)) --j;
    size_t k = j;
    while (k > 0 && (cls[k - 1] == LB::NU || cls[k - 1] == LB::SY || cls[k - 1] == LB::IS)) --k;
    while (k < j && cls[k] != LB::NU) ++k;  // the run starts at its first digit
    return k < j;
}

// A number and its prefix, suffix and separators keep together ("¥100", "(12.5%)", "-3").
bool keepsNumberTogether(const std::vector<LB>& cls, size_t b) {
    const LB prev = cls[b - 1], next = cls[b];
    if ((next == LB::PO || next == LB::PR) && numberEndsAt(cls, b, true)) return true;
    if ((next == LB::NU || next == LB::SY || next == LB::IS || next == LB::CL || next == LB::CP) &&
        numberEndsAt(cls, b, false))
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
    // `before`: the class before the spaces that precede position b.
    LB before = cls[0];
    for (size_t b = 1; b < n; ++b) {
        const LB prev = cls[b - 1], next = cls[b];
        if (prev != LB::SP) before = prev;
        const bool afterSpaces = prev == LB::SP;
        bool allowed;
        if (classes[b] == LB::CM || classes[b] == LB::ZWJ) allowed = false;     // marks stay on their base
        else if (prev == LB::BK) allowed = false;                                // hard breaks: the caller's
        else if (next == LB::SP || next == LB::ZW) allowed = false;              // spaces stay before a break
        else if (before == LB::ZW) allowed = true;                              // after a zero-width space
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
        else if (keepsNumberTogether(cls, b)) allowed = false;
        else if (prev == LB::AL && next == LB::AL) allowed = false;
        else if (prev == LB::IS && next == LB::AL) allowed = false;
        else if ((prev == LB::AL || prev == LB::NU) && next == LB::OP) allowed = false;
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
