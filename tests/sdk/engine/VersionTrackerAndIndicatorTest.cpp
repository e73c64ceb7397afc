// The version road map with its upgrade notice, and the shared network activity indicator.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/utils/KSVAppVersionTracker.h"
#include "sdk/utils/UIApplicationShowNetwork.h"

using namespace orv::sdk;

TEST(VersionTrackerTest, RoadMapGrowsOnlyWithHigherVersionsAndAnnouncesEachOnce) {
    // Clearing the stored mark makes 1.0 the first version seen, whatever an earlier run left
    // behind.
    orv::UserDefaults::standardUserDefaults().removeObject(kUserDefaults_AppVersionMark);
    std::vector<orv::Json> notices;
    auto listener = std::make_shared<int>(0);
    orv::NotificationCenter::defaultCenter().addObserver(
        listener, kSDK_Notify_AppDidupgraded,
        [&](const orv::Notification& n) { notices.push_back(n.userInfo()); });
    // The tracker takes the current version from the bundle, so changing this key and calling
    // appLaunched stands for starting a newly installed build.
    auto launch = [](const char* version) {
        orv::Bundle::mainBundle().setInfoValue("CFBundleShortVersionString", orv::Json(version));
        KSVAppVersionTracker::appLaunched();
    };

    // With nothing recorded before, the road map starts but no upgrade is announced.
    launch("1.0");
    EXPECT_EQ(KSVAppVersionTracker::userVersionRoadMap(), "1.0");
    EXPECT_EQ(KSVAppVersionTracker::userLastVersionValue(), "1.0");
    EXPECT_EQ(KSVAppVersionTracker::previousAppVersion(), std::nullopt);
    EXPECT_TRUE(notices.empty());

    launch("1.1");
    EXPECT_EQ(KSVAppVersionTracker::userVersionRoadMap(), "1.0,1.1");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][kSDK_NotifyInfo_Str_PreviousAppVersion], "1.0");
    EXPECT_EQ(notices[0][kSDK_NotifyInfo_Str_NewAppVersion], "1.1");
    EXPECT_EQ(KSVAppVersionTracker::previousAppVersion(), std::nullopt);  // two entries

    // Neither an equal nor a lower version touches the road map or posts a notice, so the count
    // stays at one.
    launch("1.1");  // same version
    launch("1.0");  // a downgrade
    EXPECT_EQ(KSVAppVersionTracker::userVersionRoadMap(), "1.0,1.1");
    EXPECT_EQ(notices.size(), 1u);

    launch("1.2");
    // With three entries the one before the last is returned, while one or two entries gave
    // nullopt above.
    EXPECT_EQ(KSVAppVersionTracker::previousAppVersion(), "1.1");
    EXPECT_EQ(notices.size(), 2u);
    // The road map survives a restart of the defaults.
    orv::UserDefaults::standardUserDefaults().synchronize();
    // A second object opened on the same path has to find what synchronize stored.
    orv::UserDefaults reread(orv::UserDefaults::standardPath());
    EXPECT_EQ(reread.stringForKey(kUserDefaults_AppVersionMark), "1.0,1.1,1.2");
}

// Users are kept as a set of keys, not as a counter: "a" registers twice but leaves with a single
// false. The listener hears only the changes between no users and some users, so six calls give
// two switches.
TEST(NetworkIndicatorTest, ShowsFromTheFirstUserUntilTheLastLeaves) {
    std::vector<bool> switches;
    UIApplicationShowNetwork::setNetworkActivityIndicatorListener(
        [&](bool visible) { switches.push_back(visible); });
    UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(true, "a");
    UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(true, "b");
    UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(true, "a");
    EXPECT_EQ(switches, std::vector<bool>{true});
    UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, "a");
    EXPECT_TRUE(UIApplicationShowNetwork::networkActivityIndicatorVisible());
    EXPECT_FALSE(UIApplicationShowNetwork::networkActivityIndicatorVisibleForKey("a"));
    // Removing an unknown key must not take away the place of "b", which is still registered.
    UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, "never-registered");
    UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(false, "b");
    EXPECT_FALSE(UIApplicationShowNetwork::networkActivityIndicatorVisible());
    EXPECT_EQ(switches, (std::vector<bool>{true, false}));
    // The listener refers to the local vector, so it is cleared before that vector goes away.
    UIApplicationShowNetwork::setNetworkActivityIndicatorListener(nullptr);
}
