#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SequenceChecker.h"
#include "platform/foundation/ThreadCheck.h"

namespace {

using orv::SequenceChecker;
using orv::SerialQueue;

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

// State of a serial queue: made on the main thread, then only touched by the queue's work,
// which the pool's workers (or a sync() caller) run in turn.
struct QueueOwned {
    SequenceChecker sequence;
    int count = 0;
    void bump() {
        ORV_DCHECK_SEQUENCE(sequence);
        ++count;
    }
};

TEST(SequenceCheckTest, AQueuesWorkPassesOnWhicheverThreadRunsIt) {
    QueueOwned owned;
    SerialQueue queue("sequence-check");
    // Each round starts the queue anew: on a worker, or on this thread when sync() finds the
    // queue still waiting for one.
    for (int i = 0; i < 20; ++i) {
        queue.async([&] { owned.bump(); });
        queue.sync([&] { owned.bump(); });
    }
    EXPECT_EQ(owned.count, 40);
}

TEST(SequenceCheckDeathTest, TheOwningSequenceOnlyOnceBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Bound to a queue: the main thread may not step in.
    EXPECT_DEATH(
        {
            QueueOwned owned;
            SerialQueue queue("sequence-check");
            queue.sync([&] { owned.bump(); });
            owned.bump();
        },
        "FATAL: bump \\(.*ThreadCheckTest.cpp:[0-9]+\\) must run on the sequence \\(serial queue or thread\\)");
    // Bound to the main thread (outside any queue): neither a queue nor another thread may.
    EXPECT_DEATH(
        {
            QueueOwned owned;
            owned.bump();
            SerialQueue queue("sequence-check");
            queue.sync([&] { owned.bump(); });
        },
        "must run on the sequence");
    EXPECT_DEATH(
        {
            QueueOwned owned;
            owned.bump();
            std::thread worker([&] { owned.bump(); });
            worker.join();
        },
        "must run on the sequence");
}
#endif

}  // namespace
