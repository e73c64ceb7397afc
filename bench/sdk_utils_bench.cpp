// The SDK utilities on the hot road of every request: escaping parameters, digests for
// signatures, and parsing a list reply of the size the service sends for one page.
#include <benchmark/benchmark.h>
#include "platform/foundation/JsonValue.h"

#include <string>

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

}  // namespace

BENCHMARK_MAIN();
