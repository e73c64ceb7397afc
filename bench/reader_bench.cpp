// The guide reader:
//   BM_CatalogLoad5000            loading the catalog of an installed guide: reading and
//                                 parsing the catalog file of 5,000 pages (500 chapters of 10
//                                 pages, every page in its own subfolder, as large guides come)
//                                 and building the chapter tree and its lists, every page path
//                                 resolved and checked against the package folder. Goal: under
//                                 50 ms.
//   BM_OpenInstalledGuideToFirstPageDrawn
//                                 from pushing the reader of an installed guide (the sample
//                                 package of the local service, unpacked) to its first page
//                                 drawn on the real engine (loaded, its snapshot taken). The
//                                 engine is started before; "first_open_ms" is the first
//                                 opening, which may still wait for the page process the
//                                 engine keeps for local files to come up; "page_processes"
//                                 and "page_process_MB" are the page processes left after the
//                                 openings (that one) and their resident memory. In the same
//                                 run, the reference: plain WebKitGTK showing the guide's
//                                 first pages in a warm web view ("plain_warm_page_ms"), and
//                                 the ratio of an opening to it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "app/AppFrameRegistration.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRNavigationController.h"
#include "guides/GuidesRegistration.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/reader/VXRChapterItem.h"
#include "guides/reader/VXRCityChapterViewController.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "store/StoreRegistration.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "support/service/GuidePackages.h"
#include "support/service/WebProcesses.h"

// Last: the engine's own headers, for the plain reference.
#include "PlainWebPage.h"
#include "support/screens/ScreenStandInRegistration.h"
#include "MustSucceed.h"

namespace {

struct Package {
    std::string root;
    std::string catalogPath;
    Package() {
        std::string templ = (std::filesystem::temp_directory_path() / "orvianta-reader-bench-XXXXXX").string();
        root = mkdtemp(templ.data()) ? templ : std::filesystem::temp_directory_path().string();
        orv::Json catalog = orv::Json::array();
        for (int c = 0; c < 500; ++c) {
            orv::Json pages = orv::Json::array();
            for (int p = 0; p < 10; ++p)
                pages.push_back({{"title", "第" + std::to_string(p + 1) + "页"},
                                 {"file", "c" + std::to_string(c) + "/页面 " + std::to_string(p) + ".html"}});
            catalog.push_back({{"title", "章节 " + std::to_string(c + 1)}, {"icon", "i.png"}, {"pages", pages}});
        }
        orv::bench::mustSucceed(orv::makeDirectories(root + "/data"));
        catalogPath = root + "/data/catalog.json";
        orv::bench::mustSucceed(orv::writeFileAtomically(catalogPath, catalog.dump()));
    }
    ~Package() { orv::bench::mustSucceed(orv::removeItem(root)); }
};

void BM_CatalogLoad5000(benchmark::State& state) {
    static Package package;
    size_t pages = 0;
    for (auto _ : state) {
        auto parsed = orv::parseJsonContainer(orv::readFile(package.catalogPath).value_or(""));
        auto manager = std::make_shared<orv::guides::VXRChapterItemManager>();
        manager->setIsLocal(true);
        manager->setPackageRoot(package.root);
        manager->loadJsonArr(parsed.get(), package.root + "/data");
        pages = manager->pages().size();
        benchmark::DoNotOptimize(manager);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_CatalogLoad5000)->Unit(benchmark::kMillisecond);

// A home folder with the sample guide installed, a key window with a navigation stack, and the
// engine started.
struct Shelf {
    std::string error;
    std::shared_ptr<orv::UIWindow> window;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
    std::shared_ptr<orv::app::VXRBaseViewController> root;
    const std::string id = "101";

    Shelf() {
        std::string templ = (std::filesystem::temp_directory_path() / "orvianta-reader-home-XXXXXX").string();
        if (!mkdtemp(templ.data())) {
            error = "no home folder";
            return;
        }
        setenv("ORVIANTA_HOME", templ.c_str(), 1);
        setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
        if (!orv::XvfbDisplay::ensure(&error) || !orv::WebEngine::start()) {
            error = "no web engine: " + error;
            return;
        }
        orv::store::orv_store_registerAll();
        orv::guides::orv_guides_registerAll();
        orv::app::registerMissingScreenStandIns();
        orv::app::orv_app_frame_registerAll();
        orv::store::DataCenter::defaultCenter().initStrorageStruct();
        auto package = orv::test::GuidePackages::buildPackage(id, "北京", "3.2");
        auto folder = orv::guides::DownloadBookModel::defaultModel()->bookDownloadPath(id);
        if (!folder) {
            error = "no guide folder";
            return;
        }
        for (const auto& entry : package.entries) {
            const std::string path = *folder + "/pkg/" + entry.name;
            if (orv::makeDirectories(orv::parentDirectory(path)) || orv::writeFileAtomically(path, entry.content)) {
                error = "the package was not unpacked";
                return;
            }
        }
        auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
        orv::Json book = {{"id", id}, {"title", "北京"}, {"ver", "3.2"}};
        if (!db || !orv::store::DBHelper::executeInsertOrUpdateTable(
                       "t_book_down", id, book.dump(), {{"title", "北京"}, {"ver", "3.2"}, {"c_finish", "1"}}, *db)) {
            error = "the guide was not listed";
            return;
        }
        window = std::make_shared<orv::UIWindow>();
        root = std::make_shared<orv::app::VXRBaseViewController>();
        nav = orv::app::VXRNavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        orv::RunLoop::main().runUntilIdle();
    }
};

// One opening: pushes the reader, waits for its first page drawn, closes it; the seconds taken
// to the drawing, or nothing when it was not drawn. `shownUrls` gets the URLs of the first two
// pages.
std::optional<double> openAndClose(Shelf& shelf, std::vector<std::string>* shownUrls = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    auto reader =
        std::make_shared<orv::guides::VXRCityChapterViewController>()->initWithBookID(shelf.id, std::string("北京"));
    shelf.nav->pushViewControllerWithTrigger(shelf.root->triggerAtPoint(std::nullopt, nullptr), reader, false);
    auto drawn = [&] {
        auto page = std::dynamic_pointer_cast<orv::guides::KSVSectionWebView>(reader->scrollView()->curPage());
        return page && page->state() == 2 && page->snapshot();
    };
    if (!orv::RunLoop::main().runUntil(drawn, 60)) return std::nullopt;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (shownUrls) {
        auto next = std::dynamic_pointer_cast<orv::guides::KSVSectionWebView>(reader->scrollView()->nextPage());
        if (!orv::RunLoop::main().runUntil([&] { return next && next->state() == 2; }, 60)) return std::nullopt;
        auto page = std::dynamic_pointer_cast<orv::guides::KSVSectionWebView>(reader->scrollView()->curPage());
        *shownUrls = {page->request(), next->request()};
    }
    shelf.nav->popToRootViewControllerAnimated(false);
    reader.reset();
    orv::RunLoop::main().runUntilIdle();
    return seconds;
}

void BM_OpenInstalledGuideToFirstPageDrawn(benchmark::State& state) {
    static Shelf* shelf = new Shelf();
    if (!shelf->error.empty()) return state.SkipWithError(shelf->error.c_str());
    // The first opening after the engine started, apart: it may still wait for the engine's
    // page process to come up.
    static std::vector<std::string> urls;
    static const std::optional<double> first = openAndClose(*shelf, &urls);
    if (!first) return state.SkipWithError("the first page was not drawn");
    double ours = 0;
    for (auto _ : state) {
        const auto seconds = openAndClose(*shelf);
        if (!seconds) return state.SkipWithError("the first page was not drawn");
        state.SetIterationTime(*seconds);
        ours += *seconds;
    }
    state.counters["first_open_ms"] = 1000.0 * *first;
    // The page processes left once the reader closed: the one kept for local files, which
    // every opening shared.
    const auto processes = orv::test::webPageProcesses();
    uint64_t kb = 0;
    for (int pid : processes) kb += orv::test::residentKB(pid);
    state.counters["page_processes"] = double(processes.size());
    state.counters["page_process_MB"] = double(kb) / 1024.0;
    // In the same run, the reference: plain WebKitGTK showing the guide's first two pages in
    // turn in one warm web view, each loaded until its snapshot is taken.
    bench::PlainWebPage plain;
    for (int i = 0; i < 4; ++i)
        if (!plain.loadAndDraw(urls[size_t(i) % 2])) return state.SkipWithError("plain engine page not drawn");
    double reference = 0;
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!plain.loadAndDraw(urls[size_t(i) % 2])) return state.SkipWithError("plain engine page not drawn");
        reference += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["plain_warm_page_ms"] = 1000.0 * reference / 10;
    state.counters["ratio_to_plain"] = reference > 0 ? ours / double(state.iterations()) / (reference / 10) : 0;
}
BENCHMARK(BM_OpenInstalledGuideToFirstPageDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The engine's process environment, as the program settles it, before any thread.
const bool kEngineEnvironment = (orv::WebEngine::prepareProcessEnvironment(), true);

}  // namespace

BENCHMARK_MAIN();
