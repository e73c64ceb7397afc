// Every test binary starts here. CTest runs each test case in its own process, so each case
// gets a fresh, empty home folder (removed afterwards) and reads the bundle from the source tree.
// A process that a test started for a child case (support/ChildCase.h) runs that case alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "support/ChildCase.h"
#include "support/WaitBound.h"
#include "support/process/ProcessTable.h"

namespace {

// How long the helper processes have to end when asked, before they are killed.
constexpr double kTermGrace = 10;

// The processes whose parent is this one (the web engine's helpers, a private X server).
std::vector<pid_t> childProcesses() {
    std::vector<pid_t> children;
    for (const auto& [pid, entry] : orv::test::processTable())
        if (entry.parent == ::getpid()) children.push_back(static_cast<pid_t>(pid));
    return children;
}

// Waits until each of the processes has ended (at most `seconds`); true when all have.
bool waitForEnds(const std::vector<pid_t>& children, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (pid_t child : children) {
        for (;;) {
            // Ended, left for whoever started it to collect (the X server's own stop at exit
            // waits for it), or collected already.
            siginfo_t info{};
            const int rc = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
            if ((rc == 0 && info.si_pid == child) || (rc < 0 && errno == ECHILD)) break;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

// Ends the children and waits for them (at most `seconds`): the web engine's helpers write
// into the home folder until they have gone, and would leave it behind once removed. They are
// asked to end first; one that has not after a while is killed. A sandboxed helper can be the
// first process of a process namespace of its own, which a SIGTERM from outside does not end
// (it has no handler for it): its sandbox's outer process, ended while it was still starting
// it, leaves it waiting for ever, here (this process adopts its orphaned descendants) instead
// of under the system's first process.
void endChildProcesses(double seconds) {
    std::vector<pid_t> children = childProcesses();
    for (pid_t child : children) ::kill(child, SIGTERM);
    if (waitForEnds(children, kTermGrace)) return;
    // Those adopted meanwhile too: the sandboxes' inner processes of the outer ones just ended.
    children = childProcesses();
    for (pid_t child : children) ::kill(child, SIGKILL);
    waitForEnds(children, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // This thread is the main thread, as the application's is: the main-thread checks hold
    // from the first call of a case on, whichever object it makes first.
    orv::RunLoop::main();
    // Descendants whose parent ends before them become this process's children, so that
    // whatever the test started is ended with it (see endChildProcesses).
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A death test's process (this binary run again by the test, to die) runs the test from its
    // start, stores and all, while the test's own process may still have writes queued on them,
    // and dies wherever its death comes: in the test's home it would open, heal and write the
    // test's stores beside it, and could leave one half made. It works in a home of its own
    // beside the test's temporary files, which the test's own process removes (the dying
    // process cleans up nothing).
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0 && getenv("ORVIANTA_HOME")) {
            std::string own = std::string(getenv("ORVIANTA_HOME")) + ".tmp/death-test-XXXXXX";
            if (!mkdtemp(own.data())) {
                std::fprintf(stderr, "FAILED: no home for the death test's process: %s\n", own.c_str());
                return 2;
            }
            setenv("ORVIANTA_HOME", own.c_str(), 1);
            setenv("ORVIANTA_KEYCHAIN", (own + "/keychain").c_str(), 1);
            testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    std::string templ = (fs::temp_directory_path() / "orvianta-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    if (!made) return 2;
    fs::path home(made);
    setenv("ORVIANTA_HOME", home.c_str(), 1);
    // Temporary files of the libraries and of the web engine's helpers go beside it, and are
    // removed with it (outside it, as tests may remove the home or make it read-only).
    const fs::path tmp = home.string() + ".tmp";
    std::error_code tmpError;
    if (fs::create_directory(tmp, tmpError)) {
        setenv("TMPDIR", tmp.c_str(), 1);
        // Without a session's runtime folder the web engine keeps its sandboxes' files in the
        // user's cache folder (~/.cache/.flatpak) and leaves them there, a few per page.
        fs::permissions(tmp, fs::perms::owner_all, tmpError);
        if (!getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
    }
    // The keychain file lives outside the home folder; keep tests from sharing one.
    setenv("ORVIANTA_KEYCHAIN", (home.string() + ".keychain").c_str(), 1);
    // Tests talk only to services on this machine.
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
    if (!getenv("ORVIANTA_RESOURCES")) setenv("ORVIANTA_RESOURCES", ORV_RESOURCES_DIR, 1);
    testing::InitGoogleTest(&argc, argv);
    int rc = orv::test::selectChildCaseFromEnvironment() ? RUN_ALL_TESTS() : 2;
    // Library clean-up at exit must not run under a task still busy on a worker. Work that
    // does not end is a fault of its own (a worker blocked on a loop that has stopped): the
    // process fails, and skips the clean-up that would run under that worker.
    const bool idle = orv::waitForBackgroundWork(orv::test::kWaitBound);
    endChildProcesses(orv::test::kWaitBound);
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::remove(home.string() + ".keychain", ec);
    fs::remove_all(tmp, ec);
    if (!idle) {
        std::fprintf(stderr, "FAILED: background work still running %.0f s after the tests ended\n",
                     orv::test::kWaitBound);
        std::fflush(nullptr);
        std::quick_exit(3);  // still stops the helper processes it started
    }
    return rc;
}
