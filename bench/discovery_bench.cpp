// The discovery home from a cold start of the process to its first drawn frame with cached
// content, in milliseconds: the settings read, every layer registered, the launch handler run
// (the discovery tab is the one selected) and the key window drawn into pixels at 2x, with the
// recommendation groups and the banner's advertisements on screen from the key-value cache.
//
// One launch with the network prepares a home folder whose cache holds the groups and the
// advertisements (and whose first run is over, so the welcome tour does not cover the tab);
// then each iteration starts this program anew as a fresh process on a copy of that folder, as
// a person opening the application a second time (the first launch runs in such a process
// too). The child checks that the frame it drew had the cached groups and pages, and reports
// its own time on its channel. Process creation and exit are not counted; the replies of the
// refreshes that the launch starts are not waited for.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "app/AppDelegate.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "support/service/SampleService.h"
#include "discovery_home/DiscoveryHome.h"
#include "StartAnew.h"

namespace {

namespace fs = std::filesystem;

using orvbench::showsCachedContent;

// Seconds to the end of the launch handler in the child (the rest of the time is drawing).
double launchedAt = 0;

// The child's parts: the first launch of a prepared home, and a start to the first frame, each
// at the service given after it, on the home in the environment.
constexpr const char* kPrepareHome = "prepare-home";
constexpr const char* kColdStart = "cold-start";

// Runs a child's part on `home`: its result (negative on a failure), and launchedAt.
double inChild(const std::string& home, const char* part, const std::string& url) {
    std::vector<double> result;
    if (!orvbench::runAnew(orvbench::childArguments(part, {url}),
                           {"ORVIANTA_HOME=" + home, "ORVIANTA_KEYCHAIN=" + home + "/keychain"}, "result", 2, result))
        return result.empty() ? -12 : result[0] < 0 ? result[0] : -12;
    launchedAt = result[1];
    return result[0];
}

double launchToFirstFrame(const std::string& url) {
    const auto start = std::chrono::steady_clock::now();
    if (!orv::app::pointBundleAtService(url)) return -1;
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return -2;
    launchedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto frame = orv::renderKeyWindowScreen(2.0);
    if (!frame || frame->width <= 0) return -4;
    benchmark::DoNotOptimize(frame->pixels.data());
    const double drawn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return showsCachedContent() ? drawn : -5;
}

void BM_DiscoveryColdStartToFirstFrameWithCache(benchmark::State& state) {
    orv::Bundle settings(orv::Bundle::defaultResourcePath(),
                         std::getenv("ORVIANTA_SETTINGS") ? std::getenv("ORVIANTA_SETTINGS") : "");
    orv::test::SampleService sample;
    if (!sample.start(settings)) return state.SkipWithError("the local service did not start");
    const std::string url = sample.baseUrl();
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
    std::string prepared = (fs::temp_directory_path() / "orvianta-discovery-XXXXXX").string();
    if (!mkdtemp(prepared.data())) return state.SkipWithError("no temporary folder");
    const double ready = inChild(prepared, kPrepareHome, url);
    if (ready < 0) {
        fs::remove_all(prepared);
        return state.SkipWithError(("the first launch did not cache the content (" + std::to_string(ready) + ")").c_str());
    }
    double launchedTotal = 0;
    for (auto _ : state) {
        const std::string home = orvbench::copyOfHome(prepared);
        if (home.empty()) return state.SkipWithError("the prepared home could not be copied");
        std::error_code ec;
        const double drawn = inChild(home, kColdStart, url);
        fs::remove_all(home, ec);
        if (drawn < 0) {
            fs::remove_all(prepared, ec);
            return state.SkipWithError(("the start failed in the child (" + std::to_string(drawn) + ")").c_str());
        }
        launchedTotal += launchedAt;
        state.SetIterationTime(drawn);
    }
    // The share of the time spent before drawing: settings, registration, launch, binding.
    if (state.iterations() > 0)
        state.counters["launch_ms"] = 1000.0 * launchedTotal / static_cast<double>(state.iterations());
    std::error_code ec;
    fs::remove_all(prepared, ec);
}
BENCHMARK(BM_DiscoveryColdStartToFirstFrameWithCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    const std::string part = orvbench::childPart(argc, argv);
    if (!part.empty()) {
        // A child: its result and launchedAt, then its end, without destructors.
        if (argc != 3 || (part != kPrepareHome && part != kColdStart)) _exit(2);
        const double result = part == kPrepareHome ? orvbench::prepareDiscoveryHome(argv[2]) : launchToFirstFrame(argv[2]);
        std::fflush(nullptr);
        _exit(orvbench::report("result", {result, launchedAt}) && result >= 0 ? 0 : 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
