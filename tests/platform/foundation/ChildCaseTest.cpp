// The processes of the test main: a parent that waits for a child case must hear its failure,
// never a pass because nothing ran; a death test's process must not work in the test's home.
#include <gtest/gtest.h>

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

}  // namespace
