// The SDK utilities on the hot road of every request: escaping parameters, digests for
// signatures, and parsing a list reply of the size the service sends for one page; and what
// recording a usage event costs the caller with none and with a full list of events pending,
// and the replay of a usage-event journal at its bound.
#include <benchmark/benchmark.h>
#include "platform/foundation/JsonValue.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "sdk/click/KSVClickPendingList.h"
#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/KSVJson.h"
#include "sdk/utils/KSVJsonUtils.h"

using namespace orv::sdk;

namespace {

// A typical request parameter: a search keyword with blanks, separators and Chinese text.
const std::string kParameter = "北京 故宫博物院 & 天安门广场/攻略 2014-10 travel guide ~v5";

std::string textOfSize(std::size_t size) {
    const std::string piece = "行程第1天：北京-上海 Day 1, 7:30 出发。";
    std::string text;
    while (text.size() + piece.size() <= size) text += piece;
    text.append(size - text.size(), 'x');
    return text;
}

// A list reply as the service sends it: {"rc":0,"rm":"","data":{"list":[...],"has_more":1}}
// with places carrying Chinese names, descriptions and numbers; about 100 KB.
std::string listReply(std::size_t targetBytes) {
    orv::Json list = orv::Json::array();
    std::string text;
    for (int i = 0; text.size() < targetBytes; ++i) {
        list.push_back({
            {"id", std::to_string(10000 + i)},
            {"name", "故宫博物院 " + std::to_string(i)},
            {"name_en", "The Palace Museum"},
            {"address", "北京市东城区景山前街4号"},
            {"desc", "中国明清两代的皇家宫殿，旧称紫禁城，位于北京中轴线的中心，是中国古代宫廷建筑之精华。"},
            {"lat", 39.9163 + i * 1e-4},
            {"lng", 116.3972 - i * 1e-4},
            {"rank", i % 50},
            {"num_comment", 1234 + i},
            {"is_fav", i % 3 == 0},
            {"tags", {"历史", "建筑", "博物馆"}},
            {"thumbnail", "http://images.example.com/poi/" + std::to_string(i) + ".jpeg?w=200&h=150"},
        });
        if (i % 16 == 15) text = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}, {"has_more", 1}}}}.dump();
    }
    return text;
}

void BM_UrlEncodeParameter(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(urlEncode(kParameter));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kParameter.size()));
}
BENCHMARK(BM_UrlEncodeParameter);

// MD5 of a 1 KB text, through its GB 18030 bytes as request signing does.
void BM_Md5EncodeText1KB(benchmark::State& state) {
    std::string text = textOfSize(1024);
    for (auto _ : state) benchmark::DoNotOptimize(md5Encode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Md5EncodeText1KB);

void BM_Md5EncodeBytes1KB(benchmark::State& state) {
    std::string text = textOfSize(1024);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    for (auto _ : state) benchmark::DoNotOptimize(md5Encode(std::span<const uint8_t>(bytes)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Md5EncodeBytes1KB);

void BM_JsonWithData100KB(benchmark::State& state) {
    std::string reply = listReply(100 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(KSVJson::jsonWithData(reply));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_JsonWithData100KB)->Unit(benchmark::kMicrosecond);

// Reading every item of a parsed page through nested wrappers, as a list model does.
void BM_ReadListItems(benchmark::State& state) {
    auto reply = KSVJson::jsonWithData(listReply(100 * 1024));
    auto list = reply->jsonForKey("data")->jsonForKey("list");
    for (auto _ : state) {
        int64_t sum = 0;
        for (std::size_t i = 0; i < list->count(); ++i) {
            auto item = list->jsonAtIndex(i);
            sum += item->intValueForKey("rank") + static_cast<int64_t>(item->stringValueForKey("name").size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["items"] = static_cast<double>(list->count());
}
BENCHMARK(BM_ReadListItems)->Unit(benchmark::kMicrosecond);

// An event record as the collector makes it: device facts, a fresh id and a page view.
orv::Json usageEvent(int64_t n) {
    return orv::Json{{"basic",
                      {{"device_type", "ios"}, {"app_code", "com.orvianta.guide"}, {"channel_code", ""},
                       {"app_ver", "5.0.1"}, {"sdk_ver", "20131209"}, {"launch_guid", "5A0B3C1D2E3F40516273849506A7B8C9"},
                       {"open_udid", "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c"}, {"idfa", ""}, {"idfv", ""},
                       {"event_code", "page"}, {"event_guid", "E" + std::to_string(1000000 + n)},
                       {"event_time", "1418000000.123456"}, {"device_token", ""}}},
                     {"attr", {{"start", "1418000000.123456"}, {"name", "目的地"}, {"duration", "3.500000"}}}};
}

// A new folder under the system's temporary one, for the caller to remove; "" (and the
// benchmark skipped) when none can be made.
std::string benchFolder(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "orvianta-bench-click-XXXXXX").string();
    if (mkdtemp(folder.data())) return folder;
    state.SkipWithError("no temporary folder");
    return {};
}

// One event recorded on the caller's thread, with range(0) events pending (the list's limit is
// 1,000; with 1,000 each new one pushes the oldest out). The folds (the copy into the defaults,
// the defaults file's write and sync) run between rounds, untimed, as they run on their own
// queue in the application.
void BM_RecordUsageEvent(benchmark::State& state) {
    const std::string folder = benchFolder(state);
    if (folder.empty()) return;
    {
        auto defaults = std::make_shared<orv::UserDefaults>(folder + "/orvianta.plist");
        std::vector<std::function<void()>> folds;
        KSVClickPendingList list("KSVClick_NSUserDefaults_key_event_dict_array", 1000, defaults,
                                 [&folds](std::function<void()> fold) { folds.push_back(std::move(fold)); });
        auto runFolds = [&folds] {
            auto due = std::move(folds);
            folds.clear();
            for (auto& fold : due) fold();
        };
        const int64_t pending = state.range(0);
        int64_t n = 0;
        for (; n < pending; ++n) list.add(orv::Json::array({usageEvent(n)}));
        runFolds();
        orv::Json batch = orv::Json::array({usageEvent(n++)});
        for (auto _ : state) {
            list.add(batch);
            state.PauseTiming();
            if (pending == 0) list.remove(batch);
            if (n % 64 == 0) runFolds();
            batch = orv::Json::array({usageEvent(n++)});
            state.ResumeTiming();
        }
        runFolds();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_RecordUsageEvent)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The replay of a usage-event journal at its bound (the most a list writes between two folds) at the list's first use, as the collector's start does it before
// the first frame.
void BM_ReplayJournalAtItsBound(benchmark::State& state) {
    const std::string folder = benchFolder(state);
    if (folder.empty()) return;
    const std::string defaultsPath = folder + "/orvianta.plist";
    std::string journal;
    int64_t lines = 0;
    for (;;) {
        std::string line = "{\"seq\":" + std::to_string(lines + 1) + ",\"add\":[" + usageEvent(lines).dump() + "]}\n";
        if (journal.size() + line.size() > KSVClickPendingList::kMaxJournalBytes) break;
        journal += line;
        ++lines;
    }
    {
        std::FILE* file = std::fopen(KSVClickPendingList::journalPathFor(defaultsPath).c_str(), "we");
        if (!file || std::fwrite(journal.data(), 1, journal.size(), file) != journal.size() || std::fclose(file) != 0) {
            state.SkipWithError("the journal could not be written");
            return;
        }
    }
    size_t held = 0;
    for (auto _ : state) {
        auto defaults = std::make_shared<orv::UserDefaults>(defaultsPath);
        KSVClickPendingList list("KSVClick_NSUserDefaults_key_event_dict_array", 1000, defaults,
                                 [](std::function<void()>) {});  // the journal stays for the next round
        held = list.records().size();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["held"] = static_cast<double>(held);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ReplayJournalAtItsBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
