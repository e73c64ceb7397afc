/*
 * Exercises the event bus and the main window that reports touches and shakes through it.
 * Listeners record what they hear in order, so each test compares one list with the expected
 * deliveries. The bus and the default notification center share their traffic: a post on the
 * center reaches bus listeners, and removing a target from the bus also ends what it observes on
 * the center directly. Dispatch from another thread is delivered only once the main run loop
 * turns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "app/Utils_EventBus.h"
#include "app/VXRMainWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIEvent.h"
#include "support/WaitBound.h"

using namespace orv::app;

namespace {

// Records deliveries through two distinct callbacks, so that a test can tell which of them was
// called. Only second stores the payload, so objects lines up with heard only while every recorded
// call came through second.
struct Listener : orv::Object {
    std::vector<std::string> heard;
    std::vector<std::shared_ptr<void>> objects;
    void first(const orv::Notification& n) { heard.push_back("first:" + n.name()); }
    void second(const orv::Notification& n) {
        heard.push_back("second:" + n.name());
        objects.push_back(n.object());
    }
};

TEST(EventBus, OneSubscriptionPerTargetAndNameAndRemovalIgnoresTheCallback) {
    auto listener = std::make_shared<Listener>();
    Utils_EventBus::addEventListener("evt", listener, &Listener::first);
    // Same name and same target as the line above, so this takes the place of the first
    // subscription. One dispatch then gives only second:evt, not two entries.
    Utils_EventBus::addEventListener("evt", listener, &Listener::second);
    Utils_EventBus::dispatchEvent("evt", nullptr);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"second:evt"}));
    ASSERT_EQ(listener->objects.size(), 1u);
    EXPECT_EQ(listener->objects[0], nullptr);

    // A callback the target never used still removes its subscription to the name.
    Utils_EventBus::removeEventListener("evt", listener.get(), [](const orv::Notification&) {});
    Utils_EventBus::dispatchEvent("evt", nullptr);
    // The size is still 1 from the first dispatch, which shows that the second one reached nobody.
    EXPECT_EQ(listener->heard.size(), 1u);
}

TEST(EventBus, ListenersHearDirectPostsAndRemovingTheTargetEndsDirectObservationsToo) {
    auto listener = std::make_shared<Listener>();
    Utils_EventBus::addEventListener("kNotification_BookStatus_Changed", listener, &Listener::first);
    // This observer goes straight to the center, bypassing the bus, but is tied to the same
    // target. The lambda holds a raw pointer, so it does not keep the listener alive.
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(listener), "direct",
        [raw = listener.get()](const orv::Notification& n) { raw->heard.push_back("direct"); });
    // Posted on the center and not through the bus, yet it must reach the bus listener.
    orv::NotificationCenter::defaultCenter().post("kNotification_BookStatus_Changed");
    // After this call both the bus subscription and the direct observer are gone, so the two sends
    // that follow add nothing to heard.
    Utils_EventBus::removeEventListenerWithTarget(listener.get());
    orv::NotificationCenter::defaultCenter().post("direct");
    Utils_EventBus::dispatchEvent("kNotification_BookStatus_Changed", nullptr);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"first:kNotification_BookStatus_Changed"}));
}

TEST(EventBus, BackgroundDispatchIsDeliveredLaterOnTheMainThreadWithItsParameter) {
    auto listener = std::make_shared<Listener>();
    Utils_EventBus::addEventListener("bg", listener, &Listener::second);
    // Atomic because the worker writes it and the test thread reads it; the check itself waits
    // until after the join.
    std::atomic<bool> listenerRanOnWorker{false};
    std::thread worker([&] {
        auto param = std::make_shared<int>(42);
        Utils_EventBus::dispatchEvent("bg", param);  // the worker drops its reference at once
        // The main thread is blocked in join at this moment and cannot run its loop, so anything
        // already heard here would have been delivered on the worker.
        listenerRanOnWorker = !listener->heard.empty();
    });
    worker.join();
    EXPECT_FALSE(listenerRanOnWorker.load());
    // Delivery needs the main loop to turn, so the test spins it until the listener has heard
    // something or the wait bound runs out.
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return !listener->heard.empty(); }, orv::test::kWaitBound));
    ASSERT_EQ(listener->objects.size(), 1u);
    // The worker's own reference is long gone, so reading 42 shows that the pending delivery kept
    // the parameter alive.
    EXPECT_EQ(*std::static_pointer_cast<int>(listener->objects[0]), 42);
}

// Builds a touch that belongs to the window and already has its position and phase, ready to be
// put into an event.
std::shared_ptr<orv::UITouch> touchAt(const std::shared_ptr<orv::UIWindow>& window,
                                      orv::UITouchPhase phase, orv::Point point) {
    auto touch = std::make_shared<orv::UITouch>();
    touch->setWindow(window);
    touch->moveTo(point);
    touch->setPhase(phase);
    return touch;
}

TEST(MainWindow, ReportsBeganAndEndedTouchesOnceAndShakesAfterThePlatform) {
    auto window = std::make_shared<VXRMainWindow>(orv::makeRect(0, 0, 320, 568));
    auto listener = std::make_shared<Listener>();
    Utils_EventBus::addEventListener(kNotify_MainWindownTouchBegin_ParamCGPoiint, listener, &Listener::second);
    Utils_EventBus::addEventListener(kNotify_MainWindownTouchEnd_ParamCGPoiint, listener, &Listener::second);
    Utils_EventBus::addEventListener(kNotify_UserMotioinEnd, listener, &Listener::second);

    // Two fingers land in one event, but only one begin notification may follow, and it carries
    // the first touch's point, 10 and 20, not 100 and 200.
    orv::UIEvent twoFingers(orv::UIEventType::Touches);
    twoFingers.addTouch(touchAt(window, orv::UITouchPhase::Began, {10, 20}));
    twoFingers.addTouch(touchAt(window, orv::UITouchPhase::Began, {100, 200}));
    window->sendEvent(twoFingers);
    // A move must stay silent; the list checked below has no entry for it.
    orv::UIEvent moved(orv::UIEventType::Touches);
    moved.addTouch(touchAt(window, orv::UITouchPhase::Moved, {11, 21}));
    window->sendEvent(moved);
    orv::UIEvent ended(orv::UIEventType::Touches);
    ended.addTouch(touchAt(window, orv::UITouchPhase::Ended, {12, 22}));
    window->sendEvent(ended);
    window->motionEnded(orv::UIEventSubtype::MotionShake,
                        orv::UIEvent(orv::UIEventType::Motion, orv::UIEventSubtype::MotionShake));

    ASSERT_EQ(listener->heard,
              (std::vector<std::string>{"second:kNotify_MainWindownTouchBegin_ParamCGPoiint",
                                        "second:kNotify_MainWindownTouchEnd_ParamCGPoiint",
                                        "second:kNotify_UserMotioinEnd"}));
    // Payloads arrive as untyped pointers, and the cast is valid only because the window sends
    // JSON: an object with X and Y for touches, the number 1 for a shake. Index i matches heard
    // because all three subscriptions use second.
    auto json = [&](size_t i) { return *std::static_pointer_cast<orv::Json>(listener->objects[i]); };
    EXPECT_EQ(json(0)["X"], 10);
    EXPECT_EQ(json(0)["Y"], 20);
    EXPECT_EQ(json(1)["X"], 12);
    EXPECT_EQ(json(2), 1);
}

}  // namespace
