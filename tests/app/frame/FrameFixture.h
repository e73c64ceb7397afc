#pragma once
// The frame registered, the usage collector started with a recording analytics kit (so that
// page views and usage events can be read back in order), and a key window on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AccountScreenStandIns.h"
#include "app/AppFrameRegistration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "app/RecordedEvents.h"
#include "platform/kits/AnalyticsKits.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "sdk/click/KSVClick.h"
#include "support/LoopTest.h"

using namespace orv::sdk;
using namespace orv::app;

namespace frametest {

class FrameFixture : public orv::test::LoopTest {
protected:
    void SetUp() override {
        // The screens of the layers that the test program does not register.
        registerMissingScreenStandIns();
        orv_app_frame_registerAll();
        apptest::registerAccountScreenStandIns();
        orv::RunLoop::main().setVirtualClock(true);
        kit = std::make_shared<orv::RecordingUMengClient>();
        orv::UMengClient::setShared(kit);
        const auto& bundle = orv::Bundle::mainBundle();
        KSVClick::startWithReportPolicy(1, std::string(""),
                                        bundle.infoString(orv::info_keys::kUmengAppKey),
                                        bundle.infoString(orv::info_keys::kTalkingDataAppKey));
        orv::RunLoop::main().runUntilIdle();
        kit->clearCalls();
        window = std::make_shared<orv::UIWindow>();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        window->setHidden(true);
        orv::RunLoop::main().runUntilIdle();
    }

    void show(const std::shared_ptr<orv::UIViewController>& root) {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        settle();
    }
    // "begin:<page>" / "end:<page>" for each page-view call of the kit, in order.
    std::vector<std::string> pageViews() const {
        std::vector<std::string> out;
        for (const auto& call : kit->calls()) {
            if (call.name == "beginLogPageView") out.push_back("begin:" + call.texts.at(0));
            if (call.name == "endLogPageView") out.push_back("end:" + call.texts.at(0));
        }
        return out;
    }
    // The public attributes of the kit's events with this code.
    std::vector<std::map<std::string, std::string>> events(const std::string& code) const {
        return apptest::recordedEvents(*kit, code);
    }

    std::shared_ptr<orv::RecordingUMengClient> kit;
    std::shared_ptr<orv::UIWindow> window;
};

// The frame as a member of a fixture with another base (a model fixture's service and store).
struct EmbeddedFrame : FrameFixture {
    void TestBody() override {}
    using FrameFixture::SetUp;
    using FrameFixture::TearDown;
    using FrameFixture::events;
    using FrameFixture::settle;
    using FrameFixture::show;
};

// Spins the real network and lets the virtual clock's timers run, until `done`: each turn
// gives the loop up to 0.05 s of real time, then moves the virtual clock by as much. The bound
// is the tests' one real-time bound: a slow reply on a busy machine is not a hang.
inline bool untilWithClock(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(orv::test::kWaitBound);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        orv::RunLoop::main().runUntil(done, 0.05);
        orv::RunLoop::main().advance(0.05);
    }
    return true;
}

}  // namespace frametest
