/*
 * Checks how a notification center carries a post to its observers and how it treats the lives of
 * the objects involved. An observer is a target, a name, a callback and, if wanted, a sender to
 * match. A post runs the matching callbacks before it returns, which is why results are checked
 * straight after it. Registering keeps neither the target nor the sender alive. All but the last
 * test use a center of their own, so their observer counts start at zero.
 */
#include <gtest/gtest.h>

#include <memory>
#include "platform/foundation/JsonValue.h"
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace {

using orv::Json;
using orv::Notification;
using orv::NotificationCenter;

struct Target {
    std::vector<std::string> heard;
};

TEST(NotificationCenter, DeliversByNameWithObjectAndUserInfo) {
    NotificationCenter center;
    auto target = std::make_shared<Target>();
    auto sender = std::make_shared<int>(1);
    Json info;
    center.addObserver(target, "kNotification_BookStatus_Changed", [&](const Notification& n) {
        target->heard.push_back(n.name());
        info = n.userInfo();
        EXPECT_EQ(n.object(), sender);
    });
    center.post("kNotify_BookDidAddToDownloadQueue", sender);
    EXPECT_TRUE(target->heard.empty());
    center.post("kNotification_BookStatus_Changed", sender, Json{{"BookId", "12"}});
    ASSERT_EQ(target->heard.size(), 1u);
    EXPECT_EQ(info, (Json{{"BookId", "12"}}));

    center.post("kNotification_BookStatus_Changed", sender);
    EXPECT_EQ(info, Json::object());  // none posted: an empty dictionary
}

TEST(NotificationCenter, SenderFilterMatchesOnlyThatLivingSender) {
    NotificationCenter center;
    auto target = std::make_shared<Target>();
    // Storage that outlives the filtered sender, so that a new object can live at its address.
    auto storage = std::make_shared<int>(0);
    // Shares ownership of the char but points at the int in storage. Its get() equals
    // storage.get(), yet it expires on its own when reset, which gives a dead sender whose address
    // is still in use.
    std::shared_ptr<int> sender(std::make_shared<char>(0), storage.get());
    auto other = std::make_shared<int>(2);
    int calls = 0;
    center.addObserver(target, "changed", [&](const Notification&) { ++calls; }, sender);
    center.post("changed", other);
    center.post("changed");
    EXPECT_EQ(calls, 0);
    center.post("changed", sender);
    EXPECT_EQ(calls, 1);

    sender.reset();
    // Comparing addresses alone would match here and bring calls to 2, so the registration must
    // also notice that its sender has expired.
    center.post("changed", storage);  // a new object where the sender lived
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, HoldsTargetsWeaklyAndDropsGoneOnes) {
    NotificationCenter center;
    auto target = std::make_shared<Target>();
    int calls = 0;
    center.addObserver(target, "n", [&](const Notification&) { ++calls; });
    // The same target and name again, this time through a weak pointer. Registrations are not
    // merged, so one post brings calls to 2.
    center.addObserver(std::weak_ptr<Target>(target), "n", [&](const Notification&) { ++calls; });
    EXPECT_EQ(target.use_count(), 1);
    center.post("n");
    EXPECT_EQ(calls, 2);

    target.reset();
    center.post("n");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, KeepsTheTargetAliveWhileItsCallbackRuns) {
    NotificationCenter center;
    struct Watched {
        explicit Watched(bool* g) : gone(g) {}
        ~Watched() { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    auto owner = std::make_shared<Watched>(&gone);
    Watched* raw = owner.get();
    bool aliveInCallback = false;
    center.addObserver(owner, "n", [&](const Notification&) {
        owner.reset();  // the last outside owner lets go mid-callback
        // gone is tested first, so raw is not read if the target has died. After the reset, raw is
        // valid only because the post itself holds the target during the call.
        aliveInCallback = !gone && raw->gone == &gone;
    });
    center.post("n");
    EXPECT_TRUE(aliveInCallback);
    // The post has let go of the target by the time it returns.
    EXPECT_TRUE(gone);
}

TEST(NotificationCenter, RemovesByNameOrAllNamesAlsoFromTheDestructor) {
    NotificationCenter center;
    auto target = std::make_shared<Target>();
    auto record = [&](const Notification& n) { target->heard.push_back(n.name()); };
    center.addObserver(target, "a", record);
    center.addObserver(target, "b", record);
    center.addObserver(target, "c", record);
    center.removeObserver(target, "a");
    center.post("a");
    center.post("b");
    EXPECT_EQ(target->heard, std::vector<std::string>{"b"});
    center.removeObserver(target);
    center.post("b");
    center.post("c");
    EXPECT_EQ(target->heard, std::vector<std::string>{"b"});

    struct Leaving {
        explicit Leaving(NotificationCenter* c) : center(c) {}
        // By now no shared pointer owns the object and weak ones have expired, so the center has
        // to find the entry by the raw address.
        ~Leaving() { center->removeObserver(this); }
        NotificationCenter* center;
    };
    auto leaving = std::make_shared<Leaving>(&center);
    center.addObserver(leaving, "a", [](const Notification&) {});
    EXPECT_EQ(center.observerCount(), 1u);
    leaving.reset();
    EXPECT_EQ(center.observerCount(), 0u);

    // A callback may own an object that reaches the center as it goes.
    auto owner = std::make_shared<Target>();
    // Removing the owner destroys the callback, which frees held and so calls removeObserver from
    // within a removal. A center that destroyed callbacks under a non-recursive lock would
    // deadlock here.
    center.addObserver(owner, "a", [held = std::make_shared<Leaving>(&center)](const Notification&) {});
    center.removeObserver(owner);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ObserversMayChangeTheCenterWhileItDelivers) {
    NotificationCenter center;
    auto first = std::make_shared<Target>();
    auto second = std::make_shared<Target>();
    auto late = std::make_shared<Target>();
    auto nested = std::make_shared<Target>();
    std::vector<std::string> log;
    center.addObserver(first, "n", [&](const Notification&) {
        log.push_back("first");
        center.removeObserver(first.get());      // itself
        center.removeObserver(second.get());     // one not yet called in this post
        center.addObserver(late, "n", [&](const Notification&) { log.push_back("late"); });
        center.post("nested");                   // a post inside a post
    });
    center.addObserver(second, "n", [&](const Notification&) { log.push_back("second"); });
    center.addObserver(nested, "nested", [&](const Notification&) { log.push_back("nested"); });

    center.post("n");
    // `late`, added during the post, hears the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "nested"}));
    // Only late is still registered for "n", as first and second were removed during the post
    // before, so a single entry is added.
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "nested", "late"}));
}

TEST(NotificationCenter, DefaultCenterIsOneForTheProcess) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    auto target = std::make_shared<Target>();
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver(target, "kSDK_Notify_UserDidLogin",
                                                    [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("kSDK_Notify_UserDidLogin");
    // This center outlives the test and the callback refers to the local calls, so the entry is
    // taken out here. The post after it must leave calls at 1.
    NotificationCenter::defaultCenter().removeObserver(target);
    NotificationCenter::defaultCenter().post("kSDK_Notify_UserDidLogin");
    EXPECT_EQ(calls, 1);
}

}  // namespace
