#pragma once
// KSVMapTool: stateless map and coordinate operations: the region that frames a set of
// locations with minimum extents, membership of coordinates and annotations in a region,
// metres to degrees at a place, the coordinate-offset service, the web route page, the table
// of international dialling codes and dialling.
//
// The offset request is asynchronous: the completion runs on the main thread with the
// corrected coordinate, or (0, 0) when there was no reply, the reply was not "lat,lon" text
// or its numbers are not a latitude and a longitude. Coordinates are never logged. The
// service's base address is the setting "MapOffsetHost" (https), path "/goffset/goffset1.php".
//
// Dialling keeps the phone numbers' rule: the "tel:" URL carries digits and one leading "+"
// only, every other byte percent-encoded (telURLForDialText), so no text can add pauses,
// tones or another scheme part to what is dialled.
//
// Selector names with the same first keyword take their second one: `annotations:inRegion:`
// is annotationsInRegion, `annotations:outsideRegion:` annotationsOutsideRegion.
//
// Thread-safety: the pure operations any thread; the offset requests, the route and
// dialling main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "places/Namespace.h"
#include "platform/foundation/Json.h"
#include "platform/maps/MapGeometry.h"
#include "platform/maps/MKMapView.h"

namespace orv::places {

class KSVMapTool {
public:
    using Annotations = std::vector<std::shared_ptr<orv::MKAnnotation>>;
    using CoordinateCompletion = std::function<void(orv::CLLocationCoordinate2D)>;
    using GeocodeCompletion = std::function<void(bool found, const orv::Json& addressDictionary)>;

    static constexpr const char* kOffsetPath = "/goffset/goffset1.php";

    // One request to "<base>?lat=%f&lon=%f" (time-out 30 s).
    static void adjustLatLng(const orv::CLLocationCoordinate2D& coordinate, const std::string& baseAddress,
                             CoordinateCompletion completion);
    static orv::MKCoordinateRegion regionOfLocations(const std::vector<orv::CLLocationCoordinate2D>& locations,
                                                     double minLatitudeDelta, double minLongitudeDelta, float scale);
    static orv::MKCoordinateRegion regionOfLocations(const Annotations& annotations, double minLatitudeDelta,
                                                     double minLongitudeDelta, float scale);
    // Through the settings' service; a result that is not valid is asked for once more, and
    // the second answer stands.
    static void adjustLatLng(const orv::CLLocationCoordinate2D& coordinate, CoordinateCompletion completion);
    // NO only for exactly (0, 0).
    static bool isValidCoordinate(const orv::CLLocationCoordinate2D& coordinate);
    // Within the half spans, bounds included.
    static bool isCoordinate(const orv::CLLocationCoordinate2D& coordinate, const orv::MKCoordinateRegion& region);
    // Those of `in` whose "%f,%f" position text is not among those of `notIn`.
    static Annotations annotationsIn(const Annotations& in, const Annotations& notIn);
    // Within the full spans of the centre (twice isCoordinate's extent).
    static Annotations annotationsInRegion(const Annotations& annotations, const orv::MKCoordinateRegion& region);
    static Annotations annotationsOutsideRegion(const Annotations& annotations, const orv::MKCoordinateRegion& region);
    static double getDeltaLatitudeAt(const orv::CLLocationCoordinate2D& coordinate, double distance);
    static double getDeltaLongitudeAt(const orv::CLLocationCoordinate2D& coordinate, double distance);
    // The platform has no geocoder: the completion is never called.
    static void reverseGeocodeLocation(const orv::CLLocationCoordinate2D& coordinate, GeocodeCompletion completion);
    static void testDistance(double distance);
    // Opens "<MapRouteWebHost>/maps?saddr=%f,%f&daddr=%f,%f".
    static void showGoogleMapRouteFrom(const orv::CLLocationCoordinate2D& from, const orv::CLLocationCoordinate2D& to);
    // The dialling code ("86"), "" for a code not in the table.
    static std::string getCountryNumberFromCountryCode(const std::string& countryCode);
    static void dialPhoneFromCountryCode(const std::string& callerCountryCode, const std::string& numberCountry,
                                         const std::string& region, const std::string& base);
    // The text dialPhoneFromCountryCode dials (before the URL is made).
    static std::string dialTextFromCountryCode(const std::string& callerCountryCode, const std::string& numberCountry,
                                               const std::string& region, const std::string& base);
    static void testDistance();
    static void testShowGoogleMapRoute();
    static std::string displayRegion(const orv::MKCoordinateRegion& region);

    // Reads a reply "lat,lon": (0, 0) unless both parts are numbers in range. Exposed for tests.
    static orv::CLLocationCoordinate2D coordinateOfOffsetReply(const std::string& body);
};

}  // namespace orv::places
