/*
 * Keeps the user's position, taken as one fix per start. appLaunched leads to
 * startUpdatingUserLocation, which makes the location manager on first use and starts monitoring.
 * The manager then calls back into one of the two delegate methods, and both stop it, so another
 * fix needs another start.
 */
#include "places/LocationCenter.h"

#include <mutex>

#include "platform/foundation/ThreadCheck.h"

namespace orv::places {

const std::shared_ptr<LocationCenter>& LocationCenter::defaultCenter() {
    static std::shared_ptr<LocationCenter> center;
    static std::once_flag once;
    std::call_once(once, [] { center = std::make_shared<LocationCenter>(); });
    return center;
}

void LocationCenter::appLaunched() {
    ORV_DCHECK_MAIN_THREAD();
    startUpdatingUserLocation();
}

void LocationCenter::startUpdatingUserLocation() {
    ORV_DCHECK_MAIN_THREAD();
    // A manager put in earlier through setLocationManager is kept as it is, and its delegate is
    // not touched here. shared_from_this needs the centre to be owned by a shared_ptr, as
    // defaultCenter's is.
    if (!locationManager_) {
        locationManager_ = std::make_shared<orv::CLLocationManager>();
        locationManager_->setDelegate(
            std::static_pointer_cast<orv::CLLocationManagerDelegate>(std::static_pointer_cast<LocationCenter>(shared_from_this())));
    }
    locationManager_->startMonitoringSignificantLocationChanges();
}

void LocationCenter::locationManagerDidUpdateToLocation(orv::CLLocationManager& manager,
                                                        const std::shared_ptr<orv::CLLocation>& newLocation,
                                                        const std::shared_ptr<orv::CLLocation>&) {
    ORV_DCHECK_MAIN_THREAD();
    userLocation_ = newLocation;
    manager.stopMonitoringSignificantLocationChanges();
}

void LocationCenter::locationManagerDidFailWithError(orv::CLLocationManager& manager, const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    manager.stopMonitoringSignificantLocationChanges();
}

}  // namespace orv::places
