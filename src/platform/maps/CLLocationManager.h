#pragma once
// Location: the device's position source and the location managers that listen to it.
//
// DeviceLocation is the device fact behind every manager: the device driver (`locate LAT LNG`,
// `locate fail`) and tests set it. A fix reaches every manager that is running (standard
// updates or significant changes) on the next turn of the main run loop; a manager that starts
// while the device knows where it is hears that fix the same way, as the phone hands out its
// last fix at once. `fail()` forgets the position and tells every running manager that the
// device cannot locate itself (the error of domain kCLErrorDomain, code kCLErrorLocationUnknown);
// a manager that starts while the device fails hears that failure.
//
// A manager keeps running after a fix or a failure until it is stopped, as on the phone; its
// `location` is the last fix it heard. Managers are held weakly by the source.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/maps/MapGeometry.h"

namespace orv {

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
inline constexpr int64_t kCLErrorLocationUnknown = 0;

class CLLocationManager;

class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateToLocation(CLLocationManager& manager,
                                                    const std::shared_ptr<CLLocation>& newLocation,
                                                    const std::shared_ptr<CLLocation>& oldLocation) {}
    virtual void locationManagerDidFailWithError(CLLocationManager& manager, const ErrorPtr& error) {}
};

class DeviceLocation {
public:
    // A new fix at the coordinate (taken now on the run loop's clock).
    static void setLocation(const CLLocationCoordinate2D& coordinate);
    // The device cannot tell where it is: the position is forgotten and running managers fail.
    static void fail();
    // No position and no failure, as a device that has not looked yet (tests).
    static void reset();
    // The device's current position; none before a fix or after a failure.
    static std::optional<CLLocationCoordinate2D> current();
};

class CLLocationManager : public Object {
    ORV_CLASS(CLLocationManager, Object)
public:
    CLLocationManager() = default;
    ~CLLocationManager() override;

    std::shared_ptr<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startMonitoringSignificantLocationChanges();
    void stopMonitoringSignificantLocationChanges();
    bool isUpdatingLocation() const { return updating_; }
    bool isMonitoringSignificantLocationChanges() const { return monitoring_; }

    // The last fix this manager heard; null before one.
    const std::shared_ptr<CLLocation>& location() const { return location_; }

    // DeviceLocation's calls: a fix or a failure for a running manager (ignored when stopped).
    void deliverLocation(const CLLocationCoordinate2D& coordinate, double timestamp);
    void deliverFailure();

private:
    bool isRunning() const { return updating_ || monitoring_; }
    std::shared_ptr<CLLocationManager> self() { return std::static_pointer_cast<CLLocationManager>(shared_from_this()); }
    void started(bool wasRunning);
    std::weak_ptr<CLLocationManagerDelegate> delegate_;
    bool updating_ = false;
    bool monitoring_ = false;
    std::shared_ptr<CLLocation> location_;
};

}  // namespace orv
