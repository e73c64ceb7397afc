#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/RunLoop.h"
#include "support/ChildProcess.h"
#include "support/WaitBound.h"

namespace {

using orv::Clock;
using orv::RunLoop;

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { loop().resetForTesting(); }
    void TearDown() override { loop().resetForTesting(); }
    static RunLoop& loop() { return RunLoop::main(); }
};

TEST_F(RunLoopTest, VirtualDelayedCallsFireAtTheirExactTimeInDueOrder) {
    loop().setVirtualClock(true);
    const double t0 = loop().now();
    std::vector<std::pair<std::string, double>> fired;
    auto record = [&](std::string name) {
        return [&fired, name] { fired.emplace_back(name, RunLoop::main().now()); };
    };
    loop().postDelayed(2.5, record("late"));
    loop().postDelayed(1.0, record("first"));
    loop().postDelayed(1.0, record("second"));  // same time: scheduling order

    loop().advance(0.999);
    EXPECT_TRUE(fired.empty());
    loop().advance(1.5);  // up to 2.499
    ASSERT_EQ(fired.size(), 2u);
    loop().advance(0.001);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, "first");
    EXPECT_EQ(fired[1].first, "second");
    EXPECT_EQ(fired[2].first, "late");
    EXPECT_DOUBLE_EQ(fired[0].second, t0 + 1.0);
    EXPECT_DOUBLE_EQ(fired[1].second, t0 + 1.0);
    EXPECT_DOUBLE_EQ(fired[2].second, t0 + 2.5);
    EXPECT_DOUBLE_EQ(loop().now(), t0 + 2.5);
    EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RunLoopTest, VirtualRepeatingTimerFiresOncePerPeriod) {
    loop().setVirtualClock(true);
    const double t0 = loop().now();
    std::vector<double> times;
    loop().scheduleRepeating(0.3, [&] { times.push_back(RunLoop::main().now()); });

    loop().advance(3.0);  // ten periods in one step
    ASSERT_EQ(times.size(), 10u);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(times[i], t0 + 0.3 * double(i + 1));

    for (int i = 0; i < 6; ++i) loop().advance(0.1);  // two more periods in small steps
    ASSERT_EQ(times.size(), 12u);
    EXPECT_DOUBLE_EQ(times[11], t0 + 3.6);
}

TEST_F(RunLoopTest, TimersCancelByIdByTargetAndFromTheirOwnCallback) {
    loop().setVirtualClock(true);
    int a = 0, b = 0, once = 0, self = 0;
    const int targetA = 0, targetB = 0;
    loop().postDelayed(1, [&] { ++a; }, &targetA);
    loop().scheduleRepeating(1, [&] { ++a; }, &targetA);
    loop().postDelayed(1, [&] { ++b; }, &targetB);
    auto id = loop().postDelayed(1, [&] { ++once; });
    RunLoop::TimerId selfId = 0;
    selfId = loop().scheduleRepeating(1, [&] {
        if (++self == 3) RunLoop::main().cancel(selfId);
    });

    loop().cancelTarget(&targetA);
    loop().cancel(id);
    loop().advance(10);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(self, 3);
    EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RunLoopTest, VirtualTimersWaitForAdvanceButPostedWorkRuns) {
    loop().setVirtualClock(true);
    bool delayed = false, posted = false;
    loop().postDelayed(0, [&] { delayed = true; });
    loop().post([&] { posted = true; });
    loop().runUntilIdle();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(delayed);
    EXPECT_FALSE(loop().runUntil([&] { return delayed; }, 0.02));
    loop().advance(0);
    EXPECT_TRUE(delayed);
}

TEST_F(RunLoopTest, AdvanceRunsWorkThatTimersPostBeforeTheNextTimer) {
    loop().setVirtualClock(true);
    const double t0 = loop().now();
    std::vector<std::string> order;
    double chainedAt = 0;
    loop().postDelayed(1, [&] {
        order.push_back("timer");
        RunLoop::main().post([&] {
            order.push_back("posted");
            RunLoop::main().postDelayed(0.5, [&] {
                order.push_back("chained");
                chainedAt = RunLoop::main().now();
            });
        });
    });
    loop().postDelayed(1.2, [&] { order.push_back("later"); });
    loop().advance(2);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "posted", "later", "chained"}));
    EXPECT_DOUBLE_EQ(chainedAt, t0 + 1.5);
}

TEST_F(RunLoopTest, WallClockFollowsVirtualTime) {
    // Pinned before: moves by what the loop advances, also as each timer fires.
    Clock::setNow(1000);
    loop().setVirtualClock(true);
    double seenByTimer = 0;
    loop().postDelayed(4, [&] { seenByTimer = Clock::now(); });
    loop().advance(10);
    EXPECT_DOUBLE_EQ(seenByTimer, 1004);
    EXPECT_DOUBLE_EQ(Clock::now(), 1010);
    loop().setVirtualClock(false);
    EXPECT_DOUBLE_EQ(Clock::now(), 1010);  // pinned by the test, stays pinned
    Clock::reset();

    // Real before: pinned while virtual, real again afterwards.
    loop().setVirtualClock(true);
    const double w0 = Clock::now();
    loop().advance(86400);
    EXPECT_DOUBLE_EQ(Clock::now(), w0 + 86400);
    loop().setVirtualClock(false);
    EXPECT_LT(Clock::now(), w0 + 3600);
}

TEST_F(RunLoopTest, LeavingVirtualTimeNeverMovesNowBack) {
    loop().setVirtualClock(true);
    loop().advance(1000);
    const double virtualNow = loop().now();
    loop().setVirtualClock(false);
    EXPECT_GE(loop().now(), virtualNow);
}

TEST_F(RunLoopTest, RealClockDelayedCallFiresNotBeforeItsTime) {
    const double start = loop().now();
    double firedAt = 0;
    loop().postDelayed(0.02, [&] { firedAt = RunLoop::main().now(); });
    ASSERT_TRUE(loop().runUntil([&] { return firedAt > 0; }, orv::test::kWaitBound));
    EXPECT_GE(firedAt - start, 0.02);
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0.01));
}

TEST_F(RunLoopTest, PostsFromOtherThreadsWakeTheLoopInOrder) {
    std::vector<int> seen;
    std::atomic<bool> workerIsMain{true};
    std::thread worker([&] {
        workerIsMain = RunLoop::isMainThread();
        for (int i = 0; i < 100; ++i) RunLoop::main().post([&seen, i] { seen.push_back(i); });
        orv::dispatchMain([&seen] { seen.push_back(100); });
        orv::dispatchMainOrNow([&seen] { seen.push_back(101); });
    });
    ASSERT_TRUE(loop().runUntil([&] { return seen.size() == 102; }, orv::test::kWaitBound));
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_TRUE(RunLoop::isMainThread());
    for (int i = 0; i < 102; ++i) EXPECT_EQ(seen[i], i);

    bool ranInline = false;
    orv::dispatchMainOrNow([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);
}

TEST_F(RunLoopTest, RunReturnsOnStopFromAnotherThread) {
    bool ran = false;
    loop().post([&] { ran = true; });
    std::thread worker([] { orv::dispatchMain([] { RunLoop::main().stop(); }); });
    loop().run();
    worker.join();
    EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, SerialQueueRunsOneAtATimeInOrder) {
    std::vector<int> order;
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    {
        orv::SerialQueue queue("test.serial");
        for (int i = 0; i < 500; ++i) {
            queue.async([&, i] {
                if (++active > 1) overlapped = true;
                order.push_back(i);
                --active;
            });
        }
        // A sync() from the queue itself would wait for itself forever.
        bool refused = false;
        queue.async([&] {
            try {
                queue.sync([] {});
            } catch (const std::logic_error&) {
                refused = true;
            }
        });
        int afterAll = -1;
        queue.sync([&] { afterAll = static_cast<int>(order.size()); });
        EXPECT_EQ(afterAll, 500);
        EXPECT_TRUE(refused);
        for (int i = 500; i < 600; ++i) queue.async([&, i] { order.push_back(i); });
    }  // the destructor waits for the queued work
    ASSERT_EQ(order.size(), 600u);
    for (int i = 0; i < 600; ++i) ASSERT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
}

TEST_F(RunLoopTest, GlobalWorkRunsConcurrentlyAndReportsToMain) {
    // As many tasks as the pool has threads (each thread makes the next), each waiting for all
    // of them: they can only finish on that many threads at once.
    const int n = static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
    std::latch together(n);
    std::atomic<int> done{0};
    for (int i = 0; i < n; ++i) {
        orv::dispatchGlobal([&] {
            together.arrive_and_wait();
            orv::dispatchMain([&] { ++done; });
        });
    }
    ASSERT_TRUE(loop().runUntil([&] { return done == n; }, orv::test::kWaitBound));
}

TEST_F(RunLoopTest, SyncFromWorkersDoesNotNeedAFreeWorker) {
    // More workers than the pool has each sync() into one queue; an idle queue runs the work on
    // the caller's thread, so none waits for a worker that is itself waiting.
    orv::SerialQueue shared("test.shared");
    std::atomic<int> done{0};
    const int n = static_cast<int>(std::max(4u, std::thread::hardware_concurrency())) * 2;
    for (int i = 0; i < n; ++i) {
        orv::dispatchGlobal([&] {
            shared.sync([&] { ++done; });
        });
    }
    ASSERT_TRUE(loop().runUntil([&] { return done == n; }, orv::test::kWaitBound));
}

TEST_F(RunLoopTest, WaitForBackgroundWorkCoversRunningAndQueuedTasks) {
    // A running task and a serial-queue task behind it hold the pool busy until released.
    std::atomic<bool> release{false}, queuedRan{false};
    std::latch started(1);
    orv::SerialQueue queue("test.drain");
    queue.async([&] {
        started.count_down();
        while (!release) std::this_thread::yield();
    });
    queue.async([&] { queuedRan = true; });
    started.wait();
    EXPECT_FALSE(orv::waitForBackgroundWork(0.05));
    release = true;
    EXPECT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));
    EXPECT_TRUE(queuedRan);
}

// A process forked while the workers take tasks finds the pool's lock free: a task it hands to
// the pool is queued at once (it never runs there, the workers being the parent's threads).
// A fork in the moment a worker held the lock left the child waiting for it for good.
TEST_F(RunLoopTest, AProcessForkedWhileWorkersTakeTasksCanHandThePoolATask) {
    ASSERT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));  // the pool is made before any fork
    struct Feeder {
        std::atomic<bool> stop{false};
        std::thread thread;
        ~Feeder() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } feeder;
    feeder.thread = std::thread([&] {
        while (!feeder.stop) {
            orv::dispatchGlobal([] {});
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 300; ++i) {
        auto child = orv::test::ChildProcess::fork();
        ASSERT_TRUE(child.started());
        if (child.isChild()) {
            orv::dispatchGlobal([] {});
            _exit(0);
        }
        auto status = child.wait();
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "fork " << i;
    }
    feeder.stop = true;
    feeder.thread.join();
    EXPECT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));
}

}  // namespace
