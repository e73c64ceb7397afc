// The destination screen:
//   BM_DestinationUrlToFirstFrame  from opening "orvianta://mdd?Id=10065&title=北京" (as another
//                                  application hands it over) to the first frame drawn into
//                                  pixels at 2x with the destination laid out from the catalog
//                                  store's cached item, on a home whose first run is over
//                                  (the welcome tour, a window over every screen, is not
//                                  drawn). The service's replies for the destination and its
//                                  weather are held back the whole time, so
//                                  the frame cannot have waited for any request. Counters
//                                  split the time: the opening call, the wait for the laid-out
//                                  grid, the drawing of the frame (milliseconds, means), in time
//                                  and in the main thread's CPU time, and give the opening
//                                  call's medians. The argument is the number of usage events
//                                  waiting for the collector when the openings start: none (the
//                                  collector takes each event as it comes, and each opening
//                                  waits, outside the timing, until the last one's events have
//                                  reached it), or 1,000, the pending list's limit, with the
//                                  collector refusing every upload meanwhile, as a person who
//                                  has not reached the service for a long while has them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "app/AppDelegate.h"
#include "app/VXRNavigationController.h"
#include "app/WelcomeView.h"
#include "destinations/VXRDestinationViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "sdk/click/KSVClick.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
#include "support/service/ClickCollector.h"
#include "support/service/DestinationFixtures.h"
#include "support/service/SampleService.h"

namespace {

constexpr const char* kUrl = "orvianta://mdd?Id=10065&title=%E5%8C%97%E4%BA%AC";

struct Launched {
    std::string error;
    orv::test::SampleService sample;

    Launched() {
        namespace fs = std::filesystem;
        std::string templ = (fs::temp_directory_path() / "orvianta-destination-XXXXXX").string();
        if (!mkdtemp(templ.data())) {
            error = "no home folder";
            return;
        }
        setenv("ORVIANTA_HOME", templ.c_str(), 1);
        setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
        orv::Bundle settings(orv::Bundle::defaultResourcePath(),
                             std::getenv("ORVIANTA_SETTINGS") ? std::getenv("ORVIANTA_SETTINGS") : "");
        if (!sample.start(settings)) {
            error = "the local service did not start";
            return;
        }
        if (!orv::app::pointBundleAtService(sample.service.baseUrl(), &error)) return;
        // A person's second launch: the first run's welcome tour, a window over every screen
        // until it is closed, is over, so the frame is the destination's.
        auto& defaults = orv::UserDefaults::standardUserDefaults();
        defaults.setString(orv::app::kWelcomeVersion, orv::app::kWelcomeFirstRunKey);
        defaults.synchronize();
        if (!orv::app::launchApplication(orv::app::launchOptionsFor({}), &error)) return;
        // The destination as a list of the service left it in the catalog store.
        orv::Json item = orv::test::sampleDestinations()[0];
        orv::store::CacheCenter::cacheJsonListMdd(orv::sdk::KSVJson(orv::Json::array({item})));
        sample.service.hold("/nb/orvianta/mdd.php");
        sample.service.hold("/nb/public/weather.php");
        orv::RunLoop::main().runUntil([] { return false; }, 1.0);
    }
};

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::shared_ptr<orv::destinations::VXRDestinationViewController> shownDestination() {
    auto nav = orv::app::AppDelegate::sharedInstance()->curNavigationController();
    return nav ? std::dynamic_pointer_cast<orv::destinations::VXRDestinationViewController>(nav->topViewController())
               : nullptr;
}

// Leaves `count` usage events waiting for the collector, real records of the collector's own
// making, and the collector answering every upload with `ret` (1 takes the batch, 0 refuses
// it, so that the events the openings record stay waiting too). The pending list's copy into
// the defaults, if any, has ended when it returns. False when the list does not hold them.
bool leaveEventsPending(Launched& app, size_t count) {
    auto click = orv::sdk::KSVClick::sharedInstance();
    if (!click) return false;
    app.sample.clicks->setRet(count > 0 ? 0 : 1);
    click->clearLocalEventDictArray();
    orv::Json batch = orv::Json::array();
    for (size_t i = 0; i < count; ++i)
        batch.push_back(click->packEventDictWithEventCode("bench_pending", orv::Json{{"index", std::to_string(i)}}));
    if (count > 0) click->addEventDictArray2Local(batch);
    orv::RunLoop::main().runUntil([] { return false; }, 1.0);
    return click->localEventDictArray().size() == count;
}

void BM_DestinationUrlToFirstFrame(benchmark::State& state) {
    static Launched* app = new Launched();
    if (!app->error.empty()) return state.SkipWithError(app->error.c_str());
    if (!leaveEventsPending(*app, static_cast<size_t>(state.range(0))))
        return state.SkipWithError("the usage events were not left pending");
    if (auto tour = orv::app::WelcomeView::showingWelcome(); tour && !tour->isHidden())
        return state.SkipWithError("the welcome tour covers the destination");
    auto& application = *orv::UIApplication::sharedApplication();
    // Where the time goes: the opening itself (the push, its usage events), the wait until the
    // grid is laid out, and drawing the frame.
    // Each both in time and in the main thread's CPU time, which a busy machine leaves alone.
    double openMs = 0, layoutMs = 0, drawMs = 0, openCpuMs = 0, layoutCpuMs = 0, drawCpuMs = 0;
    // The opening call of each iteration too: its median is not moved by the few that another
    // process's work on a busy machine lengthens.
    std::vector<double> openEach, openCpuEach;
    auto msSince = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    };
    auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        if (!orv::app::AppDelegate::sharedInstance()->applicationOpenURL(application, kUrl, "com.example.notes",
                                                                          orv::Json()))
            return state.SkipWithError("the link was not opened");
        openEach.push_back(msSince(start));
        openMs += openEach.back();
        const auto opened = std::chrono::steady_clock::now();
        const double cpuOpened = threadCpuMs();
        openCpuEach.push_back(cpuOpened - cpuStart);
        openCpuMs += openCpuEach.back();
        auto laidOut = [] {
            auto screen = shownDestination();
            return screen && screen->item() && screen->scrollView() &&
                   screen->scrollView()->cellForItemAtIndexPath({1, 0});
        };
        if (!orv::RunLoop::main().runUntil(laidOut, 10)) return state.SkipWithError("the destination did not show");
        layoutMs += msSince(opened);
        const auto laid = std::chrono::steady_clock::now();
        const double cpuLaid = threadCpuMs();
        layoutCpuMs += cpuLaid - cpuOpened;
        auto frame = orv::renderKeyWindowScreen(2.0);
        drawMs += msSince(laid);
        drawCpuMs += threadCpuMs() - cpuLaid;
        if (!frame || frame->width <= 0) return state.SkipWithError("no frame was drawn");
        benchmark::DoNotOptimize(frame->pixels.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (app->sample.service.requestCount("/nb/orvianta/mdd.php") == 0 ||
            app->sample.service.heldCount("/nb/orvianta/mdd.php") == 0)
            return state.SkipWithError("the destination request was not held back");
        state.PauseTiming();
        if (auto nav = orv::app::AppDelegate::sharedInstance()->curNavigationController())
            nav->popToRootViewControllerAnimated(false);
        orv::RunLoop::main().runUntilIdle();
        // Without events pending, each opening starts as the last one's have reached the
        // collector.
        if (state.range(0) == 0 &&
            !orv::RunLoop::main().runUntil([] { return orv::sdk::KSVClick::sharedInstance()->localEventDictArray().empty(); }, 10))
            return state.SkipWithError("the usage events did not reach the collector");
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["open_ms"] = openMs / n;
    state.counters["layout_ms"] = layoutMs / n;
    state.counters["draw_ms"] = drawMs / n;
    state.counters["open_cpu_ms"] = openCpuMs / n;
    state.counters["open_median_ms"] = medianOf(openEach);
    state.counters["open_cpu_median_ms"] = medianOf(openCpuEach);
    state.counters["layout_cpu_ms"] = layoutCpuMs / n;
    state.counters["draw_cpu_ms"] = drawCpuMs / n;
    if (auto click = orv::sdk::KSVClick::sharedInstance())
        state.counters["pending_after"] = double(click->localEventDictArray().size());
}
BENCHMARK(BM_DestinationUrlToFirstFrame)
    ->ArgName("pending")
    ->Arg(0)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The application launched above goes on writing on its queues (its usage events' pending
    // list folded into the defaults): those writes end before the run's temporary folder is
    // removed at the exit, or one of them would make the home's folders there again.
    orv::waitForBackgroundWork(60);
    return 0;
}
