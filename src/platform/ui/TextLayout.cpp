// Text set with one pinned font: HarfBuzz shapes it (kerning, ligatures), our own line breaker
// wraps it, and cairo draws the glyphs through FreeType with hinting off, so that sizes depend
// on neither the machine's fonts nor its screen resolution.
//
// Sizes are kept in units of 1/1024 pixel, as integers, so that a width is the same sum
// whatever order its parts are added in.
#include "platform/ui/TextLayout.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/InstallLayout.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/TextBreaks.h"

namespace orv {

namespace {

constexpr int kUnit = 1024;  // units per pixel
// Lengths of whole texts: a long text's width in units passes what 32 bits hold.
using Units = int64_t;

Units unitsOf(double pixels) { return static_cast<Units>(std::floor(pixels * kUnit + 0.5)); }
double pixelsOf(Units units) { return static_cast<double>(units) / kUnit; }

// One size of the pinned font: its shaping scale, its drawing font and its line metrics.
struct SizedFont {
    hb_font_t* shaping = nullptr;
    cairo_scaled_font_t* drawing = nullptr;
    int ascent = 0;  // units above the baseline
    int height = 0;  // units of a line
};

class PinnedFont {
public:
    static PinnedFont& shared() {
        static PinnedFont* instance = new PinnedFont();  // kept until exit: cairo may hold its faces
        return *instance;
    }

    // Main thread (or the start-up worker, before anyone else can see it).
    const SizedFont& at(double size, bool bold) {
        if (madeUp_) ORV_DCHECK_MAIN_THREAD();
        auto key = std::make_pair(size, bold);
        auto it = sizes_.find(key);
        if (it != sizes_.end()) return it->second;
        SizedFont f;
        // The same shaping serves both weights: the bold face is the regular one emboldened,
        // which moves no glyph.
        auto shaped = shaping_.find(size);
        if (shaped == shaping_.end()) {
            hb_font_t* font = hb_font_create(face_);
            const int scale = static_cast<int>(size * kUnit);
            hb_font_set_scale(font, scale, scale);
            hb_font_set_ptem(font, static_cast<float>(size));
            shaped = shaping_.emplace(size, font).first;
        }
        f.shaping = shaped->second;
        cairo_matrix_t matrix, identity;
        cairo_matrix_init_scale(&matrix, size, size);
        cairo_matrix_init_identity(&identity);
        f.drawing = cairo_scaled_font_create(bold ? boldFace_ : regularFace_, &matrix, &identity, options_);
        // A line is as tall as the font's ascender and descender at the shaping scale.
        hb_font_extents_t extents;
        hb_font_get_h_extents(f.shaping, &extents);
        f.ascent = extents.ascender;
        f.height = extents.ascender - extents.descender;
        return sizes_.emplace(key, f).first->second;
    }

private:
    PinnedFont() {
        // The file is mapped once, for shaping and drawing alike (kept until exit). Its first
        // face is the proportional one (its second is monospaced).
        const std::string& path = TextLayout::fontFile();
        file_ = hb_blob_create_from_file(path.c_str());
        face_ = hb_face_create(file_, 0);
        if (hb_face_get_glyph_count(face_) == 0) {
            error_ = "cannot read the font " + path;
            return;
        }
        // Two FreeType faces of it: cairo keeps one set of options for each face, and the bold
        // one is emboldened.
        unsigned length = 0;
        const auto* bytes = reinterpret_cast<const FT_Byte*>(hb_blob_get_data(file_, &length));
        if (FT_Init_FreeType(&library_) != 0 || FT_New_Memory_Face(library_, bytes, length, 0, &ft_) != 0 ||
            FT_New_Memory_Face(library_, bytes, length, 0, &boldFt_) != 0) {
            error_ = "cannot load the font " + path;
            return;
        }
        regularFace_ = cairo_ft_font_face_create_for_ft_face(ft_, 0);
        boldFace_ = cairo_ft_font_face_create_for_ft_face(boldFt_, 0);
        // The bold system font: the one regular face emboldened, as the system does for a
        // family without a bold face.
        cairo_ft_font_face_set_synthesize(boldFace_, CAIRO_FT_SYNTHESIZE_BOLD);
        options_ = cairo_font_options_create();
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options_, CAIRO_ANTIALIAS_GRAY);
        warmUp();
        madeUp_ = true;
    }

public:
    // Why the font could not be used ("" once it is loaded). A font that failed measures every
    // text as empty and draws nothing; the program ends on the failure before it shows.
    const std::string& error() const { return error_; }
    bool loaded() const { return error_.empty(); }

private:
    // The first shaping reads the font's shaping tables and the first drawing its outlines;
    // a start-up on a worker takes that off the first screen.
    void warmUp();

    std::string error_;

    hb_blob_t* file_ = nullptr;
    FT_Library library_ = nullptr;
    FT_Face ft_ = nullptr;
    FT_Face boldFt_ = nullptr;
    hb_face_t* face_ = nullptr;
    cairo_font_face_t* regularFace_ = nullptr;
    cairo_font_face_t* boldFace_ = nullptr;
    cairo_font_options_t* options_ = nullptr;
    std::map<double, hb_font_t*> shaping_;
    std::map<std::pair<double, bool>, SizedFont> sizes_;
    // Set once the constructor (whichever thread runs it) is done; main thread only from then on.
    bool madeUp_ = false;
};

// ---- the text, its runs and its characters ---------------------------------------------------

// The pinned font's degree signs "℃" and "℉" are blank glyphs (a width, no outline): they are
// set as "°C" and "°F", which take the same three bytes, so the runs' offsets still hold.
std::string withVisibleDegreeSigns(const std::string& text) {
    static const std::pair<const char*, const char*> kDegreeSigns[] = {{"\u2103", "\u00B0C"},
                                                                       {"\u2109", "\u00B0F"}};
    std::string out = text;
    for (const auto& [sign, spelled] : kDegreeSigns)
        for (size_t at = out.find(sign); at != std::string::npos; at = out.find(sign, at + 3))
            out.replace(at, 3, spelled);
    return out;
}

struct Style {
    const SizedFont* font;
    std::optional<UIColor> color;
};

// A text ready to be laid out: its characters, where each starts, and the style of each.
struct Text {
    std::string bytes;
    std::vector<char32_t> chars;
    std::vector<uint32_t> offsets;  // byte offset of each character, and the end
    std::vector<uint32_t> styleOf;  // index into styles, per character
    std::vector<Style> styles;
    std::vector<LineBreakClass> classes;
    std::vector<bool> charBreaks;  // characterBoundaries
    Units lineSpacing = 0;         // between each line and the next
};

Text makeText(const std::string& plain, const AttributedString* runs, const UIFont& font) {
    PinnedFont& pinned = PinnedFont::shared();
    Text t;
    t.bytes = withVisibleDegreeSigns(plain);
    t.styles.push_back({&pinned.at(font.pointSize, font.bold), std::nullopt});
    decodeUtf8(t.bytes, t.chars, t.offsets);
    t.styleOf.assign(t.chars.size(), 0);
    if (runs) {
        t.lineSpacing = unitsOf(runs->lineSpacing());
        size_t start = 0, ch = 0;
        for (const AttributedRun& run : runs->runs()) {
            const size_t end = start + run.text.size();
            const SizedFont* f = run.font ? &pinned.at(run.font->pointSize, run.font->bold) : t.styles[0].font;
            uint32_t index = 0;
            if (f != t.styles[0].font || run.color) {
                t.styles.push_back({f, run.color});
                index = static_cast<uint32_t>(t.styles.size() - 1);
            }
            while (ch < t.chars.size() && t.offsets[ch] < end) t.styleOf[ch++] = index;
            start = end;
        }
    }
    t.classes = lineBreakClasses(t.chars);
    t.charBreaks = characterBoundaries(t.chars, t.classes);
    return t;
}

// ---- shaping ---------------------------------------------------------------------------------

struct Glyph {
    uint32_t index;
    Units x;      // from the start of its piece
    int advance;  // units
    int dx, dy;   // offsets, units (y up)
    uint32_t cluster;  // character index
};

// Characters [from, to) of one font and one script, shaped.
struct Piece {
    size_t from = 0, to = 0;
    const SizedFont* font = nullptr;
    std::vector<Glyph> glyphs;
    Units width = 0;
};

hb_script_t scriptOf(char32_t c) {
    return hb_unicode_script(hb_unicode_funcs_get_default(), c);
}

bool isNeutralScript(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// Characters that take no room and show nothing where the font has no glyph for them.
bool isDefaultIgnorable(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

void shapePiece(const Text& t, Piece& p) {
    static hb_language_t chinese = hb_language_from_string("zh-cn", -1);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(
                                    (p.from == 0 ? HB_BUFFER_FLAG_BOT : 0) |
                                    (p.to == t.chars.size() ? HB_BUFFER_FLAG_EOT : 0)));
    hb_buffer_set_invisible_glyph(buffer, 0);
    for (size_t i = p.from; i < p.to; ++i) {
        char32_t c = t.chars[i];
        // A tab takes a space's room (and is widened to its stop on its line).
        if (c == '\t') c = ' ';
        hb_buffer_add(buffer, c, static_cast<unsigned>(i));
    }
    hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_language(buffer, chinese);
    hb_script_t script = HB_SCRIPT_COMMON;
    for (size_t i = p.from; i < p.to && isNeutralScript(script); ++i) script = scriptOf(t.chars[i]);
    hb_buffer_set_script(buffer, isNeutralScript(script) ? HB_SCRIPT_HAN : script);
    hb_shape(p.font->shaping, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    p.glyphs.clear();
    p.glyphs.reserve(count);
    Units x = 0;
    for (unsigned g = 0; g < count; ++g) {
        const char32_t c = t.chars[info[g].cluster];
        int advance = pos[g].x_advance;
        uint32_t index = info[g].codepoint;
        if (index == 0 && isDefaultIgnorable(c)) advance = 0;
        p.glyphs.push_back({index, x, advance, pos[g].x_offset, pos[g].y_offset, info[g].cluster});
        x += advance;
    }
    p.width = x;
    hb_buffer_destroy(buffer);
}

// `bytes` shaped alone in one font, as one piece.
Piece shapeAlone(const char* bytes, const SizedFont* font) {
    Text t;
    t.bytes = bytes;
    t.styles.push_back({font, std::nullopt});
    decodeUtf8(t.bytes, t.chars, t.offsets);
    t.styleOf.assign(t.chars.size(), 0);
    Piece p{0, t.chars.size(), font, {}, 0};
    shapePiece(t, p);
    return p;
}

// The pieces of characters [from, to): split where the font changes and where the script
// changes (neutral characters go with their neighbours).
std::vector<Piece> shapeRange(const Text& t, size_t from, size_t to) {
    std::vector<Piece> pieces;
    size_t start = from;
    hb_script_t current = HB_SCRIPT_COMMON;
    for (size_t i = from; i < to; ++i) {
        const hb_script_t s = scriptOf(t.chars[i]);
        const bool fontChanges = i > start && t.styles[t.styleOf[i]].font != t.styles[t.styleOf[start]].font;
        const bool scriptChanges = i > start && !isNeutralScript(s) && !isNeutralScript(current) && s != current;
        if (fontChanges || scriptChanges) {
            pieces.push_back({start, i, t.styles[t.styleOf[start]].font, {}, 0});
            start = i;
            current = HB_SCRIPT_COMMON;
        }
        if (!isNeutralScript(s)) current = s;
    }
    if (to > start) pieces.push_back({start, to, t.styles[t.styleOf[start]].font, {}, 0});
    for (Piece& p : pieces) shapePiece(t, p);
    return pieces;
}

// Each character's share of its cluster's advance (a cluster of several characters shares
// its glyphs' width evenly), for characters [from, to).
std::vector<int> characterWidths(const Text& t, const std::vector<Piece>& pieces, size_t from, size_t to) {
    std::vector<int> widths(to - from, 0);
    for (const Piece& p : pieces) {
        // Clusters in order: [cluster start, next cluster start).
        size_t g = 0;
        while (g < p.glyphs.size()) {
            const uint32_t cluster = p.glyphs[g].cluster;
            int advance = 0;
            size_t next = g;
            while (next < p.glyphs.size() && p.glyphs[next].cluster == cluster) advance += p.glyphs[next++].advance;
            const size_t end = next < p.glyphs.size() ? p.glyphs[next].cluster : p.to;
            const size_t n = end > cluster ? end - cluster : 1;
            for (size_t c = cluster; c < cluster + n && c < to; ++c)
                widths[c - from] = static_cast<int>(advance / static_cast<long>(n)) +
                                   (c == cluster ? static_cast<int>(advance % static_cast<long>(n)) : 0);
            g = next;
        }
    }
    return widths;
}

// The sums of `widths` before each position: element i is the width of the first i.
std::vector<Units> widthsBefore(const std::vector<int>& widths) {
    std::vector<Units> before(widths.size() + 1, 0);
    for (size_t i = 0; i < widths.size(); ++i) before[i + 1] = before[i] + widths[i];
    return before;
}

// ---- lines -------------------------------------------------------------------------------------

struct Line {
    size_t from = 0, to = 0;  // characters shown (hard breaks excluded)
    std::vector<Piece> pieces;
    Units width = 0;    // without a wrapped line's final space
    int ascent = 0;     // units above the baseline
    int height = 0;     // units
    Units top = 0;      // from the text's top
    bool wrapped = false;       // ended by wrapping, not by a hard break or the text's end
    bool endsParagraph = false;  // the last line of its paragraph
    bool hyphen = false;         // broken inside a word: a hyphen is drawn at its end
    int hyphenWidth = 0;
    size_t paragraphEnd = 0;     // the end of its paragraph's characters
};

bool isSpace(char32_t c) { return c == ' ' || c == 0x3000 || c == '\t' || c == 0x00A0; }

// The places between characters the line breaker has weighed since the process began.
std::atomic<uint64_t> placesWeighedSoFar{0};

// Sets a line's pieces, width and metrics for characters [from, to); `shaped`, when given,
// are those characters shaped already.
void finishLine(const Text& t, Line& line, const SizedFont* fallback, std::vector<Piece>* shaped = nullptr) {
    line.pieces = shaped ? std::move(*shaped) : shapeRange(t, line.from, line.to);
    line.width = 0;
    for (Piece& p : line.pieces) {
        // A tab reaches the line's next stop, eight spaces apart.
        Units shift = 0;
        for (Glyph& g : p.glyphs) {
            g.x += shift;
            if (t.chars[g.cluster] != '\t') continue;
            const int stop = std::max(1, g.advance * 8);
            const int wanted = static_cast<int>(stop - (line.width + g.x) % stop);
            shift += wanted - g.advance;
            g.advance = wanted;
        }
        p.width += shift;
        line.width += p.width;
    }
    if (line.wrapped && line.to > line.from && isSpace(t.chars[line.to - 1]) && !line.pieces.empty()) {
        // A wrapped line's final space takes no room.
        Piece& last = line.pieces.back();
        for (Glyph& g : last.glyphs)
            if (g.cluster == line.to - 1) {
                line.width -= g.advance;
                last.width -= g.advance;
                g.advance = 0;
            }
    }
    if (line.hyphen) line.width += line.hyphenWidth;
    int ascent = 0, descent = 0;
    bool any = false;
    for (const Piece& p : line.pieces) {
        ascent = std::max(ascent, p.font->ascent);
        descent = std::max(descent, p.font->height - p.font->ascent);
        any = true;
    }
    if (!any) {
        ascent = fallback->ascent;
        descent = fallback->height - fallback->ascent;
    }
    line.ascent = ascent;
    line.height = ascent + descent;
}

// The glyph of the hyphen a cut word ends with: the font's hyphen, else its hyphen-minus.
bool hyphenGlyphOf(const SizedFont* font, hb_codepoint_t* glyph) {
    return hb_font_get_nominal_glyph(font->shaping, 0x2010, glyph) ||
           hb_font_get_nominal_glyph(font->shaping, '-', glyph);
}

int hyphenWidthOf(const SizedFont* font) {
    hb_codepoint_t glyph = 0;
    return hyphenGlyphOf(font, &glyph) ? hb_font_get_glyph_h_advance(font->shaping, glyph) : 0;
}

// A line cut at `b` between two characters of a script written with hyphens ends with a
// hyphen.
bool insertsHyphen(const Text& t, size_t b) {
    if (b == 0 || b >= t.chars.size()) return false;
    auto hyphenated = [](char32_t c) {
        switch (scriptOf(c)) {
            case HB_SCRIPT_COMMON:
            case HB_SCRIPT_INHERITED:
            case HB_SCRIPT_UNKNOWN:
            case HB_SCRIPT_HAN:
            case HB_SCRIPT_HANGUL:
            case HB_SCRIPT_HIRAGANA:
            case HB_SCRIPT_KATAKANA:
                return false;
            default:
                return true;
        }
    };
    return hyphenated(t.chars[b - 1]) && hyphenated(t.chars[b]);
}

// Where the line that starts at `start` ends, in a paragraph whose characters end at `end`;
// `before[i - paragraph]` is the width of the paragraph's characters before character i, as
// shaped in `items`: the last place the line may break where what comes before fits `width`
// (a final space takes no room, a hyphen does). When even the first such place is too far, a
// line wrapping at words is cut between characters instead (wrapping at words and characters).
// When no cut between characters fits either, the line takes the first cut, or the rest of
// its item where that is narrower.
size_t lineEnd(const Text& t, const std::vector<Units>& before, const std::vector<Piece>& items, size_t paragraph,
               size_t start, size_t end, Units width, bool byChar, const std::vector<bool>& lineBreaks) {
    auto widthOf = [&](size_t from, size_t to) { return before[to - paragraph] - before[from - paragraph]; };
    auto extraAt = [&](size_t b) -> Units {
        if (insertsHyphen(t, b)) return hyphenWidthOf(t.styles[t.styleOf[b - 1]].font);
        if (b > start && isSpace(t.chars[b - 1])) return -widthOf(b - 1, b);
        return 0;
    };
    // Only the text's own end lets a final space hang: a hard break keeps its paragraph's.
    const Units total = widthOf(start, end);
    if (total + (end == t.chars.size() ? extraAt(end) : 0) <= width) return end;
    if (!byChar) {
        size_t best = end;
        Units bestWidth = total, bestExtra = 0;
        for (size_t b = start; b < end; ++b) {
            placesWeighedSoFar.fetch_add(1, std::memory_order_relaxed);
            const Units extra = extraAt(b), used = widthOf(start, b);
            if (used + extra > width && best < end) break;
            // Without a hyphen past the width, no later place fits either (a place's width with
            // its final space left out is still that of the characters before the space): a
            // paragraph with no place to break would otherwise be read to its end for each of
            // its lines.
            if (used + std::min<Units>(extra, 0) > width) break;
            if (b > start && lineBreaks[b]) {
                best = b;
                bestWidth = used;
                bestExtra = extra;
            }
        }
        if (best < end && bestWidth + bestExtra <= width) return best;
    }
    // The item that holds `start` (items follow each other in order).
    size_t itemEnd = end;
    const auto item = std::upper_bound(items.begin(), items.end(), start,
                                       [](size_t at, const Piece& p) { return at < p.to; });
    if (item != items.end() && item->from <= start) itemEnd = std::min(item->to, end);
    size_t best = itemEnd;
    Units bestWidth = widthOf(start, itemEnd);
    bool cut = false;
    for (size_t b = start; b < end; ++b) {
        placesWeighedSoFar.fetch_add(1, std::memory_order_relaxed);
        const Units taken = widthOf(start, b) + extraAt(b);
        if (taken > width && cut) break;
        if (b > start && t.charBreaks[b] && (taken <= width || taken < bestWidth)) {
            best = b;
            bestWidth = taken;
            cut = true;
        }
    }
    return best;
}

// Breaks the text into lines `width` units wide (0 or less: no wrapping).
std::vector<Line> breakLines(const Text& t, Units width, bool byChar) {
    std::vector<Line> lines;
    const size_t n = t.chars.size();
    const std::vector<bool> lineBreaks = lineBreakOpportunities(t.chars, t.classes);
    size_t paragraph = 0;
    Units top = 0;
    while (true) {
        size_t end = paragraph;
        while (end < n && t.classes[end] != LineBreakClass::BK) ++end;
        const SizedFont* paragraphFont = t.styles[t.styleOf[std::min(paragraph, n > 0 ? n - 1 : 0)]].font;
        std::vector<Units> before;
        std::vector<Piece> items;
        if (width > 0 && end > paragraph) {
            items = shapeRange(t, paragraph, end);
            before = widthsBefore(characterWidths(t, items, paragraph, end));
        }
        size_t start = paragraph;
        do {
            Line line;
            line.from = start;
            line.to = end;
            line.paragraphEnd = end;
            if (width > 0 && start < end) {
                const size_t cut = lineEnd(t, before, items, paragraph, start, end, width, byChar, lineBreaks);
                if (cut < end) {
                    line.to = cut;
                    line.wrapped = true;
                    if (insertsHyphen(t, cut)) {
                        line.hyphen = true;
                        line.hyphenWidth = hyphenWidthOf(t.styles[t.styleOf[cut - 1]].font);
                    }
                }
            }
            line.endsParagraph = line.to == end;
            line.top = top;
            // A paragraph on one line keeps the shaping it was measured with.
            const bool whole = line.from == paragraph && line.to == end && !items.empty();
            finishLine(t, line, paragraphFont, whole ? &items : nullptr);
            top += line.height + t.lineSpacing;
            lines.push_back(std::move(line));
            start = lines.back().to;
        } while (start < end);
        if (end >= n) break;
        // A hard break: "\r\n" is one.
        paragraph = end + 1;
        if (t.chars[end] == '\r' && paragraph < n && t.chars[paragraph] == '\n') ++paragraph;
        if (paragraph >= n) {
            // The text ends with a break: an empty last line.
            Line empty;
            empty.from = empty.to = empty.paragraphEnd = n;
            empty.endsParagraph = true;
            empty.top = top;
            finishLine(t, empty, t.styles[t.styleOf[n - 1]].font);
            lines.push_back(std::move(empty));
            break;
        }
    }
    return lines;
}

// One line in a truncating or clipping mode is laid out unwrapped and cut to the width.
bool isSingleLine(int32_t maxLines, NSLineBreakMode mode) {
    return maxLines == 1 && mode != NSLineBreakMode::ByWordWrapping &&
           mode != NSLineBreakMode::ByCharWrapping;
}

bool isTruncating(NSLineBreakMode mode) {
    return mode == NSLineBreakMode::ByTruncatingHead || mode == NSLineBreakMode::ByTruncatingTail ||
           mode == NSLineBreakMode::ByTruncatingMiddle;
}

struct Laid {
    Text text;
    std::vector<Line> lines;
    TextMeasurement measurement;
};

Laid layOut(const std::string& plain, const AttributedString* runs, const UIFont& font, double width,
            int32_t maxLines, double maxHeight, NSLineBreakMode mode) {
    Laid l{makeText(plain, runs, font), {}, {}};
    const bool singleLine = isSingleLine(maxLines, mode);
    const Units wrapWidth = width > 0 && !singleLine ? unitsOf(width) : 0;
    l.lines = breakLines(l.text, wrapWidth, mode == NSLineBreakMode::ByCharWrapping);
    TextMeasurement& m = l.measurement;
    const size_t total = l.lines.size();
    double bottom = 0, widest = 0;
    size_t kept = 0;
    for (const Line& line : l.lines) {
        const double lineBottom = pixelsOf(line.top + line.height);
        if (kept > 0 && maxLines > 0 && kept >= static_cast<size_t>(maxLines)) break;
        if (kept > 0 && maxHeight > 0 && lineBottom > maxHeight + 1e-9) break;
        bottom = lineBottom;
        widest = std::max(widest, pixelsOf(line.width));
        ++kept;
    }
    l.lines.resize(kept);
    m.lineCount = static_cast<int32_t>(kept);
    m.truncated = kept < total;
    if (singleLine && width > 0 && widest > width) {
        widest = width;
        m.truncated = true;
    }
    // The phone reports fractional sizes rounded up to whole points.
    m.size = Size{std::ceil(widest - 1e-9), std::ceil(bottom - 1e-9)};
    return l;
}

// ---- truncation --------------------------------------------------------------------------------

// The ellipsis of a cut text in `font`: Chinese text's midline ellipsis where the font has
// one, else three full stops.
const Piece& ellipsisOf(const SizedFont* font) {
    static std::map<const SizedFont*, Piece> shaped;
    auto it = shaped.find(font);
    if (it != shaped.end()) return it->second;
    hb_codepoint_t glyph = 0;
    const char* ellipsis = hb_font_get_nominal_glyph(font->shaping, 0x22EF, &glyph) ? "\u22EF" : "...";
    return shaped.emplace(font, shapeAlone(ellipsis, font)).first->second;
}

// Shortens `line` to `goal` units with an ellipsis where `mode` cuts it: the characters from
// the line's start to its paragraph's end are what may be shown.
void ellipsize(const Text& t, Line& line, Units goal, NSLineBreakMode mode) {
    const size_t from = line.from, to = line.paragraphEnd;
    // A line that holds the rest of its paragraph is shaped already.
    const std::vector<Piece> whole = line.to == to ? line.pieces : shapeRange(t, from, to);
    Units natural = 0;
    for (const Piece& p : whole) natural += p.width;
    if (natural <= goal && to == line.to) return;
    const std::vector<Units> before = widthsBefore(characterWidths(t, whole, from, to));
    const std::vector<bool>& boundaries = t.charBreaks;
    auto ellipsisWidth = [&](size_t at) {
        return ellipsisOf(t.styles[t.styleOf[std::min(at, t.chars.size() - 1)]].font).width;
    };
    // The kept head [from, head) and tail [tail, to): the gap between them is cut.
    size_t head = from, tail = to;
    auto widthOf = [&](size_t a, size_t b) { return before[b - from] - before[a - from]; };
    if (mode == NSLineBreakMode::ByTruncatingTail) {
        head = to;
        while (head > from && widthOf(from, head) + ellipsisWidth(head < to ? head : to - 1) > goal) {
            --head;
            while (head > from && !boundaries[head]) --head;
        }
    } else if (mode == NSLineBreakMode::ByTruncatingHead) {
        tail = from;
        while (tail < to && widthOf(tail, to) + ellipsisWidth(from) > goal) {
            ++tail;
            while (tail < to && !boundaries[tail]) ++tail;
        }
        head = from;
    } else {
        // The middle: the gap grows from the centre, on the side that keeps it centred.
        const Units centre = natural / 2;
        size_t a = from;
        while (a < to && widthOf(from, a + 1) <= centre) ++a;
        head = tail = a;
        while (head > from || tail < to) {
            if (widthOf(from, head) + widthOf(tail, to) + ellipsisWidth(head) <= goal) break;
            const Units leftGap = centre - widthOf(from, head), rightGap = widthOf(from, tail) - centre;
            if ((leftGap <= rightGap && head > from) || tail >= to) {
                --head;
                while (head > from && !boundaries[head]) --head;
            } else {
                ++tail;
                while (tail < to && !boundaries[tail]) ++tail;
            }
        }
    }
    // The shown characters: head, an ellipsis in the style at the cut, tail.
    line.pieces = shapeRange(t, from, head);
    const size_t at = head < to ? head : (to > from ? to - 1 : from);
    const SizedFont* f = t.styles[t.styleOf[std::min(at, t.chars.size() - 1)]].font;
    Piece ellipsis = ellipsisOf(f);
    ellipsis.from = ellipsis.to = at;  // stands for no character of the text
    for (Glyph& g : ellipsis.glyphs) g.cluster = static_cast<uint32_t>(at);
    line.pieces.push_back(std::move(ellipsis));
    for (Piece& p : shapeRange(t, tail, to)) line.pieces.push_back(std::move(p));
    line.width = 0;
    for (const Piece& p : line.pieces) line.width += p.width;
    line.hyphen = false;
}

// ---- drawing -----------------------------------------------------------------------------------

void drawLine(cairo_t* cr, const Text& t, const Line& line, double x, double baseline, const TextDrawStyle& style,
              Units extraPerGap, const std::vector<size_t>& gaps) {
    const UIColor& base = style.color;
    std::vector<cairo_glyph_t> glyphs;
    double pen = x;
    size_t gapIndex = 0;
    Units extra = 0;
    for (const Piece& p : line.pieces) {
        cairo_set_scaled_font(cr, p.font->drawing);
        // Glyphs of one colour are drawn together.
        size_t g = 0;
        while (g < p.glyphs.size()) {
            const uint32_t cluster = std::min<uint32_t>(p.glyphs[g].cluster, static_cast<uint32_t>(t.chars.size() - 1));
            const std::optional<UIColor>& own = t.styles[t.styleOf[cluster]].color;
            const UIColor color = style.runColors && own ? *own : base;
            glyphs.clear();
            size_t e = g;
            for (; e < p.glyphs.size(); ++e) {
                const uint32_t c = std::min<uint32_t>(p.glyphs[e].cluster, static_cast<uint32_t>(t.chars.size() - 1));
                const std::optional<UIColor>& o = t.styles[t.styleOf[c]].color;
                const UIColor ec = style.runColors && o ? *o : base;
                if (!(ec == color)) break;
                const Glyph& gl = p.glyphs[e];
                while (gapIndex < gaps.size() && gaps[gapIndex] <= gl.cluster) {
                    extra += extraPerGap;
                    ++gapIndex;
                }
                if (gl.index != 0 || gl.advance != 0)
                    glyphs.push_back({gl.index, pen + pixelsOf(gl.x + gl.dx + extra), baseline - pixelsOf(gl.dy)});
            }
            if (!glyphs.empty()) {
                cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            }
            g = e;
        }
        pen += pixelsOf(p.width);
    }
    if (line.hyphen && !line.pieces.empty()) {
        const SizedFont* f = line.pieces.back().font;
        hb_codepoint_t glyph = 0;
        if (hyphenGlyphOf(f, &glyph)) {
            const uint32_t last = static_cast<uint32_t>(std::max<size_t>(line.to, 1) - 1);
            const std::optional<UIColor>& own = t.styles[t.styleOf[std::min<size_t>(last, t.chars.size() - 1)]].color;
            const UIColor color = style.runColors && own ? *own : base;
            cairo_set_scaled_font(cr, f->drawing);
            cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
            cairo_glyph_t g{glyph, pen + pixelsOf(extra), baseline};
            cairo_show_glyphs(cr, &g, 1);
        }
    }
}

}  // namespace

void PinnedFont::warmUp() {
    const SizedFont& f = at(15, false);
    const Piece p = shapeAlone("\xe5\x8f\x91\xe7\x8e\xb0 Aa 09", &f);  // "发现 Aa 09"
    cairo_text_extents_t extents;
    std::vector<cairo_glyph_t> glyphs;
    for (const Glyph& g : p.glyphs) glyphs.push_back({g.index, pixelsOf(g.x), 0});
    cairo_scaled_font_glyph_extents(f.drawing, glyphs.data(), static_cast<int>(glyphs.size()), &extents);
}

void TextLayout::prepareInBackground() {
    static std::once_flag started;
    std::call_once(started, [] {
        dispatchGlobal([] {
            // A font that cannot be loaded is kept as such: fontError() says why.
            PinnedFont::shared();
        });
    });
}

std::string TextLayout::fontError() { return PinnedFont::shared().error(); }

const std::string& TextLayout::fontFile() {
    // An installed program carries its own copy; the build tree's programs read the machine's.
    static const std::string path =
        install_layout::installedOr(joinPath(install_layout::kFonts, ORV_UI_FONT_NAME), ORV_UI_FONT_FILE);
    return path;
}

TextMeasurement TextLayout::measure(const std::string& text, const UIFont& font, double width,
                                    int32_t maxLines, double maxHeight, NSLineBreakMode mode) {
    if (text.empty() || !PinnedFont::shared().loaded()) return TextMeasurement{};
    return layOut(text, nullptr, font, width, maxLines, maxHeight, mode).measurement;
}

TextMeasurement TextLayout::measure(const AttributedString& text, const UIFont& font,
                                    double width, int32_t maxLines, double maxHeight,
                                    NSLineBreakMode mode) {
    const std::string whole = text.string();
    if (whole.empty() || !PinnedFont::shared().loaded()) return TextMeasurement{};
    return layOut(whole, &text, font, width, maxLines, maxHeight, mode).measurement;
}

TextMeasurement TextLayout::draw(_cairo* context, const std::string& text,
                                 const AttributedString* runs, const UIFont& font, const Rect& box,
                                 const TextDrawStyle& style) {
    cairo_t* cr = context;
    const std::string whole = runs ? runs->string() : text;
    if (!cr || whole.empty() || !PinnedFont::shared().loaded()) return TextMeasurement{};
    const double width = box.size.width, height = box.size.height;
    // Laid out exactly as measured: the same wrapping and the same kept lines.
    Laid l = layOut(whole, runs, font, width, style.maxLines, height, style.mode);
    const TextMeasurement& m = l.measurement;
    const bool singleLine = isSingleLine(style.maxLines, style.mode);
    if (m.truncated && width > 0 && isTruncating(style.mode) && !l.lines.empty()) {
        const Units goal = unitsOf(width);
        if (singleLine) {
            for (Line& line : l.lines) ellipsize(l.text, line, goal, style.mode);
        } else {
            // The last kept line carries the ellipsis and the rest of its paragraph.
            ellipsize(l.text, l.lines.back(), goal, style.mode);
        }
    }
    const bool justify = style.alignment == 3 && width > 0 && !singleLine;

    const double textHeight = height > 0 ? std::min(m.size.height, height) : m.size.height;
    const double top = box.origin.y + (height > 0 ? (height - textHeight) / 2 : 0);
    cairo_save(cr);
    if (width > 0 && height > 0) {
        cairo_rectangle(cr, box.origin.x, box.origin.y, width, height);
        cairo_clip(cr);
    }
    for (const Line& line : l.lines) {
        const double lineWidth = pixelsOf(line.width);
        const double spare = width > 0 ? std::max(0.0, width - lineWidth) : 0;
        double x = box.origin.x;
        Units extraPerGap = 0;
        std::vector<size_t> gaps;
        if (justify && line.wrapped && !line.endsParagraph && spare > 0) {
            // Complete lines fill the width: the room goes to the spaces, else between characters.
            for (size_t i = line.from; i + 1 < line.to; ++i)
                if (isSpace(l.text.chars[i])) gaps.push_back(i + 1);
            if (gaps.empty())
                for (size_t i = line.from + 1; i < line.to; ++i) gaps.push_back(i);
            if (!gaps.empty()) extraPerGap = unitsOf(spare) / static_cast<int>(gaps.size());
        } else if (style.alignment == 1) {
            x += spare / 2;
        } else if (style.alignment == 2) {
            x += spare;
        }
        drawLine(cr, l.text, line, x, top + pixelsOf(line.top + line.ascent), style, extraPerGap, gaps);
    }
    cairo_restore(cr);
    return m;
}

Point TextLayout::endOfText(const std::string& text, const UIFont& font, double width) {
    if (text.empty() || !PinnedFont::shared().loaded()) return Point{0, 0};
    Laid l = layOut(text, nullptr, font, width, 0, 0, NSLineBreakMode::ByWordWrapping);
    if (l.lines.empty()) return Point{0, 0};
    const Line& last = l.lines.back();
    Units x = 0;
    for (const Piece& p : last.pieces) x += p.width;
    return Point{pixelsOf(x), pixelsOf(last.top)};
}

Size TextLayout::sizeWithFont(const std::string& text, const UIFont& font, Size constrainedTo,
                              NSLineBreakMode mode) {
    return measure(text, font, constrainedTo.width, 0, constrainedTo.height, mode).size;
}

uint64_t TextLayout::placesWeighed() { return placesWeighedSoFar.load(std::memory_order_relaxed); }

double TextLayout::lineHeight(const UIFont& font) {
    if (!PinnedFont::shared().loaded()) return 0;
    return pixelsOf(PinnedFont::shared().at(font.pointSize, font.bold).height);
}

double TextLayout::ascender(const UIFont& font) {
    if (!PinnedFont::shared().loaded()) return 0;
    return pixelsOf(PinnedFont::shared().at(font.pointSize, font.bold).ascent);
}

}  // namespace orv
