// A start of the application on a home that holds many installed guides, as a person who keeps
// hundreds or thousands of them opens it: the first drawn frame of the discovery home, then the
// longest answer of the main loop (the longest a task posted to it from another thread every
// 5 ms waited to run) in the 15 s after that frame, and in the 15 s after a return to the
// foreground (the application sent to the background and brought back, on a new calendar day
// so that the day's refresh of the guides runs as it does after a night). Goals, at the 20,000
// guides the catalog keeps: each longest answer under 100 ms, and the first frame within 20 ms
// of the same home with 200 guides.
//
// Each iteration starts this program anew as a fresh process on a copy of a prepared home, whose
// first run is over (discovery_home) and whose download list holds the installed guides (each
// with its record, c_finish 1); the copy is on the disk before the start (synced, as launch_bench
// does), so that its write-back does not fall in the launch. The first frame is timed from the
// launch call in that process, its loading not counted. The launch's day refresh asks the local service for every listed
// guide, which answers each with a record of the same version; the check of paused downloads runs
// 1 s after each activation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "guides/book/DownloadBookModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "support/service/SampleService.h"
#include "MainLoopProbe.h"
#include "Percentile.h"
#include "discovery_home/PreparedHomeLaunch.h"

namespace {

namespace fs = std::filesystem;
using orvbench::AnswerProbe;
using orvbench::msSince;

constexpr double kWatchSeconds = 15;

// In the child: lists `guides` installed guides in the prepared home (the first launch is over),
// and forgets the day's refresh so that the next launch makes it.
double listGuidesForTheRefresh(int guides) {
    if (const double listed = orvbench::listInstalledGuides(guides); listed < 0) return listed;
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.removeObject(orv::guides::kUserBookModelLastUpdateKey);
    defaults.synchronize();
    return 0;
}

// In the child: the first frame (ms from the start), then the longest answers after it and after
// a return to the foreground (ms); a negative first figure on a failure.
std::vector<double> launchAndWatch(const std::string& url) {
    std::vector<double> out{-1, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    if (!orv::app::pointBundleAtService(url)) return out;
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return {-2, 0, 0};
    auto frame = orv::renderKeyWindowScreen(2.0);
    if (!frame || frame->width <= 0) return {-4, 0, 0};
    benchmark::DoNotOptimize(frame->pixels.data());
    out[0] = msSince(start);
    auto& loop = orv::RunLoop::main();
    {
        AnswerProbe probe;
        loop.runUntil([] { return false; }, kWatchSeconds);
        out[1] = probe.stopped();
    }
    auto app = orv::UIApplication::sharedApplication();
    app->setApplicationState(orv::UIApplicationState::Background);
    loop.runUntilIdle();
    // The next morning: the day's refresh is due again.
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.removeObject(orv::guides::kUserBookModelLastUpdateKey);
    {
        AnswerProbe probe;
        app->setApplicationState(orv::UIApplicationState::Active);
        loop.runUntil([] { return false; }, kWatchSeconds);
        out[2] = probe.stopped();
    }
    return out;
}

// The service's answer to the refresh of the guides by id: a record of each guide asked for, of
// the version the list holds.
void answerGuidesById(orv::test::SampleService& sample) {
    sample.service.on("", "/nb/orvianta/book.php", [](const orv::test::ServiceRequest& request, orv::test::ServiceReply& out) {
        std::string ids;
        for (const auto& [name, value] : request.params)
            if (name == "ids") ids = value;
        orv::Json list = orv::Json::array();
        for (size_t at = 0; at < ids.size();) {
            size_t end = ids.find(',', at);
            if (end == std::string::npos) end = ids.size();
            const std::string id = ids.substr(at, end - at);
            if (!id.empty())
                list.push_back({{"id", id}, {"data_type", "0"}, {"title", "攻略" + id}, {"ver", "1"},
                                {"file", "http://127.0.0.1:9/" + id + ".zip"}});
            at = end + 1;
        }
        out.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", list}}}}.dump();
    });
}

void BM_LaunchWithInstalledGuides(benchmark::State& state) {
    const int guides = static_cast<int>(state.range(0));
    orv::test::SampleService sample;
    const std::string url = orvbench::startSampleService(sample);
    if (url.empty()) return state.SkipWithError("the local service did not start");
    answerGuidesById(sample);
    std::string failure;
    const std::string prepared = orvbench::preparedHome(url, {std::to_string(guides)}, failure);
    if (prepared.empty()) return state.SkipWithError(failure.c_str());
    const auto figures = orvbench::launchEachIteration(state, prepared, url, 3, failure);
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    using orv::bench::largest;
    using orv::bench::median;
    state.counters["first_frame_ms"] = median(figures[0]);
    state.counters["after_launch_longest_ms"] = median(figures[1]);
    state.counters["after_launch_longest_max_ms"] = largest(figures[1]);
    state.counters["after_foreground_longest_ms"] = median(figures[2]);
    state.counters["after_foreground_longest_max_ms"] = largest(figures[2]);
}
BENCHMARK(BM_LaunchWithInstalledGuides)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::preparedHomeMain(
        argc, argv,
        [](const std::vector<std::string>& args) { return args.size() == 1 ? listGuidesForTheRefresh(std::atoi(args[0].c_str())) : -2; },
        launchAndWatch);
}
