#pragma once
// The place-list screens in a navigation stack against the local service with its place lists
// and favourites: the places layer registered before the frame (as the application does, so
// that its screens keep their names), the destination rows' layout, a recording analytics kit,
// and the sample user signed in when a case asks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/VXRNavigationController.h"
#include "app/frame/FrameFixture.h"
#include "app/screens/stubs/VXRStubScreens.h"
#include "destinations/DestinationsRegistration.h"
#include "places/PlacesRegistration.h"
#include "platform/maps/MapTileLoader.h"
#include "platform/net/HttpClient.h"
#include "sdk/login/WZKLoginManager.h"
#include "store/models/ModelTestSupport.h"
#include "support/service/PlaceListFixtures.h"

namespace placelisttest {

class PlaceListTest : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        orv::test::installPlaceListFixtures(service);
        orv::places::orv_places_registerAll();
        orv::destinations::orv_destinations_registerAll();
        frame.SetUp();
        orv::MapTileLoader::setShared(std::make_shared<orv::MapTileLoader>(""));  // no tiles here
        root = std::make_shared<orv::app::VXRDiscoveryViewController>();
        nav = orv::app::VXRNavigationController::initWithRootViewController(root);
        frame.show(nav);
    }
    void TearDown() override {
        until([] { return orv::HttpClient::shared().activeTransferCount() == 0; });
        frame.TearDown();
        ModelFixture::TearDown();
    }

    // The sample user's token signs the requests from now on.
    void signIn() { WZKLoginManager::sharedInstance()->setAccessToken(kUserToken, kUserTokenSecret, "1234"); }
    // Pushes the screen without animation and lets it appear.
    void push(const std::shared_ptr<orv::UIViewController>& screen) {
        nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, false);
        Frame::settle();
    }
    void back() {
        nav->popViewControllerAnimated(false);
        Frame::settle();
    }
    std::string topName() const { return nav->topViewController() ? nav->topViewController()->className() : ""; }
    static bool until(const std::function<bool()>& done) { return frametest::untilWithClock(done); }

    using Frame = frametest::EmbeddedFrame;
    Frame frame;
    std::shared_ptr<orv::app::VXRDiscoveryViewController> root;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
};

}  // namespace placelisttest
