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
//
// BM_DiscoveryLaunchWithManyAdvertisements: a launch whose advertisement reply lists 45,839
// advertisements (7 MB of JSON), then the next launch from what the first kept, each a fresh
// process: its peak resident memory (MB), its CPU time (s) and its longest answer, the longest
// a task posted to the main loop from another thread every 5 ms waited to run (ms), from the
// launch's start to 2 s after the banner showed its advertisements. Time is the launch to the
// banner holding them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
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
#include "PeakMemory.h"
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
constexpr const char* kManyAdsLaunch = "many-ads";
constexpr size_t kManyAds = 45839;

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

// The advertisement reply of the many-advertisements launch, as the service sends it.
std::string manyAdsReply(const std::string& url) {
    orv::Json list = orv::Json::array();
    for (size_t i = 0; i < kManyAds; ++i) {
        const std::string id = std::to_string(1000000 + i);
        list.push_back({{"id", id},
                        {"title", "广告" + id + "：冬游北京，故宫雪景"},
                        {"img", url + "/ads/many/" + id + ".jpg"},
                        {"url", "orvianta://mdd?Id=10065&title=%E5%8C%97%E4%BA%AC"},
                        {"ctime", "1417363200"}});
    }
    return orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", 0}, {"list", list}}}}.dump();
}

// Measures, in a child, the launch until the banner holds advertisements and 2 s after: the
// seconds to the banner, the banner's count, its pages' count, peak MB, CPU s, longest answer ms.
std::vector<double> manyAdsLaunch(const std::string& url) {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> longestNs{0};
    // The main loop's answer: how long a task posted to it waits to run.
    std::thread probe([&] {
        while (!stop.load()) {
            auto ran = std::make_shared<std::atomic<bool>>(false);
            const auto sent = std::chrono::steady_clock::now();
            orv::RunLoop::main().post([ran] { ran->store(true); });
            while (!ran->load() && !stop.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - sent).count();
            if (ran->load() && waited > longestNs.load()) longestNs.store(waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> out{-1, 0, 0, 0, 0, 0};
    auto banner = [] {
        auto home = orvbench::discoveryBanner();
        return home && home->adsData().size() > 3 ? home : nullptr;
    };
    if (!orv::app::pointBundleAtService(url)) out[0] = -1;
    else if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) out[0] = -2;
    else if (!orv::RunLoop::main().runUntil([&] { return banner() != nullptr; }, 120)) out[0] = -3;
    else {
        out[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        orv::RunLoop::main().runUntil([] { return false; }, 2.0);
        orv::UserDefaults::standardUserDefaults().synchronize();
        auto shown = banner();
        out[1] = shown ? double(shown->adsData().size()) : 0;
        out[2] = shown ? double(shown->pageScrollView()->dataSource()->numberOfcyclePagingView(*shown->pageScrollView())) : 0;
    }
    stop.store(true);
    probe.join();
    out[3] = double(bench::statusKB("VmHWM:")) / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out[4] = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out[5] = double(longestNs.load()) / 1e6;
    return out;
}

void BM_DiscoveryLaunchWithManyAdvertisements(benchmark::State& state) {
    orv::Bundle settings(orv::Bundle::defaultResourcePath(),
                         std::getenv("ORVIANTA_SETTINGS") ? std::getenv("ORVIANTA_SETTINGS") : "");
    orv::test::SampleService sample;
    if (!sample.start(settings)) return state.SkipWithError("the local service did not start");
    const std::string url = sample.baseUrl();
    auto reply = std::make_shared<const std::string>(manyAdsReply(url));
    sample.service.on("", "/nb/public/ads.php",
                      [reply](const orv::test::ServiceRequest&, orv::test::ServiceReply& out) { out.body = *reply; });
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
    state.counters["reply_mb"] = double(reply->size()) / 1e6;
    for (auto _ : state) {
        std::string home = (fs::temp_directory_path() / "orvianta-many-ads-XXXXXX").string();
        if (!mkdtemp(home.data())) return state.SkipWithError("no temporary folder");
        // The first launch fetches the reply; the second starts from what the first kept.
        for (const char* which : {"first", "cached"}) {
            std::vector<double> result;
            const bool ran = orvbench::runAnew(orvbench::childArguments(kManyAdsLaunch, {url}),
                                               {"ORVIANTA_HOME=" + home, "ORVIANTA_KEYCHAIN=" + home + "/keychain"},
                                               "result", 6, result);
            if (!ran || result.size() < 6 || result[0] < 0) {
                std::error_code ec;
                fs::remove_all(home, ec);
                const std::string why = std::string("the ") + which + " launch failed (" +
                                        (result.empty() ? "no report" : std::to_string(result[0])) + ")";
                return state.SkipWithError(why.c_str());
            }
            const std::string at = std::string(which) + "_";
            state.counters[at + "banner_s"] = result[0];
            state.counters[at + "ads"] = result[1];
            state.counters[at + "pages"] = result[2];
            state.counters[at + "peak_mb"] = result[3];
            state.counters[at + "cpu_s"] = result[4];
            state.counters[at + "longest_answer_ms"] = result[5];
            if (std::string(which) == "first") state.SetIterationTime(result[0]);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }
}
BENCHMARK(BM_DiscoveryLaunchWithManyAdvertisements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const std::string part = orvbench::childPart(argc, argv);
    if (!part.empty()) {
        // A child: its result and launchedAt, then its end, without destructors.
        if (argc != 3 || (part != kPrepareHome && part != kColdStart && part != kManyAdsLaunch)) _exit(2);
        if (part == kManyAdsLaunch) {
            const std::vector<double> measured = manyAdsLaunch(argv[2]);
            std::fflush(nullptr);
            _exit(orvbench::report("result", measured) && measured[0] >= 0 ? 0 : 1);
        }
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
