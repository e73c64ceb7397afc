#pragma once
// The place-list screens in a navigation stack against the local service with its place lists
// and favourites: the places layer registered before the frame (as the application does, so
// that its screens keep their names), the destination rows' layout, a recording analytics kit,
// and the sample user signed in when a case asks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "places/PlaceScreenFixture.h"
#include "destinations/DestinationsRegistration.h"
#include "platform/maps/MapTileLoader.h"
#include "sdk/login/WZKLoginManager.h"
#include "support/service/PlaceListFixtures.h"

namespace placelisttest {

class PlaceListTest : public placestest::PlaceScreenTest {
protected:
    void SetUp() override {
        PlaceScreenTest::SetUp();
        orv::MapTileLoader::setShared(std::make_shared<orv::MapTileLoader>(""));  // no tiles here
    }
    void prepare() override {
        orv::test::installPlaceListFixtures(service);
        orv::places::orv_places_registerAll();
        orv::destinations::orv_destinations_registerAll();
    }

    // The sample user's token signs the requests from now on.
    void signIn() { EXPECT_TRUE(WZKLoginManager::sharedInstance()->setAccessToken(kUserToken, kUserTokenSecret, "1234")); }
    void back() {
        nav->popViewControllerAnimated(false);
        Frame::settle();
    }
    std::string topName() const { return nav->topViewController() ? nav->topViewController()->className() : ""; }
};

}  // namespace placelisttest
