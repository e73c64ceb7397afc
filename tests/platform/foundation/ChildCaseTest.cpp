// The processes of the test main: a parent that waits for a child case must hear its failure,
// never a pass because nothing ran; a death test's process must not work in the test's home;
// nothing a test started outlives its process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "support/ChildCase.h"

namespace {

ORV_CHILD_CASE(ChildCaseThatPasses) {
    EXPECT_TRUE(orv::RunLoop::isMainThread());
    EXPECT_STREQ(std::getenv("ORV_CHILD_CASE_WORD"), "北京 & more");
}

ORV_CHILD_CASE(ChildCaseThatFails) { EXPECT_EQ(1, 2) << "failing on purpose"; }

TEST(ChildCaseTest, TheParentHearsWhetherTheNamedCaseRanAndPassed) {
    EXPECT_EQ(orv::test::runChildCase("ChildCaseThatPasses", {{"ORV_CHILD_CASE_WORD", "北京 & more"}}), 0);
    EXPECT_NE(orv::test::runChildCase("ChildCaseThatPasses", {{"ORV_CHILD_CASE_WORD", "other"}}), 0);
    EXPECT_NE(orv::test::runChildCase("ChildCaseThatFails"), 0);
    EXPECT_NE(orv::test::runChildCase("NoSuchChildCase"), 0);
}

// A death test's process runs the test from its start: whatever the test made in its home
// before, the dying process makes again, in a home of its own that goes with the test's
// temporary files.
TEST(TestMainDeathTest, ADeathTestsProcessWorksInAHomeOfItsOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string home = std::getenv("ORVIANTA_HOME");  // the dying process's own in there
    const std::string mark = home + "/made-before-the-death";
    std::ofstream(mark) << "made";
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "home %s\n", std::getenv("ORVIANTA_HOME"));
            std::ofstream(mark, std::ios::app) << " again";
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "home " + home + "\\.tmp/");
    std::ifstream read(mark);
    std::string made;
    std::getline(read, made);
    EXPECT_EQ(made, "made") << "the death test's process wrote into the test's home";
}

// Starts a process that outlives the one that started it and does not end when asked (as a
// sandboxed helper of the web engine can be, ended while it was still starting), and tells its
// number through the file the parent names.
ORV_CHILD_CASE(ChildCaseLeavingAnOrphanThatIgnoresSIGTERM) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t starter = ::fork();
    if (starter == 0) {
        const pid_t orphan = ::fork();
        if (orphan == 0) {
            ::signal(SIGTERM, SIG_IGN);
            for (;;) ::pause();
        }
        const bool told = ::write(fds[1], &orphan, sizeof orphan) == static_cast<ssize_t>(sizeof orphan);
        ::_exit(told ? 0 : 1);
    }
    ::close(fds[1]);
    pid_t orphan = -1;
    ASSERT_EQ(::read(fds[0], &orphan, sizeof orphan), static_cast<ssize_t>(sizeof orphan));
    ::close(fds[0]);
    ASSERT_EQ(::waitpid(starter, nullptr, 0), starter);
    std::ofstream(std::getenv("ORV_ORPHAN_FILE")) << orphan;
}

TEST(TestMainTest, AProcessThatOutlivesItsParentAndIgnoresSIGTERMEndsWithTheTest) {
    const std::string file = std::string(std::getenv("ORVIANTA_HOME")) + "/orphan";
    ASSERT_EQ(orv::test::runChildCase("ChildCaseLeavingAnOrphanThatIgnoresSIGTERM", {{"ORV_ORPHAN_FILE", file}}), 0);
    pid_t orphan = -1;
    std::ifstream(file) >> orphan;
    ASSERT_GT(orphan, 0);
    // Ended: gone, or ended and left to this process (which adopts the orphans of its
    // descendants) to collect.
    std::ifstream stat("/proc/" + std::to_string(orphan) + "/stat");
    std::string pid, name, state;
    if (stat >> pid >> name >> state) {
        EXPECT_EQ(state, "Z") << "the orphan is still running";
        if (state != "Z") ::kill(orphan, SIGKILL);
        ::waitpid(orphan, nullptr, 0);
    }
}

}  // namespace
