#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"

namespace {

int mainThreadOnlyEntry() {
    ORV_DCHECK_MAIN_THREAD();
    return 7;
}

TEST(ThreadCheckTest, PassesOnTheMainThread) { EXPECT_EQ(mainThreadOnlyEntry(), 7); }

#if ORV_THREAD_CHECKS_ON
TEST(ThreadCheckDeathTest, AWorkerCallAbortsNamingThePlace) {
    // The process has worker threads: re-run the binary for the death test instead of forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([] { mainThreadOnlyEntry(); });
            worker.join();
        },
        "FATAL: mainThreadOnlyEntry \\(.*ThreadCheckTest.cpp:[0-9]+\\) must run on the main thread");
}
#endif

}  // namespace
