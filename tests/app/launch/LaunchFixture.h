#pragma once
// The application launched against the local service: every host setting points at it, the
// analytics kits record, the guide download list is a stub the test fills, the network is
// Wi-Fi, and the main loop runs on the virtual clock. launch() runs the real launch sequence
// of the shared delegate.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "app/AccountScreenStandIns.h"
#include "app/AppDelegate.h"
#include "app/NetStatusManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/ClickEventsFixture.h"
#include "app/neighbours/AppNeighbours.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "app/RecordedEvents.h"
#include "platform/kits/AnalyticsKits.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "store/db/DownloadBookModelInterface.h"
#include "support/LoopTest.h"
#include "support/service/ClickCollector.h"
#include "support/service/LocalService.h"
#include "support/service/LoginFixtures.h"

using namespace orv::store;
using namespace orv::app;

namespace launchtest {

using Json = orv::Json;

class LaunchFixture : public orv::test::LoopTest {
protected:
    void SetUp() override {
        // The launch registers the frame, whose screen registry names these screens.
        registerMissingScreenStandIns();
        apptest::registerAccountScreenStandIns();
        orv::RunLoop::main().setVirtualClock(true);
        ASSERT_TRUE(service.start());
        auto& bundle = orv::Bundle::mainBundle();
        namespace keys = orv::info_keys;
        for (const char* host : {keys::kApiHost, keys::kLoginHost, keys::kClickHost})
            bundle.setInfoValue(host, service.baseUrl());
        service.addConsumer(bundle.infoString(keys::kConsumerKey),
                            bundle.infoString(keys::kConsumerSecret));
        service.addToken(bundle.infoString(keys::kDefaultToken),
                         bundle.infoString(keys::kDefaultTokenSecret));
        orv::test::installLoginFixtures(service);
        collector = orv::test::ClickCollector::install(service, bundle.infoString(keys::kClickSigningKey));
        kit = std::make_shared<orv::RecordingUMengClient>();
        orv::UMengClient::setShared(kit);
        talkingData = std::make_shared<orv::RecordingTalkingDataClient>();
        orv::TalkingDataClient::setShared(talkingData);
        downloads = std::make_shared<clicktest::StubDownloads>();
        DownloadBookModelInterface::setDefaultModel(downloads);
        Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
        // Fresh stand-ins for the neighbours, so that what they record is this test's.
        LocationCenterInterface::setDefaultCenter(nullptr);
        AppVersionTrackerInterface::setSharedTracker(nullptr);
        AppiraterInterface::setSharedInstance(nullptr);
        WelcomeViewInterface::setSharedWelcome(nullptr);
        ShareServicesInterface::setSharedServices(nullptr);
        app = orv::UIApplication::sharedApplication();
        app->setDelegate(AppDelegate::sharedInstance());
    }
    void TearDown() override {
        for (const auto& alert : orv::UIAlertView::visibleAlertViews())
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        if (auto window = delegate().window()) window->setHidden(true);
        orv::RunLoop::main().runUntilIdle();
        DownloadBookModelInterface::setDefaultModel(nullptr);
        orv::UMengClient::setShared(nullptr);
        orv::TalkingDataClient::setShared(nullptr);
        service.stop();
    }

    static AppDelegate& delegate() { return *AppDelegate::sharedInstance(); }

    void launch(const Json& options = Json::object()) {
        EXPECT_TRUE(delegate().applicationDidFinishLaunchingWithOptions(*app, options));
        settle();
        kit->clearCalls();
    }
    // Becomes active again, as after a return from the background.
    void reactivate() {
        app->setApplicationState(orv::UIApplicationState::Background);
        app->setApplicationState(orv::UIApplicationState::Active);
        orv::RunLoop::main().runUntilIdle();
    }
    static std::vector<std::shared_ptr<orv::UIAlertView>> alerts() {
        return orv::UIAlertView::visibleAlertViews();
    }
    static std::vector<std::string> buttonTitles(const orv::UIAlertView& alert) {
        std::vector<std::string> titles;
        for (int64_t i = 0; i < alert.numberOfButtons(); ++i) titles.push_back(alert.buttonTitleAtIndex(i));
        return titles;
    }
    // Taps the button and lets the alert go.
    static void tap(const std::shared_ptr<orv::UIAlertView>& alert, int64_t index) {
        alert->clickButtonAtIndex(index);
        settle();
    }

    // The public attributes of the kit's events with this code.
    std::vector<std::map<std::string, std::string>> events(const std::string& code) const {
        return apptest::recordedEvents(*kit, code);
    }

    static std::shared_ptr<orv::UIViewController> topScreen() {
        auto nav = delegate().curNavigationController();
        return nav ? nav->topViewController() : nullptr;
    }

    orv::test::LocalService service;
    std::shared_ptr<orv::test::ClickCollector> collector;
    std::shared_ptr<orv::RecordingUMengClient> kit;
    std::shared_ptr<orv::RecordingTalkingDataClient> talkingData;
    std::shared_ptr<clicktest::StubDownloads> downloads;
    std::shared_ptr<orv::UIApplication> app;
};

}  // namespace launchtest
