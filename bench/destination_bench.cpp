// The destination screen:
//   BM_DestinationUrlToFirstFrame  from opening "orvianta://mdd?Id=10065&title=北京" (as another
//                                  application hands it over) to the first frame drawn into
//                                  pixels at 2x with the destination laid out from the catalog
//                                  store's cached item. The service's replies for the
//                                  destination and its weather are held back the whole time, so
//                                  the frame cannot have waited for any request. Counters
//                                  split the time: the opening call, the wait for the laid-out
//                                  grid, the drawing of the frame (milliseconds, means), in time
//                                  and in the main thread's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "app/AppDelegate.h"
#include "app/VXRNavigationController.h"
#include "destinations/VXRDestinationViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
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
        if (!orv::app::launchApplication(orv::app::launchOptionsFor({}), &error)) return;
        // The destination as a list of the service left it in the catalog store.
        orv::Json item = orv::test::sampleDestinations()[0];
        orv::store::CacheCenter::cacheJsonListMdd(orv::sdk::KSVJson(orv::Json::array({item})));
        sample.service.hold("/nb/orvianta/mdd.php");
        sample.service.hold("/nb/public/weather.php");
        orv::RunLoop::main().runUntil([] { return false; }, 1.0);
    }
};

std::shared_ptr<orv::destinations::VXRDestinationViewController> shownDestination() {
    auto nav = orv::app::AppDelegate::sharedInstance()->curNavigationController();
    return nav ? std::dynamic_pointer_cast<orv::destinations::VXRDestinationViewController>(nav->topViewController())
               : nullptr;
}

void BM_DestinationUrlToFirstFrame(benchmark::State& state) {
    static Launched* app = new Launched();
    if (!app->error.empty()) return state.SkipWithError(app->error.c_str());
    auto& application = *orv::UIApplication::sharedApplication();
    // Where the time goes: the opening itself (the push, its usage events), the wait until the
    // grid is laid out, and drawing the frame.
    // Each both in time and in the main thread's CPU time, which a busy machine leaves alone.
    double openMs = 0, layoutMs = 0, drawMs = 0, openCpuMs = 0, layoutCpuMs = 0, drawCpuMs = 0;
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
        openMs += msSince(start);
        const auto opened = std::chrono::steady_clock::now();
        const double cpuOpened = threadCpuMs();
        openCpuMs += cpuOpened - cpuStart;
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
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["open_ms"] = openMs / n;
    state.counters["layout_ms"] = layoutMs / n;
    state.counters["draw_ms"] = drawMs / n;
    state.counters["open_cpu_ms"] = openCpuMs / n;
    state.counters["layout_cpu_ms"] = layoutCpuMs / n;
    state.counters["draw_cpu_ms"] = drawCpuMs / n;
}
BENCHMARK(BM_DestinationUrlToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
