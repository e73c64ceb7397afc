#include "platform/web/WebEngine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Orphans.h"
#include "platform/foundation/ProcessTable.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/web/WebEngineInternal.h"
#include "platform/web/WebEngineModule.h"

namespace orv {

namespace {

const char kEngineTag[] = "WebEngine";

// How long a start that failed answers that failure before a call tries again (on the
// machine's clock: the display comes back in real time, whatever the application's clock).
constexpr std::chrono::seconds kStartRetryPause{10};

struct EngineState {
    bool tried = false;
    bool started = false;
    std::string error;
    std::chrono::steady_clock::time_point failedAt;
    std::chrono::steady_clock::duration retryPause = kStartRetryPause;
    bool loopbackOnly = false;
    std::string refusingProxy = "http://127.0.0.1:9";
    web_module::Engine* engine = nullptr;
    std::vector<std::function<void()>> whenStarted;
    size_t holds = 0;
    std::vector<std::function<void()>> whenReleased;
};

EngineState& state() {
    static EngineState* s = new EngineState();  // lives as long as the engine's processes
    return *s;
}

// What the engine's libraries read of the environment as they start: software drawing without
// compositing (the machines this runs on have no GPU, and a snapshot of a composited page comes
// back empty), the X toolkit backend, no accessibility bus (nobody reads it on a display without
// a person: the toolkit's bridge stays off, and the web process is given no bus address, where
// it would otherwise look for one and print a warning on every page's process when there is
// none), and pages drawn at the screen's scale, as the phone draws them.
struct EnvironmentSetting {
    const char* name;
    const char* value;
    bool overwrite;
};
constexpr EnvironmentSetting kEngineEnvironment[] = {
    {"WEBKIT_DISABLE_COMPOSITING_MODE", "1", false},
    {"LIBGL_ALWAYS_SOFTWARE", "1", false},
    {"GDK_BACKEND", "x11", true},
    {"NO_AT_BRIDGE", "1", false},
    {"WEBKIT_A11Y_BUS_ADDRESS", "", false},
    {"GDK_SCALE", "2", false},
};

bool loopbackSwitchOn() {
    const char* v = std::getenv("ORVIANTA_LOOPBACK_ONLY");
    return v && std::string(v) == "1";
}

void startEngine(EngineState& s) {
    const std::string library = Sandbox::libraryDirectory();
    const std::string cookies = library + "/Cookies";
    web_module::EngineSetup setup;
    setup.dataDirectory = library + "/WebKit";
    setup.cacheDirectory = Sandbox::cachesDirectory() + "/WebKit";
    setup.cookieFile = cookies + "/cookies.sqlite";
    // The engine's helper processes abort the whole process on folders they cannot write: in
    // a home that cannot be written (a read-only disk) the pages' data, cookies and caches,
    // lives in memory for the run, and pages load all the same.
    for (const std::string& folder : {cookies, setup.dataDirectory, setup.cacheDirectory}) {
        if (makeDirectories(folder) || access(folder.c_str(), W_OK | X_OK) != 0) {
            logWarning(kEngineTag, "cannot write the web data folder " + folder +
                                       ": the pages' cookies and caches are kept in memory in this run");
            setup.inMemory = true;
            break;
        }
    }
    // Without a display of its own the process starts a private X server.
    if (std::string why; !XvfbDisplay::ensure(&why)) {
        s.error = "no X display: " + why;
        return;
    }
    // The engine's module first: one that cannot be loaded (or is refused) starts no toolkit.
    web_module::Engine* engine = web_module::loadEngine(&s.error);
    if (!engine || !web_module::startToolkit(&s.error)) return;
    s.loopbackOnly = loopbackSwitchOn();
    if (s.loopbackOnly) setup.refusingProxy = s.refusingProxy;
    if (!engine->start(setup, &s.error)) return;
    s.engine = engine;
    s.started = true;
    logInfo(kEngineTag, std::string("started") + (s.loopbackOnly ? ", loopback only" : ""));
}

web_module::Engine* startedEngine() { return state().started ? state().engine : nullptr; }

// Whether `name` is `domain` or a name below it.
bool nameWithin(const std::string& name, const std::string& domain) {
    if (name == domain) return true;
    return name.size() > domain.size() && name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
           name[name.size() - domain.size() - 1] == '.';
}

// A cookie of the site `domain`: set for it or below it, or a domain cookie that a request
// to it carries (a site's sign-in cookie is often set for its parent domain).
bool cookieOfSite(const std::string& cookieDomain, const std::string& domain) {
    const bool domainCookie = !cookieDomain.empty() && cookieDomain.front() == '.';
    const std::string name = domainCookie ? cookieDomain.substr(1) : cookieDomain;
    return nameWithin(name, domain) || (domainCookie && nameWithin(domain, name));
}

}  // namespace

namespace web_internal {

void applyToolkitEnvironment() {
    for (const EnvironmentSetting& setting : kEngineEnvironment) setenv(setting.name, setting.value, setting.overwrite);
}

web_module::Engine* engine() { return startedEngine(); }

std::string filterScratchDirectory() {
    const std::string inHome = Sandbox::temporaryDirectory() + "/web-filters";
    if (!makeDirectories(inHome, 0700) && ::access(inHome.c_str(), W_OK | X_OK) == 0) return inHome;
    // Made once, owner-only, under a name nobody else can have taken; removed at the end of the
    // run when it is empty again.
    static char* elsewhere = nullptr;
    if (!elsewhere) {
        std::error_code ec;
        const std::string system = std::filesystem::temp_directory_path(ec).string();
        std::string pattern = (ec ? std::string("/tmp") : system) + "/orvianta-web-filters-XXXXXX";
        if (!::mkdtemp(pattern.data())) return inHome;  // the filter then fails, and says why
        elsewhere = ::strdup(pattern.c_str());
        // The program ends with quick_exit; tests return from main.
        std::at_quick_exit([] { ::rmdir(elsewhere); });
        std::atexit([] { ::rmdir(elsewhere); });
    }
    return elsewhere;
}

namespace {

// Whether any process below `pid` is other than a sandbox, by the table's children of each.
bool holdsAProgram(const std::multimap<int, int>& children, const std::map<int, ProcessEntry>& table, int pid,
                   const std::string& sandboxName, int depth = 0) {
    if (depth > 16) return true;  // deeper than any sandbox goes: not one in the making
    auto [first, last] = children.equal_range(pid);
    for (auto it = first; it != last; ++it) {
        auto child = table.find(it->second);
        if (child == table.end()) continue;
        if (child->second.name != sandboxName || holdsAProgram(children, table, child->first, sandboxName, depth + 1))
            return true;
    }
    return false;
}

// Waits for a killed child, a little at most (it could be in the kernel's hands for a moment).
void reap(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR)) return;  // reaped, here or by its watcher
        ::usleep(10 * 1000);
    }
}

void endUnstartedBwrapSandboxes() { endUnstartedSandboxes("bwrap"); }

}  // namespace

void endUnstartedSandboxes(const char* sandboxName) {
    const pid_t self = ::getpid();
    const OrphanReapingPause killedOnesAreWaitedForHere;
    // Each round kills the sandboxes in the making that are children of this process; one
    // whose first process went comes to this process (it takes in orphans) for the next round.
    for (int round = 0; round < 64; ++round) {
        const auto table = processTable();
        std::multimap<int, int> children;
        for (const auto& [pid, entry] : table) children.emplace(entry.parent, pid);
        bool killed = false;
        auto [first, last] = children.equal_range(self);
        for (auto it = first; it != last; ++it) {
            const int pid = it->second;
            if (table.at(pid).name != sandboxName || holdsAProgram(children, table, pid, sandboxName)) continue;
            if (::kill(pid, SIGKILL) == 0) {
                reap(pid);
                killed = true;
            }
        }
        if (!killed) return;
    }
}

void endUnstartedSandboxesAtExit() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    if (std::string why; !takeInOrphans(&why))
        logWarning(kEngineTag, "cannot take in the orphans of the page processes: " + why);
    std::atexit(endUnstartedBwrapSandboxes);
    std::at_quick_exit(endUnstartedBwrapSandboxes);
}

bool startTried() { return state().tried; }

void whenStarted(std::function<void()> work) {
    if (state().tried) return work();
    state().whenStarted.push_back(std::move(work));
}

void holdPageLoads() { ++state().holds; }

void releasePageLoads() {
    EngineState& s = state();
    if (s.holds == 0 || --s.holds > 0) return;
    auto waiting = std::move(s.whenReleased);
    for (auto& work : waiting) work();
}

void whenPageLoadsMayStart(std::function<void()> work) {
    if (state().holds == 0) return work();
    state().whenReleased.push_back(std::move(work));
}

namespace {
size_t loadsNotHeldScopes = 0;
}  // namespace

LoadsNotHeld::LoadsNotHeld() { ++loadsNotHeldScopes; }
LoadsNotHeld::~LoadsNotHeld() { --loadsNotHeldScopes; }
bool LoadsNotHeld::active() { return loadsNotHeldScopes > 0; }

}  // namespace web_internal

void WebEngine::prepareProcessEnvironment() {
    web_internal::applyToolkitEnvironment();
    // The private X server's display is set when the engine starts, with other threads running.
    // Adding a variable then would move the environment's table while they read it (the C
    // library frees the old one): the entry is made now, empty (as good as none), and later
    // only its value is replaced.
    if (!std::getenv("DISPLAY")) ::setenv("DISPLAY", "", 1);
}

bool WebEngine::start(std::string* error) {
    EngineState& s = state();
    if (!RunLoop::isMainThread()) {
        if (error) *error = "the web engine starts on the main thread only";
        return false;
    }
    // A start that failed (a display that refused for a moment, or was not there yet) is
    // tried again by the first call after the pause; calls within it answer the failure.
    const bool retry = s.tried && !s.started && std::chrono::steady_clock::now() - s.failedAt >= s.retryPause;
    if (!s.tried || retry) {
        s.tried = true;
        web_internal::endUnstartedSandboxesAtExit();
        s.error.clear();
        startEngine(s);
        if (!s.started) {
            s.failedAt = std::chrono::steady_clock::now();
            logWarning(kEngineTag, std::string(retry ? "still cannot start: " : "cannot start: ") + s.error);
        }
        // Those waiting for the engine hear either way (they fail what they held).
        auto waiting = std::move(s.whenStarted);
        for (auto& work : waiting) work();
    }
    if (!s.started && error) *error = s.error;
    return s.started;
}

bool WebEngine::isStarted() { return state().started; }

bool WebEngine::isLoopbackOnly() { return state().loopbackOnly; }

void WebEngine::setRefusingProxyForTesting(const std::string& proxyUri) { state().refusingProxy = proxyUri; }

void WebEngine::setStartRetryPauseForTesting(double seconds) {
    state().retryPause = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

std::string WebEngine::defaultUserAgent() {
    if (!start()) return "";
    return state().engine->defaultUserAgent();
}

// ---- the cookie store ---------------------------------------------------------------------------

void WebCookieStore::allCookies(std::function<void(std::vector<WebCookie>)> completion) {
    web_module::Engine* engine = startedEngine();
    if (!engine) {
        if (completion) completion({});
        return;
    }
    engine->allCookies(std::move(completion));
}

void WebCookieStore::deleteCookiesOfDomains(const std::vector<std::string>& domains,
                                            std::function<void(size_t)> completion) {
    if (!startedEngine()) {
        if (completion) completion(0);
        return;
    }
    allCookies([domains, completion = std::move(completion)](std::vector<WebCookie> cookies) {
        std::vector<WebCookie> theirs;
        for (WebCookie& c : cookies) {
            bool ours = false;
            for (const std::string& d : domains) ours = ours || cookieOfSite(c.domain, d);
            if (ours) theirs.push_back(std::move(c));
        }
        const size_t count = theirs.size();
        startedEngine()->deleteCookies(theirs, [count, completion] {
            if (completion) completion(count);
        });
    });
}

void WebCookieStore::deleteAllCookies(std::function<void()> completion) {
    web_module::Engine* engine = startedEngine();
    if (!engine) {
        if (completion) completion();
        return;
    }
    engine->deleteAllCookies(std::move(completion));
}

// ---- Xvfb -----------------------------------------------------------------------------------------

namespace {

struct XvfbState {
    std::once_flag once;
    bool ok = false;
    bool startedHere = false;
    std::string error;
    pid_t pid = -1;
};

XvfbState& xvfb() {
    static XvfbState* s = new XvfbState();
    return *s;
}

void stopXvfb() {
    XvfbState& s = xvfb();
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        waitpid(s.pid, nullptr, 0);
        s.pid = -1;
    }
}

// The full path of a program on PATH, found before fork: the child may only make
// async-signal-safe calls until it execs.
std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

void startXvfb(XvfbState& s) {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        s.ok = true;
        return;
    }
    const std::string program = findOnPath("Xvfb");
    if (program.empty()) {
        s.error = "Xvfb is not installed (the xvfb package)";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        s.error = "cannot make a pipe for Xvfb";
        return;
    }
    // The child writes the display number to descriptor 3, its only one past standard error.
    const char* const argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                "-noreset", nullptr};
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        s.error = "cannot start Xvfb";
        return;
    }
    if (pid == 0) {
        // The server lives exactly as long as this process, however it ends (quick exit,
        // crash, SIGKILL): the kernel sends it SIGTERM when its parent goes, and Xvfb then
        // removes its lock file and socket. A parent gone before prctl took hold is checked
        // by hand. The calling thread must live as long as the process (see ensure).
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // dup2 clears close-on-exec on the copy; nothing else of this process's descriptors
        // (sockets, pipes a caller waits on) may be held open by the server.
        if (dup2(fds[1], 3) != 3) _exit(127);
        syscall(SYS_close_range, 4U, ~0U, 0U);
        execv(program.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    for (;;) {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        waitpid(pid, nullptr, 0);
        s.error = "Xvfb did not start";
        return;
    }
    s.pid = pid;
    s.startedHere = true;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // A normal exit and the application's quick exit stop it and wait for it, so that nothing
    // of it is left when the process has ended; other ends leave that to the death signal.
    std::atexit(stopXvfb);
    std::at_quick_exit(stopXvfb);
    s.ok = true;
}

}  // namespace

bool XvfbDisplay::ensure(std::string* error) {
    ORV_DCHECK_MAIN_THREAD();
    XvfbState& s = xvfb();
    std::call_once(s.once, [&] { startXvfb(s); });
    if (!s.ok && error) *error = s.error;
    return s.ok;
}

bool XvfbDisplay::startedHere() { return xvfb().startedHere; }

}  // namespace orv
