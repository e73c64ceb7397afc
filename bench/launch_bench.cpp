// Cold launch to the first drawn frame of the tab bar, in milliseconds: the settings read, the
// home folder prepared, every layer registered, the launch handler run and the key window
// drawn into pixels at 2x, as `orvianta` starts.
//
// "Cold" means a new process and an empty home folder for every iteration: each iteration
// forks a child that has touched no singleton of the application (the parent only runs the
// local service, with its own reading of the settings), and the child reports its own time
// through a pipe. Process creation and exit are not counted; the operating system's file
// cache is warm after the first iteration. Work the launch posts for later (the service
// requests and their replies) is not waited for: the first frame does not wait for it either.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "platform/foundation/JsonValue.h"
#include <string>

#include "OrviantaApp.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "support/service/SampleService.h"
#include "platform/ui/ScreenRenderer.h"

namespace {

struct Timing {
    double launched = 0;  // seconds from the start to the end of the launch handler
    double drawn = 0;     // seconds from the start to the drawn frame; negative on failure
};

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// In the child: launch and draw.
Timing launchToFirstFrame(const std::string& serviceUrl) {
    const auto start = std::chrono::steady_clock::now();
    Timing timing;
    if (!orv::app::pointBundleAtService(serviceUrl)) return {0, -1};
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return {0, -2};
    timing.launched = since(start);
    auto window = orv::UIApplication::sharedApplication()->keyWindow();
    if (!window) return {0, -3};
    auto frame = orv::renderKeyWindowScreen(2.0);
    if (!frame || frame->width <= 0) return {0, -4};
    benchmark::DoNotOptimize(frame->pixels.data());
    timing.drawn = since(start);
    return timing;
}

void BM_ColdLaunchToFirstFrame(benchmark::State& state) {
    // The service reads the credentials from a settings object of its own, so that the
    // application's settings are first read inside each child.
    orv::Bundle settings(orv::Bundle::defaultResourcePath(),
                         std::getenv("ORVIANTA_SETTINGS") ? std::getenv("ORVIANTA_SETTINGS") : "");
    orv::test::SampleService sample;
    if (!sample.start(settings)) {
        state.SkipWithError("the local service did not start");
        return;
    }
    const std::string url = sample.baseUrl();
    namespace fs = std::filesystem;
    double launchedTotal = 0;
    for (auto _ : state) {
        std::string templ = (fs::temp_directory_path() / "orvianta-launch-XXXXXX").string();
        if (!mkdtemp(templ.data())) {
            state.SkipWithError("no temporary folder");
            return;
        }
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            setenv("ORVIANTA_HOME", templ.c_str(), 1);
            setenv("ORVIANTA_KEYCHAIN", (templ + "/keychain").c_str(), 1);
            Timing timing = launchToFirstFrame(url);
            ssize_t written = write(pipeFds[1], &timing, sizeof timing);
            _exit(written == sizeof timing ? 0 : 1);  // no destructors: the process ends here
        }
        close(pipeFds[1]);
        Timing timing{0, -9};
        ssize_t got = child > 0 ? read(pipeFds[0], &timing, sizeof timing) : -1;
        close(pipeFds[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        std::error_code ec;
        fs::remove_all(templ, ec);
        if (got != static_cast<ssize_t>(sizeof timing) || timing.drawn < 0) {
            state.SkipWithError(("the launch failed in the child (" + std::to_string(timing.drawn) + ")").c_str());
            return;
        }
        launchedTotal += timing.launched;
        state.SetIterationTime(timing.drawn);
    }
    // The share of the time spent before drawing: settings, folders, registration, launch.
    if (state.iterations() > 0)
        state.counters["launch_ms"] = 1000.0 * launchedTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColdLaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
