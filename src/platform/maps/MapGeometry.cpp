/*
 * Converts between degrees, metres and positions on the unit Web Mercator square, treating the
 * Earth as a sphere. The projection and its inverse work in fractions of the square, while
 * distances and regions sized in metres share one Earth radius. No function keeps state.
 */
#include "platform/maps/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace orv {

namespace {
constexpr double kEarthMeanRadius = 6371008.8;  // metres
double radians(double degrees) { return degrees * std::numbers::pi / 180; }
double degrees(double radians) { return radians * 180 / std::numbers::pi; }
}  // namespace

bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90 &&
           std::fabs(c.longitude) <= 180;
}

MKCoordinateRegion MKCoordinateRegionMakeWithDistance(const CLLocationCoordinate2D& center,
                                                      CLLocationDistance latitudinalMeters,
                                                      CLLocationDistance longitudinalMeters) {
    const double metresPerDegreeLatitude = kEarthMeanRadius * std::numbers::pi / 180;
    // A degree of longitude shrinks with the cosine of the latitude: 1000 m at latitude 60 is
    // about 0.0090 degrees north-south but 0.0180 east-west. The floor keeps the divisor above
    // zero at the poles.
    const double cosLatitude = std::max(std::cos(radians(center.latitude)), 1e-9);
    return MKCoordinateRegion{center, MKCoordinateSpan{latitudinalMeters / metresPerDegreeLatitude,
                                                       longitudinalMeters / (metresPerDegreeLatitude * cosLatitude)}};
}

std::ostream& operator<<(std::ostream& os, const CLLocationCoordinate2D& c) {
    return os << "(" << c.latitude << ", " << c.longitude << ")";
}
std::ostream& operator<<(std::ostream& os, const MKCoordinateSpan& s) {
    return os << "span(" << s.latitudeDelta << ", " << s.longitudeDelta << ")";
}
std::ostream& operator<<(std::ostream& os, const MKCoordinateRegion& r) {
    return os << "region" << r.center << " " << r.span;
}

MKMapPoint MKMapPointForCoordinate(const CLLocationCoordinate2D& c) {
    // At a pole s would reach 1 and the logarithm would be infinite. Longitude is not limited, so
    // 190 gives an x above 1.
    const double latitude = std::clamp(c.latitude, -kMercatorMaxLatitude, kMercatorMaxLatitude);
    const double s = std::sin(radians(latitude));
    return MKMapPoint{(c.longitude + 180) / 360,
                      0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)};
}

CLLocationCoordinate2D MKCoordinateForMapPoint(const MKMapPoint& p) {
    // y = 0.5 gives n = 0, the equator; y = 0 gives n = pi, latitude 85.0511.
    const double n = std::numbers::pi * (1 - 2 * p.y);
    return CLLocationCoordinate2D{degrees(std::atan(std::sinh(n))), p.x * 360 - 180};
}

CLLocationDistance distanceBetween(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b) {
    const double dLat = radians(b.latitude - a.latitude);
    // No wrapping is needed: 179 to -179 differs by -358 degrees, whose half-angle has the same
    // squared sine as that of 2 degrees.
    const double dLng = radians(b.longitude - a.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN.
    return 2 * kEarthMeanRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace orv
