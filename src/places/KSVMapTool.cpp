/*
 * Turns coordinates, annotations and phone number parts into the values a map screen needs, and
 * opens web routes and calls through UIApplication. Coordinate correction is the one asynchronous
 * path: the two-argument adjustLatLng builds the service address, hands it to the three-argument
 * form, which sends the request and has coordinateOfOffsetReply parse the body, and asks a second
 * time if the first answer is 0,0. Region, distance and dialling helpers compute directly from
 * their arguments and a constant table, and nothing is kept between calls. Requests and URL
 * openings must start on the main thread.
 */
#include "places/KSVMapTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "views/VXRTel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UIApplication.h"

namespace orv::places {

namespace {

constexpr const char* kTag = "KSVMapTool";
constexpr double kOffsetTimeoutSeconds = 30;
// Step in degrees whose real length the getDelta functions measure. It is both the divisor's basis
// and the multiplier there, so changing it alters precision, not units.
constexpr double kProbeDegrees = 0.0001;

// The pattern must consume exactly two doubles. Text beyond 95 characters is cut, which leaves
// ample room for two coordinates, at most 11 characters each with %f, and a short label.
std::string format(const char* pattern, double a, double b) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// Serves as a comparison key in annotationsIn. With six decimals, 39.9000001 and 39.9000002 both
// become 39.900000 and so count as one latitude.
std::string positionText(const orv::CLLocationCoordinate2D& c) { return format("%f,%f", c.latitude, c.longitude); }


// Country codes and their dialling codes, in the order of the original table (four "/" rows
// included; the last of them answers for "/"). IO, JE, SJ and EH carry a no-break space.
struct DialCode {
    const char* country;
    // Digits without the leading plus. Several countries can share one code (CA, PR and US all
    // hold 1), so a code does not lead back to a single country.
    const char* code;
};
constexpr DialCode kDialCodes[] = {
    {"AF", "93"}, {"AL", "355"}, {"DZ", "213"}, {"AS", "1684"}, {"AD", "376"}, {"AO", "244"}, {"AI", "1264"},
    {"AQ", "672"}, {"AG", "1268"}, {"AR", "54"}, {"AM", "374"}, {"AW", "297"}, {"AU", "61"}, {"AT", "43"},
    {"AZ", "994"}, {"BS", "1242"}, {"BH", "973"}, {"BD", "880"}, {"BB", "1246"}, {"BY", "375"}, {"BE", "32"},
    {"BZ", "501"}, {"BJ", "229"}, {"BM", "1441"}, {"BT", "975"}, {"BO", "591"}, {"BA", "387"}, {"BW", "267"},
    {"BR", "55"}, {"IO", "\u00A0"}, {"VG", "1284"}, {"BN", "673"}, {"BG", "359"}, {"BF", "226"},
    {"MM", "95"}, {"BI", "257"}, {"KH", "855"}, {"CM", "237"}, {"CA", "1"}, {"CV", "238"}, {"KY", "1345"},
    {"CF", "236"}, {"TD", "235"}, {"CL", "56"}, {"CN", "86"}, {"CX", "61"}, {"CC", "61"}, {"CO", "57"},
    {"KM", "269"}, {"CK", "682"}, {"CR", "506"}, {"HR", "385"}, {"CU", "53"}, {"CY", "357"}, {"CZ", "420"},
    {"CD", "243"}, {"DK", "45"}, {"DJ", "253"}, {"DM", "1767"}, {"DO", "1809"}, {"EC", "593"}, {"EG", "20"},
    {"SV", "503"}, {"GQ", "240"}, {"ER", "291"}, {"EE", "372"}, {"ET", "251"}, {"FK", "500"}, {"FO", "298"},
    {"FJ", "679"}, {"FI", "358"}, {"FR", "33"}, {"PF", "689"}, {"GA", "241"}, {"GM", "220"}, {"/", "970"},
    {"GE", "995"}, {"DE", "49"}, {"GH", "233"}, {"GI", "350"}, {"GR", "30"}, {"GL", "299"}, {"GD", "1473"},
    {"GU", "1671"}, {"GT", "502"}, {"GN", "224"}, {"GW", "245"}, {"GY", "592"}, {"HT", "509"}, {"VA", "39"},
    {"HN", "504"}, {"HK", "852"}, {"HU", "36"}, {"IS", "354"}, {"IN", "91"}, {"ID", "62"}, {"IR", "98"},
    {"IQ", "964"}, {"IE", "353"}, {"IM", "44"}, {"IL", "972"}, {"IT", "39"}, {"CI", "225"}, {"JM", "1876"},
    {"JP", "81"}, {"JE", "\u00A0"}, {"JO", "962"}, {"KZ", "7"}, {"KE", "254"}, {"KI", "686"}, {"/", "381"},
    {"KW", "965"}, {"KG", "996"}, {"LA", "856"}, {"LV", "371"}, {"LB", "961"}, {"LS", "266"}, {"LR", "231"},
    {"LY", "218"}, {"LI", "423"}, {"LT", "370"}, {"LU", "352"}, {"MO", "853"}, {"MK", "389"}, {"MG", "261"},
    {"MW", "265"}, {"MY", "60"}, {"MV", "960"}, {"ML", "223"}, {"MT", "356"}, {"MH", "692"}, {"MR", "222"},
    {"MU", "230"}, {"YT", "262"}, {"MX", "52"}, {"FM", "691"}, {"MD", "373"}, {"MC", "377"}, {"MN", "976"},
    {"ME", "382"}, {"MS", "1664"}, {"MA", "212"}, {"MZ", "258"}, {"NA", "264"}, {"NR", "674"}, {"NP", "977"},
    {"NL", "31"}, {"AN", "599"}, {"NC", "687"}, {"NZ", "64"}, {"NI", "505"}, {"NE", "227"}, {"NG", "234"},
    {"NU", "683"}, {"/", "672"}, {"KP", "850"}, {"MP", "1670"}, {"NO", "47"}, {"OM", "968"}, {"PK", "92"},
    {"PW", "680"}, {"PA", "507"}, {"PG", "675"}, {"PY", "595"}, {"PE", "51"}, {"PH", "63"}, {"PN", "870"},
    {"PL", "48"}, {"PT", "351"}, {"PR", "1"}, {"QA", "974"}, {"CG", "242"}, {"RO", "40"}, {"RU", "7"},
    {"RW", "250"}, {"BL", "590"}, {"SH", "290"}, {"KN", "1869"}, {"LC", "1758"}, {"MF", "1599"},
    {"PM", "508"}, {"VC", "1784"}, {"WS", "685"}, {"SM", "378"}, {"ST", "239"}, {"SA", "966"}, {"SN", "221"},
    {"RS", "381"}, {"SC", "248"}, {"SL", "232"}, {"SG", "65"}, {"SK", "421"}, {"SI", "386"}, {"SB", "677"},
    {"SO", "252"}, {"ZA", "27"}, {"KR", "82"}, {"ES", "34"}, {"LK", "94"}, {"SD", "249"}, {"SR", "597"},
    {"SJ", "\u00A0"}, {"SZ", "268"}, {"SE", "46"}, {"CH", "41"}, {"SY", "963"}, {"TW", "886"}, {"TJ", "992"},
    {"TZ", "255"}, {"TH", "66"}, {"TL", "670"}, {"TG", "228"}, {"TK", "690"}, {"TO", "676"}, {"TT", "1868"},
    {"TN", "216"}, {"TR", "90"}, {"TM", "993"}, {"TC", "1649"}, {"TV", "688"}, {"UG", "256"}, {"UA", "380"},
    {"AE", "971"}, {"GB", "44"}, {"US", "1"}, {"UY", "598"}, {"VI", "1340"}, {"UZ", "998"}, {"VU", "678"},
    {"VE", "58"}, {"VN", "84"}, {"WF", "681"}, {"/", "970"}, {"EH", "\u00A0"}, {"YE", "967"}, {"ZM", "260"},
    {"ZW", "263"},
};

}  // namespace

// Sends one request and runs the completion once for its reply, whether that reply is usable or
// not. The main-thread check also covers the second request of the other overload, which starts
// inside the first reply's completion, so replies have to arrive on the main thread.
void KSVMapTool::adjustLatLng(const orv::CLLocationCoordinate2D& coordinate, const std::string& baseAddress,
                              CoordinateCompletion completion) {
    ORV_DCHECK_MAIN_THREAD();
    orv::HttpRequest request;
    request.url = baseAddress + format("?lat=%f&lon=%f", coordinate.latitude, coordinate.longitude);
    request.timeoutSeconds = kOffsetTimeoutSeconds;
    // The completion is moved into the handler because it has to outlive this call.
    orv::HttpClient::shared().send(std::move(request), [completion = std::move(completion)](const orv::HttpResponse& r) {
        orv::CLLocationCoordinate2D result;
        // A transport error or any status but 200 leaves the default-constructed result in place,
        // and the completion still runs, so the caller always hears back once a reply arrives.
        if (r.error || r.status != 200)
            // The error's text may hold the URL, and so the coordinate: only its code is logged.
            logWarning(kTag, "coordinate offset failed: " + (r.error ? "error " + std::to_string(r.error->code)
                                                                       : "status " + std::to_string(r.status)));
        else
            result = coordinateOfOffsetReply(r.body);
        if (completion) completion(result);
    });
}

orv::CLLocationCoordinate2D KSVMapTool::coordinateOfOffsetReply(const std::string& body) {
    // The first comma separates latitude from longitude; without one, both values stay empty and
    // the reply is refused below.
    const size_t comma = body.find(',');
    // One number on each side of the first comma, nothing else (blanks around allowed).
    const auto lat = comma == std::string::npos ? std::nullopt : orv::strictDoubleValue(body.substr(0, comma));
    // The longitude runs to the next comma or to the end. For "39.9,116.4" no second comma exists,
    // the count becomes huge and substr clips it to "116.4"; for "39.9,116.4,5" the count is 10 -
    // 4 - 1 = 5, which again gives "116.4".
    const auto lon = comma == std::string::npos
                         ? std::nullopt
                         : orv::strictDoubleValue(body.substr(comma + 1, body.find(',', comma + 1) - comma - 1));
    // The range test also catches a reply in the opposite order when the longitude is large:
    // "116.4,39.9" fails because 116.4 exceeds 90.
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) {
        logWarning(kTag, "coordinate offset reply is not a coordinate");
        return {};
    }
    return {*lat, *lon};
}

orv::MKCoordinateRegion KSVMapTool::regionOfLocations(const std::vector<orv::CLLocationCoordinate2D>& locations,
                                                      double minLatitudeDelta, double minLongitudeDelta, float scale) {
    // With no locations the centre is 0,0, which isValidCoordinate rejects, so a caller can tell
    // this region from a real one.
    if (locations.empty()) return {{0, 0}, {scale * minLatitudeDelta, scale * minLongitudeDelta}};
    // The extremes start inverted so that the first location replaces them. The tests in the loop
    // are separate ifs, not else-ifs, because a single location must set both the minimum and the
    // maximum.
    double minLat = 90, maxLat = -90, minLng = 180, maxLng = -180;
    for (const auto& c : locations) {
        if (c.latitude < minLat) minLat = c.latitude;
        if (c.latitude > maxLat) maxLat = c.latitude;
        if (c.longitude < minLng) minLng = c.longitude;
        if (c.longitude > maxLng) maxLng = c.longitude;
    }
    // The minimum is applied before the scale, so it grows with it too. Latitudes 39.9 and 40.1
    // with a minimum of 0.05 and scale 1.5 give centre 40.0 and span 0.3; a single location would
    // give span 0.075.
    return {{(minLat + maxLat) / 2, (minLng + maxLng) / 2},
            {scale * std::max(maxLat - minLat, minLatitudeDelta), scale * std::max(maxLng - minLng, minLongitudeDelta)}};
}

// Empty entries are skipped, so a list holding nothing else yields the same region as an empty
// list.
orv::MKCoordinateRegion KSVMapTool::regionOfLocations(const Annotations& annotations, double minLatitudeDelta,
                                                      double minLongitudeDelta, float scale) {
    std::vector<orv::CLLocationCoordinate2D> locations;
    for (const auto& a : annotations)
        if (a) locations.push_back(a->coordinate());
    return regionOfLocations(locations, minLatitudeDelta, minLongitudeDelta, scale);
}

// Tries at most twice. The second answer goes to the completion unchecked, so callers still have
// to test it with isValidCoordinate. With the timeout applying to each request, a caller may wait
// about a minute.
void KSVMapTool::adjustLatLng(const orv::CLLocationCoordinate2D& coordinate, CoordinateCompletion completion) {
    const std::string base = orv::Bundle::mainBundle().infoString(orv::info_keys::kMapOffsetHost) + kOffsetPath;
    // Coordinate and base are captured by value because the retry needs them after this function
    // has returned.
    adjustLatLng(coordinate, base, [coordinate, base, completion = std::move(completion)](orv::CLLocationCoordinate2D first) {
        if (isValidCoordinate(first)) {
            if (completion) completion(first);
            return;
        }
        adjustLatLng(coordinate, base, completion);
    });
}

// Only the exact pair 0,0 means "no coordinate"; a point on the equator such as 0,116 is valid.
bool KSVMapTool::isValidCoordinate(const orv::CLLocationCoordinate2D& c) { return !(c.latitude == 0 && c.longitude == 0); }

// The span is the full width, so half of it lies on each side of the centre, edges included:
// centre 40 with span 0.2 accepts 39.9 to 40.1.
bool KSVMapTool::isCoordinate(const orv::CLLocationCoordinate2D& c, const orv::MKCoordinateRegion& r) {
    return c.latitude >= r.center.latitude - r.span.latitudeDelta / 2 &&
           c.latitude <= r.center.latitude + r.span.latitudeDelta / 2 &&
           c.longitude >= r.center.longitude - r.span.longitudeDelta / 2 &&
           c.longitude <= r.center.longitude + r.span.longitudeDelta / 2;
}

// Returns the entries of the first list whose position does not occur in the second, in their
// original order. Entries are compared by position text, not identity, so distinct annotations at
// one place exclude each other, while repeats within the first list are all kept.
KSVMapTool::Annotations KSVMapTool::annotationsIn(const Annotations& in, const Annotations& notIn) {
    std::vector<std::string> excluded;
    for (const auto& a : notIn)
        if (a) excluded.push_back(positionText(a->coordinate()));
    Annotations out;
    for (const auto& a : in)
        if (a && std::find(excluded.begin(), excluded.end(), positionText(a->coordinate())) == excluded.end())
            out.push_back(a);
    return out;
}

KSVMapTool::Annotations KSVMapTool::annotationsInRegion(const Annotations& annotations, const orv::MKCoordinateRegion& r) {
    Annotations out;
    for (const auto& a : annotations) {
        if (!a) continue;
        const auto c = a->coordinate();
        // The whole span is allowed on each side of the centre, unlike in isCoordinate: centre 40
        // with span 0.2 accepts 39.8 to 40.2.
        if (std::fabs(c.latitude - r.center.latitude) <= r.span.latitudeDelta &&
            std::fabs(c.longitude - r.center.longitude) <= r.span.longitudeDelta)
            out.push_back(a);
    }
    return out;
}

// The complement of annotationsInRegion, so a change to that test moves entries between the two
// results. Entries are matched with ==, not by position, and an empty entry is never inside, so it
// appears here.
KSVMapTool::Annotations KSVMapTool::annotationsOutsideRegion(const Annotations& annotations, const orv::MKCoordinateRegion& r) {
    const Annotations inside = annotationsInRegion(annotations, r);
    Annotations out;
    for (const auto& a : annotations)
        if (std::find(inside.begin(), inside.end(), a) == inside.end()) out.push_back(a);
    return out;
}

// Measures a tiny step north and scales it linearly. The step is about 11.1 m long, so 1000 m
// gives 1000 / 11.1 * 0.0001, about 0.009 degrees.
double KSVMapTool::getDeltaLatitudeAt(const orv::CLLocationCoordinate2D& c, double distance) {
    const double measured = orv::distanceBetween(c, {c.latitude + kProbeDegrees, c.longitude});
    // Guards the division: a step with no measurable length yields 0 degrees.
    return measured > 0 ? distance / measured * kProbeDegrees : 0;
}

// The result depends strongly on latitude, as meridians converge: at 60 degrees the step is only
// about 5.6 m, so 1000 m needs about 0.018 degrees, twice as much as at the equator.
double KSVMapTool::getDeltaLongitudeAt(const orv::CLLocationCoordinate2D& c, double distance) {
    const double measured = orv::distanceBetween(c, {c.latitude, c.longitude + kProbeDegrees});
    return measured > 0 ? distance / measured * kProbeDegrees : 0;
}

void KSVMapTool::reverseGeocodeLocation(const orv::CLLocationCoordinate2D&, GeocodeCompletion) {}

// Converts the distance to degrees, measures those degrees back and logs the deviation in percent
// for each direction; 1001 m measured for 1000 m logs 0.1. The distance must not be 0, since it is
// the divisor.
void KSVMapTool::testDistance(double distance) {
    const orv::CLLocationCoordinate2D at{39.90879, 116.473286};
    const double dLat = getDeltaLatitudeAt(at, distance);
    const double dLng = getDeltaLongitudeAt(at, distance);
    const double byLat = orv::distanceBetween(at, {at.latitude + dLat, at.longitude});
    const double byLng = orv::distanceBetween(at, {at.latitude, at.longitude + dLng});
    char text[160];
    std::snprintf(text, sizeof text, "%f米的误差:%f%%，%f%%", distance, (byLat / distance - 1) * 100,
                  (byLng / distance - 1) * 100);
    logInfo(kTag, text);
}

void KSVMapTool::testDistance() {
    // Growing distances show how far the linear scaling holds.
    for (double d : {100.0, 1000.0, 10000.0, 100000.0, 1000000.0}) testDistance(d);
}

void KSVMapTool::showGoogleMapRouteFrom(const orv::CLLocationCoordinate2D& from, const orv::CLLocationCoordinate2D& to) {
    ORV_DCHECK_MAIN_THREAD();
    // The query for the route in testShowGoogleMapRoute reads
    // saddr=39.908749,116.474991&daddr=39.900000,116.470000.
    const std::string url = orv::Bundle::mainBundle().infoString(orv::info_keys::kMapRouteWebHost) + "/maps?" +
                            format("saddr=%f,%f", from.latitude, from.longitude) + "&" +
                            format("daddr=%f,%f", to.latitude, to.longitude);
    orv::UIApplication::sharedApplication()->openURL(url);
}

void KSVMapTool::testShowGoogleMapRoute() { showGoogleMapRouteFrom({39.908749, 116.474991}, {39.9, 116.47}); }

// Matching is exact and case-sensitive, and an unknown code returns an empty string. For "/" the
// value passes through 970, 381 and 672 and ends as 970.
std::string KSVMapTool::getCountryNumberFromCountryCode(const std::string& countryCode) {
    std::string found;
    for (const DialCode& row : kDialCodes)
        if (countryCode == row.country) found = row.code;  // a later row of the same key replaces
    return found;
}

// Picks the national or the international form. For number country "86", region "10" and base
// "1234", a caller in "CN" gets "101234" and one in "US" gets "+86101234".
std::string KSVMapTool::dialTextFromCountryCode(const std::string& callerCountryCode, const std::string& numberCountry,
                                                const std::string& region, const std::string& base) {
    if (callerCountryCode.empty()) return region + base;
    // The dialling codes are compared, not the countries, so a caller in CA reaches a number with
    // code 1 without a prefix. An unknown caller country gives an empty code, which differs from
    // any real one and leads to the international form.
    if (getCountryNumberFromCountryCode(callerCountryCode) == numberCountry) return region + base;
    return "+" + numberCountry + region + base;
}

void KSVMapTool::dialPhoneFromCountryCode(const std::string& callerCountryCode, const std::string& numberCountry,
                                          const std::string& region, const std::string& base) {
    ORV_DCHECK_MAIN_THREAD();
    // The parts are taken as they are, never percent-decoded: an escape in them stays an escape.
    orv::UIApplication::sharedApplication()->openURL(
        telURLForDialText(dialTextFromCountryCode(callerCountryCode, numberCountry, region, base)));
}

std::string KSVMapTool::displayRegion(const orv::MKCoordinateRegion& r) {
    char text[160];
    std::snprintf(text, sizeof text, "region:center(%f,%f),span(%f,%f)", r.center.latitude, r.center.longitude,
                  r.span.latitudeDelta, r.span.longitudeDelta);
    return text;
}

}  // namespace orv::places
