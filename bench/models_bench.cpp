// One destination page on the list model road: the reply text parsed as JSON, turned into
// MddItem objects by ListMddModel and written into the catalog database, all on a worker
// thread (the engine's parse thread in the application); the persistent copy then lands on
// the queue of the copies, outside the timing. Reports items per second of wall time.
//
// A favourite tap with 20,000 kept notes as the main thread sees it: the call that asks for
// the change and the handling of its answer, each beside the reference of the kept list's
// text written on the main thread, which the tap and its answer each cost before the copies
// left it.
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
#include "sdk/engine/KSVHttpRequest.h"
#include "store/db/CacheDB.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"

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
        // The persistent copy is the queue's work, not the parse step's.
        state.PauseTiming();
        VXRBaseModel::waitForPersistentWrites();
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

constexpr int kKeptNotes = 20000;

// The favourite notes: 20,000 of them (7 MB of text), as a list grown by taps holds them.
void keepTwentyThousandNotes() {
    static bool kept = false;
    if (kept) return;
    kept = true;
    orv::Json list = orv::Json::array();
    for (int i = 0; i < kKeptNotes; ++i) {
        const std::string id = std::to_string(100000 + i);
        list.push_back({{"id", id},
                        {"title", "雪后故宫的一天 " + id},
                        {"url", "http://127.0.0.1:9/nb/orvianta/travelnote/" + id + ".html"},
                        {"comment_url", "http://127.0.0.1:9/nb/orvianta/travelnote/" + id + "/comments.html"},
                        {"img", "http://127.0.0.1:9/img/note/" + id + ".jpg"},
                        {"username", "旅行者" + id},
                        {"num_comment", "12"},
                        {"num_favorite", "345"},
                        {"ctime", "2026-12-01"},
                        {"favorite_status", "1"}});
    }
    auto model = ListTravelNoteModel::managedModelInstance();
    model->processCacheData(KSVJson::jsonWithObject(orv::Json{{"list", std::move(list)}, {"has_more", 0}}),
                            model->dataIdOfUserFavorite());
}

std::shared_ptr<TravelNoteItem> tappedNote() {
    return BaseItem::withDictionary<TravelNoteItem>(orv::Json{{"id", "99"}, {"title", "长城脚下"}});
}

// Everything a tap left behind done: the copies written, their answers told.
void settleTap() {
    VXRBaseModel::waitForPersistentWrites();
    orv::RunLoop::main().runUntilIdle();
}

// The request is cancelled before it could go: no service is asked.
std::shared_ptr<KSVHttpRequest> tapWithoutSending(const std::shared_ptr<TravelNoteItem>& note) {
    auto request = UserTravelNoteModel::defaultModel()->requestAdd(note, nullptr);
    if (request) request->cancel();
    return request;
}

void BM_FavouriteTapWith20000KeptNotes(benchmark::State& state) {
    keepTwentyThousandNotes();
    const auto note = tappedNote();
    for (auto _ : state) {
        auto request = tapWithoutSending(note);
        state.PauseTiming();
        if (!request) state.SkipWithError("no request");
        settleTap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FavouriteTapWith20000KeptNotes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_FavouriteAnswerWith20000KeptNotes(benchmark::State& state) {
    keepTwentyThousandNotes();
    const auto note = tappedNote();
    auto favourites = UserTravelNoteModel::defaultModel();
    auto list = favourites->modelOfUserFavorite();
    const std::string dataId = favourites->dataIdOfUserFavorite();
    const auto accepted = KSVJson::jsonWithObject(orv::Json{{"rc", 0}, {"rm", ""}, {"data", orv::Json::object()}});
    for (auto _ : state) {
        state.PauseTiming();
        auto request = tapWithoutSending(note);
        settleTap();
        state.ResumeTiming();
        request->requestCompleteCallback()("", accepted, nullptr);
        state.PauseTiming();
        settleTap();
        if (!favourites->isFavorite("99")) state.SkipWithError("the answer kept nothing");
        list->deleteItemForDataId(dataId, [](const std::shared_ptr<BaseItem>& item, size_t, bool&) {
            return item->stringForKey("id").value_or("") == "99";
        });
        settleTap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FavouriteAnswerWith20000KeptNotes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The reference: the kept list's text made and written on the calling thread.
void BM_FavouriteListWrittenOnTheCallingThread(benchmark::State& state) {
    keepTwentyThousandNotes();
    auto model = ListTravelNoteModel::managedModelInstance();
    const std::string dataId = model->dataIdOfUserFavorite();
    const std::string key = *model->keyOfPersistentCacheForDataId(dataId);
    for (auto _ : state) {
        std::optional<std::string> text;
        {
            std::lock_guard lock(model->dataLock());
            text = model->jsonDataForDataId(dataId)->stringJson();
        }
        if (!CacheDB::setValue(text, key)) state.SkipWithError("the copy was not written");
    }
}
BENCHMARK(BM_FavouriteListWrittenOnTheCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::runInTemporaryHome(argc, argv, nullptr, [] {
        orv::RunLoop::main();
        orv_store_registerAll();
        DataCenter::defaultCenter().initStrorageStruct();
    });
}
