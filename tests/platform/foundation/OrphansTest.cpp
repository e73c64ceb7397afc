// The orphans the process takes in are reaped when they end; the children it started itself are
// left for whoever waits for them, whether they stay in its session or lead one of their own.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Orphans.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "support/WaitBound.h"
#include "support/process/ProcessTable.h"

extern char** environ;

namespace orv {
namespace {

pid_t startShell(const std::string& script, bool ownSession) {
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return -1;
    if (ownSession) ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const char* const argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ);
    ::posix_spawnattr_destroy(&attributes);
    return failed ? -1 : pid;
}

// The reaper's thread is no loop of this test: the main loop only polls.
bool waitUntil(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, test::kWaitBound); }

int exitStatusOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Orphans, ThoseThatEndAreReapedAndChildrenStartedHereAreLeftToTheirWaiters) {
    std::string why;
    ASSERT_TRUE(takeInOrphans(&why)) << why;
    // Two children of this process that end and are waited for only later: one in its session,
    // one leading a session of its own (as the desktop's opener does).
    const pid_t inSession = startShell("exit 3", false);
    const pid_t leading = startShell("exit 4", true);
    ASSERT_GT(inSession, 0);
    ASSERT_GT(leading, 0);
    ASSERT_TRUE(waitUntil([&] {
        return test::processState(inSession) == 'Z' && test::processState(leading) == 'Z';
    }));

    // Then an orphan: the child of a program that leads its own session, reading until that
    // program has ended, and so ending under this process.
    const std::string fifo = Sandbox::temporaryDirectory() + "/fifo", ids = Sandbox::temporaryDirectory() + "/ids";
    ASSERT_EQ(makeDirectories(Sandbox::temporaryDirectory()), nullptr);
    const pid_t parent = startShell("mkfifo '" + fifo + "'; cat '" + fifo + "' >/dev/null & exec 3>'" + fifo +
                                        "'; echo $! > '" + ids + ".tmp' && mv '" + ids + ".tmp' '" + ids + "'",
                                    true);
    ASSERT_GT(parent, 0);
    int parentStatus = 0;
    ASSERT_EQ(::waitpid(parent, &parentStatus, 0), parent);
    long orphan = 0;
    std::istringstream(readFile(ids).value_or("")) >> orphan;
    ASSERT_GT(orphan, 0);
    EXPECT_TRUE(waitUntil([&] { return test::processState(int(orphan)) != 'Z'; })) << "the orphan is never reaped";

    // The pass that reaped it found the two children ended, and left them.
    EXPECT_EQ(exitStatusOf(inSession), 3);
    EXPECT_EQ(exitStatusOf(leading), 4);
}

}  // namespace
}  // namespace orv
