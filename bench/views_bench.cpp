// The model-to-table adapter over a travel-note list model holding 1,000 notes (loaded as a
// cached copy, so no request is made), bound to a 320 x 504 table with its pull header and
// more row, rows of 96 points with a cover, a title and a counter:
//   BM_AdapterRebuildAndReload  the step after every reply: the rows rebuilt from the model,
//                               the table reloaded and laid out (aim: under 5 ms);
//   BM_AdapterScrollWholeHeight the list scrolled through its whole height in 10-point
//                               frames, each told to the adapter (and its header) and laid
//                               out; "per_screen" is the time for one screen height.
#include <benchmark/benchmark.h>

#include "BenchHome.h"
#include "platform/foundation/JsonValue.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "sdk/utils/KSVJson.h"
#include "store/StoreRegistration.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "views/ViewsRegistration.h"
#include "views/VXRModel2TableViewAdapter.h"

using namespace orv::store;
using namespace orv::views;

namespace {

// Times the adapter that turns a list model's notes into table rows, once for rebuilding and
// reloading and once for scrolling. Both benchmarks start from bindThousandNotes, which feeds
// generated notes to the model as cached data, binds model, adapter and table, and lets the run
// loop settle before anything is timed. During layout the table asks NotesAdapter for cells, which
// it fills from the adapter's list data. The set-up in main has to run first, since it registers
// the store and views and prepares the storage inside a temporary home.
constexpr int kItems = 1000;
// Used both as the adapter's answer for each row and in the scroll benchmark's height check, so
// the two stay in step.
constexpr double kRowHeight = 96;

class NoteRow : public orv::UITableViewCell {
public:
    // The three views are declared further down, but their initialisers run before this body, so
    // the pointers are already set here. The base class has been given the identifier that the
    // adapter later asks the table for.
    NoteRow() : orv::UITableViewCell(orv::UITableViewCellStyle::Default, "note") {
        cover->setFrame(orv::makeRect(12, 12, 106, 70));
        title->setFrame(orv::makeRect(130, 12, 178, 40));
        title->setNumberOfLines(2);
        // The counter ends at 166 + 142 = 308, the same right edge as the title's 130 + 178.
        count->setFrame(orv::makeRect(166, 68, 142, 12));
        for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{cover, title, count})
            contentView()->addSubview(v);
    }
    std::shared_ptr<orv::UIImageView> cover = std::make_shared<orv::UIImageView>();
    std::shared_ptr<orv::UILabel> title = std::make_shared<orv::UILabel>();
    std::shared_ptr<orv::UILabel> count = std::make_shared<orv::UILabel>();
};

class NotesAdapter : public VXRModel2TableViewAdapter {
public:
    // Loaded once per adapter and shown in every row in place of the note's own cover, so the rows
    // ask for no pictures by URL.
    std::shared_ptr<orv::UIImage> placeholder = orv::UIImage::imageNamed("notes_cover");
    orv::Json argParamsForRequestModelData(int32_t) override { return orv::Json::object(); }
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return kRowHeight;
    }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override {
        // The cast is unchecked: it holds because only NoteRow cells are made under the "note"
        // identifier in this table.
        auto cell = std::static_pointer_cast<NoteRow>(table.dequeueReusableCellWithIdentifier("note"));
        if (!cell) cell = std::make_shared<NoteRow>();
        // Also unchecked, so the bound model must hold TravelNoteItem entries, and the row must
        // lie within the current list data.
        auto note = std::static_pointer_cast<TravelNoteItem>(listData()[static_cast<size_t>(path.row)]);
        cell->cover->setImage(placeholder);
        // A reused cell still shows its former note, so every call sets the picture and both texts
        // anew.
        cell->title->setText(note->title());
        cell->count->setText("评论 " + std::to_string(note->commentNum()) + "  浏览 " + std::to_string(note->visitNum()));
        return cell;
    }
};

// Keeps the table and its adapter alive together for as long as a benchmark uses them.
struct Bound {
    std::shared_ptr<orv::UITableView> table;
    std::shared_ptr<NotesAdapter> adapter;
};

Bound bindThousandNotes() {
    auto model = ListTravelNoteModel::managedModelInstance();
    // The same id must go to the cached data and to the bind below, or the table would be bound to
    // a different list from the one filled here.
    const std::string dataId = model->dataIdOfMddid(std::string("10065"));
    orv::Json list = orv::Json::array();
    // The counts are written as strings. Note 100, for example, has id "30100", 100 % 97 = 3
    // comments and 1100 visits.
    for (int i = 0; i < kItems; ++i)
        list.push_back({{"id", std::to_string(30000 + i)},
                        {"title", "游记 " + std::to_string(i) + "：故宫雪后，一个人的紫禁城"},
                        {"cover", "http://img.orvianta.test/note/" + std::to_string(30000 + i) + ".jpg"},
                        {"num_comment", std::to_string(i % 97)},
                        {"num_visit", std::to_string(1000 + i)},
                        {"favorite_status", ""}});
    // The notes go into the model before the bind, so that the adapter finds them there.
    model->processCacheData(orv::sdk::KSVJson::jsonWithObject(orv::Json{{"list", list}, {"has_more", 1}}), dataId);
    Bound b;
    b.table = std::make_shared<orv::UITableView>(orv::makeRect(0, 0, 320, 504), orv::UITableViewStyle::Plain);
    b.adapter = std::make_shared<NotesAdapter>();
    // A kept offset: the bind restores it and asks nothing of the network.
    b.adapter->bindTableView(b.table, model, dataId, 0);
    // Runs whatever the bind left on the loop, so that it is not counted in the first timed
    // iteration. The layout after it then works on the settled table.
    orv::RunLoop::main().runUntilIdle();
    b.table->layoutIfNeeded();
    return b;
}

void BM_AdapterRebuildAndReload(benchmark::State& state) {
    Bound b = bindThousandNotes();
    // Without this check an empty list would give a very good but meaningless time. After
    // SkipWithError the loop below runs no iterations.
    if (b.adapter->listData().size() != static_cast<size_t>(kItems)) state.SkipWithError("the list was not loaded");
    for (auto _ : state) {
        // The rows are rebuilt before the reload because the table's cells are filled from
        // listData; the other way round it would lay out the former rows.
        b.adapter->buildListData();
        b.table->reloadData();
        b.table->layoutIfNeeded();
        benchmark::DoNotOptimize(b.table->visibleCells().size());
    }
    // Counts all 1,000 notes per iteration, since the whole list is rebuilt, however few rows are
    // on screen.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AdapterRebuildAndReload)->Unit(benchmark::kMillisecond);

void BM_AdapterScrollWholeHeight(benchmark::State& state) {
    Bound b = bindThousandNotes();
    auto& table = *b.table;
    // The rows alone give 1000 * 96 - 504 = 95,496 points to scroll, or about 189.5 screens.
    const double end = table.contentSize().height - table.bounds().size.height;
    // The limit is 96,000 - 1,000 = 95,000, a little under that figure, so it catches a list with
    // missing rows without depending on the exact height of the header or the more row.
    if (end < kItems * kRowHeight - 1000) state.SkipWithError("the list is not as tall as its rows");
    const double screens = end / table.bounds().size.height;
    for (auto _ : state) {
        // The offsets are set between the start and end of a drag, so the adapter and its header
        // handle them as a finger's movement.
        table.beginDragging();
        for (double y = 0; y <= end; y += 10) {
            table.setContentOffset(orv::Point{0, y});  // tells the adapter, which tells its header
            table.layoutIfNeeded();
        }
        table.endDragging();
        // The drag has ended by now, so the jump to the top is not part of it. It is still timed,
        // and gives the next iteration the same start.
        table.setContentOffset(orv::Point{0, 0});
        table.layoutIfNeeded();
    }
    // Inverting the rate gives seconds per screen height rather than screens per second.
    state.counters["per_screen"] = benchmark::Counter(screens * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdapterScrollWholeHeight)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The set-up is passed as a function, to be run with the temporary home rather than before it,
    // so the storage made in it stays out of the user's own home.
    return orvbench::runInTemporaryHome(argc, argv, ORV_BENCH_RESOURCES_DIR, [] {
        orv::RunLoop::main();
        orv_store_registerAll();
        orv_views_registerAll();
        DataCenter::defaultCenter().initStrorageStruct();
    });
}
