// Loading the catalog of an installed guide: reading and parsing the catalog file of 5,000
// pages (500 chapters of 10 pages, every page in its own subfolder, as large guides come) and
// building the chapter tree and its lists, every page path resolved and checked against the
// package folder. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "guides/reader/VXRChapterItem.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"

namespace {

struct Package {
    std::string root;
    std::string catalogPath;
    Package() {
        char templ[] = "/tmp/orvianta-reader-bench-XXXXXX";
        root = mkdtemp(templ) ? templ : "/tmp";
        orv::Json catalog = orv::Json::array();
        for (int c = 0; c < 500; ++c) {
            orv::Json pages = orv::Json::array();
            for (int p = 0; p < 10; ++p)
                pages.push_back({{"title", "第" + std::to_string(p + 1) + "页"},
                                 {"file", "c" + std::to_string(c) + "/页面 " + std::to_string(p) + ".html"}});
            catalog.push_back({{"title", "章节 " + std::to_string(c + 1)}, {"icon", "i.png"}, {"pages", pages}});
        }
        orv::makeDirectories(root + "/data");
        catalogPath = root + "/data/catalog.json";
        orv::writeFileAtomically(catalogPath, catalog.dump());
    }
    ~Package() { orv::removeItem(root); }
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

}  // namespace

BENCHMARK_MAIN();
