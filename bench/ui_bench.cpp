// A 1,000-row table of 44-point rows in a 320 x 480 view: the first load and layout, and a
// scroll through the whole height in 10-point frames (as a drag delivers them) with the
// layout of each frame. "per_screen" is the time for scrolling one screen height.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UITableView.h"

using namespace orv;

namespace {

class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return 1000; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, const NSIndexPath& p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Row");
        cell->textLabel()->setText(std::to_string(p.row));
        cell->detailTextLabel()->setText("旅行游记");
        return cell;
    }
    double tableViewHeightForRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        return p.row % 10 == 0 ? 88 : 44;
    }
};

void BM_TableFirstLayout(benchmark::State& state) {
    RunLoop::main();
    auto rows = std::make_shared<Rows>();
    for (auto _ : state) {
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
    const double end = table->contentSize().height - table->bounds().size.height;
    const double screens = end / table->bounds().size.height;
    for (auto _ : state) {
        for (double y = 0; y <= end; y += 10) {
            table->setContentOffset(Point{0, y});
            table->layoutIfNeeded();
        }
        table->setContentOffset(Point{0, 0});
        table->layoutIfNeeded();
    }
    state.counters["per_screen"] = benchmark::Counter(screens * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableScrollWholeHeight)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
