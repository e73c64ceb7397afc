#pragma once
// The destination and search screens in a navigation stack on a key window, against the local
// service's sample content: the model fixture (engine, list models, service), the layer
// registered before the frame (its screens take the stand-ins' names), usage events recorded,
// the run loop on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/VXRNavigationController.h"
#include "app/frame/FrameFixture.h"
#include "support/screens/ScreenStandIns.h"
#include "destinations/DestinationsRegistration.h"
#include "platform/foundation/RunLoop.h"
#include "store/models/ModelTestSupport.h"

namespace searchtest {

using namespace orv::destinations;

class ScreenFixture : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        orv_destinations_registerAll();
        frame.SetUp();
        root = std::make_shared<VXRDiscoveryViewController>();
        nav = VXRNavigationController::initWithRootViewController(root);
    }
    void TearDown() override {
        frame.TearDown();
        ModelFixture::TearDown();
    }

    void showStack() { frame.show(nav); }
    void push(const std::shared_ptr<orv::UIViewController>& screen) {
        nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, false);
        Frame::settle();
    }
    static bool until(const std::function<bool()>& done) { return frametest::untilWithClock(done); }
    std::vector<std::map<std::string, std::string>> events(const std::string& code) const { return frame.events(code); }

    using Frame = frametest::EmbeddedFrame;
    Frame frame;
    std::shared_ptr<VXRDiscoveryViewController> root;
    std::shared_ptr<VXRNavigationController> nav;
};

}  // namespace searchtest
