// A start of the application signed in, on a home whose kept favourite travel notes number 2 or
// 20,000 (13 MB of text, as a list grown by years of taps holds them): the first drawn frame of
// the discovery home, the longest answer of the main loop (the longest a task posted to it from
// another thread every 5 ms waited to run) in the 3 s after that frame, and the peak resident
// memory of the process by the end of them. Online, the launch refreshes the favourite lists
// from the service meanwhile (the sample account holds a few notes), as every launch signed in
// does; offline (the service's address refuses connections) the kept list stays. Goals at
// 20,000: the first frame within 50 ms of 2 kept, the longest answer under 100 ms, the peak
// memory within 50 MB.
//
// Each iteration starts this program anew as a fresh process on a copy of a prepared home whose
// first run is over and whose account is signed in (discovery_home).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ScreenRenderer.h"
#include "sdk/KSVSdk.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/db/CacheDB.h"
#include "store/models/ListModels.h"
#include "store/models/VXRBaseModel.h"
#include "support/service/LoginFixtures.h"
#include "MainLoopProbe.h"
#include "PeakMemory.h"
#include "Percentile.h"
#include "discovery_home/PreparedHomeLaunch.h"

namespace {

using orvbench::AnswerProbe;
using orvbench::msSince;

constexpr double kWatchSeconds = 3;
// Set in the environment of an offline launch, which is pointed at an address of this machine
// that refuses connections (the discard port, which nothing here serves).
constexpr const char* kOffline = "ORV_BENCH_OFFLINE";
constexpr const char* kRefusingAddress = "http://127.0.0.1:9";

// The kept copy of `count` favourite notes, as the list model writes it: about 665 bytes a note.
std::string keptNotesText(int count) {
    orv::Json list = orv::Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(100000 + i);
        list.push_back({{"id", id},
                        {"title", "雪后故宫的一天 " + id},
                        {"summary", "清晨的太和殿广场空无一人，屋檐上的积雪映着红墙，角楼在护城河边倒映成画，走到御花园时雪又下了起来。"},
                        {"url", "http://127.0.0.1:9/nb/orvianta/travelnote/" + id + ".html"},
                        {"comment_url", "http://127.0.0.1:9/nb/orvianta/travelnote/" + id + "/comments.html"},
                        {"img", "http://127.0.0.1:9/img/note/" + id + ".jpg"},
                        {"user", {{"id", id}, {"name", "旅行者" + id}, {"province", "北京"},
                                  {"logo", "http://127.0.0.1:9/img/user/" + id + ".jpg"}}},
                        {"using_date", "2026-11"},
                        {"mddname", "北京"},
                        {"num_comment", "12"},
                        {"num_favorite", "345"},
                        {"ctime", "2026-12-01"},
                        {"favorite_status", "1"}});
    }
    return orv::Json{{"has_more", 0}, {"list", std::move(list)}}.dump();
}

// In the child, after the first run: the sample account signed in (its favourites fetched and
// kept), then its kept favourite notes replaced by `count` of them.
double signInAndKeepNotes(int count) {
    bool done = false, signedIn = false;
    orv::sdk::KSVSdk::accountLoginWithAccount(orv::test::kFixtureAccount, orv::test::kFixturePassword,
                                              [&](bool success, const auto&, const auto&) {
                                                  signedIn = success;
                                                  done = true;
                                              });
    if (!orv::RunLoop::main().runUntil([&] { return done; }, 30) || !signedIn) return -10;
    // The sign-in's refresh of the favourite lists, and their kept copies.
    orv::RunLoop::main().runUntil([] { return false; }, 2.0);
    orv::store::VXRBaseModel::waitForPersistentWrites();
    auto notes = orv::store::ListTravelNoteModel::managedModelInstance();
    const auto key = notes->keyOfPersistentCacheForDataId(notes->dataIdOfUserFavorite());
    if (!key || !orv::store::CacheDB::setValue(keptNotesText(count), *key)) return -11;
    // The cache's log copied into its file, as the queue of checkpoints leaves it after a list
    // of this size: the launches open the file as a run that ended so finds it.
    orv::waitForSqliteCheckpoints();
    orv::UserDefaults::standardUserDefaults().synchronize();
    return orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin() ? 0 : -12;
}

// In the child: the first frame (ms from the start), the longest answer in the 3 s after it
// (ms) and the peak resident memory by then (MB); a negative first figure on a failure.
std::vector<double> launchAndWatch(const std::string& url) {
    const auto start = std::chrono::steady_clock::now();
    if (!orv::app::pointBundleAtService(std::getenv(kOffline) ? kRefusingAddress : url)) return {-1, 0, 0};
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return {-2, 0, 0};
    auto frame = orv::renderKeyWindowScreen(2.0);
    if (!frame || frame->width <= 0) return {-4, 0, 0};
    benchmark::DoNotOptimize(frame->pixels.data());
    const double firstFrame = msSince(start);
    if (!orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin()) return {-5, 0, 0};
    double longest = 0;
    {
        AnswerProbe probe;
        orv::RunLoop::main().runUntil([] { return false; }, kWatchSeconds);
        longest = probe.stopped();
    }
    return {firstFrame, longest, double(bench::statusKB("VmHWM:")) / 1024.0};
}

void BM_SignedInLaunchWithKeptFavouriteNotes(benchmark::State& state) {
    const int kept = static_cast<int>(state.range(0));
    if (state.range(1)) setenv(kOffline, "1", 1);
    else unsetenv(kOffline);
    orv::test::SampleService sample;
    const std::string url = orvbench::startSampleService(sample);
    if (url.empty()) return state.SkipWithError("the local service did not start");
    std::string failure;
    const std::string prepared = orvbench::preparedHome(url, {std::to_string(kept)}, failure);
    if (prepared.empty()) return state.SkipWithError(failure.c_str());
    const auto figures = orvbench::launchEachIteration(state, prepared, url, 3, failure);
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    using orv::bench::largest;
    using orv::bench::median;
    state.counters["kept_text_bytes"] = double(keptNotesText(kept).size());
    state.counters["first_frame_ms"] = median(figures[0]);
    state.counters["longest_answer_ms"] = median(figures[1]);
    state.counters["longest_answer_max_ms"] = largest(figures[1]);
    state.counters["peak_MB"] = median(figures[2]);
    state.counters["peak_max_MB"] = largest(figures[2]);
}
// {kept notes, offline}
BENCHMARK(BM_SignedInLaunchWithKeptFavouriteNotes)
    ->ArgNames({"kept_notes", "offline"})
    ->Args({2, 0})
    ->Args({20000, 0})
    ->Args({2, 1})
    ->Args({20000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::preparedHomeMain(
        argc, argv,
        [](const std::vector<std::string>& args) { return args.size() == 1 ? signInAndKeepNotes(std::atoi(args[0].c_str())) : -2; },
        launchAndWatch);
}
