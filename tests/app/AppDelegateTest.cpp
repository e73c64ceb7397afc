/*
 * Checks what the application delegate keeps between calls and what it turns away before its
 * interface exists. The tests work on process-wide objects, the main bundle, the shared delegate
 * and the shared message centre, so what one test sets stays set for the next. Only the first
 * calls in a process can see the missing id and the missing launch stamp.
 */
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "app/AppDelegate.h"
#include "app/AppFrameRegistration.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/UIApplication.h"
#include "sdk/message/KSVMessageCenter.h"
#include "store/models/VXRLaunchDateStamp.h"
#include "support/screens/ScreenStandInRegistration.h"

using namespace orv::sdk;
using namespace orv::store;
using namespace orv::app;

namespace {

TEST(AppDelegateTest, AppstoreIdIsKeptOnceTheBundleHasIt) {
    auto& bundle = orv::Bundle::mainBundle();
    // Null removes the entry, so the empty answer below comes from a missing value. That answer is
    // not kept, or the id set next would not be seen.
    bundle.setInfoValue(orv::info_keys::kAppstoreId, nullptr);
    EXPECT_EQ(AppDelegate::appstoreId(), "");
    bundle.setInfoValue(orv::info_keys::kAppstoreId, "586123456");
    EXPECT_EQ(AppDelegate::appstoreId(), "586123456");  // asked again while it was missing
    bundle.setInfoValue(orv::info_keys::kAppstoreId, "999");
    EXPECT_EQ(AppDelegate::appstoreId(), "586123456");  // kept from then on
}

TEST(AppDelegateTest, TheLaunchStampIsWhatTheStoreReadsAndOnlyMovesForward) {
    auto& app = *AppDelegate::sharedInstance();
    EXPECT_EQ(&app, AppDelegate::sharedInstance().get());
    EXPECT_FALSE(app.launchDateStamp());
    app.setLaunchDateStamp(1000.5);
    EXPECT_EQ(VXRLaunchDateStamp::launchDateStamp(), 1000.5);
    app.setLaunchDateStamp(2000);  // became active again
    // 1500 lies before the 2000 already held, so it is ignored.
    app.setLaunchDateStamp(1500);
    EXPECT_EQ(app.launchDateStamp(), 2000);
    EXPECT_FALSE(app.window());
    EXPECT_FALSE(app.tabbarController());
}

TEST(AppDelegateTest, ScreensFromOutsideBeforeTheTabBarExistsAreRefused) {
    registerMissingScreenStandIns();
    orv_app_frame_registerAll();
    auto& delegate = *AppDelegate::sharedInstance();
    // Has to run before the centre's blocks are fetched and called below.
    delegate.regMessCenterPushController();
    auto center = KSVMessageCenter::sharedInstance();
    EXPECT_FALSE(center->blockCanHandlePushNotificationJump()("read", orv::Json{{"id", "12"}}));
    EXPECT_FALSE(center->blockCanHandlePushNotificationJumpValues()("read", {"12"}));
    EXPECT_FALSE(center->blockCanHandlePushNotificationUrl()("orvianta://msgcenter"));
    auto app = orv::UIApplication::sharedApplication();
    EXPECT_FALSE(delegate.applicationOpenURL(*app, "orvianta://msgcenter", "com.other.app", nullptr));
}

}  // namespace
