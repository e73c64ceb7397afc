// The network status: answers before and after the start, and one notification per change of the
// device's network, on the main thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "app/NetStatusManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/WeakReference.h"

using namespace orv::app;

namespace {

struct Answers {
    // The order matters: answersNow and the case table fill these by position, so {false, true,
    // true} means cellular, with a network.
    bool wifi, wwan, network;
    bool operator==(const Answers&) const = default;
};

Answers answersNow() {
    return {NetStatusManager::networkStatusWifi(), NetStatusManager::networkStatusWWAN(),
            NetStatusManager::networkStatusNetwork()};
}

TEST(NetStatusManagerTest, AnswersFollowTheDeviceOnceStarted) {
    // The manager is process-wide; this case runs alone in its process under CTest.
    auto& manager = *NetStatusManager::defaultManager();
    // Holds only while nothing in the process has called startNotifier. Without a reachability
    // object all three answers are false, even the general network one.
    ASSERT_FALSE(manager.reachability());
    EXPECT_EQ(answersNow(), (Answers{false, false, false}));

    manager.startNotifier();
    struct Case {
        NetworkStatus status;
        Answers answers;
    } cases[] = {
        {ReachableViaWiFi, {true, false, true}},
        {ReachableViaWWAN, {false, true, true}},
        {NotReachable, {false, false, false}},
    };
    // No turn of the main loop comes between the set and the answers, so the answers must follow
    // the device at once and not wait for the notification.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Reachability::setDeviceNetworkStatus(c.status);
        EXPECT_EQ(answersNow(), c.answers);
    }
    // The device status is static and outlives this case, so it is put back to Wi-Fi after ending
    // on NotReachable.
    Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
}

TEST(NetStatusManagerTest, EachChangeReachesAnObserverOnceOnTheMainThread) {
    auto& manager = *NetStatusManager::defaultManager();
    // Starting from Wi-Fi makes the later switch to cellular a real change. The loop is drained
    // before the observer is added, so that nothing left from this setup is counted.
    Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
    manager.startNotifier();
    manager.startNotifier();  // the second watcher replaces the first: still one
                              // per change
    orv::RunLoop::main().runUntilIdle();

    // Only its lifetime matters, not its value: the center gets a weak reference, so this pointer
    // has to live until the last delivery is checked.
    auto observer = std::make_shared<int>(0);
    std::vector<std::shared_ptr<void>> senders;
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(observer), kReachabilityChangedNotification,
        [&](const orv::Notification& n) {
            EXPECT_TRUE(orv::RunLoop::isMainThread());
            senders.push_back(n.object());
        });

    Reachability::setDeviceNetworkStatus(ReachableViaWWAN);
    Reachability::setDeviceNetworkStatus(ReachableViaWWAN);  // no change
    orv::RunLoop::main().runUntilIdle();
    ASSERT_EQ(senders.size(), 1u);
    // The sender is the watcher the manager holds now, after the second startNotifier.
    EXPECT_EQ(senders[0].get(), manager.reachability().get());
    EXPECT_TRUE(NetStatusManager::networkStatusWWAN());

    // Both changes are made before the loop runs and must not be merged: one notification from
    // before plus these two gives 3.
    Reachability::setDeviceNetworkStatus(NotReachable);
    Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(senders.size(), 3u);
}

TEST(NetStatusManagerTest, RequestIdsAreFreshUpperCaseHex) {
    auto& manager = *NetStatusManager::defaultManager();
    std::string a = manager.generateRequestId(), b = manager.generateRequestId();
    EXPECT_NE(a, b);
    for (const auto& id : {a, b}) {
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    }
    EXPECT_TRUE(manager.dictConnection().is_object());
    EXPECT_TRUE(manager.dictConnection().empty());
}

#if ORV_THREAD_CHECKS_ON
// The manager's watcher has no lock: its answers and its start stop at a worker's call; the
// device's network itself may be set and read from any thread.
TEST(NetStatusManagerDeathTest, WorkersAreRefusedButTheDeviceNetworkIsAnyThreads) {
    // In this style the child process runs the test again from its start up to the death
    // statement, so the setup below is repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto& manager = *NetStatusManager::defaultManager();
    manager.startNotifier();
    // The join ends the work before the next line runs, so locals captured by reference stay valid
    // and `seen` can be read without a lock.
    const auto onWorker = [](const std::function<void()>& work) { std::thread(work).join(); };
    EXPECT_DEATH(onWorker([] { NetStatusManager::networkStatusNetwork(); }),
                 "networkStatusNetworkOfWatcher .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { manager.startNotifier(); }), "startNotifier .* must run on the main thread");
    // reachability() is called on the worker as well, but the stop expected is the one in
    // currentReachabilityStatus.
    EXPECT_DEATH(onWorker([&] { manager.reachability()->currentReachabilityStatus(); }),
                 "currentReachabilityStatus .* must run on the main thread");
    onWorker([] { Reachability::setDeviceNetworkStatus(ReachableViaWWAN); });
    NetworkStatus seen = NotReachable;
    onWorker([&] { seen = Reachability::deviceNetworkStatus(); });
    EXPECT_EQ(seen, ReachableViaWWAN);
    // Back on the main thread, the answer already shows the status that the worker set.
    EXPECT_TRUE(NetStatusManager::networkStatusWWAN());
}
#endif

}  // namespace
