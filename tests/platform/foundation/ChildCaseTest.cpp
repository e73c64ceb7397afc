// The child cases of the test main: a parent that waits for a child case must hear its failure,
// never a pass because nothing ran.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
