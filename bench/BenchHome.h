#pragma once
// The main of a benchmark program that needs a home folder: a new one under the system's
// temporary folder, removed afterwards. `prepare` runs once ORVIANTA_HOME (and, when unset,
// ORVIANTA_RESOURCES) point where they should, before the benchmarks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <stdlib.h>

namespace orvbench {

inline int runInTemporaryHome(int argc, char** argv, const char* resourcesDir,
                              const std::function<void()>& prepare) {
    namespace fs = std::filesystem;
    std::string home = (fs::temp_directory_path() / "orvianta-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 2;
    setenv("ORVIANTA_HOME", home.c_str(), 1);
    if (resourcesDir && !getenv("ORVIANTA_RESOURCES")) setenv("ORVIANTA_RESOURCES", resourcesDir, 1);
    if (prepare) prepare();
    benchmark::Initialize(&argc, argv);
    const bool unknown = benchmark::ReportUnrecognizedArguments(argc, argv);
    if (!unknown) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return unknown ? 1 : 0;
}

}  // namespace orvbench
