// Pango behind one door: a private fontconfig configuration that holds the one pinned font,
// a cairo font map bound to it, and a context with hinting off, so that sizes do not depend on
// the machine's fonts, its font configuration or its screen resolution.
#include "platform/ui/TextLayout.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/FontCache.h"

namespace orv {

namespace {

// The bold system font: embolden the one regular face, as the system would for a family
// without a bold face.
const char* kSyntheticBold = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="font">
    <test target="pattern" name="weight" compare="more_eq"><const>semibold</const></test>
    <test target="font" name="weight" compare="less_eq"><const>medium</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
</fontconfig>)";

// Which configuration fontconfig's callers without one of their own get. The text engine
// reads the whole system configuration at its start-up (tens of XML files, on a thread of its
// own that every first layout waits for), although the pinned text never uses it: until
// something that does use it arrives (the web engine's toolkit), the pinned configuration
// stands in for it, and that start-up has nothing left to read.
struct CurrentFontConfiguration {
    std::mutex mutex;
    bool pinnedIsCurrent = false;
    bool systemWanted = false;
};

CurrentFontConfiguration& currentFontConfiguration() {
    static auto* state = new CurrentFontConfiguration();  // used at exit by no one; never freed
    return *state;
}

// Makes `pinned` fontconfig's current configuration unless the system's is wanted already.
void offerPinnedAsCurrent(FcConfig* pinned) {
    CurrentFontConfiguration& state = currentFontConfiguration();
    std::lock_guard lock(state.mutex);
    if (state.systemWanted) return;
    if (FcConfigSetCurrent(pinned)) state.pinnedIsCurrent = true;
}

class PinnedText {
public:
    static PinnedText& shared() {
        static PinnedText* instance = new PinnedText();  // kept until exit: Pango objects
        return *instance;
    }

    PangoContext* context() const { return context_; }


    PangoFontDescription* description(double size, bool bold) {
        auto key = std::make_pair(size, bold);
        auto it = descriptions_.find(key);
        if (it != descriptions_.end()) return it->second;
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, family_.c_str());
        // Points of the phone are taken as pixels, so no screen resolution enters the sizes.
        pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
        pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        descriptions_.emplace(key, d);
        return d;
    }

private:
    PinnedText() {
        FcConfig* config = FcConfigCreate();
        if (!addFacesFromFontCache(config, ORV_UI_FONT_FILE, ORV_FONT_CACHE_DIR) &&
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(ORV_UI_FONT_FILE))) {
            FcConfigDestroy(config);
            throw std::runtime_error(std::string("cannot load the pinned font ") + ORV_UI_FONT_FILE);
        }
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kSyntheticBold),
                                       FcTrue);
        // The proportional face of the file (its other face is the monospaced one); every
        // other family resolves to a face of this file anyway, as the configuration holds no
        // other font.
        family_ = "WenQuanYi Micro Hei";

        // Before the font map: making it starts the text engine's reading of the current
        // configuration, which then finds this one and has nothing to read.
        offerPinnedAsCurrent(config);
        map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
        FcConfigDestroy(config);  // the font map holds its own reference
        context_ = pango_font_map_create_context(map_);

        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
        pango_context_set_language(context_, pango_language_from_string("zh-cn"));
        warmUp();
    }

    // The first layout opens the font file and its shaping and metrics tables; doing it here
    // lets a start-up on a worker take that cost off the first screen's layout.
    void warmUp() {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, description(15, false));
        pango_layout_set_text(layout, "\xe5\x8f\x91\xe7\x8e\xb0 Aa 09", -1);  // "发现 Aa 09"
        pango_layout_get_line_count(layout);
        g_object_unref(layout);
    }

    PangoContext* context_ = nullptr;
    PangoFontMap* map_ = nullptr;
    std::string family_;
    std::map<std::pair<double, bool>, PangoFontDescription*> descriptions_;
};

struct Layout {
    PangoLayout* layout;
    Layout() : layout(pango_layout_new(PinnedText::shared().context())) {}
    ~Layout() { g_object_unref(layout); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

// One line in a truncating or clipping mode is laid out unwrapped and cut to the width.
bool isSingleLine(int32_t maxLines, NSLineBreakMode mode) {
    return maxLines == 1 && mode != NSLineBreakMode::ByWordWrapping &&
           mode != NSLineBreakMode::ByCharWrapping;
}

TextMeasurement measureLayout(PangoLayout* layout, double width, int32_t maxLines,
                              double maxHeight, NSLineBreakMode mode) {
    TextMeasurement m;
    const bool singleLine = isSingleLine(maxLines, mode);
    if (width > 0 && !singleLine) {
        pango_layout_set_width(layout, static_cast<int>(std::lround(width * PANGO_SCALE)));
        pango_layout_set_wrap(layout, mode == NSLineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR
                                                                              : PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_width(layout, -1);
    }
    const int total = pango_layout_get_line_count(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    double bottom = 0, widest = 0;
    int kept = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        double lineBottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
        if (kept > 0 && maxLines > 0 && kept >= maxLines) break;
        if (kept > 0 && maxHeight > 0 && lineBottom > maxHeight + 1e-9) break;
        bottom = lineBottom;
        widest = std::max(widest, static_cast<double>(logical.width) / PANGO_SCALE);
        ++kept;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);

    m.lineCount = kept;
    m.truncated = kept < total;
    if (singleLine && width > 0 && widest > width) {
        widest = width;
        m.truncated = true;
    }
    // The phone reports fractional sizes rounded up to whole points.
    m.size = Size{std::ceil(widest - 1e-9), std::ceil(bottom - 1e-9)};
    return m;
}

bool isEmptyText(const std::string& text) { return text.empty(); }

// The one place a layout gets its text and fonts, for measuring and drawing alike; colours
// (drawing only) change no size.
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

void fillLayout(PangoLayout* layout, const std::string& text, const AttributedString* runs,
                const UIFont& font, bool colors) {
    PinnedText& pinned = PinnedText::shared();
    pango_layout_set_font_description(layout, pinned.description(font.pointSize, font.bold));
    const std::string whole = withVisibleDegreeSigns(text);
    pango_layout_set_text(layout, whole.data(), static_cast<int>(whole.size()));
    if (!runs) return;
    PangoAttrList* attrs = pango_attr_list_new();
    guint start = 0;
    auto insert = [&](PangoAttribute* a, guint from, guint to) {
        a->start_index = from;
        a->end_index = to;
        pango_attr_list_insert(attrs, a);
    };
    for (const AttributedRun& run : runs->runs()) {
        guint end = start + static_cast<guint>(run.text.size());
        if (run.font)
            insert(pango_attr_font_desc_new(pinned.description(run.font->pointSize, run.font->bold)),
                   start, end);
        if (colors && run.color) {
            auto channel = [](double v) {
                return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
            };
            insert(pango_attr_foreground_new(channel(run.color->red), channel(run.color->green),
                                             channel(run.color->blue)),
                   start, end);
            insert(pango_attr_foreground_alpha_new(channel(run.color->alpha)), start, end);
        }
        start = end;
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

bool isTruncating(NSLineBreakMode mode) {
    return mode == NSLineBreakMode::ByTruncatingHead || mode == NSLineBreakMode::ByTruncatingTail ||
           mode == NSLineBreakMode::ByTruncatingMiddle;
}

PangoEllipsizeMode ellipsizeModeOf(NSLineBreakMode mode) {
    switch (mode) {
        case NSLineBreakMode::ByTruncatingHead: return PANGO_ELLIPSIZE_START;
        case NSLineBreakMode::ByTruncatingMiddle: return PANGO_ELLIPSIZE_MIDDLE;
        case NSLineBreakMode::ByTruncatingTail: return PANGO_ELLIPSIZE_END;
        default: return PANGO_ELLIPSIZE_NONE;
    }
}

// The bottom of the first `lines` lines, in Pango units.
int bottomOfLines(PangoLayout* layout, int lines) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int bottom = 0, index = 0;
    do {
        if (index++ >= lines) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        bottom = logical.y + logical.height;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return bottom;
}

}  // namespace

// The pinned text set-up lives until the process ends, on purpose. fontconfig keeps the
// font's patterns and character sets behind encoded offsets that a leak checker cannot
// follow, so a checked build would report them (and Pango's own start-up loading of the
// system configuration) as leaks; they are not, and freeing them at exit is unsafe while
// cairo may still hold fonts.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
    return "leak:FcConfigAppFontAddFile\nleak:libfontconfig.so\nleak:libexpat.so\n";
}

void TextLayout::prepareInBackground() {
    static std::once_flag started;
    std::call_once(started, [] {
        dispatchGlobal([] {
            // A font that cannot be loaded is reported by the first layout, on its own thread.
            try {
                PinnedText::shared();
            } catch (const std::exception&) {
            }
        });
    });
}

void TextLayout::useSystemFontConfiguration() {
    CurrentFontConfiguration& state = currentFontConfiguration();
    std::lock_guard lock(state.mutex);
    if (state.systemWanted) return;
    state.systemWanted = true;
    if (!state.pinnedIsCurrent) return;
    // The pinned text keeps its own reference to the pinned configuration.
    if (FcConfig* system = FcInitLoadConfigAndFonts()) {
        FcConfigSetCurrent(system);
        FcConfigDestroy(system);  // fontconfig holds the current one
    }
    state.pinnedIsCurrent = false;
}

const std::string& TextLayout::fontFile() {
    static const std::string path = ORV_UI_FONT_FILE;
    return path;
}

TextMeasurement TextLayout::measure(const std::string& text, const UIFont& font, double width,
                                    int32_t maxLines, double maxHeight, NSLineBreakMode mode) {
    if (isEmptyText(text)) return TextMeasurement{};
    Layout l;
    fillLayout(l.layout, text, nullptr, font, false);
    return measureLayout(l.layout, width, maxLines, maxHeight, mode);
}

TextMeasurement TextLayout::measure(const AttributedString& text, const UIFont& font,
                                    double width, int32_t maxLines, double maxHeight,
                                    NSLineBreakMode mode) {
    std::string whole = text.string();
    if (isEmptyText(whole)) return TextMeasurement{};
    Layout l;
    fillLayout(l.layout, whole, &text, font, false);
    return measureLayout(l.layout, width, maxLines, maxHeight, mode);
}

TextMeasurement TextLayout::draw(_cairo* context, const std::string& text,
                                 const AttributedString* runs, const UIFont& font, const Rect& box,
                                 const TextDrawStyle& style) {
    cairo_t* cr = context;
    const std::string whole = runs ? runs->string() : text;
    if (!cr || isEmptyText(whole)) return TextMeasurement{};
    Layout l;
    fillLayout(l.layout, whole, runs, font, style.runColors);
    const double width = box.size.width, height = box.size.height;
    // Laid out exactly as measured: the same wrapping and the same kept lines.
    const TextMeasurement m = measureLayout(l.layout, width, style.maxLines, height, style.mode);
    const bool singleLine = isSingleLine(style.maxLines, style.mode);
    if (m.truncated && width > 0 && isTruncating(style.mode)) {
        if (singleLine) {
            pango_layout_set_width(l.layout, static_cast<int>(std::lround(width * PANGO_SCALE)));
        } else {
            // A height that holds exactly the kept lines makes the last of them carry the
            // ellipsis (and the rest of the text).
            pango_layout_set_height(l.layout, bottomOfLines(l.layout, m.lineCount));
        }
        pango_layout_set_ellipsize(l.layout, ellipsizeModeOf(style.mode));
    }
    if (style.alignment == 3 && width > 0 && !singleLine) pango_layout_set_justify(l.layout, TRUE);

    const double textHeight = height > 0 ? std::min(m.size.height, height) : m.size.height;
    const double top = box.origin.y + (height > 0 ? (height - textHeight) / 2 : 0);
    cairo_save(cr);
    if (width > 0 && height > 0) {
        cairo_rectangle(cr, box.origin.x, box.origin.y, width, height);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, style.color.red, style.color.green, style.color.blue,
                          style.color.alpha);
    PangoLayoutIter* iter = pango_layout_get_iter(l.layout);
    int index = 0;
    do {
        if (index++ >= m.lineCount) break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const double lineWidth = static_cast<double>(logical.width) / PANGO_SCALE;
        const double spare = width > 0 ? std::max(0.0, width - lineWidth) : 0;
        double x = box.origin.x - static_cast<double>(logical.x) / PANGO_SCALE;
        if (style.alignment == 1) x += spare / 2;
        else if (style.alignment == 2) x += spare;
        const double baseline = static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        cairo_move_to(cr, x, top + baseline);
        pango_cairo_show_layout_line(cr, line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    cairo_restore(cr);
    return m;
}

Point TextLayout::endOfText(const std::string& text, const UIFont& font, double width) {
    if (isEmptyText(text)) return Point{0, 0};
    Layout l;
    fillLayout(l.layout, text, nullptr, font, false);
    measureLayout(l.layout, width, 0, 0, NSLineBreakMode::ByWordWrapping);
    PangoRectangle at;
    // The laid text's own end (the layout may have changed the text it was given).
    pango_layout_index_to_pos(l.layout, static_cast<int>(std::strlen(pango_layout_get_text(l.layout))), &at);
    return Point{static_cast<double>(at.x) / PANGO_SCALE, static_cast<double>(at.y) / PANGO_SCALE};
}

Size TextLayout::sizeWithFont(const std::string& text, const UIFont& font, Size constrainedTo,
                              NSLineBreakMode mode) {
    return measure(text, font, constrainedTo.width, 0, constrainedTo.height, mode).size;
}

namespace {
struct Metrics {
    double lineHeight;
    double ascender;
};
const Metrics& metricsOf(const UIFont& font) {
    static std::map<std::pair<double, bool>, Metrics> cache;
    auto key = std::make_pair(font.pointSize, font.bold);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Layout l;
    pango_layout_set_font_description(l.layout,
                                      PinnedText::shared().description(font.pointSize, font.bold));
    pango_layout_set_text(l.layout, "X", 1);
    PangoRectangle logical;
    pango_layout_get_extents(l.layout, nullptr, &logical);
    Metrics m{static_cast<double>(logical.height) / PANGO_SCALE,
              static_cast<double>(pango_layout_get_baseline(l.layout)) / PANGO_SCALE};
    return cache.emplace(key, m).first->second;
}
}  // namespace

double TextLayout::lineHeight(const UIFont& font) { return metricsOf(font).lineHeight; }
double TextLayout::ascender(const UIFont& font) { return metricsOf(font).ascender; }

}  // namespace orv
