/*
 * Hands seven map and location classes to the class registry under a std::once_flag; a caller
 * arriving while another thread registers waits until all of them are in place.
 */
#include "platform/maps/MapsRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "platform/maps/MKMapItem.h"
#include "platform/maps/MKMapView.h"

namespace orv {

void orv_maps_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerClass<CLLocation>();
        registerClass<CLLocationManager>();
        registerClass<MKUserLocation>();
        registerClass<MKAnnotationView>();
        registerClass<MKMapView>();
        registerClass<MKPlacemark>();
        registerClass<MKMapItem>();
    });
}

}  // namespace orv
