// The push alert on the platform's own alert view and application object.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/JsonValue.h"

#include "app/KSVApplicationPlatformUI.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "sdk/click/KSVClick.h"
#include "sdk/message/KSVMessageCenter.h"
#include "support/ChildCase.h"
#include "support/LoopTest.h"
#include "support/WaitBound.h"
#include "support/service/ClickCollector.h"
#include "support/service/LocalService.h"

using namespace orv::app;

namespace {

using orv::Json;

// The push clicks waiting in the usage-event collector's pending list, by their attributes.
std::vector<Json> pendingPushClicks(orv::sdk::KSVClick& click) {
    std::vector<Json> out;
    for (const Json& record : click.localEventDictArray())
        if (record["basic"]["event_code"] == "ksvsdk_push") out.push_back(record["attr"]);
    return out;
}

// The application in front with the platform's alerts, and the usage-event collector started
// against the local service, its records kept pending.
void startPushingApplication(const std::string& collectorUrl) {
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kClickHost, collectorUrl);
    const auto& bundle = orv::Bundle::mainBundle();
    KSVClick::startWithReportPolicy(1, std::string("AppStore"), bundle.infoString(orv::info_keys::kUmengAppKey),
                                    bundle.infoString(orv::info_keys::kTalkingDataAppKey));
    KSVApplicationPlatform::setShared(std::make_shared<KSVApplicationPlatformUI>());
    orv::UIApplication::sharedApplication()->setApplicationState(orv::UIApplicationState::Active);
}

const Json kFirstPush = {{"aps", {{"alert", "第一条"}}}, {"command", "first"}, {"j", "1"}};
const Json kSecondPush = {{"aps", {{"alert", "第二条"}}}, {"command", "second"}, {"j", "2"}};

class PushAlertTest : public orv::test::LoopTest {
protected:
    void SetUp() override {
        // The alerts' dismissal runs only when a test moves the clock.
        orv::RunLoop::main().setVirtualClock(true);
        ASSERT_TRUE(service.start());
        orv::test::ClickCollector::install(service, orv::Bundle::mainBundle().infoString(orv::info_keys::kClickSigningKey));
        startPushingApplication(service.baseUrl());
        center->setBlockCanHandlePushNotificationJumpValues(
            [this](const std::string& first, const std::vector<std::string>&) {
                ran.push_back(first);
                return true;
            });
    }
    void TearDown() override {
        // An alert left up still holds its answer.
        for (const auto& alert : orv::UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        settle();
        KSVApplicationPlatform::setShared(nullptr);
        service.stop();
    }
    static std::shared_ptr<orv::UIButton> confirmButton(const std::shared_ptr<orv::UIAlertView>& alert) {
        return alert->buttons().at(1);
    }

    orv::test::LocalService service;
    std::shared_ptr<KSVMessageCenter> center = std::make_shared<KSVMessageCenter>();
    std::vector<std::string> ran;  // the "j" commands run, in order
};

// The answer is taken when the tap lands, from the alert's own payload: a push arriving while
// the alert goes away changes nothing of it, and its own alert still asks.
TEST_F(PushAlertTest, TheTappedAlertAnswersAtOnceForItsOwnPush) {
    center->processRemoteNotificationWithCommand(kFirstPush, false);
    auto first = orv::UIAlertView::visibleAlertViews().at(0);
    ASSERT_TRUE(orv::DeviceInput::tapView(confirmButton(first)));
    // Before the dismissal has run on the clock.
    EXPECT_EQ(ran, std::vector<std::string>{"1"});
    EXPECT_EQ(pendingPushClicks(*KSVClick::sharedInstance()),
              std::vector<Json>{(Json{{"click", "ok"}, {"alert", "第一条"}, {"command", "first"}})});

    center->processRemoteNotificationWithCommand(kSecondPush, false);
    settle();
    EXPECT_EQ(ran, std::vector<std::string>{"1"});
    EXPECT_EQ(pendingPushClicks(*KSVClick::sharedInstance()).size(), 1u);
    auto alerts = orv::UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "第二条");
    EXPECT_TRUE(center->remoteMessageWaitForAlertView());
    EXPECT_EQ(center->remoteMessage(), kSecondPush);
}

// Two alerts up at once: each button runs its own push, whichever is answered first.
TEST_F(PushAlertTest, TwoAlertsUpAtOnceEachRunTheirOwnPush) {
    center->processRemoteNotificationWithCommand(kFirstPush, false);
    center->processRemoteNotificationWithCommand(kSecondPush, false);
    auto alerts = orv::UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 2u);
    ASSERT_TRUE(orv::DeviceInput::tapView(confirmButton(alerts[1])));  // the one in front
    settle();
    ASSERT_TRUE(orv::DeviceInput::tapView(confirmButton(alerts[0])));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string>{"2", "1"}));
    std::vector<std::string> commands;
    for (const Json& attributes : pendingPushClicks(*KSVClick::sharedInstance())) commands.push_back(attributes["command"]);
    EXPECT_EQ(commands, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(center->remoteMessage().is_null());
    EXPECT_FALSE(center->remoteMessageWaitForAlertView());
}

// A process killed right after the tap, before the alert has gone: the push click is kept.
ORV_CHILD_CASE(PushAlertTappedThenKilled) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_KILLED_HOME"), 1);
    startPushingApplication(std::getenv("ORV_KILLED_COLLECTOR"));
    KSVMessageCenter::sharedInstance()->processRemoteNotificationWithCommand(kFirstPush, false);
    if (!orv::DeviceInput::tap("确定")) std::_Exit(2);
    ::kill(::getpid(), SIGKILL);
}

// The next run on that home finds it pending.
ORV_CHILD_CASE(PushClickOfTheKilledRunIsPending) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_KILLED_HOME"), 1);
    auto click = std::make_shared<KSVClick>();
    EXPECT_EQ(pendingPushClicks(*click),
              std::vector<Json>{(Json{{"click", "ok"}, {"alert", "第一条"}, {"command", "first"}})});
}

TEST_F(PushAlertTest, APushClickTappedRightBeforeAKillIsKept) {
    // Ten kills, each in a home of its own: every one keeps its click.
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const std::string home =
            orv::joinPath(orv::Sandbox::temporaryDirectory(), "killed-" + std::to_string(run));
        ASSERT_EQ(orv::makeDirectories(home), nullptr);
        const std::vector<std::pair<std::string, std::string>> environment = {
            {"ORV_KILLED_HOME", home}, {"ORV_KILLED_COLLECTOR", service.baseUrl()}};
        // -1: no exit status, the child ended by its kill.
        ASSERT_EQ(orv::test::runChildCase("PushAlertTappedThenKilled", environment), -1);
        EXPECT_EQ(orv::test::runChildCase("PushClickOfTheKilledRunIsPending", environment), 0);
    }
}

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
