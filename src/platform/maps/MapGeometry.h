#pragma once
// Coordinates, spans and regions as the phone's location and map frameworks define them, the
// Web Mercator projection the map draws in, and distances on the Earth.
//
// A map point is a position on the Web Mercator square of the whole world, both axes from 0 to
// 1 (x east from longitude -180, y south from latitude +85.0511...): the standard tile scheme,
// in which tile (x, y) of zoom z covers [x, x + 1] / 2^z by [y, y + 1] / 2^z.
//
// Thread-safety: values and pure functions, any thread.
#include <iosfwd>
#include <memory>

#include "platform/foundation/Object.h"

namespace orv {

struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const CLLocationCoordinate2D&) const = default;
};
inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude) {
    return CLLocationCoordinate2D{latitude, longitude};
}
// Finite, latitude within ±90 and longitude within ±180.
bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& coordinate);

using CLLocationDistance = double;  // metres

struct MKCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const MKCoordinateSpan&) const = default;
};
inline MKCoordinateSpan MKCoordinateSpanMake(double latitudeDelta, double longitudeDelta) {
    return MKCoordinateSpan{latitudeDelta, longitudeDelta};
}

struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
    bool operator==(const MKCoordinateRegion&) const = default;
};
inline MKCoordinateRegion MKCoordinateRegionMake(const CLLocationCoordinate2D& center, const MKCoordinateSpan& span) {
    return MKCoordinateRegion{center, span};
}
// The region centred on the coordinate that spans the distances north-south and east-west.
MKCoordinateRegion MKCoordinateRegionMakeWithDistance(const CLLocationCoordinate2D& center,
                                                      CLLocationDistance latitudinalMeters,
                                                      CLLocationDistance longitudinalMeters);

std::ostream& operator<<(std::ostream& os, const CLLocationCoordinate2D& c);
std::ostream& operator<<(std::ostream& os, const MKCoordinateSpan& s);
std::ostream& operator<<(std::ostream& os, const MKCoordinateRegion& r);

// ---- Web Mercator ------------------------------------------------------------------------------
// The largest latitude the square shows (its top and bottom edges).
inline constexpr double kMercatorMaxLatitude = 85.0511287798066;

struct MKMapPoint {
    double x = 0;
    double y = 0;
};
// Latitudes beyond the square's edges are taken at the edges.
MKMapPoint MKMapPointForCoordinate(const CLLocationCoordinate2D& coordinate);
CLLocationCoordinate2D MKCoordinateForMapPoint(const MKMapPoint& point);

// ---- Distances ---------------------------------------------------------------------------------
// The great-circle distance in metres (a sphere of the Earth's mean radius).
CLLocationDistance distanceBetween(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b);

// A position fix of the device: a coordinate and the time it was taken (seconds since 1970).
class CLLocation : public Object {
    ORV_CLASS(CLLocation, Object)
public:
    CLLocation() = default;
    CLLocation(double latitude, double longitude, double timestamp = 0)
        : coordinate_{latitude, longitude}, timestamp_(timestamp) {}
    static std::shared_ptr<CLLocation> initWithLatitude(double latitude, double longitude) {
        return std::make_shared<CLLocation>(latitude, longitude);
    }

    const CLLocationCoordinate2D& coordinate() const { return coordinate_; }
    double timestamp() const { return timestamp_; }
    CLLocationDistance distanceFromLocation(const CLLocation& other) const {
        return distanceBetween(coordinate_, other.coordinate_);
    }

private:
    CLLocationCoordinate2D coordinate_;
    double timestamp_ = 0;
};

}  // namespace orv
