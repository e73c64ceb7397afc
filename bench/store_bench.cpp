// The catalog database on its two hot roads: the destination list of a reply written by the
// writer (one connection and one transaction for the list), and places read by identifier
// through the facade (one connection per read). Both report rows per second.
#include <benchmark/benchmark.h>

#include "BenchHome.h"
#include "platform/foundation/JsonValue.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sdk/utils/KSVJson.h"
#include "store/StoreRegistration.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/PoiItem.h"

using namespace orv::sdk;
using namespace orv::store;

namespace {

constexpr int kRows = 1000;

orv::Json records(const char* prefix) {
    orv::Json list = orv::Json::array();
    for (int i = 0; i < kRows; ++i)
        list.push_back({{"id", prefix + std::to_string(10000 + i)},
                        {"name", "北京 " + std::to_string(i)},
                        {"type", std::to_string(i % 3)},
                        {"p_mddname", "中国"},
                        {"img", "http://img.example.invalid/mdd/" + std::to_string(i) + ".jpg"},
                        {"num_want_go", 1234 + i},
                        {"modules_poi", orv::Json::array({{{"title", "故宫"}, {"url", "x"}}})}});
    return list;
}

void BM_WriteDestinationList(benchmark::State& state) {
    KSVJson list(records("m"));
    for (auto _ : state) CacheCenter::cacheJsonListMdd(list);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WriteDestinationList)->Unit(benchmark::kMillisecond);

void BM_ReadPlacesById(benchmark::State& state) {
    CacheCenter::cacheJsonListPoi(KSVJson(records("p")));
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            std::string id = "p";
            id += std::to_string(10000 + i);
            auto poi = CacheCenter::getPoiItem(id);
            benchmark::DoNotOptimize(poi);
            if (!poi) state.SkipWithError("a place was not found");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadPlacesById)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::runInTemporaryHome(argc, argv, nullptr, [] {
        orv_store_registerAll();
        DataCenter::defaultCenter().initStrorageStruct();
    });
}
