// Guide packages fetched from the ranged file server over loopback, by the download manager
// (three ranges per file, real temporary files, the resume record) and, in the same
// iteration, by the curl program; one 256 MB package, one 64 MB package, and three 64 MB
// packages at once.
//
// The file server runs in a process of its own, so that neither its memory nor its threads
// count against the downloader. The reported time is the manager's; the counters give both
// throughputs, their ratio (ours / curl's), the manager's peak memory above what the process
// held before the download (VmHWM after resetting it through /proc/self/clear_refs), and
// curl's peak resident size (getrusage of the reaped children), the whole process's peak, and
// the CPU seconds per GB of both sides.
//
// Packages and downloads live under TMPDIR. On a disk shared with busy neighbours the figures
// swing widely (every fsync of the file system waits for its journal, and the manager syncs
// its temporary file before each resume record); TMPDIR=/dev/shm compares the transfer paths
// alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "guides/download/KSVDownloadManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "support/service/RangeFiles.h"

namespace {

constexpr uint64_t kMB = 1024 * 1024;

std::string gHome;     // this process's sandbox, removed at the end
std::string gFiles;    // the served packages
int gPort = 0;
int gServerPipe = -1;  // closing it stops the server process
pid_t gServer = -1;
int gRun = 0;

std::string url(const std::string& name) {
    std::string path;
    for (char c : name) path += c == ' ' ? std::string("%20") : std::string(1, c);
    return "http://127.0.0.1:" + std::to_string(gPort) + "/files/" + path;
}

// Pseudorandom bytes (so nothing on the way can shrink them), written in 1 MB blocks.
bool writePackage(const std::string& path, uint64_t size, uint64_t seed) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::vector<uint64_t> block(kMB / 8);
    uint64_t x = seed;
    for (uint64_t written = 0; written < size; written += kMB) {
        for (auto& v : block) {
            x += 0x9e3779b97f4a7c15ULL;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            v = z ^ (z >> 31);
        }
        if (std::fwrite(block.data(), 1, kMB, out) != kMB) {
            std::fclose(out);
            return false;
        }
    }
    return std::fclose(out) == 0;
}

// Forks the file server; it answers until the pipe closes.
bool startServer(const std::vector<std::string>& names) {
    int portPipe[2], stopPipe[2];
    if (pipe(portPipe) != 0 || pipe(stopPipe) != 0) return false;
    gServer = fork();
    if (gServer < 0) return false;
    if (gServer == 0) {
        close(portPipe[0]);
        close(stopPipe[1]);
        orv::test::RangeFiles files;
        for (const auto& name : names) files.putFile(name, orv::joinPath(gFiles, name));
        int port = files.start() ? files.port() : 0;
        if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(1);
        char c;
        while (read(stopPipe[0], &c, 1) > 0) {
        }
        files.stop();
        _exit(0);
    }
    close(portPipe[1]);
    close(stopPipe[0]);
    gServerPipe = stopPipe[1];
    bool ok = read(portPipe[0], &gPort, sizeof gPort) == sizeof gPort && gPort > 0;
    close(portPipe[0]);
    return ok;
}

void stopServer() {
    if (gServerPipe >= 0) close(gServerPipe);
    if (gServer > 0) waitpid(gServer, nullptr, 0);
}

// CPU seconds (user and system) of this process, or of its reaped children.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

double gOursCpu = 0, gCurlCpu = 0;

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The manager fetches every package at once; the seconds it took, or a negative on failure.
double fetchWithManager(const std::vector<std::string>& names, uint64_t& peakKB) {
    auto manager = KSVDownloadManager::initWithCatalogName("bench");
    std::string out = orv::joinPath(gHome, "ours");
    orv::makeDirectories(out);
    uint64_t before = bench::statusKB("VmRSS:");
    bench::resetPeak();
    double cpu = cpuSeconds(RUSAGE_SELF);
    auto begun = std::chrono::steady_clock::now();
    std::vector<uint64_t> indexes;
    for (const auto& name : names)
        indexes.push_back(manager->startDownloadFile(
            url(name), orv::joinPath(out, name), "bench_" + std::to_string(++gRun)));
    bool done = orv::RunLoop::main().runUntil(
        [&] {
            for (auto i : indexes)
                if (manager->getStateByIndex(i) != KSVDownloadStateFinish) return false;
            return true;
        },
        600);

    double took = seconds(begun);
    gOursCpu += cpuSeconds(RUSAGE_SELF) - cpu;
    uint64_t peak = bench::statusKB("VmHWM:");
    peakKB = peak > before ? peak - before : 0;
    for (size_t i = indexes.size(); i-- > 0;) manager->deleteByIndex(indexes[i], true);
    return done ? took : -1;
}

// The curl program fetches every package at once, one process each.
double fetchWithCurl(const std::vector<std::string>& names) {
    std::string out = orv::joinPath(gHome, "curl");
    orv::makeDirectories(out);
    double cpu = cpuSeconds(RUSAGE_CHILDREN);
    auto begun = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (const auto& name : names) {
        std::string target = orv::joinPath(out, name);
        std::string source = url(name);
        pid_t child = fork();
        if (child == 0) {
            execlp("curl", "curl", "-s", "-o", target.c_str(), source.c_str(), (char*)nullptr);
            _exit(127);
        }
        children.push_back(child);
    }
    bool ok = true;
    for (pid_t child : children) {
        int status = 0;
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    double took = seconds(begun);
    gCurlCpu += cpuSeconds(RUSAGE_CHILDREN) - cpu;
    for (const auto& name : names) orv::removeItem(orv::joinPath(out, name));
    return ok ? took : -1;
}

void runPair(benchmark::State& state, const std::vector<std::string>& names, uint64_t size) {
    double ours = 0, theirs = 0;
    uint64_t peakKB = 0;
    gOursCpu = gCurlCpu = 0;
    for (auto _ : state) {
        uint64_t peak = 0;
        double a = fetchWithManager(names, peak);
        double b = fetchWithCurl(names);
        if (a <= 0 || b <= 0) {
            state.SkipWithError(a <= 0 ? "the manager's download failed" : "curl failed");
            return;
        }
        state.SetIterationTime(a);
        ours += a;
        theirs += b;
        peakKB = std::max(peakKB, peak);
    }
    double bytes = static_cast<double>(size) * static_cast<double>(names.size()) *
                   static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ours_MBps"] = bytes / ours / kMB;
    state.counters["curl_MBps"] = bytes / theirs / kMB;
    state.counters["ratio_to_curl"] = theirs / ours;
    state.counters["peak_MB"] = static_cast<double>(peakKB) / 1024.0;
    state.counters["proc_peak_MB"] = static_cast<double>(bench::statusKB("VmHWM:")) / 1024.0;
    // CPU seconds per GB moved: a single network thread against one curl process per file.
    state.counters["ours_cpu_s_per_GB"] = gOursCpu / (bytes / (1024.0 * kMB));
    state.counters["curl_cpu_s_per_GB"] = gCurlCpu / (bytes / (1024.0 * kMB));
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);  // the largest child so far: a curl (the server is still up)
    state.counters["curl_peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OnePackage256MB(benchmark::State& state) { runPair(state, {"pkg256.zip"}, 256 * kMB); }
// The same road with a quarter of the bytes: peak memory must not follow the size.
void BM_OnePackage64MB(benchmark::State& state) { runPair(state, {"a 64.zip"}, 64 * kMB); }
void BM_ThreePackages64MB(benchmark::State& state) {
    runPair(state, {"a 64.zip", "b 64.zip", "c 64.zip"}, 64 * kMB);
}

}  // namespace

BENCHMARK(BM_OnePackage256MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OnePackage64MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThreePackages64MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "orvianta-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 2;
    gFiles = templ;
    gHome = templ + "/home";
    orv::makeDirectories(gHome);
    setenv("ORVIANTA_HOME", gHome.c_str(), 1);
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);

    std::vector<std::string> names = {"pkg256.zip", "a 64.zip", "b 64.zip", "c 64.zip"};
    bool ok = writePackage(orv::joinPath(gFiles, names[0]), 256 * kMB, 1);
    for (size_t i = 1; i < names.size() && ok; ++i)
        ok = writePackage(orv::joinPath(gFiles, names[i]), 64 * kMB, i + 1);
    ok = ok && startServer(names);
    int rc = 1;
    if (ok) {
        orv::Sandbox::prepare();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        rc = 0;
    } else {
        std::fprintf(stderr, "cannot prepare the packages or the file server\n");
    }
    stopServer();
    std::error_code ec;
    fs::remove_all(templ, ec);
    return rc;
}
