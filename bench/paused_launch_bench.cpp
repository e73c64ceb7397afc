// A start of the application on a home whose download list holds many paused guide downloads
// (none, 500, 5,000): the first drawn frame of the discovery home, the longest answer of the
// main loop (the longest a task posted to it from another thread every 5 ms waited to run) in
// the 15 s after that frame, the files the process holds open (the most in those 15 s, against
// the same figure with none paused), and the most downloads running at once with those waiting
// at the end. Goals at 500: the first frame within 50 ms of the home with none, the longest
// answer under 100 ms, and files open bounded by the running downloads (the manager runs three).
//
// Two kinds of paused download, each a benchmark of its own:
//   - paused by the manager (state 4, as when the network went): the launch resumes them;
//   - stopped (state 1, as the user's pause or a killed process leaves them): the activation's
//     check resumes them, 1 s after the launch, on Wi-Fi.
// Each guide has its row in the download list (c_finish 2) and in the catalog, its task in the
// task store, a partial file of 4 KiB and its resume record. The packages are served by a
// server on loopback that takes each connection and never answers, so that a resumed download
// stays running for the whole watch (its probe waits 40 s).
//
// Each iteration starts this program anew as a fresh process on a copy of a prepared home whose
// first run is over (discovery_home).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "guides/download/KSVDownloadDBHelp.h"
#include "guides/download/KSVDownloadManager.h"
#include "guides/download/KSVDownloadTask.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sqlite.h"
#include "platform/ui/ScreenRenderer.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "support/service/SampleService.h"
#include "MainLoopProbe.h"
#include "Percentile.h"
#include "discovery_home/PreparedHomeLaunch.h"

namespace {

namespace fs = std::filesystem;
using orv::guides::KSVDownloadManager;
using orvbench::AnswerProbe;
using orvbench::msSince;

constexpr double kWatchSeconds = 15;
constexpr uint64_t kPackageBytes = 1 << 20;
constexpr uint64_t kPartialBytes = 4096;

std::string guideId(int i) { return std::to_string(400000 + i); }

// Takes every connection and never answers; the connections stay open until it ends.
class SilentServer {
public:
    bool start() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 4096) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                pollfd p{listener_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) held_.push_back(connection);
            }
        });
        return true;
    }
    ~SilentServer() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        for (int fd : held_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;  // the accepting thread's
    std::thread thread_;
};

// In the child: `count` guides in the download pipeline, each with its catalog row, its task
// in the state `state` and what a download that has begun keeps (its package folder, a partial
// file and its resume record).
double listPausedGuides(int count, int32_t state, const std::string& packages) {
    using namespace orv::guides;
    auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
    if (!db) return -20;
    orv::SqliteTransaction transaction(*db);
    KSVDownloadDBHelp store(KSVDownloadManager::storePath());
    const std::string cache = KSVDownloadManager::cachePath();
    const std::string books = orv::joinPath(orv::store::DataCenter::workshopPath(), "down/book_pkg");
    for (int i = 0; i < count; ++i) {
        const std::string id = guideId(i);
        const std::string title = "攻略" + std::to_string(i);
        orv::Json book = {{"id", id},          {"data_type", "0"}, {"title", title}, {"ver", "1"},
                          {"size", std::to_string(kPackageBytes)}, {"mddname", "北京"},
                          {"file", packages + "/" + id + ".zip"}};
        if (!orv::store::DBHelper::executeInsertOrUpdateTable("t_book", id, book.dump(), {}, *db) ||
            !orv::store::DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(2),
                                                              {{"title", title}, {"ver", "1"}, {"c_finish", "2"}}, *db))
            return -21;
        const std::string folder = orv::joinPath(books, id);
        if (orv::makeDirectories(folder)) return -22;
        KSVDownloadItem item;
        item.uuid = id;
        item.state = state;
        item.url = packages + "/" + id + ".zip";
        item.localPath = orv::joinPath(folder, "pkg.zip");
        item.tempPath = orv::joinPath(cache, "pkg.zip-" + id + ".download");
        store.addItem(item);
        std::ofstream(item.tempPath, std::ios::binary) << std::string(kPartialBytes, 'x');
        orv::Plist record = orv::Plist::dictionary();
        record.set("etag", orv::Plist::string("\"" + id + "\""));
        record.set("fileLength", orv::Plist::integer(int64_t(kPackageBytes)));
        orv::Plist ranges = orv::Plist::array();
        ranges.append(orv::Plist::integer(int64_t(kPartialBytes)));
        ranges.append(orv::Plist::integer(int64_t(kPackageBytes - kPartialBytes)));
        record.set("ranges", std::move(ranges));
        std::ofstream(item.tempPath + ".plist", std::ios::binary)
            << KSVDownloadTask::paddedRecord(orv::PropertyList::serialize(record), KSVDownloadTask::kRecordReserve);
    }
    if (!transaction.commit()) return -23;
    if (!db->exec("PRAGMA wal_checkpoint(TRUNCATE)")) return -24;
    KSVDownloadDBHelp::waitForWrites();
    return 0;
}

// The descriptors the process holds open (the listing's own left out).
int openFiles() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(folder);
    return count - 1;
}

// The most a sampler thread saw of `measure` every 20 ms while it lived.
class PeakSampler {
public:
    explicit PeakSampler(int (*measure)())
        : thread_([this, measure] {
              while (!stop_.load()) {
                  peak_.store(std::max(peak_.load(), measure()));
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~PeakSampler() { stopped(); }
    int stopped() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        return peak_.load();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> peak_{0};
    std::thread thread_;
};

// In the child: the first frame (ms from the start), the longest answer in the 15 s after it
// (ms), the files open at the first frame and the most in those 15 s, the most downloads
// running at once and those waiting at the end; a negative first figure on a failure.
std::vector<double> launchAndWatch(const std::string& url) {
    const auto start = std::chrono::steady_clock::now();
    if (!orv::app::pointBundleAtService(url)) return {-1, 0, 0, 0, 0, 0};
    PeakSampler files(openFiles);
    if (!orv::app::launchApplication(orv::app::launchOptionsFor({}))) return {-2, 0, 0, 0, 0, 0};
    auto frame = orv::renderKeyWindowScreen(2.0);
    if (!frame || frame->width <= 0) return {-4, 0, 0, 0, 0, 0};
    benchmark::DoNotOptimize(frame->pixels.data());
    const double firstFrame = msSince(start);
    const double filesAtFrame = openFiles();
    auto manager = KSVDownloadManager::defaultManager();
    auto mostRunning = std::make_shared<size_t>(0);  // main thread only
    double longest = 0;
    {
        AnswerProbe probe([manager, mostRunning] {
            *mostRunning = std::max(*mostRunning, manager->curConcurrentDownloadCount());
        });
        orv::RunLoop::main().runUntil([] { return false; }, kWatchSeconds);
        longest = probe.stopped();
    }
    const double waiting = double(manager->group(orv::guides::KSVDownloadStateWaiting).size());
    return {firstFrame, longest, filesAtFrame, double(files.stopped()), double(*mostRunning), waiting};
}

void BM_LaunchWithPausedDownloads(benchmark::State& state) {
    const int paused = static_cast<int>(state.range(0));
    const auto kind = static_cast<int32_t>(state.range(1));
    orv::test::SampleService sample;
    const std::string url = orvbench::startSampleService(sample);
    if (url.empty()) return state.SkipWithError("the local service did not start");
    SilentServer packages;
    if (!packages.start()) return state.SkipWithError("the package server did not start");
    std::string failure;
    const std::string prepared =
        orvbench::preparedHome(url, {std::to_string(paused), std::to_string(kind), packages.url()}, failure);
    if (prepared.empty()) return state.SkipWithError(failure.c_str());
    const auto figures = orvbench::launchEachIteration(state, prepared, url, 6, failure);
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    using orv::bench::largest;
    using orv::bench::median;
    state.counters["first_frame_ms"] = median(figures[0]);
    state.counters["longest_answer_ms"] = median(figures[1]);
    state.counters["longest_answer_max_ms"] = largest(figures[1]);
    state.counters["files_at_frame"] = median(figures[2]);
    state.counters["files_most"] = largest(figures[3]);
    state.counters["running_most"] = largest(figures[4]);
    state.counters["waiting_end"] = median(figures[5]);
}
// {paused downloads, their state}: 4 paused by the manager, 1 stopped.
BENCHMARK(BM_LaunchWithPausedDownloads)
    ->ArgNames({"paused", "state"})
    ->Args({0, 4})
    ->Args({500, 4})
    ->Args({5000, 4})
    ->Args({500, 1})
    ->Args({5000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return orvbench::preparedHomeMain(
        argc, argv,
        [](const std::vector<std::string>& args) {
            return args.size() == 3 ? listPausedGuides(std::atoi(args[0].c_str()), std::atoi(args[1].c_str()), args[2])
                                    : -2;
        },
        launchAndWatch);
}
