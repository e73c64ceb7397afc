#pragma once
// The frame of the benchmarks that start the application on a prepared home: a child prepares
// the home once (its first run over, then what the benchmark puts in it), and each iteration
// starts a child on a fresh copy of it, which reports its figures. Children are this program
// started anew (StartAnew.h); the main() below hands them their part.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../StartAnew.h"
#include "DiscoveryHome.h"
#include "platform/foundation/Bundle.h"
#include "support/service/SampleService.h"

namespace orvbench {

inline constexpr const char* kPrepareHomePart = "prepare-home";
inline constexpr const char* kLaunchPart = "launch";

// Starts the local service with the sample content (its settings read apart from the
// application's, which each child reads first) and keeps every transfer of the children on this
// machine: the service's address, or "" when it did not start.
inline std::string startSampleService(orv::test::SampleService& sample) {
    orv::Bundle settings(orv::Bundle::defaultResourcePath(),
                         std::getenv("ORVIANTA_SETTINGS") ? std::getenv("ORVIANTA_SETTINGS") : "");
    if (!sample.start(settings)) return {};
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
    return sample.baseUrl();
}

// The home a child prepared against the service at `url`, the benchmark's `args` handed to its
// preparation; "" with `failure` said when it could not be.
inline std::string preparedHome(const std::string& url, const std::vector<std::string>& args, std::string& failure) {
    namespace fs = std::filesystem;
    std::string prepared = (fs::temp_directory_path() / "orvianta-prepared-home-XXXXXX").string();
    if (!mkdtemp(prepared.data())) {
        failure = "no temporary folder";
        return {};
    }
    std::vector<std::string> childArgs{url};
    childArgs.insert(childArgs.end(), args.begin(), args.end());
    std::vector<double> ready;
    if (!runAnew(childArguments(kPrepareHomePart, childArgs),
                 {"ORVIANTA_HOME=" + prepared, "ORVIANTA_KEYCHAIN=" + prepared + "/keychain"}, "result", 1, ready) ||
        ready.empty() || ready[0] < 0) {
        failure = "the home was not prepared (" + (ready.empty() ? std::string("no report") : std::to_string(ready[0])) + ")";
        std::error_code ec;
        fs::remove_all(prepared, ec);
        return {};
    }
    return prepared;
}

// One start on a fresh copy of `prepared` (removed after), written to the disk first: its `count`
// figures, the first of which is negative on a failure; false with `failure` said when it gave
// none.
inline bool launchOnCopy(const std::string& prepared, const std::string& url, size_t count, std::vector<double>& result,
                         std::string& failure) {
    const std::string run = copyOfHome(prepared);
    if (run.empty()) {
        failure = "the prepared home could not be copied";
        return false;
    }
    // The copy on the disk before the start, as a home left by an earlier run is (launch_bench
    // does the same): its write-back must not fall in the launch.
    ::sync();
    const bool ran = runAnew(childArguments(kLaunchPart, {url}),
                             {"ORVIANTA_HOME=" + run, "ORVIANTA_KEYCHAIN=" + run + "/keychain"}, "result", count, result);
    std::error_code ec;
    std::filesystem::remove_all(run, ec);
    if (!ran || result.size() < count || result[0] < 0) {
        failure = "the launch failed (" + (result.empty() ? std::string("no report") : std::to_string(result[0])) + ")";
        return false;
    }
    return true;
}

// One start per iteration of the benchmark on a copy of `prepared`, which is removed after:
// each of the `count` figures as a column over the iterations, the iteration's time being the
// first (ms). A failure ends the iterations, said in `failure`.
inline std::vector<std::vector<double>> launchEachIteration(benchmark::State& state, const std::string& prepared,
                                                            const std::string& url, size_t count, std::string& failure) {
    std::vector<std::vector<double>> columns(count);
    for (auto _ : state) {
        std::vector<double> result;
        if (!launchOnCopy(prepared, url, count, result, failure)) break;
        for (size_t i = 0; i < count; ++i) columns[i].push_back(result[i]);
        state.SetIterationTime(result[0] / 1000.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(prepared, ec);
    return columns;
}

// A child's preparation after the first run: `args` are the benchmark's (after the service's
// URL); 0, or a negative step that failed.
using PrepareHome = std::function<double(const std::vector<std::string>& args)>;
// A child's start against the service at the URL: its figures, the first negative on a failure.
using LaunchHome = std::function<std::vector<double>(const std::string& url)>;

// The main() of such a benchmark: a child runs its part and ends without destructors; the
// benchmark's own run runs the benchmarks.
inline int preparedHomeMain(int argc, char** argv, const PrepareHome& prepare, const LaunchHome& launch) {
    const std::string part = childPart(argc, argv);
    if (!part.empty()) {
        if (part == kPrepareHomePart && argc >= 3) {
            double result = prepareDiscoveryHome(argv[2]);
            if (result >= 0) result = prepare(std::vector<std::string>(argv + 3, argv + argc));
            std::fflush(nullptr);
            _exit(report("result", {result}) && result >= 0 ? 0 : 1);
        }
        if (part == kLaunchPart && argc == 3) {
            const std::vector<double> measured = launch(argv[2]);
            std::fflush(nullptr);
            _exit(report("result", measured) && !measured.empty() && measured[0] >= 0 ? 0 : 1);
        }
        _exit(2);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace orvbench
