// However `orvianta` ends, nothing it started outlives it: its private X server (it runs here
// without a display) and the web engine's processes. This test process makes itself the
// reaper of every orphan below it, so a process left behind shows up as its child.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/click/KSVClick.h"
#include "sdk/click/KSVClickPendingList.h"

extern char** environ;

namespace {

// A bound for waits on other processes: only there so that a broken run ends.
constexpr auto kPatience = std::chrono::seconds(120);

struct ProcessInfo {
    pid_t parent = 0;
    std::string name;
};

std::map<pid_t, ProcessInfo> allProcesses() {
    std::map<pid_t, ProcessInfo> result;
    DIR* dir = opendir("/proc");
    if (!dir) return result;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
        ProcessInfo info;
        info.name = line.substr(open + 1, close - open - 1);
        info.parent = pid_t(std::strtol(line.c_str() + close + 4, nullptr, 10));
        result[pid_t(pid)] = info;
    }
    closedir(dir);
    return result;
}

// The names of every living process below `root`.
std::multiset<std::string> descendantNames(pid_t root) {
    const auto processes = allProcesses();
    std::multiset<std::string> names;
    std::set<pid_t> below{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, info] : processes)
            if (below.count(info.parent) && below.insert(pid).second) {
                names.insert(info.name);
                grew = true;
            }
    }
    return names;
}

std::string joined(const std::multiset<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

class ProcessEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno); }

    void TearDown() override {
        // Whatever a failed case left is ended here, so that the suite leaves nothing behind.
        for (const auto& [pid, info] : allProcesses())
            if (info.parent == getpid()) kill(pid, SIGKILL);
        while (waitpid(-1, nullptr, 0) > 0) {
        }
        if (input_ >= 0) close(input_);
    }

    // Starts the program without a display, its commands coming from a pipe; what it says on
    // its standard error goes to `errors` when given, its standard output to `output` when
    // given (a descriptor).
    pid_t start(const std::string& errors = "", const std::vector<std::string>& arguments = {}, int output = -1) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v)
            if (std::strncmp(*v, "DISPLAY=", 8) != 0) variables.emplace_back(*v);
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{ORV_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, ORV_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        if (input_ >= 0) close(input_);
        input_ = fds[1];
        return pid;
    }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(input_, text.data(), text.size()), ssize_t(text.size()));
    }

    // Waits until the program runs its X server and at least one engine process.
    ::testing::AssertionResult engineRunsUnder(pid_t program) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::multiset<std::string> names;
        while (std::chrono::steady_clock::now() < deadline) {
            names = descendantNames(program);
            bool x = false, engine = false;
            for (const auto& name : names) {
                x = x || name == "Xvfb";
                engine = engine || name.rfind("WebKit", 0) == 0;
            }
            if (x && engine) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionFailure() << "the engine never ran; below the program: " << joined(names);
    }

    // Reaps the program and every orphan of it; fails naming what is still alive at the bound.
    ::testing::AssertionResult nothingOutlives(pid_t program, int* status) {
        if (waitpid(program, status, 0) != program) return ::testing::AssertionFailure() << "the program was lost";
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
            if (reaped < 0 && errno == ECHILD) return ::testing::AssertionSuccess();
            if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionFailure() << "still running after the program ended: "
                                             << joined(descendantNames(getpid()));
    }

    int input_ = -1;
};

// The lock of the home folder (read from the kernel's table, so that looking never takes it):
// the process that holds it, 0 when none does.
pid_t homeLockHolder() {
    struct stat lock {};
    if (stat((std::string(std::getenv("ORVIANTA_HOME")) + "/.lock").c_str(), &lock) != 0) return 0;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234567 0 EOF"
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        fields >> number >> kind >> mode >> access >> pid >> device;
        if (kind != "FLOCK") continue;
        const size_t colon = device.rfind(':');
        if (colon != std::string::npos && std::strtoull(device.c_str() + colon + 1, nullptr, 10) == lock.st_ino)
            return pid_t(pid);
    }
    return 0;
}

bool homeLockedBy(pid_t program) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (homeLockHolder() == program) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A page on a loopback port where nothing listens: the engine starts all its processes for it.
const char kPage[] = "web http://127.0.0.1:9/page.html";

TEST_F(ProcessEnd, AQuitOrTheEndOfTheCommandsLeavesNothing) {
    for (const char* last : {"quit", ""}) {
        SCOPED_TRACE(*last ? last : "end of input");
        const pid_t program = start();
        ASSERT_GT(program, 0);
        send(kPage);
        ASSERT_TRUE(engineRunsUnder(program));
        if (*last) send(last);
        close(input_);
        input_ = -1;
        int status = -1;
        ASSERT_TRUE(nothingOutlives(program, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

TEST_F(ProcessEnd, AKilledOrInterruptedProgramLeavesNothing) {
    for (int signal : {SIGKILL, SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t program = start();
        ASSERT_GT(program, 0);
        send(kPage);
        ASSERT_TRUE(engineRunsUnder(program));
        kill(program, signal);
        int status = -1;
        ASSERT_TRUE(nothingOutlives(program, &status));
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        close(input_);
        input_ = -1;
    }
}

// A second program on a home that one runs on says so in one line and ends without touching
// the stores; once the first has ended, however it ended, the home is free again.
TEST_F(ProcessEnd, ASecondProgramOnTheSameHomeSaysSoAndEnds) {
    const pid_t first = start();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(homeLockedBy(first));
    const int firstInput = dup(input_);

    const std::string errors = std::string(std::getenv("ORVIANTA_HOME")) + ".second-errors";
    const pid_t second = start(errors);
    ASSERT_GT(second, 0);
    int status = -1;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::ifstream said(errors);
    std::string line, more;
    std::getline(said, line);
    EXPECT_NE(line.find("another process runs on the home"), std::string::npos) << line;
    EXPECT_FALSE(std::getline(said, more)) << more;
    EXPECT_EQ(homeLockHolder(), first);

    kill(first, SIGKILL);
    ASSERT_TRUE(nothingOutlives(first, &status));
    close(firstInput);
    const pid_t third = start();
    ASSERT_GT(third, 0);
    EXPECT_TRUE(homeLockedBy(third));
    close(input_);
    input_ = -1;
    ASSERT_TRUE(nothingOutlives(third, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::remove(errors.c_str());
}

// Whether the program said "ok" on `output` before the bound (lines before it are skipped).
::testing::AssertionResult saysOk(int output) {
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, 100) != 1) continue;
        char buffer[512];
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, size_t(n));
        if (said.rfind("ok\n", 0) == 0 || said.find("\nok\n") != std::string::npos)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no ok; the program said: " << said;
}

// A usage event outlives a kill that comes right after the command that recorded it: each run
// goes to the background (the visit's "launch" event) and is killed as soon as it has said "ok".
// No collector takes the events, so every run's stays pending, and each launch replays what
// the runs before it left.
TEST_F(ProcessEnd, AnEventRecordedRightBeforeAKillIsKept) {
    const std::string defaultsPath = std::string(std::getenv("ORVIANTA_HOME")) + "/Library/Preferences/orvianta.plist";
    for (size_t run = 1; run <= 10; ++run) {
        SCOPED_TRACE(run);
        int output[2];
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        const pid_t program = start("", {"--service", "http://127.0.0.1:9"}, output[1]);
        close(output[1]);
        ASSERT_GT(program, 0);
        send("background");
        const bool ok = saysOk(output[0]);
        kill(program, SIGKILL);
        int status = -1;
        ASSERT_TRUE(nothingOutlives(program, &status));
        close(output[0]);
        close(input_);
        input_ = -1;
        ASSERT_TRUE(ok);

        // What the next launch's list holds (its writes held back).
        orv::sdk::KSVClickPendingList left(orv::sdk::kKSVClickPendingListKey, orv::sdk::kKSVClickPendingLimit,
                                           std::make_shared<orv::UserDefaults>(defaultsPath),
                                           [](std::function<void()>) {});
        std::set<std::string> launches;
        for (const orv::Json& record : left.records())
            if (record["basic"]["event_code"] == "launch") launches.insert(orv::sdk::KSVClickPendingList::guidOf(record));
        EXPECT_EQ(launches.size(), run);
    }
}

}  // namespace
