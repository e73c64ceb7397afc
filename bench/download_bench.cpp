// Guide packages fetched over loopback by the download manager (three ranges per file, real
// temporary files, the resume record) and, in the same iteration, by the curl program, from
// two servers: the local service's ranged file server and nginx (sendfile on, its own
// configuration on a free port; skipped when nginx is not installed). One 256 MB package, one
// 64 MB package, three 64 MB packages at once, and one 1 KB file.
//
// Each side's time runs from the moment it is asked to fetch until its files are complete,
// its own start-up included: the manager is made inside the timed part, as the curl process
// is started inside it.
//
// Both servers run in processes of their own, so that neither their memory nor their threads
// count against the downloader: nginx, and this program started anew as the local service's
// file server. The reported time is the manager's; the counters give both
// throughputs, their ratio (ours / curl's), the body bytes each side made the server send
// beyond the files' size (in percent: a split range whose connection streams on past its new
// end shows here), the manager's peak memory above what the process held before the download
// (VmHWM after resetting it through /proc/self/clear_refs), curl's peak resident size
// (getrusage of the reaped children), the whole process's peak, and the CPU seconds per GB of
// both sides. Each case has its goal as a counter `goal_<case>`, the measured figure over the
// goal's (1 or more when met): at least curl's throughput for one package of 256 MB or 64 MB,
// 0.9 of it for three at once, and at most 1.3 times curl's time for the 1 KB file.
//
// Packages and downloads live under TMPDIR. On a disk shared with busy neighbours the figures
// swing widely (every fsync of the file system waits for its journal, and the manager syncs
// its temporary file before a resume record that claims new bytes, at most every 2 s);
// TMPDIR=/dev/shm compares the transfer paths alone.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PeakMemory.h"
#include "StartAnew.h"
#include "guides/download/KSVDownloadManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "support/service/RangeFiles.h"
#include "MustSucceed.h"

using namespace orv::guides;

namespace {

constexpr uint64_t kMB = 1024 * 1024;
constexpr uint64_t kSmallFile = 1024;

std::string gHome;   // this process's sandbox, removed at the end
std::string gFiles;  // the served packages
int gRun = 0;

// One file server in a child process: its port, and the body bytes it sent since last asked.
struct Server {
    std::string name;
    int port = 0;
    pid_t pid = -1;
    std::function<uint64_t()> takeBytesSent;
    std::function<void()> stop;
};
Server gLocal, gNginx;

std::string url(const Server& server, const std::string& name) {
    std::string path;
    for (char c : name) path += c == ' ' ? std::string("%20") : std::string(1, c);
    return "http://127.0.0.1:" + std::to_string(server.port) + "/files/" + path;
}

// Pseudorandom bytes (so nothing on the way can shrink them), written in blocks of up to 1 MB.
bool writePackage(const std::string& path, uint64_t size, uint64_t seed) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const uint64_t blockSize = std::min(size, kMB);
    std::vector<uint64_t> block(blockSize / 8);
    uint64_t x = seed;
    for (uint64_t written = 0; written < size; written += blockSize) {
        for (auto& v : block) {
            x += 0x9e3779b97f4a7c15ULL;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            v = z ^ (z >> 31);
        }
        if (std::fwrite(block.data(), 1, blockSize, out) != blockSize) {
            std::fclose(out);
            return false;
        }
    }
    return std::fclose(out) == 0;
}

// Reads its figure until two readings a little apart agree: a connection that the client
// closed may still be draining into the socket for a moment.
uint64_t settledBytes(const std::function<uint64_t()>& read) {
    uint64_t total = read();
    for (int quiet = 0, i = 0; quiet < 3 && i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        uint64_t more = read();
        quiet = more ? 0 : quiet + 1;
        total += more;
    }
    return total;
}

// The child's part that serves the packages: the folder and the files' names follow it.
constexpr const char* kFileServer = "file-server";

// In the child: the local service's file server on the packages. It reports "port <port>",
// then answers each byte on its standard input with "sent <bytes>", the body bytes it sent
// since the last answer, until its input ends.
int serveFiles(const std::string& folder, const std::vector<std::string>& names) {
    orv::test::RangeFiles files;
    for (const auto& name : names) files.putFile(name, orv::joinPath(folder, name));
    const int port = files.start() ? files.port() : 0;
    if (!orvbench::report("port", {double(port)}) || port == 0) return 1;
    char c;
    for (ssize_t n; (n = read(STDIN_FILENO, &c, 1)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || !orvbench::report("sent", {double(files.takeBodyBytesSent())})) break;
    }
    files.stop();
    return 0;
}

// Starts the local service's file server, this program anew; it answers until its input
// closes.
bool startLocalServer(const std::vector<std::string>& names) {
    std::vector<std::string> args{gFiles};
    args.insert(args.end(), names.begin(), names.end());
    const orvbench::AnewChild child = orvbench::startAnew(orvbench::childArguments(kFileServer, args), {}, true);
    if (child.pid < 0) return false;
    const int command = child.input, reply = child.reports;
    const pid_t pid = child.pid;
    auto pending = std::make_shared<std::string>();
    gLocal.name = "local";
    gLocal.pid = pid;
    gLocal.takeBytesSent = [command, reply, pending] {
        std::string line;
        std::vector<double> sent;
        const char c = 'b';
        if (write(command, &c, 1) != 1 || !orvbench::readReportLine(reply, *pending, line, 60) ||
            !orvbench::parseReport(line, "sent", 1, sent))
            return uint64_t{0};
        return uint64_t(sent[0]);
    };
    gLocal.stop = [command, reply, pid] {
        close(command);
        close(reply);
        waitpid(pid, nullptr, 0);
    };
    std::string line;
    std::vector<double> port;
    if (!orvbench::readReportLine(reply, *pending, line, 60) || !orvbench::parseReport(line, "port", 1, port)) return false;
    gLocal.port = int(port[0]);
    return gLocal.port > 0;
}

// A loopback port that was free a moment ago.
int freePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

std::string findNginx() {
    for (const char* path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

// Body bytes of the access-log lines written since the last call.
uint64_t readAccessLog(const std::string& path, std::streamoff& offset) {
    std::ifstream in(path);
    in.seekg(offset);
    uint64_t sent = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // a line still being written
        sent += std::strtoull(line.c_str(), nullptr, 10);
        offset = in.tellg();
    }
    return sent;
}

// Starts nginx in the foreground (a child of this process) with a configuration of its own:
// sendfile on, the packages under /files/, an access log of the body bytes sent.
bool startNginx() {
    std::string nginx = findNginx();
    if (nginx.empty()) return false;
    std::string dir = orv::joinPath(gFiles, "nginx");
    orv::bench::mustSucceed(orv::makeDirectories(dir));
    chmod(gFiles.c_str(), 0755);  // its workers may run as another user
    // ...and must pass through the program's own temporary folder above the packages, made
    // for its owner alone.
    const std::filesystem::path above = std::filesystem::path(gFiles).parent_path();
    if (above.filename().string().rfind("orvianta-bench-run-", 0) == 0) chmod(above.c_str(), 0711);
    std::string log = orv::joinPath(dir, "access.log");
    for (int attempt = 0; attempt < 5; ++attempt) {
        int port = freePort();
        std::ofstream conf(orv::joinPath(dir, "nginx.conf"));
        conf << "daemon off;\nworker_processes 2;\npid " << dir << "/nginx.pid;\n"
             << "error_log " << dir << "/error.log;\n"
             << "events { worker_connections 256; }\n"
             << "http {\n  default_type application/octet-stream;\n"
             << "  sendfile on;\n  tcp_nopush on;\n"
             << "  log_format bench '$body_bytes_sent $status \"$http_range\"';\n"
             << "  access_log " << log << " bench;\n"
             << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n"
             << "  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
             << "  scgi_temp_path " << dir << "/scgi;\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n"
             << "    location /files/ { alias " << gFiles << "/; }\n  }\n}\n";
        conf.close();
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execl(nginx.c_str(), "nginx", "-p", dir.c_str(), "-c", (dir + "/nginx.conf").c_str(),
                  (char*)nullptr);
            _exit(127);
        }
        bool up = false;
        for (int i = 0; i < 200 && !up; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // it could not start (port taken?)
            up = accepts(port);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!up) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            continue;
        }
        auto offset = std::make_shared<std::streamoff>(0);
        gNginx.name = "nginx";
        gNginx.port = port;
        gNginx.pid = pid;
        gNginx.takeBytesSent = [log, offset] { return readAccessLog(log, *offset); };
        gNginx.stop = [pid] {
            kill(pid, SIGQUIT);  // graceful: the workers finish, then the master ends
            waitpid(pid, nullptr, 0);
        };
        return true;
    }
    return false;
}

// CPU seconds (user and system) of this process, or of its reaped children.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Fetch {
    double seconds = -1;  // negative on failure
    uint64_t bytesSent = 0;
    double cpu = 0;
    uint64_t peakKB = 0;
};

// The manager fetches every package at once.
Fetch fetchWithManager(const Server& server, const std::vector<std::string>& names) {
    Fetch f;
    std::string out = orv::joinPath(gHome, "ours");
    orv::bench::mustSucceed(orv::makeDirectories(out));
    server.takeBytesSent();
    uint64_t before = bench::statusKB("VmRSS:");
    bench::resetPeak();
    double cpu = cpuSeconds(RUSAGE_SELF);
    auto begun = std::chrono::steady_clock::now();
    auto manager = KSVDownloadManager::initWithCatalogName("bench" + std::to_string(++gRun));
    std::vector<uint64_t> indexes;
    for (const auto& name : names)
        indexes.push_back(manager->startDownloadFile(
            url(server, name), orv::joinPath(out, name), "bench_" + std::to_string(++gRun)));
    bool done = orv::RunLoop::main().runUntil(
        [&] {
            for (auto i : indexes)
                if (manager->getStateByIndex(i) != KSVDownloadStateFinish) return false;
            return true;
        },
        600);
    double took = seconds(begun);
    f.cpu = cpuSeconds(RUSAGE_SELF) - cpu;
    uint64_t peak = bench::statusKB("VmHWM:");
    f.peakKB = peak > before ? peak - before : 0;
    f.bytesSent = settledBytes(server.takeBytesSent);
    for (size_t i = indexes.size(); i-- > 0;) manager->deleteByIndex(indexes[i], true);
    f.seconds = done ? took : -1;
    return f;
}

// The curl program fetches every package at once, one process each.
Fetch fetchWithCurl(const Server& server, const std::vector<std::string>& names) {
    Fetch f;
    std::string out = orv::joinPath(gHome, "curl");
    orv::bench::mustSucceed(orv::makeDirectories(out));
    server.takeBytesSent();
    double cpu = cpuSeconds(RUSAGE_CHILDREN);
    auto begun = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (const auto& name : names) {
        std::string target = orv::joinPath(out, name);
        std::string source = url(server, name);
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
    f.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
    f.bytesSent = settledBytes(server.takeBytesSent);
    for (const auto& name : names) orv::bench::mustSucceed(orv::removeItem(orv::joinPath(out, name)));
    f.seconds = ok ? took : -1;
    return f;
}

// What a case must reach: `ratio` is the least ratio of throughputs (ours over curl's) that
// meets it.
struct Goal {
    const char* counter;
    double ratio;
};

void runPair(benchmark::State& state, const Server& server, const std::vector<std::string>& names,
             uint64_t size, Goal goal) {
    double ours = 0, theirs = 0, oursCpu = 0, curlCpu = 0;
    uint64_t oursSent = 0, curlSent = 0, peakKB = 0;
    for (auto _ : state) {
        Fetch a = fetchWithManager(server, names);
        Fetch b = fetchWithCurl(server, names);
        if (a.seconds <= 0 || b.seconds <= 0) {
            state.SkipWithError(a.seconds <= 0 ? "the manager's download failed" : "curl failed");
            return;
        }
        state.SetIterationTime(a.seconds);
        ours += a.seconds;
        theirs += b.seconds;
        oursCpu += a.cpu;
        curlCpu += b.cpu;
        oursSent += a.bytesSent;
        curlSent += b.bytesSent;
        peakKB = std::max(peakKB, a.peakKB);
    }
    double bytes = static_cast<double>(size) * static_cast<double>(names.size()) *
                   static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ours_MBps"] = bytes / ours / kMB;
    state.counters["curl_MBps"] = bytes / theirs / kMB;
    state.counters["ratio_to_curl"] = theirs / ours;
    state.counters[goal.counter] = theirs / ours / goal.ratio;
    state.counters["ours_extra_pct"] = (static_cast<double>(oursSent) / bytes - 1) * 100;
    state.counters["curl_extra_pct"] = (static_cast<double>(curlSent) / bytes - 1) * 100;
    state.counters["peak_MB"] = static_cast<double>(peakKB) / 1024.0;
    state.counters["proc_peak_MB"] = static_cast<double>(bench::statusKB("VmHWM:")) / 1024.0;
    // CPU seconds per GB moved: a single network thread against one curl process per file.
    state.counters["ours_cpu_s_per_GB"] = oursCpu / (bytes / (1024.0 * kMB));
    state.counters["curl_cpu_s_per_GB"] = curlCpu / (bytes / (1024.0 * kMB));
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);  // the largest child so far: a curl (the servers are still up)
    state.counters["curl_peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The 64 MB road with a quarter of the bytes of the 256 MB one: peak memory must not follow
// the size.
void registerFor(const Server& server) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        uint64_t size;
        Goal goal;
        int iterations;
    };
    // A 1 KB download takes milliseconds: more rounds for a steadier ratio. Its goal is a time
    // (at most 1.3 times curl's), the same as a throughput of at least 1 / 1.3 of curl's.
    for (const auto& c : {Case{"OnePackage256MB", {"pkg256.zip"}, 256 * kMB, {"goal_256mb", 1.0}, 3},
                          Case{"OnePackage64MB", {"a 64.zip"}, 64 * kMB, {"goal_64mb", 1.0}, 3},
                          Case{"ThreePackages64MB", {"a 64.zip", "b 64.zip", "c 64.zip"}, 64 * kMB,
                               {"goal_three_at_once", 0.9}, 3},
                          Case{"OneFile1KB", {"small 1k.zip"}, kSmallFile, {"goal_1kb", 1 / 1.3}, 30}}) {
        const Server* s = &server;
        auto files = c.files;
        uint64_t size = c.size;
        Goal goal = c.goal;
        benchmark::RegisterBenchmark(("BM_" + server.name + "/" + c.name).c_str(),
                                     [s, files, size, goal](benchmark::State& state) {
                                         runPair(state, *s, files, size, goal);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(c.iterations);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string part = orvbench::childPart(argc, argv);
    if (!part.empty()) {
        // A child: the file server, then its end, without destructors.
        const int status = part == kFileServer && argc >= 3
                               ? serveFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc))
                               : 2;
        std::fflush(nullptr);
        _exit(status);
    }
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "orvianta-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return 2;
    gFiles = templ;
    gHome = templ + "/home";
    orv::bench::mustSucceed(orv::makeDirectories(gHome));
    setenv("ORVIANTA_HOME", gHome.c_str(), 1);
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);

    std::vector<std::string> names = {"pkg256.zip", "a 64.zip", "b 64.zip", "c 64.zip", "small 1k.zip"};
    bool ok = writePackage(orv::joinPath(gFiles, names[0]), 256 * kMB, 1);
    for (size_t i = 1; i + 1 < names.size() && ok; ++i)
        ok = writePackage(orv::joinPath(gFiles, names[i]), 64 * kMB, i + 1);
    ok = ok && writePackage(orv::joinPath(gFiles, names.back()), kSmallFile, 5);
    ok = ok && startLocalServer(names);
    bool nginx = ok && startNginx();
    int rc = 1;
    if (ok) {
        if (!nginx) std::fprintf(stderr, "nginx is not installed or did not start: its runs are left out\n");
        orv::bench::mustSucceed(orv::Sandbox::prepare());
        registerFor(gLocal);
        if (nginx) registerFor(gNginx);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        rc = 0;
    } else {
        std::fprintf(stderr, "cannot prepare the packages or the file server\n");
    }
    if (gNginx.stop) gNginx.stop();
    if (gLocal.stop) gLocal.stop();
    std::error_code ec;
    fs::remove_all(templ, ec);
    return rc;
}
