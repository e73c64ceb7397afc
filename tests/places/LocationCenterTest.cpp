// The location centre: one fix per start from the device's location source.
#include "PlacesTestSupport.h"
#include "places/LocationCenter.h"

using namespace orv::places;

class LocationCenterTest : public placestest::PlacesTest {
protected:
    void SetUp() override {
        PlacesTest::SetUp();
        orv::DeviceLocation::reset();
    }
    static void turn() { orv::RunLoop::main().runUntilIdle(); }
};

TEST_F(LocationCenterTest, KeepsTheFirstFixAndAFailureKeepsTheOldOne) {
    auto center = std::make_shared<LocationCenter>();
    EXPECT_FALSE(center->userLocation());
    center->appLaunched();
    auto manager = center->locationManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->isMonitoringSignificantLocationChanges());
    turn();
    EXPECT_FALSE(center->userLocation());  // the device knows nothing yet

    orv::DeviceLocation::setLocation({39.95, 116.45});
    turn();
    ASSERT_TRUE(center->userLocation());
    EXPECT_EQ(center->userLocation()->coordinate(), (orv::CLLocationCoordinate2D{39.95, 116.45}));
    EXPECT_FALSE(manager->isMonitoringSignificantLocationChanges());  // one fix per start

    // Not watching: a later move is not heard.
    orv::DeviceLocation::setLocation({31.2, 121.5});
    turn();
    EXPECT_EQ(center->userLocation()->coordinate().latitude, 39.95);

    // Started again with the same manager: the device's current fix replaces it; then a
    // failure stops the watch and keeps that fix.
    center->startUpdatingUserLocation();
    EXPECT_EQ(center->locationManager(), manager);
    turn();
    EXPECT_EQ(center->userLocation()->coordinate().latitude, 31.2);
    orv::DeviceLocation::fail();
    center->startUpdatingUserLocation();
    EXPECT_TRUE(manager->isMonitoringSignificantLocationChanges());
    turn();
    EXPECT_FALSE(manager->isMonitoringSignificantLocationChanges());
    ASSERT_TRUE(center->userLocation());
    EXPECT_EQ(center->userLocation()->coordinate().latitude, 31.2);
}

TEST_F(LocationCenterTest, ARefusalBeforeAnyFixLeavesNoPosition) {
    orv::DeviceLocation::fail();
    auto center = std::make_shared<LocationCenter>();
    center->appLaunched();
    turn();
    EXPECT_FALSE(center->userLocation());
    EXPECT_FALSE(center->locationManager()->isMonitoringSignificantLocationChanges());
    // The launch reaches the real centre once the places layer is registered.
    EXPECT_EQ(LocationCenterInterface::defaultCenter(), std::static_pointer_cast<LocationCenterInterface>(LocationCenter::defaultCenter()));
}
