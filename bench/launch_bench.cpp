// Cold launch to the first drawn frame of the tab bar, in milliseconds: the settings read, the
// home folder prepared, every layer registered, the launch handler run and the key window
// drawn into pixels at 2x, as `orvianta` starts.
//
// BM_ProgramStartToDiscoveryHomeFrame starts the built `orvianta` program itself, as a person
// does, on a home prepared with the discovery content cached, and stops at its first drawn
// frame that shows the groups (the driver's `frame VXRDiscoveryCell`, its first command): the
// time from the start of the process,
// the peak resident memory of the process and everything below it at that frame, and how
// many processes it had started by then; with no usage-event journal, with one at its bound
// (528 lines, replayed) and with one of 1,000,000 lines (500 MB, set aside unread) left in the
// home, the latter two alternating with launches of the same home without one, whose figures
// they report beside their own and subtract from them.
// BM_ProgramStartBesideAGigabyteLeft does the same with a gigabyte that an earlier run or
// another program left beside a store (a log of random bytes beside the catalog or the cache,
// a sparse mark of damage), paired with launches of the same home without it.
// BM_ProgramVersionOnly is the reference of the same run: the same binary started with
// `--version`, which loads it and exits.
//
// "Cold" means a new process and an empty home folder for every iteration: each iteration
// starts this program anew as a child that has touched no singleton of the application (the
// parent only runs the local service, with its own reading of the settings), and the child
// reports its own time through a pipe. Process creation and exit are not counted; the operating system's file
// cache is warm after the first iteration. Work the launch posts for later (the service
// requests and their replies) is not waited for: the first frame does not wait for it either.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <vector>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include "platform/foundation/JsonValue.h"
#include <string>

#include "OrviantaApp.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sqlite.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "support/service/SampleService.h"
#include "platform/ui/ScreenRenderer.h"
#include "discovery_home/DiscoveryHome.h"
#include "StartAnew.h"

namespace {

// The parts of this program started anew as children (StartAnew.h), each at the service given
// after it, the home in the environment: the first launch of a prepared home, and a cold
// launch that reports its timing.
constexpr const char* kPrepareHome = "prepare-home";
constexpr const char* kColdLaunch = "cold-launch";

// The home's variables for a child, as "NAME=value".
std::vector<std::string> homeVariables(const std::string& home) {
    return {"ORVIANTA_HOME=" + home, "ORVIANTA_KEYCHAIN=" + home + "/keychain"};
}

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
        // Its report "timing <launched> <drawn>".
        std::vector<double> timing{0, -9};
        const bool ran = orvbench::runAnew(orvbench::childArguments(kColdLaunch, {url}), homeVariables(templ),
                                           "timing", 2, timing);
        std::error_code ec;
        fs::remove_all(templ, ec);
        if (!ran || timing[1] < 0) {
            state.SkipWithError(("the launch failed in the child (" + std::to_string(timing[1]) + ")").c_str());
            return;
        }
        launchedTotal += timing[0];
        state.SetIterationTime(timing[1]);
    }
    // The share of the time spent before drawing: settings, folders, registration, launch.
    if (state.iterations() > 0)
        state.counters["launch_ms"] = 1000.0 * launchedTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColdLaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- the program -----------------------------------------------------------------------------

using ProgramClock = std::chrono::steady_clock;

// A kB figure ("VmHWM:", "VmRSS:") of a process's status; 0 when it is gone.
uint64_t statusOf(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtoull(line.c_str() + n, nullptr, 10);
    return 0;
}

// Every process below `pid` (the children of its threads, and theirs).
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::vector<pid_t> work{pid};
    while (!work.empty()) {
        const pid_t p = work.back();
        work.pop_back();
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
            std::ifstream in(task.path() / "children");
            for (pid_t child; in >> child;) {
                found.push_back(child);
                work.push_back(child);
            }
        }
    }
    return found;
}

// This process's environment with the home's variables set, and no display: the program's
// start to its first frame needs none.
std::vector<std::string> programEnvironment(const std::string& home) {
    return orvbench::environmentWith(homeVariables(home), {"DISPLAY"});
}

// Reads the program's output until the line `wanted` (or its end): what came up to that line
// goes to `answer`, what came after stays in `pending`. False when it never came.
bool readUntilLine(int fd, const std::string& wanted, std::string& pending, std::string& answer) {
    std::string& seen = pending;
    for (;;) {
        for (size_t start = 0, end; (end = seen.find('\n', start)) != std::string::npos; start = end + 1)
            if (seen.compare(start, end - start, wanted) == 0) {
                answer = seen.substr(0, end + 1);
                seen.erase(0, end + 1);
                return true;
            }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, size_t(n));
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A usage-event journal of `lines` lines as a run that never reached the collector leaves it:
// each line one recorded event, as the pending list writes it ({"seq":n,"add":[record]}, the
// record as the collector packs a page view), about 500 bytes a line.
bool writeUsageJournal(const std::string& path, int64_t lines) {
    std::FILE* file = std::fopen(path.c_str(), "we");
    if (!file) return false;
    for (int64_t i = 1; i <= lines; ++i)
        std::fprintf(file,
                     "{\"seq\":%lld,\"add\":[{\"basic\":{\"device_type\":\"ios\",\"app_code\":\"com.kestrova.orvianta\","
                     "\"channel_code\":\"AppStore\",\"app_ver\":\"0.1.0\",\"sdk_ver\":\"20131209\",\"launch_guid\":"
                     "\"12CA9796ED37482AA3DD899A810FA76E\",\"open_udid\":\"91f19f3404c0d730c243c9abd3f2d94f7aa158a2\","
                     "\"idfa\":\"\",\"idfv\":\"\",\"event_code\":\"page\",\"event_guid\":\"%032llX\",\"event_time\":"
                     "\"%lld.762752\",\"device_token\":\"\"},\"attr\":{\"start\":\"%lld.762752\",\"name\":"
                     "\"VXRDestinationViewController\",\"duration\":\"12.345678\"}}]}\n",
                     static_cast<long long>(i), static_cast<long long>(i), 1797397499LL + static_cast<long long>(i),
                     1797397499LL + static_cast<long long>(i));
    return std::fclose(file) == 0;
}

struct ProgramLaunch {
    std::string error;      // empty when the program drew the discovery home
    double seconds = 0;     // from the start of the process to its first frame with the groups
    double peakMB = 0;      // peak resident memory of the process and those below it by then
    size_t children = 0;    // processes below it by then
};

// What a launch finds left in its home: laid by `lay` into the home's copy ("" when it was,
// else why not), or nothing.
using LeftInHome = std::function<std::string(const std::string& home)>;

// A copy of `file` at `where` below the home.
LeftInHome copied(const std::string& file, const std::string& where) {
    return [file, where](const std::string& home) {
        std::error_code ec;
        return std::filesystem::copy_file(file, home + where, std::filesystem::copy_options::overwrite_existing, ec)
                   ? std::string()
                   : file + " could not be copied: " + ec.message();
    };
}

// Starts the program on a copy of the prepared home, with what `left` lays in it, up to its
// first frame of the discovery home; then checks the screen and quits it.
ProgramLaunch launchProgramOnce(const std::string& prepared, const LeftInHome& left, const std::string& url) {
    namespace fs = std::filesystem;
    ProgramLaunch result;
    const std::string home = orvbench::copyOfHome(prepared);
    if (home.empty()) return {"the prepared home could not be copied"};
    std::error_code ec;
    if (const std::string failed = left ? left(home) : std::string(); !failed.empty()) {
        fs::remove_all(home, ec);
        return {failed};
    }
    // The copies on the disk before the start, as a file left by an earlier run is: their
    // write-back must not fall in the launch's own syncs.
    ::sync();
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {"no pipe"};
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return {"no pipe"};
    }
    // The first command is waiting before the program starts: it runs at its first turn.
    // The first frame with the cached groups: they come from the catalog after the first turn.
    const std::string commands = "frame VXRDiscoveryCell\n";
    const bool queued = write(in[1], commands.data(), commands.size()) == ssize_t(commands.size());
    const auto start = ProgramClock::now();
    const pid_t pid = queued ? orvbench::spawnProgram(ORV_PROGRAM, {"--service", url}, programEnvironment(home),
                                                      in[0], out[1], orvbench::kNullStream)
                             : -1;
    close(in[0]);
    close(out[1]);
    std::string pending, answer;
    const bool drawn = pid > 0 && readUntilLine(out[0], "ok", pending, answer) &&
                       answer.find("frame ") != std::string::npos;
    result.seconds = std::chrono::duration<double>(ProgramClock::now() - start).count();
    uint64_t peakKB = 0;
    const std::vector<pid_t> below = pid > 0 ? descendants(pid) : std::vector<pid_t>{};
    if (pid > 0) peakKB = statusOf(pid, "VmHWM:");
    for (pid_t child : below) peakKB += statusOf(child, "VmHWM:");
    result.peakMB = double(peakKB) / 1024.0;
    result.children = below.size();
    // The screen was the discovery home with its content.
    const std::string check = "dump\nquit\n";
    const bool asked = write(in[1], check.data(), check.size()) == ssize_t(check.size());
    close(in[1]);
    // The discovery home under its banner (the frame waited for a group's cell; the groups
    // may be reloading from the service's reply by now).
    const bool homeShown = asked && readUntilLine(out[0], "ok", pending, answer) &&
                           answer.find("VXRDiscoveryViewController") != std::string::npos &&
                           answer.find("VXRRecommendBannerView") != std::string::npos;
    close(out[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    fs::remove_all(home, ec);
    if (!drawn || !homeShown) result.error = "the program did not draw the discovery home";
    return result;
}

// A home whose first launch cached the content, in a temporary folder (removed by the caller),
// and the local service's address; "" (the benchmark skipped) when either failed.
std::string preparedHome(benchmark::State& state, orv::test::SampleService& sample, std::string& url) {
    orv::Bundle settings(orv::Bundle::defaultResourcePath(),
                         std::getenv("ORVIANTA_SETTINGS") ? std::getenv("ORVIANTA_SETTINGS") : "");
    namespace fs = std::filesystem;
    std::string prepared = (fs::temp_directory_path() / "orvianta-program-XXXXXX").string();
    if (!mkdtemp(prepared.data())) {
        state.SkipWithError("no temporary folder");
        return {};
    }
    // The first launch, in a process of its own with this one's code, started anew (a fork of
    // this process, which has threads by then, could inherit a lock one of them held): it
    // caches the content.
    const bool started = sample.start(settings);
    url = started ? sample.baseUrl() : std::string();
    std::vector<std::string> env = homeVariables(prepared);
    env.push_back("ORVIANTA_LOOPBACK_ONLY=1");
    std::vector<double> prepared0;
    if (!started || !orvbench::runAnew(orvbench::childArguments(kPrepareHome, {url}), env, "prepared", 1, prepared0)) {
        std::error_code ec;
        fs::remove_all(prepared, ec);
        state.SkipWithError(started ? "the first launch did not cache the content" : "the local service did not start");
        return {};
    }
    return prepared;
}

// Launches of the prepared home with what `left` lays in it (or nothing). With something left,
// each iteration first starts the program on the same home without it, the reference of the
// same run, so that both see the same machine: `extra_ms` is the median of the differences of
// the pairs, `reference_*` the figures of the home without it.
void launchInPairs(benchmark::State& state, const std::string& prepared, const std::string& url,
                   const LeftInHome& left) {
    std::vector<double> times, peaks, referenceTimes, referencePeaks, extra;
    double children = 0;
    std::string error;
    for (auto _ : state) {
        ProgramLaunch reference;
        if (left && (reference = launchProgramOnce(prepared, nullptr, url)).error.empty()) {
            referenceTimes.push_back(reference.seconds);
            referencePeaks.push_back(reference.peakMB);
        }
        const ProgramLaunch launch = launchProgramOnce(prepared, left, url);
        if (!(error = reference.error.empty() ? launch.error : reference.error).empty()) break;
        times.push_back(launch.seconds);
        peaks.push_back(launch.peakMB);
        if (left) extra.push_back(launch.seconds - reference.seconds);
        children += double(launch.children);
        state.SetIterationTime(launch.seconds);
    }
    if (!error.empty()) return state.SkipWithError(error.c_str());
    state.counters["median_ms"] = 1000.0 * median(times);
    state.counters["peak_rss_MB"] = median(peaks);
    state.counters["child_processes"] = children / double(std::max<int64_t>(1, state.iterations()));
    if (left) {
        state.counters["reference_median_ms"] = 1000.0 * median(referenceTimes);
        state.counters["reference_peak_rss_MB"] = median(referencePeaks);
        state.counters["extra_ms"] = 1000.0 * median(extra);
        state.counters["max_peak_rss_MB"] = *std::max_element(peaks.begin(), peaks.end());
    }
}

// What `lay` makes of a prepared home for its launches: what they find left in it (or
// nothing), the files it wrote beside the home (removed with it), and "" or why it failed.
using HomeLaying = std::function<std::string(const std::string& prepared, LeftInHome& left,
                                             std::vector<std::string>& written)>;

// A prepared home, laid out by `lay`, launched in pairs.
void launchLaidHome(benchmark::State& state, const HomeLaying& lay) {
    orv::test::SampleService sample;
    std::string url;
    const std::string prepared = preparedHome(state, sample, url);
    if (prepared.empty()) return;
    LeftInHome left;
    std::vector<std::string> written{prepared};
    if (const std::string failed = lay(prepared, left, written); !failed.empty())
        state.SkipWithError(failed.c_str());
    else
        launchInPairs(state, prepared, url, left);
    std::error_code ec;
    for (const std::string& file : written) std::filesystem::remove_all(file, ec);
}

// range(0): the lines of the usage-event journal the home holds at the start, each launch
// with one paired with one without.
void BM_ProgramStartToDiscoveryHomeFrame(benchmark::State& state) {
    const int64_t lines = state.range(0);
    launchLaidHome(state, [lines](const std::string& prepared, LeftInHome& left, std::vector<std::string>& written) {
        if (lines == 0) return std::string();
        const std::string journal = written.emplace_back(prepared + ".journal");
        if (!writeUsageJournal(journal, lines)) return std::string("the journal could not be written");
        left = copied(journal, "/Library/Preferences/.KSVClick.journal");
        return std::string();
    });
}
BENCHMARK(BM_ProgramStartToDiscoveryHomeFrame)
    ->ArgName("journal_lines")
    ->Arg(0)
    ->Arg(528)  // the most lines of this size the journal's bound (256 KiB) holds: all replayed
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A gigabyte of random bytes, as no log of ours is.
bool writeRandomGigabyte(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "we");
    if (!file) return false;
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    uint64_t x = 0x9E3779B97F4A7C15ull;
    bool written = true;
    for (int i = 0; i < 1024 && written; ++i) {
        for (uint64_t& word : block) {  // xorshift64
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            word = x;
        }
        written = std::fwrite(block.data(), sizeof(uint64_t), block.size(), file) == block.size();
    }
    return std::fclose(file) == 0 && written;
}

// range(0): what an earlier run (or another program) left beside a store of the home's
// workshop, a gigabyte each: 0 a log of random bytes beside maindb.sqlite, 1 the same beside
// cachedb.sqlite, 2 a store's mark of damage (maindb.sqlite.unsound), sparse. Each launch
// with it is paired with one without, as the journal's are.
void BM_ProgramStartBesideAGigabyteLeft(benchmark::State& state) {
    const int64_t what = state.range(0);
    launchLaidHome(state, [what](const std::string& prepared, LeftInHome& left, std::vector<std::string>& written) {
        if (what == 2) {
            left = [](const std::string& home) {
                const std::string mark = home + "/Library/workshop/maindb.sqlite.unsound";
                const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                const bool made = fd >= 0 && ::ftruncate(fd, off_t{1} << 30) == 0;
                if (fd >= 0) ::close(fd);
                return made ? std::string() : std::string("the mark could not be made");
            };
            return std::string();
        }
        const std::string garbage = written.emplace_back(prepared + ".garbage");
        if (!writeRandomGigabyte(garbage)) return std::string("the random bytes could not be written");
        // What the first launch left in the stores' logs is in the files first: the random
        // bytes take the place of no row.
        for (const char* store : {"/Library/workshop/maindb.sqlite", "/Library/workshop/cachedb.sqlite"})
            if (auto db = orv::fileExists(prepared + store) ? orv::SqliteDatabase::open(prepared + store) : nullptr)
                (void)db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        left = copied(garbage, what == 0 ? "/Library/workshop/maindb.sqlite-wal" : "/Library/workshop/cachedb.sqlite-wal");
        return std::string();
    });
}
BENCHMARK(BM_ProgramStartBesideAGigabyteLeft)
    ->ArgName("left")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ProgramVersionOnly(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = ProgramClock::now();
        const pid_t pid = orvbench::spawnProgram(ORV_PROGRAM, {"--version"}, programEnvironment("/nonexistent"),
                                                 orvbench::kNullStream, orvbench::kNullStream, orvbench::kNullStream);
        int status = -1;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError("orvianta --version failed");
        const double elapsed = std::chrono::duration<double>(ProgramClock::now() - start).count();
        times.push_back(elapsed);
        state.SetIterationTime(elapsed);
    }
    state.counters["median_ms"] = 1000.0 * median(times);
}
BENCHMARK(BM_ProgramVersionOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    const std::string part = orvbench::childPart(argc, argv);
    // The first launch of a benchmark's home (its folder from the environment).
    if (part == kPrepareHome && argc == 3)
        return orvbench::prepareDiscoveryHome(argv[2]) == 0 && orvbench::report("prepared", {1}) ? 0 : 1;
    if (part == kColdLaunch && argc == 3) {
        const Timing timing = launchToFirstFrame(argv[2]);
        const bool told = orvbench::report("timing", {timing.launched, timing.drawn});
        _exit(told && timing.drawn >= 0 ? 0 : 1);  // no destructors: the process ends here
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
