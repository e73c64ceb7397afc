// The location centre: one fix per start from the device's location source.
#include <functional>
#include <thread>

#include "PlacesTestSupport.h"
#include "places/LocationCenter.h"
#include "platform/foundation/ThreadCheck.h"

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

#if ORV_THREAD_CHECKS_ON
// The centre's fix has no lock: a location source that answered from a worker stops there.
TEST(LocationCenterDeathTest, AnswersFromAWorkerAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto center = std::make_shared<LocationCenter>();
    auto manager = std::make_shared<orv::CLLocationManager>();
    auto fix = orv::CLLocation::initWithLatitude(39.95, 116.45);
    const auto onWorker = [](const std::function<void()>& work) { std::thread(work).join(); };
    EXPECT_DEATH(onWorker([&] { center->locationManagerDidUpdateToLocation(*manager, fix, nullptr); }),
                 "locationManagerDidUpdateToLocation .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { center->locationManagerDidFailWithError(*manager, nullptr); }),
                 "locationManagerDidFailWithError .* must run on the main thread");
    center->locationManagerDidUpdateToLocation(*manager, fix, nullptr);
    EXPECT_EQ(center->userLocation(), fix);
}
#endif
