// The application's text (HarfBuzz shaping, our own line breaking, cairo drawing) beside plain
// Pango with the same pinned font, the same sizes and hinting off, on the kinds of texts the
// screens show: measuring them wrapped at a cell's width, and drawing them into a picture.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/TextLayout.h"

using namespace orv;

namespace {

// Times two ways of setting ten short Chinese, Latin and mixed texts: TextLayout and a bare Pango
// set-up. Each benchmark passes two callables to compare, which runs the whole set through one and
// then the other in every iteration. Only the first side's seconds become the benchmark's time;
// the second side's appear as counters. PlainPango is built before the loop and lives through it,
// so the reference pays for a new layout per text but not for its font map. Both sides must use
// the same kSize and kWidth, or the ratio compares different work.
const std::vector<std::string> kTexts = {
    "故宫博物院",
    "北京市东城区景山前街4号",
    "世界上现存规模最大、保存最完整的木质结构古建筑群。",
    "雪后故宫，一个人的紫禁城",
    "专题 · 十个银装素裹的好去处，冬天就该这么玩",
    "检测到[北京]等3本攻略有最新内容发布，是否一键更新？[建议WIFI下更新]",
    "The Palace Museum, Beijing: tickets, opening hours and what to see first",
    "价格 ¥120 起，2014-12-29 出发，含往返机票+酒店3晚",
    "Kesties评价 80 条 · 游记提及 2 篇",
    "最近好想去旅游，我刚用#KestrovaOrvianta#客户端下载了#北京#攻略，内容很实用。",
};
constexpr double kWidth = 200;
constexpr double kSize = 15;

using Clock = std::chrono::steady_clock;

// The steady clock cannot be set back, so a span is never negative.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Plain Pango with the pinned font: a font configuration that knows only its file.
struct PlainPango {
    // This object owns the map, the context and the description; the destructor releases all
    // three.
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    PangoFontDescription* font = nullptr;

    PlainPango() {
        // FcConfigCreate gives an empty configuration, without the system's fonts, so Pango can
        // find no fallback outside the one file added next.
        FcConfig* config = FcConfigCreate();
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(TextLayout::fontFile().c_str()));
        // The FreeType kind is asked for because the PANGO_FC_FONT_MAP cast below needs a
        // fontconfig-based map.
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        // The map holds its own reference to the configuration, so this only drops ours.
        FcConfigDestroy(config);
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // The context keeps a copy of the options, which is why they can be destroyed straight
        // after.
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // Pango rounds glyph positions to whole pixels by default; that would change line widths
        // and could move the breaks.
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_language(context, pango_language_from_string("zh-cn"));
        font = pango_font_description_new();
        pango_font_description_set_family(font, "WenQuanYi Micro Hei");
        // An absolute size is in device units, here 15 * 1024 = 15360. The plain size setter takes
        // points and would scale them by the resolution.
        pango_font_description_set_absolute_size(font, kSize * PANGO_SCALE);
    }
    ~PlainPango() {
        pango_font_description_free(font);
        g_object_unref(context);
        g_object_unref(map);
    }

    // The caller owns the returned layout and must unref it. A new one per text means that no line
    // breaks are kept from an earlier call.
    PangoLayout* layout(const std::string& text) const {
        PangoLayout* l = pango_layout_new(context);
        pango_layout_set_font_description(l, font);
        // The length is in UTF-8 bytes, not characters: a five-character Chinese text passes 15.
        pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
        pango_layout_set_width(l, static_cast<int>(kWidth * PANGO_SCALE));
        // Breaks between words where it can, and inside a word only when the word alone is wider
        // than the line.
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
        return l;
    }
};

// Runs `ours` and `reference` over every text once per iteration, timing each; the
// benchmark's time is ours, the counters give both and their ratio.
template <typename Ours, typename Reference>
void compare(benchmark::State& state, Ours ours, Reference reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (const std::string& text : kTexts) ours(text);
        const double spent = secondsSince(start);
        oursSeconds += spent;
        start = Clock::now();
        for (const std::string& text : kTexts) reference(text);
        referenceSeconds += secondsSince(start);
        // Reports only our share. This takes effect because both registrations ask for
        // UseManualTime; without it the reference's run would be counted too.
        state.SetIterationTime(spent);
    }
    // The averages are per pass over all ten texts, not per text: 0.002 s over 4 iterations gives
    // 500 us.
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursSeconds / n * 1e6;
    state.counters["pango_us"] = referenceSeconds / n * 1e6;
    state.counters["ratio"] = referenceSeconds > 0 ? oursSeconds / referenceSeconds : 0;
}

void BM_MeasureWrappedTexts(benchmark::State& state) {
    const UIFont font = UIFont::systemFontOfSize(kSize);
    PlainPango pango;
    compare(
        state, [&](const std::string& text) { benchmark::DoNotOptimize(TextLayout::measure(text, font, kWidth)); },
        [&](const std::string& text) {
            PangoLayout* l = pango.layout(text);
            PangoRectangle logical;
            // Pango lays out lazily, so asking for the extents is what makes it shape and wrap the
            // text.
            pango_layout_get_extents(l, nullptr, &logical);
            benchmark::DoNotOptimize(logical);
            g_object_unref(l);
        });
}
BENCHMARK(BM_MeasureWrappedTexts)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DrawWrappedTexts(benchmark::State& state) {
    const UIFont font = UIFont::systemFontOfSize(kSize);
    PlainPango pango;
    // The picture is made once and never cleared, so neither side's time includes allocating or
    // wiping it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 120);
    cairo_t* cr = cairo_create(surface);
    TextDrawStyle style;
    compare(
        state,
        [&](const std::string& text) {
            TextLayout::draw(cr, text, nullptr, font, Rect{Point{0, 0}, Size{kWidth, 120}}, style);
        },
        [&](const std::string& text) {
            PangoLayout* l = pango.layout(text);
            // Both sides draw through the same cairo context, whose colour and current point
            // persist between calls, so the reference sets both for each text.
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 0, 0);
            pango_cairo_show_layout(cr, l);
            g_object_unref(l);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawWrappedTexts)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
