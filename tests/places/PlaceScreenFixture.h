#pragma once
// Place screens in a navigation stack against the local service: the models' fixture with the
// comments and photos of 故宫 (a subclass's prepare() installs others), the frame registered with
// a recording analytics kit, and a navigation controller shown in a key window. The pictures'
// loads end before the service does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/VXRNavigationController.h"
#include "app/frame/FrameFixture.h"
#include "support/screens/ScreenStandIns.h"
#include "places/PlacesRegistration.h"
#include "platform/net/NetworkQuiet.h"
#include "store/models/ModelTestSupport.h"
#include "support/service/CommentFixtures.h"

namespace placestest {

class PlaceScreenTest : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        prepare();
        frame.SetUp();
        orv::places::orv_places_registerAll();
        root = std::make_shared<orv::app::VXRDiscoveryViewController>();
        nav = orv::app::VXRNavigationController::initWithRootViewController(root);
        frame.show(nav);
    }
    void TearDown() override {
        EXPECT_TRUE(orv::test::untilNetworkQuiet());
        frame.TearDown();
        ModelFixture::TearDown();
    }

    // Before the frame: the service's fixtures, and layers that register ahead of it.
    virtual void prepare() { orv::test::installCommentFixtures(service); }
    // Pushes the screen without animation and lets it appear.
    void push(const std::shared_ptr<orv::UIViewController>& screen) {
        nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, false);
        Frame::settle();
    }
    // Pops the top screen without animation and lets the one below appear.
    void pop() {
        nav->popViewControllerAnimated(false);
        Frame::settle();
    }
    static bool until(const std::function<bool()>& done) { return frametest::untilWithClock(done); }

    using Frame = frametest::EmbeddedFrame;
    Frame frame;
    std::shared_ptr<orv::app::VXRDiscoveryViewController> root;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
};

}  // namespace placestest
