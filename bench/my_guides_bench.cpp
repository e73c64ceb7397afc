// Guide lists at size. Goals: "我的攻略" shows 200 listed guides in under 100 ms (made, its
// list read, its rows laid out in a window); 200 guides of an older version (finished HTML
// guides with their folders) migrate in under 2 s, against an in-process local service. Both
// run at the guide catalog's scale too, 10,000 guides (its list and its migration, whose
// catalog reply lists them all), for figures without a goal; and the screen at the 20,000
// guides the catalog keeps, whose goal is the same 100 ms: it reads and lays out only what it
// shows. A search there keeps to the title search's 0.5 ms a keystroke.
#include <benchmark/benchmark.h>

#include "BenchHome.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "app/AppFrameRegistration.h"
#include "guides/GuidesRegistration.h"
#include "guides/lists/TransferCenter.h"
#include "guides/lists/VXRMyDownloadViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/StoreRegistration.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"
#include "support/service/SampleService.h"
#include "support/screens/ScreenStandInRegistration.h"
#include "MustSucceed.h"
#include "Percentile.h"

namespace {

// The guides of a run: 200 (the goals'), 10,000 (the catalog's scale).
constexpr int kGuides = 200;
constexpr int kCatalogScale = 10000;
constexpr int kCatalogKeeps = 20000;

std::string guideId(int i) { return std::to_string(20000 + i); }

// The guides of the download list installed (c_finish "1").
int64_t installedGuides() {
    auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
    auto count = db->prepare("select count(*) from t_book_down where c_finish = '1'");
    return count.step() ? count.integer(0) : -1;
}

void listGuides(int guides) {
    auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
    orv::bench::mustSucceed(db->exec("delete from t_book_down"));
    orv::SqliteTransaction transaction(*db);
    for (int i = 0; i < guides; ++i) {
        const std::string id = guideId(i);
        const std::string title = "攻略" + std::to_string(i);
        orv::Json book = {{"id", id}, {"title", title}, {"ver", "1"}, {"size", "1048576"}, {"utime", "1417363200"},
                          {"unique", {"故宫", "长城"}}};
        orv::bench::mustSucceed(orv::store::DBHelper::executeInsertOrUpdateTable(
            "t_book_down", id, book.dump(2), {{"title", title}, {"ver", "1"}, {"c_finish", "1"}}, *db));
    }
    orv::bench::mustSucceed(transaction.commit());
}

void BM_MyGuidesAppears(benchmark::State& state) {
    const int guides = static_cast<int>(state.range(0));
    listGuides(guides);
    auto window = std::make_shared<orv::UIWindow>();
    window->makeKeyAndVisible();
    for (auto _ : state) {
        auto screen = std::make_shared<orv::guides::VXRMyDownloadViewController>()->init();
        // The window's root appears at once (viewWillAppear): the screen reads its list once.
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        screen->tableView()->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->tableView()->visibleCells().size());
        state.PauseTiming();
        // A screen that read no guides would be timed empty.
        const bool listed = screen->tableView()->numberOfRowsInSection(0) >= guides &&
                            !screen->tableView()->visibleCells().empty();
        window->setRootViewController(nullptr);
        orv::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
        if (!listed) {
            state.SkipWithError(("the screen does not list the " + std::to_string(guides) + " guides").c_str());
            break;
        }
    }
}
BENCHMARK(BM_MyGuidesAppears)->Arg(kGuides)->Arg(1000)->Arg(kCatalogScale)->Arg(kCatalogKeeps)->Unit(benchmark::kMillisecond);

// A search in "我的攻略" at 200, 1,000 and the catalog's 20,000 guides: each keystroke from the field's text
// change to the results table laid out, by pinyin letters, initials, digits and Chinese
// characters; keystroke_p50_us and keystroke_p99_us over all of them, and the same in CPU
// time of the main thread (keystroke_cpu_*; on a shared machine the wall time is mostly the
// wait for a core); begin_ms is the tap that starts the search (its title index made).
void BM_MyGuidesKeystroke(benchmark::State& state) {
    listGuides(static_cast<int>(state.range(0)));
    auto window = std::make_shared<orv::UIWindow>();
    window->makeKeyAndVisible();
    const std::vector<std::vector<std::string>> queries = {
        {"g", "o", "n", "g", "l", "u", "e", "1", "9", "9", "9"},
        {"g", "l", "1", "2", "3"},
        {"攻", "略", "7", "7"},
        {"b", "j"},
    };
    std::vector<double> keystrokes, keystrokesCpu, begins;
    auto threadCpuUs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
    };
    auto msSince = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_shared<orv::guides::VXRMyDownloadViewController>()->init();
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        state.ResumeTiming();
        const auto field = screen->searchBar()->searchField();
        const auto& results = screen->searchResultsTableView();
        const auto began = std::chrono::steady_clock::now();
        if (!screen->searchBar()->becomeFirstResponder() || !screen->searchDisplayController()->isActive()) {
            state.SkipWithError("the search did not begin");
            break;
        }
        window->layoutIfNeeded();
        begins.push_back(msSince(began));
        size_t found = 0;
        for (const auto& query : queries) {
            while (!field->text().empty()) field->deleteBackward();
            for (const auto& key : query) {
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = threadCpuUs();
                field->insertText(key);
                results->layoutIfNeeded();
                keystrokes.push_back(msSince(start) * 1e3);
                keystrokesCpu.push_back(threadCpuUs() - cpuStart);
            }
            found += screen->searchResultData().size();
        }
        state.PauseTiming();
        window->setRootViewController(nullptr);
        orv::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
        // "gl123" and "攻略77" find guides at every size ("gonglue1999" from 2,000 on); a search that finds none was not made.
        if (found == 0) {
            state.SkipWithError("the searches found no guide");
            break;
        }
    }
    state.counters["keystroke_p50_us"] = orv::bench::percentile(keystrokes, 0.5);
    state.counters["keystroke_p99_us"] = orv::bench::percentile(keystrokes, 0.99);
    state.counters["keystroke_cpu_p50_us"] = orv::bench::percentile(keystrokesCpu, 0.5);
    state.counters["keystroke_cpu_p99_us"] = orv::bench::percentile(keystrokesCpu, 0.99);
    state.counters["begin_ms"] = orv::bench::percentile(begins, 0.5);
}
BENCHMARK(BM_MyGuidesKeystroke)->Arg(kGuides)->Arg(1000)->Arg(kCatalogKeeps)->Iterations(5)->Unit(benchmark::kMillisecond);

// An old tree of finished HTML guides (three pages each) whose ids the service knows.
void oldTree(orv::test::LocalService& service, int guides) {
    using orv::guides::TransferCenter;
    orv::bench::mustSucceed(orv::removeItem(TransferCenter::privateDir()));
    orv::bench::mustSucceed(orv::makeDirectories(orv::parentDirectory(TransferCenter::dataBasePath())));
    auto db = orv::SqliteDatabase::open(TransferCenter::dataBasePath());
    orv::bench::mustSucceed(db->exec("CREATE TABLE book (id TEXT PRIMARY KEY, name TEXT, ver TEXT, type TEXT, product_url TEXT, download TEXT, "
             "srb_pkg_size TEXT, srb_pkg_ver TEXT, srb_pkg_file TEXT, avail TEXT, image_name TEXT, image_url TEXT, "
             "ctime TEXT, local_time TEXT, p_mdd_name TEXT, p_mdd_id TEXT, filesize TEXT, is_temp TEXT)"));
    orv::Json list = orv::Json::array();
    orv::SqliteTransaction transaction(*db);
    for (int i = 0; i < guides; ++i) {
        const std::string id = guideId(i);
        auto insert = db->prepare("insert into book (id, name, avail, srb_pkg_ver) values (?, ?, '1', '2')");
        insert.bindText(1, id).bindText(2, "旧攻略" + id);
        orv::bench::mustSucceed(insert.execute());
        orv::bench::mustSucceed(orv::makeDirectories(TransferCenter::htmlBookPathById(id)));
        // Unsynced: on the main thread each synced write hands a descriptor to the queue of
        // syncs, and 30,000 of them at once passed the process's limit of open files.
        for (int p = 0; p < 3; ++p)
            orv::bench::mustSucceed(orv::writeFileAtomically(
                TransferCenter::htmlBookPathById(id) + "/page" + std::to_string(p) + ".html", std::string(4096, 'x'),
                0644, orv::FileSync::None));
        // A full record ("data_type" "0"), as the service sends: the catalog keeps only such.
        list.push_back({{"id", id}, {"data_type", "0"}, {"title", "攻略" + id}, {"ver", "2"},
                        {"file", "http://x/" + id + ".zip"}});
    }
    orv::bench::mustSucceed(transaction.commit());
    // In place of the sample content's handler of the path, which knows only its own guides.
    auto reply = std::make_shared<const std::string>(
        orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}}}}.dump());
    service.on("", "/nb/orvianta/book.php",
               [reply](const orv::test::ServiceRequest&, orv::test::ServiceReply& out) { out.body = *reply; });
}

void BM_Migrate(benchmark::State& state) {
    const int guides = static_cast<int>(state.range(0));
    static orv::test::SampleService sample;
    static bool started = [] {
        sample.service.setVerifySignatures(false);
        if (!sample.start(orv::Bundle::mainBundle())) return false;
        auto& bundle = orv::Bundle::mainBundle();
        orv::sdk::KSVHttpEngine::setApiHost(sample.service.baseUrl());
        bundle.setInfoValue(orv::info_keys::kLoginHost, sample.service.baseUrl());
        auto& env = *orv::sdk::KSVSdkEnvironment::sharedInstance();
        env.setConsumerKey(bundle.infoString(orv::info_keys::kConsumerKey));
        env.setConsumerSecret(bundle.infoString(orv::info_keys::kConsumerSecret));
        return true;
    }();
    if (!started) {
        state.SkipWithError("the local service did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
        orv::bench::mustSucceed(db->exec("delete from t_book_down"));
        orv::bench::mustSucceed(orv::store::CacheDB::setValue(std::nullopt, orv::guides::kDataTransferredKey));
        orv::bench::mustSucceed(orv::removeItem(orv::Sandbox::workshopDirectory() + "/down"));
        oldTree(sample.service, guides);
        state.ResumeTiming();
        auto center = std::make_shared<orv::guides::TransferCenter>();
        bool done = false, ok = false;
        center->transferWithCompletion([&](bool success, const orv::ErrorPtr&) {
            done = true;
            ok = success;
        });
        orv::RunLoop::main().runUntil([&] { return done; }, 60);
        if (!ok) {
            state.SkipWithError("the migration failed");
            break;
        }
        state.PauseTiming();
        const int64_t migrated = installedGuides();
        state.ResumeTiming();
        if (migrated != guides) {
            state.SkipWithError(("the migration installed " + std::to_string(migrated) + " of the " +
                                 std::to_string(guides) + " guides")
                                    .c_str());
            break;
        }
    }
}
BENCHMARK(BM_Migrate)->Arg(kGuides)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Migrate)->Arg(kCatalogScale)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::runInTemporaryHome(argc, argv, ORV_BENCH_RESOURCES_DIR, [] {
        setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
        orv::bench::mustSucceed(orv::Sandbox::prepare());
        orv::RunLoop::main();
        // The items the lists are read into (BookItem) are classes of the store's registry.
        orv::store::orv_store_registerAll();
        // The guide screens before the frame, whose screen registry names them; stand-ins for
        // the other layers' screens.
        orv::guides::orv_guides_registerAll();
        orv::app::registerMissingScreenStandIns();
        orv::app::orv_app_frame_registerAll();
        orv::store::DataCenter::defaultCenter().initStrorageStruct();
    });
}
