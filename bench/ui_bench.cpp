// A 1,000-row table of 44-point rows in a 320 x 480 view: the first load and layout, and a
// scroll through the whole height in 10-point frames (as a drag delivers them) with the
// layout of each frame. "per_screen" is the time for scrolling one screen height.
// Drawing a 320 x 568 screen of about fifty views (rows of an image, a title and a detail
// label, separators, a bar with a title) at 2x: one frame into pixels, and one into a PNG file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

using namespace orv;

namespace {

// Times a table view's first layout and its scrolling, then the drawing of a fixed list screen
// into pixels and into a PNG file. One Rows object serves as both data source and delegate for the
// table benchmarks, answering from the row number alone. The drawing benchmarks build their view
// tree once through listScreen before the timed loop, so only the rendering is measured. The
// screen's thumbnail is itself drawn to a file and loaded back, so no image asset is needed.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return 1000; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, const NSIndexPath& p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Row");
        // The queue gives null when it has no cell to reuse. The identifier must match the one
        // asked for above, or no cell would be found again.
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Row");
        // Both texts are set on every call, because a reused cell still carries those of its
        // former row.
        cell->textLabel()->setText(std::to_string(p.row));
        cell->detailTextLabel()->setText("旅行游记");
        return cell;
    }
    double tableViewHeightForRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        // Every tenth row, starting with row 0, is twice as tall, so offsets cannot be had by
        // multiplying. The 1,000 rows add up to 900 * 44 + 100 * 88 = 48,400 points.
        return p.row % 10 == 0 ? 88 : 44;
    }
};

void BM_TableFirstLayout(benchmark::State& state) {
    RunLoop::main();
    auto rows = std::make_shared<Rows>();
    for (auto _ : state) {
        // A new table in each iteration has no cells left over to reuse, so every pass pays for
        // creating them.
        auto table = std::make_shared<UITableView>(makeRect(0, 0, 320, 480), UITableViewStyle::Plain);
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->layoutIfNeeded();
        benchmark::DoNotOptimize(table->visibleCells().size());
    }
}
BENCHMARK(BM_TableFirstLayout)->Unit(benchmark::kMicrosecond);

void BM_TableScrollWholeHeight(benchmark::State& state) {
    RunLoop::main();
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<UITableView>(makeRect(0, 0, 320, 480), UITableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layoutIfNeeded();
    // The last offset at which the view is still filled. For the rows alone it is 48,400 - 480 =
    // 47,920, or about 99.8 screens.
    const double end = table->contentSize().height - table->bounds().size.height;
    const double screens = end / table->bounds().size.height;
    for (auto _ : state) {
        for (double y = 0; y <= end; y += 10) {
            table->setContentOffset(Point{0, y});
            table->layoutIfNeeded();
        }
        // The jump back to the top is inside the timed loop, and lets every iteration begin from
        // the same offset.
        table->setContentOffset(Point{0, 0});
        table->layoutIfNeeded();
    }
    // The rate divides the screens scrolled by the time, and the inversion turns it into seconds
    // per screen: 200 screens in 1 s show as 0.005 s.
    state.counters["per_screen"] = benchmark::Counter(screens * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableScrollWholeHeight)->Unit(benchmark::kMillisecond);

std::shared_ptr<UIView> colouredView(const Rect& frame, uint32_t rgb) {
    auto v = std::make_shared<UIView>(frame);
    v->setBackgroundColor(UIColor::colorWithRGB(rgb));
    return v;
}

// A list screen: a 64-point bar and eleven 44-point rows, 52 views in all.
std::shared_ptr<UIView> listScreen(const std::string& thumbnailPath) {
    // A 30-point square with rounded corners, written at 2x as 60 x 60 pixels. The file has to be
    // written before it is loaded below.
    auto thumbnailSource = std::make_shared<UIView>(makeRect(0, 0, 30, 30));
    thumbnailSource->setBackgroundColor(UIColor::orangeColor());
    thumbnailSource->layer()->setCornerRadius(6);
    renderViewToPNG(*thumbnailSource, thumbnailPath, 2);
    auto thumbnail = UIImage::imageWithContentsOfFile(thumbnailPath);

    // The bar and rows reach down to 64 + 11 * 44 = 548, which leaves the root's own colour
    // showing in the last 20 points.
    auto root = colouredView(makeRect(0, 0, 320, 568), 0xF4F4F4);
    auto bar = colouredView(makeRect(0, 0, 320, 64), 0x2B9BE8);
    auto title = std::make_shared<UILabel>(makeRect(60, 20, 200, 44));
    title->setText("目的地");
    title->setFont(UIFont::boldSystemFontOfSize(18));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::Center);
    bar->addSubview(title);
    root->addSubview(bar);
    // Each pass adds five views: the cell, its image, two labels and a separator. With the root,
    // the bar and its title, 3 + 55 = 58 views are made here.
    for (int row = 0; row < 11; ++row) {
        auto cell = colouredView(makeRect(0, 64 + row * 44, 320, 44), 0xFFFFFF);
        auto image = std::make_shared<UIImageView>(makeRect(10, 7, 30, 30));
        // All rows share the one loaded image.
        image->setImage(thumbnail);
        image->setContentMode(UIViewContentMode::ScaleAspectFill);
        // Filling can make an image spill over its frame, so it is clipped, although this square
        // one fits exactly.
        image->setClipsToBounds(true);
        auto name = std::make_shared<UILabel>(makeRect(50, 4, 260, 20));
        name->setText("北京 Beijing " + std::to_string(row + 1));
        name->setFont(UIFont::systemFontOfSize(15));
        auto detail = std::make_shared<UILabel>(makeRect(50, 24, 260, 16));
        detail->setText("故宫、天坛和长城都在这里，适合四季旅行的城市");
        detail->setFont(UIFont::systemFontOfSize(12));
        detail->setTextColor(UIColor::grayColor());
        cell->addSubview(image);
        cell->addSubview(name);
        cell->addSubview(detail);
        // The separator ends on the cell's lower edge, 43.5 + 0.5 = 44, and is one pixel high at
        // 2x.
        cell->addSubview(colouredView(makeRect(50, 43.5, 270, 0.5), 0xDDDDDD));
        root->addSubview(cell);
    }
    return root;
}

// The prefix keeps these files apart from others in the temporary folder. Both drawing benchmarks
// use the same thumbnail name, so the later one writes over the earlier one's file.
std::string benchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("orv_ui_bench_") + name)).string();
}

void BM_DrawListScreen(benchmark::State& state) {
    RunLoop::main();
    auto screen = listScreen(benchFile("thumbnail.png"));
    for (auto _ : state) {
        // At scale 2 the 320 x 568 screen becomes 640 x 1136 pixels.
        auto image = renderView(*screen, 2);
        benchmark::DoNotOptimize(image->pixels.data());
    }
}
BENCHMARK(BM_DrawListScreen)->Unit(benchmark::kMillisecond);

void BM_DrawListScreenToPNG(benchmark::State& state) {
    RunLoop::main();
    auto screen = listScreen(benchFile("thumbnail.png"));
    const std::string path = benchFile("screen.png");
    // Every iteration writes to the same path, so the files do not pile up.
    for (auto _ : state) benchmark::DoNotOptimize(renderViewToPNG(*screen, path, 2));
}
BENCHMARK(BM_DrawListScreenToPNG)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
