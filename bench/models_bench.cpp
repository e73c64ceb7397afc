// One destination page on the list model road: the reply text parsed as JSON, turned into
// MddItem objects by ListMddModel and written into the catalog database, all on a worker
// thread (the engine's parse thread in the application); the persistent copy then lands on
// the main queue, outside the timing. Reports items per second of wall time.
#include <benchmark/benchmark.h>

#include "BenchHome.h"
#include "platform/foundation/JsonValue.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/KSVJson.h"
#include "store/StoreRegistration.h"
#include "store/db/CatalogDatabase.h"
#include "store/models/ListModels.h"

using namespace orv::sdk;
using namespace orv::store;

namespace {

constexpr int kItems = 500;

std::string destinationReply() {
    orv::Json list = orv::Json::array();
    for (int i = 0; i < kItems; ++i) {
        const std::string id = std::to_string(10000 + i);
        list.push_back({{"id", id},
                        {"name", "目的地" + id},
                        {"p_mddname", "中国"},
                        {"num_want_go", std::to_string(1234 + i)},
                        {"num_mdd", "12"},
                        {"img", "http://img.orvianta.test/mdd/" + id + ".jpg"},
                        {"favorite_status", ""},
                        {"modules_poi", {{{"title", "必去景点"}, {"subtitle", "28个景点"},
                                          {"url", "orvianta://poilist?mddid=" + id}}}}});
    }
    return orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", 1}, {"list", list}}}}.dump();
}

void BM_DestinationPageToItemsAndCatalog(benchmark::State& state) {
    const std::string raw = destinationReply();
    auto model = ListMddModel::managedModelInstance();
    const std::string dataId = model->dataIdOfInland();
    size_t stored = 0;
    for (auto _ : state) {
        std::thread parser([&] {
            auto task = KSVHttpTask::task();
            task->setDataIdentifier(KSVDataIdentifier::identifierOfCategory("ListMddModel", dataId));
            auto json = KSVJson::jsonWithString(raw);
            if (!model->processSuccRawData(raw, json, task)) return;
            stored = task->itemArrayData().size();
        });
        parser.join();
        // The persistent copy is the main queue's work, not the parse step's.
        state.PauseTiming();
        orv::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
        if (stored != static_cast<size_t>(kItems)) state.SkipWithError("the page was not stored");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
// Real time: the work runs on the worker thread, which CPU time of this thread would miss.
BENCHMARK(BM_DestinationPageToItemsAndCatalog)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the road, to see which one moves when the whole does.
void BM_DestinationPageToItems(benchmark::State& state) {
    const std::string raw = destinationReply();
    for (auto _ : state) {
        auto json = KSVJson::jsonWithString(raw);
        auto items = VXRBaseModel::parseModelItemArrayFromJsonArray(
            json->jsonForKey("data")->jsonForKey("list"), "MddItem");
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DestinationPageToItems)->Unit(benchmark::kMillisecond);
void BM_DestinationPageToCatalog(benchmark::State& state) {
    auto json = KSVJson::jsonWithString(destinationReply());
    auto list = json->jsonForKey("data")->jsonForKey("list");
    for (auto _ : state) CacheCenter::cacheJsonListMdd(*list);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DestinationPageToCatalog)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::runInTemporaryHome(argc, argv, nullptr, [] {
        orv::RunLoop::main();
        orv_store_registerAll();
        DataCenter::defaultCenter().initStrorageStruct();
    });
}
