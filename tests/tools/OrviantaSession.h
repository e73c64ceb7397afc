#pragma once
// The application launched as `orvianta` launches it, against the local service with its
// sample content, and driven through the device driver's command lines.
#include <gtest/gtest.h>

#include <string>

#include "DeviceDriver.h"
#include "OrviantaApp.h"
#include "app/AppDelegate.h"
#include "app/VXRNavigationController.h"
#include "app/WelcomeView.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "support/LoopTest.h"
#include "sdk/KSVSdk.h"
#include "support/service/LoginFixtures.h"
#include "support/service/SampleService.h"

namespace orviantatest {

using orv::app::AppDelegate;
using orv::app::DeviceDriver;

class OrviantaSession : public orv::test::LoopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sample_.start());
        std::string why;
        ASSERT_TRUE(orv::app::pointBundleAtService(sample_.baseUrl() + "/", &why)) << why;
    }

    void launch(const orv::app::LaunchRequest& request = {}) {
        std::string why;
        ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor(request), &why)) << why;
        orv::RunLoop::main().runUntilIdle();
    }

    // Launches past the tour of a first launch (it would cover the tabs) and signs the sample
    // account in through the SDK, as the sign-in screen does.
    void launchSignedIn() {
        auto& defaults = orv::UserDefaults::standardUserDefaults();
        defaults.setString(orv::app::kWelcomeVersion, orv::app::kWelcomeFirstRunKey);
        defaults.synchronize();
        launch();
        bool done = false, signedIn = false;
        orv::sdk::KSVSdk::accountLoginWithAccount(orv::test::kFixtureAccount, orv::test::kFixturePassword,
                                                  [&](bool success, const auto&, const auto&) {
                                                      signedIn = success;
                                                      done = true;
                                                  });
        ASSERT_TRUE(spin([&] { return done; }));
        ASSERT_TRUE(signedIn);
    }

    DeviceDriver::Result run(const std::string& line) {
        DeviceDriver::Result result = driver_.execute(line);
        orv::RunLoop::main().runUntilIdle();
        return result;
    }

    // Transitions lock touches until their animation ends, on the real clock.
    static void settle() {
        const auto& application = orv::UIApplication::sharedApplication();
        EXPECT_TRUE(spin([&] { return !application->isIgnoringInteractionEvents(); }, orv::test::kWaitBound));
        orv::RunLoop::main().runUntilIdle();
    }

    // The class of the top screen of the selected tab.
    static std::string topScreen() {
        auto navigation = AppDelegate::sharedInstance()->curNavigationController();
        if (!navigation || !navigation->topViewController()) return "";
        return navigation->topViewController()->className();
    }

    orv::test::SampleService sample_;
    DeviceDriver driver_;
};

}  // namespace orviantatest
