// The device's screen kind that every request carries.
#include <gtest/gtest.h>

#include <memory>

#include "sdk/message/KSVApplicationPlatform.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "../message/RecordingApplicationPlatform.h"

using namespace orv::sdk;

TEST(ScreenType, OnlyA568PointScreenIsTheTallKind) {
    struct Case {
        double height;
        int32_t type;
    };
    for (const Case& c : {Case{568, 2}, Case{480, 1}, Case{1024, 1}, Case{0, 1}, Case{568.0001, 1}, Case{567.9999, 1}}) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(screenTypeOfHeight(c.height), c.type);
    }
    // The environment reads the main screen when it is made; without a screen it is 1.
    EXPECT_EQ(KSVSdkEnvironment().screenType(), 1);
    auto platform = std::make_shared<messagetest::RecordingApplicationPlatform>();
    platform->screenHeight = 568;
    KSVApplicationPlatform::setShared(platform);
    EXPECT_EQ(KSVSdkEnvironment().screenType(), 2);
    KSVApplicationPlatform::setShared(nullptr);
}
