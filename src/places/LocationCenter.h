#pragma once
// LocationCenter: the user's last known position for the whole application. Launch starts it
// once (appLaunched); it watches significant location changes in the low-power mode and stops
// at the first fix or failure, so the position is one fix per start, not a live track. A
// failure keeps the fix held before; a refusal of location access is such a failure.
//
// The position comes from the device's location source (platform/maps/CLLocationManager.h),
// which the device driver (`locate LAT LNG`, `locate fail`) and tests set.
//
// Thread-safety: defaultCenter any thread; everything else main thread only.
#include <memory>

#include "app/neighbours/AppNeighbours.h"
#include "places/Namespace.h"
#include "platform/maps/CLLocationManager.h"

namespace orv::places {

class LocationCenter : public orv::Object, public LocationCenterInterface, public orv::CLLocationManagerDelegate {
    ORV_CLASS(LocationCenter, orv::Object)
public:
    static const std::shared_ptr<LocationCenter>& defaultCenter();

    void appLaunched() override;
    // Makes the location manager on the first call; starts monitoring on every call.
    void startUpdatingUserLocation();

    const std::shared_ptr<orv::CLLocationManager>& locationManager() const { return locationManager_; }
    void setLocationManager(std::shared_ptr<orv::CLLocationManager> manager) { locationManager_ = std::move(manager); }
    // Null until the first fix.
    const std::shared_ptr<orv::CLLocation>& userLocation() const { return userLocation_; }
    void setUserLocation(std::shared_ptr<orv::CLLocation> location) { userLocation_ = std::move(location); }

    void locationManagerDidUpdateToLocation(orv::CLLocationManager& manager,
                                            const std::shared_ptr<orv::CLLocation>& newLocation,
                                            const std::shared_ptr<orv::CLLocation>& oldLocation) override;
    void locationManagerDidFailWithError(orv::CLLocationManager& manager, const orv::ErrorPtr& error) override;

private:
    std::shared_ptr<orv::CLLocationManager> locationManager_;
    std::shared_ptr<orv::CLLocation> userLocation_;
};

}  // namespace orv::places
