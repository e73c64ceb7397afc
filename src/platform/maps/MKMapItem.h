#pragma once
// Places handed to the system's maps application: a placemark (a coordinate, no address), a
// map item (a placemark with a name, or the device's current location) and the hand-off,
// which opens the maps application through the platform's open-URL (recorded, not opened):
//
//     maps://?saddr=<start>&daddr=<end>&dirflg=d&q=<name>&ll=<lat,lng>&spn=<dlat,dlng>&traffic=1
//
// <start> and <end> are "lat,lng" or "Current Location"; names are percent-encoded; only the
// parts the launch options ask for are present. Whether the device has a maps application is
// a device fact (isAvailable, on unless a test or the driver says otherwise).
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/maps/MapGeometry.h"

namespace orv {

class MKPlacemark : public Object {
    ORV_CLASS(MKPlacemark, Object)
public:
    explicit MKPlacemark(const CLLocationCoordinate2D& coordinate) : coordinate_(coordinate) {}
    const CLLocationCoordinate2D& coordinate() const { return coordinate_; }

private:
    CLLocationCoordinate2D coordinate_;
};

inline constexpr const char* MKLaunchOptionsDirectionsModeDriving = "MKLaunchOptionsDirectionsModeDriving";
inline constexpr const char* MKLaunchOptionsDirectionsModeWalking = "MKLaunchOptionsDirectionsModeWalking";

struct MKLaunchOptions {
    std::string directionsMode;  // "" for none
    std::optional<CLLocationCoordinate2D> mapCenter;
    std::optional<MKCoordinateSpan> mapSpan;
    bool showsTraffic = false;
};

class MKMapItem : public Object {
    ORV_CLASS(MKMapItem, Object)
public:
    explicit MKMapItem(std::shared_ptr<MKPlacemark> placemark) : placemark_(std::move(placemark)) {}
    static std::shared_ptr<MKMapItem> mapItemForCurrentLocation();

    const std::shared_ptr<MKPlacemark>& placemark() const { return placemark_; }
    bool isCurrentLocation() const { return !placemark_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // The URL that opens the maps application with the items (one: shown; two: a route from
    // the first to the second).
    static std::string urlForItems(const std::vector<std::shared_ptr<MKMapItem>>& items, const MKLaunchOptions& options);
    // Opens it; false when the device has no maps application or there are no items.
    static bool openMapsWithItems(const std::vector<std::shared_ptr<MKMapItem>>& items, const MKLaunchOptions& options);
    bool openInMapsWithLaunchOptions(const MKLaunchOptions& options);

    static bool isAvailable();
    static void setAvailable(bool available);

private:
    std::shared_ptr<MKPlacemark> placemark_;  // null: the current location
    std::string name_;
};

}  // namespace orv
