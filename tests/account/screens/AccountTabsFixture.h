#pragma once
// The account screens' tests: the sign-in fixtures of the account tests plus the message paths
// of the local service, a fresh message list, the account layer registered, and a navigation
// stack in the key window to push the screens on.
#include <memory>
#include <string>

#include "account/AccountRegistration.h"
#include "account/login/AccountScreensFixture.h"
#include "app/AppFrameRegistration.h"
#include "support/screens/ScreenStandInRegistration.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRNavigationController.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/KSVSdk.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "support/service/ContentFixtures.h"
#include "support/service/LoginFixtures.h"
#include "support/service/MessageFixtures.h"

namespace accounttest {

class AccountTabsTest : public AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        // Transitions and delays end when the clock is moved (settle), not in real time.
        orv::RunLoop::main().setVirtualClock(true);
        orv::app::registerMissingScreenStandIns();
        orv::app::orv_app_frame_registerAll();
        orv::account::orv_account_registerAll();
        messages = orv::test::MessageFixtures::install(service);
        // The lists of the sample content: favourites, the app wall.
        ASSERT_TRUE(orv::test::installContentFixtures(service));
        // The service's requests are signed with the client credentials.
        auto& bundle = orv::Bundle::mainBundle();
        auto& env = *orv::sdk::KSVSdkEnvironment::sharedInstance();
        env.setConsumerKey(bundle.infoString(orv::info_keys::kConsumerKey));
        env.setConsumerSecret(bundle.infoString(orv::info_keys::kConsumerSecret));
        EXPECT_EQ(orv::removeItem(orv::sdk::KSVMessageCenter::messageListPath()), nullptr);
        EXPECT_EQ(orv::removeItem(orv::sdk::KSVMessageCenter::readFlagsPath()), nullptr);
        home = std::make_shared<orv::app::VXRBaseViewController>();
        nav = orv::app::VXRNavigationController::initWithRootViewController(home);
        window->setRootViewController(nav);
        settle();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        settle();
        AccountScreensTest::TearDown();
    }

    void push(const std::shared_ptr<orv::app::VXRBaseViewController>& screen) {
        nav->pushViewControllerWithTrigger(home->triggerAtPoint(std::nullopt, nullptr), screen, false);
        settle();
    }
    // Signs the fixture account in through the SDK, as the sign-in screen does.
    void signIn(const char* account = orv::test::kFixtureAccount, const char* password = orv::test::kFixturePassword) {
        startKitAndSettle();
        bool done = false, ok = false;
        orv::sdk::KSVSdk::accountLoginWithAccount(account, password,
                                                  [&](bool success, const auto&, const auto&) {
                                                      ok = success;
                                                      done = true;
                                                  });
        ASSERT_TRUE(spin([&] { return done; }));
        ASSERT_TRUE(ok);
        settle();
    }
    std::shared_ptr<orv::UIViewController> top() const { return nav->topViewController(); }
    std::string topName() const { return top() ? top()->className() : std::string(); }

    std::shared_ptr<orv::test::MessageFixtures> messages;
    std::shared_ptr<orv::app::VXRBaseViewController> home;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
};

}  // namespace accounttest
