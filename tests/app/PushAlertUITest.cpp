// The push alert on the platform's own alert view and application object.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "app/KSVApplicationPlatformUI.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "sdk/message/KSVMessageCenter.h"
#include "support/WaitBound.h"

using namespace orv::app;

namespace {

TEST(PushAlertUITest, TheAlertViewsConfirmingButtonRunsTheCommands) {
    KSVApplicationPlatform::setShared(std::make_shared<KSVApplicationPlatformUI>());
    orv::UIApplication::sharedApplication()->setApplicationState(orv::UIApplicationState::Active);
    auto center = std::make_shared<KSVMessageCenter>();
    std::vector<std::string> values;
    center->setBlockCanHandlePushNotificationJumpValues(
        [&](const std::string& first, const std::vector<std::string>& others) {
            values.push_back(first);
            values.insert(values.end(), others.begin(), others.end());
            return true;
        });

    center->processRemoteNotificationWithCommand(
        {{"aps", {{"alert", "新攻略"}}}, {"button", "去看看"}, {"j", "3,12,7"}}, false);
    auto alerts = orv::UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    auto alert = alerts[0];
    EXPECT_EQ(alert->title(), "收到远程通知!");
    EXPECT_EQ(alert->message(), "新攻略");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "去看看");

    alert->clickButtonAtIndex(1);
    EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return !values.empty(); }, orv::test::kWaitBound));
    EXPECT_EQ(values, (std::vector<std::string>{"3", "12", "7"}));
    EXPECT_FALSE(center->remoteMessageWaitForAlertView());
    KSVApplicationPlatform::setShared(nullptr);
}

}  // namespace
