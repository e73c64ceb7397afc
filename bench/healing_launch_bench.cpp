// A launch that heals the catalog: a home whose download list holds 100,000 guides, one leaf of
// that table torn (its cell pointers overwritten, as a write cut short leaves them) and the
// catalog marked unsound by an earlier run's check, so that the launch sets it aside and makes
// it anew on the main thread before its first frame; against the same home undamaged, started
// in turn with it in the same run. For each: the first drawn frame (ms from the launch call),
// the peak resident memory at that frame and after 3 s more of the main loop, and the syncs the
// main thread made by the first frame. For the healing: its time from the copy's making to the
// copy in the store's place, the time of its syncs (the copy's file, its rename, its folder:
// the disk's write of the copy, on the main thread), the part of it spent copying the rows, and
// the rows it kept.
//
// Each iteration starts this program anew twice as fresh processes, on copies of the prepared
// homes written to the disk before the start (discovery_home, as guides_launch_bench does).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/ui/ScreenRenderer.h"
#include "support/StoreDamage.h"
#include "support/service/SampleService.h"
#include "MainLoopProbe.h"
#include "PeakMemory.h"
#include "Percentile.h"
#include "discovery_home/PreparedHomeLaunch.h"

namespace {

using orvbench::msSince;
using Clock = std::chrono::steady_clock;

constexpr int kGuides = 100000;
constexpr double kWatchSeconds = 3;
constexpr const char* kCatalog = "/Library/workshop/maindb.sqlite";

// The catalog's healing as its steps are told on the thread that heals (the main thread).
struct CatalogHealing {
    Clock::time_point made, committed, complete, inPlace;
    bool started = false, done = false;
    int64_t rows = 0;
};

// In the child: the first frame (ms), the peak memory then (MB), the main thread's syncs by
// then; the healing's time, its syncs' time (ms) and the rows it kept (0 when it healed
// nothing); the peak memory after the watch (MB); the time the healing took to copy the rows
// into the copy and commit them (ms). A negative first figure on a failure.
std::vector<double> launchAndWatch(const std::string& url) {
    static CatalogHealing healing;
    orv::setHealingStepObserver([](orv::HealingStep step, const std::string& path) {
        // The catalog's path, or its copy's for a row copied into it.
        if (path.find(kCatalog) == std::string::npos) return;
        switch (step) {
            case orv::HealingStep::CopyMade:
                healing.started = true;
                healing.made = Clock::now();
                break;
            case orv::HealingStep::RowCopied: ++healing.rows; break;
            case orv::HealingStep::CopyCommitted: healing.committed = Clock::now(); break;
            case orv::HealingStep::CopyComplete: healing.complete = Clock::now(); break;
            case orv::HealingStep::InPlace:
                healing.done = true;
                healing.inPlace = Clock::now();
                break;
            default: break;
        }
    });
    const uint64_t syncsBefore = orv::fileSyncsOnThisThread();
    const auto start = Clock::now();
    if (!orv::app::pointBundleAtService(url)) return {-1};
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return {-2};
    auto frame = orv::renderKeyWindowScreen(2.0);
    if (!frame || frame->width <= 0) return {-4};
    benchmark::DoNotOptimize(frame->pixels.data());
    const double firstFrame = msSince(start);
    const double syncs = double(orv::fileSyncsOnThisThread() - syncsBefore);
    const double peakAtFrame = double(bench::statusKB("VmHWM:")) / 1024.0;
    orv::setHealingStepObserver({});
    if (healing.started && !healing.done) return {-5};
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    const double healMs = healing.done ? ms(healing.made, healing.inPlace) : 0;
    const double syncMs = healing.done ? ms(healing.committed, healing.complete) : 0;
    orv::RunLoop::main().runUntil([] { return false; }, kWatchSeconds);
    return {firstFrame, peakAtFrame, syncs, healMs, syncMs, double(healing.rows), double(bench::statusKB("VmHWM:")) / 1024.0,
            healing.done ? ms(healing.made, healing.committed) : 0};
}
constexpr size_t kFigures = 8;

// A copy of the prepared home beside it ("<prepared>-torn") whose catalog has a leaf of the
// download list torn and the mark a check of an earlier run leaves (SQLite's quick check of the
// torn file): the rows on that leaf, or a negative number on a failure.
int tornCopyOf(const std::string& prepared, std::string& torn) {
    namespace fs = std::filesystem;
    torn = prepared + "-torn";
    const std::string copy = orvbench::copyOfHome(prepared);
    std::error_code ec;
    if (copy.empty() || (fs::rename(copy, torn, ec), ec)) return -1;
    const std::string catalog = torn + kCatalog;
    const int rows = orv::test::damageMiddleLeafOf(catalog, "t_book_down");
    if (rows <= 0) return -2;
    std::string verdict = "ok";
    if (auto db = orv::SqliteDatabase::open(catalog)) {
        auto check = db->prepare("PRAGMA quick_check");
        if (check.valid() && check.step()) verdict = check.text(0).value_or("ok");
    }
    if (verdict == "ok") return -3;
    if (orv::writeFileAtomically(orv::unsoundMarkPathFor(catalog), "quick check: " + verdict.substr(0, 200))) return -4;
    return rows;
}

void BM_LaunchHealingACatalog(benchmark::State& state) {
    namespace fs = std::filesystem;
    orv::test::SampleService sample;
    const std::string url = orvbench::startSampleService(sample);
    if (url.empty()) return state.SkipWithError("the local service did not start");
    std::string failure;
    const std::string prepared = orvbench::preparedHome(url, {std::to_string(kGuides)}, failure);
    if (prepared.empty()) return state.SkipWithError(failure.c_str());
    std::error_code ec;
    const double catalogMB = double(fs::file_size(prepared + kCatalog, ec)) / (1024.0 * 1024.0);
    std::string torn;
    const int tornRows = tornCopyOf(prepared, torn);
    std::vector<std::vector<double>> healed(kFigures), reference(kFigures);
    std::vector<double> extra;
    if (tornRows <= 0) failure = "the catalog could not be torn (" + std::to_string(tornRows) + ")";
    for (auto _ : state) {
        if (!failure.empty()) break;
        std::vector<double> plain, heal;
        if (!orvbench::launchOnCopy(prepared, url, kFigures, plain, failure) ||
            !orvbench::launchOnCopy(torn, url, kFigures, heal, failure))
            break;
        if (plain[5] != 0 || heal[5] == 0) {
            failure = "the undamaged home healed, or the torn one did not";
            break;
        }
        for (size_t i = 0; i < kFigures; ++i) {
            reference[i].push_back(plain[i]);
            healed[i].push_back(heal[i]);
        }
        extra.push_back(heal[0] - plain[0]);
        state.SetIterationTime(heal[0] / 1000.0);
    }
    fs::remove_all(prepared, ec);
    fs::remove_all(torn, ec);
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    using orv::bench::largest;
    using orv::bench::median;
    // Of the launches that healed, and of the reference's ("reference_...").
    const std::pair<std::string, size_t> paired[] = {
        {"first_frame_ms", 0}, {"peak_at_frame_MB", 1}, {"peak_after_3s_MB", 6}};
    for (const auto& [name, figure] : paired) {
        state.counters[name] = median(healed[figure]);
        state.counters["reference_" + name] = median(reference[figure]);
    }
    state.counters["extra_ms"] = median(extra);
    state.counters["main_thread_syncs"] = largest(healed[2]);
    state.counters["reference_main_thread_syncs"] = largest(reference[2]);
    state.counters["heal_ms"] = median(healed[3]);
    state.counters["heal_copy_ms"] = median(healed[7]);
    state.counters["heal_syncs_ms"] = median(healed[4]);
    state.counters["heal_syncs_max_ms"] = largest(healed[4]);
    state.counters["rows_kept"] = median(healed[5]);
    state.counters["rows_torn"] = tornRows;
    state.counters["catalog_MB"] = catalogMB;
}
BENCHMARK(BM_LaunchHealingACatalog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::preparedHomeMain(
        argc, argv,
        [](const std::vector<std::string>& args) {
            return args.size() == 1 ? orvbench::listInstalledGuides(std::atoi(args[0].c_str())) : -2;
        },
        launchAndWatch);
}
