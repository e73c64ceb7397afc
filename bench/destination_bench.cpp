// The destination screen:
//   BM_DestinationUrlToFirstFrame  from opening "orvianta://mdd?Id=10065&title=北京" (as another
//                                  application hands it over) to the first frame drawn into
//                                  pixels at 2x with the destination laid out from the catalog
//                                  store's cached item. The service's replies for the
//                                  destination and its weather are held back the whole time, so
//                                  the frame cannot have waited for any request.
#include <benchmark/benchmark.h>

#include <chrono>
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
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!orv::app::AppDelegate::sharedInstance()->applicationOpenURL(application, kUrl, "com.example.notes",
                                                                          orv::Json()))
            return state.SkipWithError("the link was not opened");
        auto laidOut = [] {
            auto screen = shownDestination();
            return screen && screen->item() && screen->scrollView() &&
                   screen->scrollView()->cellForItemAtIndexPath({1, 0});
        };
        if (!orv::RunLoop::main().runUntil(laidOut, 10)) return state.SkipWithError("the destination did not show");
        auto frame = orv::renderKeyWindowScreen(2.0);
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
}
BENCHMARK(BM_DestinationUrlToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
