// The program pays for the web engine only when a page needs it: a launch to the discovery
// home starts no process and maps no engine or toolkit library, and the first page still
// shows. A home
// where the engine cannot start launches as well: the page fails, the native screens work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonValue.h"
#include "support/ChildProcess.h"
#include "support/WaitBound.h"
#include "support/service/SampleService.h"

// Spawns the real executable, talks to it one command line at a time over pipes, and looks at it
// from outside through /proc to see which libraries it has mapped and which processes it has
// started. The fixture has the sample service running and an empty home in place before a test
// creates its Program. Order matters within a test: an answered command shows that the launch is
// over, the maps and children are read before any page opens, and quit comes last so that the exit
// status can be judged.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// `orvianta --service URL` on its own home, without a display, its commands from a pipe and
// its output (standard error too) read back.
class Program {
public:
    // When a pipe or the spawn fails no child is running, so a test checks pid() before it sends
    // commands. O_CLOEXEC keeps the parent's pipe ends out of the child, while the duplicates made
    // by adddup2 lose that flag and survive the exec.
    Program(const std::string& service, const std::string& home) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        std::vector<std::string> variables{"ORVIANTA_HOME=" + home, "ORVIANTA_KEYCHAIN=" + home + "/keychain"};
        // The inherited values of these names are dropped, so the child sees one definition of
        // each home variable. Everything else passes through, including a variable a test sets
        // just before the spawn.
        for (char** v = environ; *v; ++v)
            if (std::strncmp(*v, "DISPLAY=", 8) != 0 && std::strncmp(*v, "ORVIANTA_HOME=", 14) != 0 &&
                std::strncmp(*v, "ORVIANTA_KEYCHAIN=", 18) != 0)
                variables.emplace_back(*v);
        std::vector<char*> envp;
        // These pointers lead into the strings of variables, which must not change until the spawn
        // has returned.
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string flag = "--service";
        std::string url = service;
        char* argv[] = {const_cast<char*>(ORV_PROGRAM), flag.data(), url.data(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, ORV_PROGRAM, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. If it kept out[1] open, read would never report
        // the end of output after the child exits, and a command would wait out its whole
        // deadline.
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
        process_ = orv::test::ChildProcess(pid);
    }
    // The pipes close before process_ is destroyed, so a child still reading its input meets end
    // of file first.
    ~Program() {
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
    }

    pid_t pid() const { return process_.pid(); }

    // Sends the command and answers what the program printed up to its result line.
    std::string command(const std::string& line) {
        const std::string text = line + "\n";
        if (write(input_, text.data(), text.size()) != ssize_t(text.size())) return "(not sent)";
        // One deadline covers the whole answer, however many reads it takes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(orv::test::kWaitBound);
        std::string answer;
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                // Lines are taken one by one and the rest stays in pending_. From "a\nok\nb\n"
                // this call answers "a\nok\n", and "b\n" opens the answer to the next command.
                const std::string got = pending_.substr(0, end + 1);
                pending_.erase(0, end + 1);
                answer += got;
                if (got == "ok\n" || got.rfind("error: ", 0) == 0) return answer;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{output_, POLLIN, 0};
            // A timeout returns the partial text with a marker, so a failed expectation shows how
            // far the program got.
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return answer + "(no answer)";
            char buffer[4096];
            const ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) return answer + "(program ended)";
            pending_.append(buffer, size_t(n));
        }
    }

    // Runs `dump` (with a short wait of the program's own between) until it shows `text`.
    bool showsWithin(const std::string& text) {
        // The deadline is checked only between rounds, and each command has its own, so the total
        // wait can exceed one bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(orv::test::kWaitBound);
        while (std::chrono::steady_clock::now() < deadline) {
            if (command("dump").find(text) != std::string::npos) return true;
            command("wait 0.2");
        }
        return false;
    }

    std::optional<int> quit() {
        // The answer is ignored because the program may end before printing a result line; the raw
        // wait status is what the tests decode.
        command("quit");
        return process_.wait();
    }

private:
    orv::test::ChildProcess process_;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

// An unreadable file gives an empty string, in which no library is found either, so absence means
// something only for a process known to be alive.
std::string mapsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The children of `pid` (its threads' children included).
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ec;
    // Each thread lists only the children it started itself. With the error code, a process that
    // is gone gives an empty list instead of an exception.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;) children.push_back(child);
    }
    return children;
}

class WebEngineLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        orv::Bundle settings(orv::Bundle::defaultResourcePath(),
                             std::getenv("ORVIANTA_SETTINGS") ? std::getenv("ORVIANTA_SETTINGS") : "");
        ASSERT_TRUE(sample.start(settings));
        // The process id keeps test programs running side by side out of each other's homes.
        home = (fs::temp_directory_path() / ("orvianta-web-launch-" + std::to_string(getpid()))).string();
        fs::create_directories(home);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    orv::test::SampleService sample;
    std::string home;
};

// The engine's libraries, the toolkit's (and the GL driver it brings) and our modules of them.
const char* const kEngineLibraries[] = {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3", "libgdk-3",
                                        "libepoxy", "orvianta-toolkit", "orvianta-webengine"};

TEST_F(WebEngineLaunch, TheDiscoveryHomeStartsNoProcessAndMapsNoEngineAndTheFirstPageStillShows) {
    Program program(sample.baseUrl(), home);
    ASSERT_GT(program.pid(), 0);
    const std::string shown = program.command("dump");
    ASSERT_NE(shown.find("VXRDiscoveryViewController"), std::string::npos) << shown;
    const std::string maps = mapsOf(program.pid());
    for (const char* library : kEngineLibraries) EXPECT_EQ(maps.find(library), std::string::npos) << library;
    EXPECT_TRUE(childrenOf(program.pid()).empty());

    const std::string opened = program.command("web /h5/site.html");
    // The leading newline makes this match a whole line, and so requires some output before the
    // result.
    EXPECT_NE(opened.find("\nok\n"), std::string::npos) << opened;
    EXPECT_TRUE(program.showsWithin("北京旅行指南"));
    EXPECT_NE(mapsOf(program.pid()).find("orvianta-webengine"), std::string::npos);
    EXPECT_FALSE(childrenOf(program.pid()).empty());
    const auto status = program.quit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(WebEngineLaunch, AMachineWhereTheEngineCannotStartLaunchesFailsThePageAndKeepsTheNativeScreens) {
    // The engine's module is not where the program looks for it.
    setenv("ORVIANTA_WEB_ENGINE_MODULE", "/nonexistent/engine.so", 1);
    // The environment is copied during construction, so the variable must be set before this line
    // and can be removed right after it without affecting the child.
    Program program(sample.baseUrl(), home);
    unsetenv("ORVIANTA_WEB_ENGINE_MODULE");
    ASSERT_GT(program.pid(), 0);
    const std::string opened = program.command("web /h5/site.html");
    EXPECT_NE(opened.find("\nok\n"), std::string::npos) << opened;
    // The message can be found in the answer because standard error shares the output pipe; the
    // command itself still ends in ok.
    EXPECT_NE(opened.find("cannot load the web engine module"), std::string::npos) << opened;
    const std::string native = program.command("url orvianta://mdd?Id=10065&title=北京");
    EXPECT_NE(native.find("ok\n"), std::string::npos) << native;
    EXPECT_TRUE(program.showsWithin("screen VXRDestinationViewController"));
    const auto status = program.quit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
