// The map tool: regions of locations, membership, metres to degrees, the dialling table and
// dialling, and the coordinate-offset requests against the local service.
#include <optional>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "PlacesTestSupport.h"
#include "places/KSVMapTool.h"
#include "platform/foundation/Bundle.h"
#include "support/LoggedLines.h"
#include "platform/ui/UIApplication.h"
#include "support/LoopTest.h"
#include "support/service/MapFixtures.h"
#include "support/service/LocalService.h"

using namespace orv::places;
using orv::CLLocationCoordinate2D;
using orv::MKCoordinateRegion;

namespace {

// The least an annotation can be: a fixed coordinate. Two spots at one place remain different
// objects, which lets the tests tell a comparison by position from one by pointer.
class Spot : public orv::Object, public orv::MKAnnotation {
    ORV_CLASS(Spot, orv::Object)
public:
    Spot(double lat, double lng) : c_{lat, lng} {}
    CLLocationCoordinate2D coordinate() const override { return c_; }

private:
    CLLocationCoordinate2D c_;
};

// Makes one new spot for each pair and keeps their order, so a result can be checked against the
// index of its input.
KSVMapTool::Annotations spots(std::initializer_list<std::pair<double, double>> at) {
    KSVMapTool::Annotations out;
    for (auto [lat, lng] : at) out.push_back(std::make_shared<Spot>(lat, lng));
    return out;
}

}  // namespace

// On each axis the centre is the middle between the smallest and largest value, and the span is
// the larger of range and minimum, times the scale. For latitudes 10 and 20 with minimum 1 and
// scale 1.5 that is centre 15 and span 15. With no locations the range is zero, so the minimums
// are scaled around (0, 0): 0.01 * 2 = 0.02 and 0.03 * 2 = 0.06.
TEST(KSVMapToolTest, RegionOfLocations) {
    struct Row {
        const char* what;
        std::vector<CLLocationCoordinate2D> locations;
        // The minimums apply before the scale, separately for each axis, and keep a single
        // location from giving a region of no size.
        double minLat, minLng;
        float scale;
        MKCoordinateRegion region;
    } rows[] = {
        {"one location, minimum spans", {{39.9, 116.4}}, 0.02, 0.02, 1, {{39.9, 116.4}, {0.02, 0.02}}},
        {"range beats the minimum", {{10, 5}, {20, 6}}, 1, 1, 1.5f, {{15, 5.5}, {15, 1.5}}},
        {"place and user at scale 2", {{39.9163, 116.3972}, {39.9500, 116.4500}}, 0.01, 0.01, 2,
         {{39.93315, 116.4236}, {0.0674, 0.1056}}},
        {"none", {}, 0.01, 0.03, 2, {{0, 0}, {0.02, 0.06}}},
        {"min and max independent", {{5, 9}, {1, 1}, {3, 4}}, 0, 0, 1, {{3, 5}, {4, 8}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const MKCoordinateRegion got = KSVMapTool::regionOfLocations(r.locations, r.minLat, r.minLng, r.scale);
        EXPECT_NEAR(got.center.latitude, r.region.center.latitude, 1e-9);
        EXPECT_NEAR(got.center.longitude, r.region.center.longitude, 1e-9);
        EXPECT_NEAR(got.span.latitudeDelta, r.region.span.latitudeDelta, 1e-6);
        EXPECT_NEAR(got.span.longitudeDelta, r.region.span.longitudeDelta, 1e-6);
    }
    // Annotations give the same as their coordinates.
    EXPECT_EQ(KSVMapTool::regionOfLocations(spots({{10, 5}, {20, 6}}), 1, 1, 1.5f),
              KSVMapTool::regionOfLocations(std::vector<CLLocationCoordinate2D>{{10, 5}, {20, 6}}, 1, 1, 1.5f));
}

TEST(KSVMapToolTest, ValidityAndMembership) {
    // Only both values at zero make a coordinate invalid; a zero on one axis is a real place on
    // the equator or the prime meridian. The same (0, 0) is what a place without coordinates and a
    // failed offset request give.
    EXPECT_FALSE(KSVMapTool::isValidCoordinate({0, 0}));
    EXPECT_TRUE(KSVMapTool::isValidCoordinate({0, 0.5}));
    EXPECT_TRUE(KSVMapTool::isValidCoordinate({-0.5, 0}));

    // The two membership rules differ in reach. isCoordinate takes half the span to each side,
    // here latitudes 29.75 to 30.25 and longitudes 99.5 to 100.5. The annotation filters take the
    // whole span to each side, 29.5 to 30.5 and 99 to 101. Borders belong to the region in both.
    const MKCoordinateRegion region{{30, 100}, {0.5, 1}};
    struct Row {
        double lat, lng;
        bool inHalfSpan, inFullSpan;
    } rows[] = {
        {30, 100, true, true},
        {30.25, 100.5, true, true},    // exactly on the half-span border
        {29.75, 99.5, true, true},
        {30.4, 100, false, true},      // 0.4 north: outside the half span, inside the full one
        {30.8, 100, false, false},     // 0.8 north
        {30, 101, false, true},
        {30, 101.0001, false, false},
    };
    KSVMapTool::Annotations all;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.lat << "," << r.lng);
        EXPECT_EQ(KSVMapTool::isCoordinate({r.lat, r.lng}, region), r.inHalfSpan);
        all.push_back(std::make_shared<Spot>(r.lat, r.lng));
    }
    const auto inside = KSVMapTool::annotationsInRegion(all, region);
    const auto outside = KSVMapTool::annotationsOutsideRegion(all, region);
    KSVMapTool::Annotations expectedIn, expectedOut;
    // Each spot is expected in exactly one of the two lists, so together the filters lose nothing
    // and repeat nothing. Comparing the lists compares pointers, so the very objects passed in
    // must come back.
    for (size_t i = 0; i < all.size(); ++i) (rows[i].inFullSpan ? expectedIn : expectedOut).push_back(all[i]);
    EXPECT_EQ(inside, expectedIn);    // in input order
    EXPECT_EQ(outside, expectedOut);

    // By position only ("%f,%f"): a different object at the same place counts as present.
    const auto first = spots({{1, 2}, {3, 4}, {5, 6}, {1.0000001, 2}});
    const auto second = spots({{3, 4}, {1, 2}});
    // The result holds those of the first list whose position is not in the second. With six
    // decimals 1.0000001 prints as 1.000000, so the fourth spot counts as (1, 2) and only (5, 6)
    // is left.
    const auto left = KSVMapTool::annotationsIn(first, second);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], first[2]);
}

TEST(KSVMapToolTest, MetresToDegreesMeasureBack) {
    const CLLocationCoordinate2D at{39.90879, 116.473286};
    for (double metres : {100.0, 1000.0, 10000.0, 100000.0}) {
        SCOPED_TRACE(metres);
        const double dLat = KSVMapTool::getDeltaLatitudeAt(at, metres);
        const double dLng = KSVMapTool::getDeltaLongitudeAt(at, metres);
        // Dividing by the distance makes the tolerance relative: a thousandth is 0.1 metres at 100
        // metres and 100 metres at 100 kilometres.
        EXPECT_NEAR(orv::distanceBetween(at, {at.latitude + dLat, at.longitude}) / metres, 1, 1e-3);
        EXPECT_NEAR(orv::distanceBetween(at, {at.latitude, at.longitude + dLng}) / metres, 1, 1e-3);
        // At about 39.9 degrees north the cosine is near 0.77, so the same distance takes roughly
        // 1.3 times as many degrees of longitude as of latitude.
        EXPECT_GT(dLng, dLat);  // a degree of longitude is shorter away from the equator
    }
    EXPECT_EQ(KSVMapTool::displayRegion({{39.9, 116.4}, {0.01, 0.02}}),
              "region:center(39.900000,116.400000),span(0.010000,0.020000)");
}

TEST(KSVMapToolTest, DiallingCodesAndPrefixes) {
    struct Code {
        const char *country, *code;
    } codes[] = {
        {"CN", "86"}, {"US", "1"}, {"CA", "1"}, {"PR", "1"}, {"AS", "1684"}, {"JM", "1876"}, {"VI", "1340"},
        {"AQ", "672"}, {"VA", "39"}, {"AN", "599"}, {"PN", "870"}, {"MF", "1599"}, {"/", "970"},
        {"JE", "\u00A0"}, {"IO", "\u00A0"}, {"SJ", "\u00A0"}, {"EH", "\u00A0"}, {"GB", "44"}, {"HK", "852"},
        {"XX", ""}, {"", ""}, {"cn", ""},
    };
    // A country listed without a dialling code gives a no-break space, while one not in the table
    // gives an empty string. The lookup is case-sensitive, so "cn" is not found.
    for (const Code& c : codes) EXPECT_EQ(KSVMapTool::getCountryNumberFromCountryCode(c.country), c.code) << c.country;

    struct Dial {
        const char *caller, *country, *region, *base, *text;
    } dials[] = {
        {"CN", "86", "010", "65132255", "01065132255"},     // home: no prefix
        {"US", "86", "010", "65132255", "+8601065132255"},  // abroad: "+" and the code
        {"", "86", "010", "65132255", "01065132255"},       // unknown caller
        {"XX", "86", "10", "1", "+86101"},                  // not in the table: always "+"
        {"JE", "\u00A0", "1", "2", "12"},
    };
    // The prefix is left out when the caller's country is empty or its code equals the one
    // dialled. "XX" is not empty but has no code, so it differs from "86" and gets "+86". "JE" has
    // the no-break space, equal to the code dialled, so "1" and "2" are simply joined. The region
    // keeps its leading zero even after a prefix.
    for (const Dial& d : dials) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(KSVMapTool::dialTextFromCountryCode(d.caller, d.country, d.region, d.base), d.text);
    }
}

class MapToolDialTest : public placestest::PlacesTest {};

TEST_F(MapToolDialTest, DiallingOpensTheSafeTelephoneURL) {
    auto app = orv::UIApplication::sharedApplication();
    // Opened URLs accumulate, so the checks count from here rather than from zero.
    const size_t before = app->openedURLs().size();
    KSVMapTool::dialPhoneFromCountryCode("US", "86", "010", "65132255");
    // Escapes are never resolved into the number: "%2C" stays text and is encoded with the rest.
    KSVMapTool::dialPhoneFromCountryCode("CN", "86", "010", "6513%2C2255;ext=9");
    ASSERT_EQ(app->openedURLs().size(), before + 2);
    EXPECT_EQ(app->openedURLs()[before], "tel:+8601065132255");
    // Digits pass as they are, and everything else in this number is percent-encoded, letters
    // included: "%" becomes %25, "C" becomes %43 and ";" becomes %3B. The text after the semicolon
    // therefore stays part of the number instead of becoming a parameter of the URL.
    EXPECT_EQ(app->openedURLs()[before + 1], "tel:0106513%252%432255%3B%65%78%74%3D9");

    // The host is read from the bundle's settings, so it has to be set before the route is opened.
    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kMapRouteWebHost, "https://maps.example");
    KSVMapTool::testShowGoogleMapRoute();
    EXPECT_EQ(app->openedURLs().back(), "https://maps.example/maps?saddr=39.908749,116.474991&daddr=39.900000,116.470000");
}

class MapToolOffsetTest : public placestest::PlacesTest {
protected:
    // The order matters: the fixtures are installed before the service starts, and its address
    // goes into the settings once it runs. The log is captured last, so it holds only what the
    // test itself causes.
    void SetUp() override {
        PlacesTest::SetUp();
        orv::test::installMapFixtures(service_);
        ASSERT_TRUE(service_.start());
        orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kMapOffsetHost, service_.baseUrl());
        log_.emplace();
    }
    void TearDown() override {
        // Capturing ends before the base fixture is torn down, so lines logged there are not
        // collected.
        log_.reset();
        PlacesTest::TearDown();
    }
    // adjustLatLng through the settings, waited for.
    CLLocationCoordinate2D adjust(const CLLocationCoordinate2D& c) {
        bool done = false;
        // Starts at (-1, -1), which is neither an expected correction nor the (0, 0) of a failure,
        // so a callback that never ran cannot pass for an answer.
        CLLocationCoordinate2D got{-1, -1};
        // The callback writes into locals of this call, which is why the helper turns the loop
        // until it has run.
        KSVMapTool::adjustLatLng(c, [&](CLLocationCoordinate2D r) {
            done = true;
            got = r;
        });
        EXPECT_FALSE(done);  // never answered inside the call
        EXPECT_TRUE(orv::test::LoopTest::spin([&] { return done; }));
        return got;
    }
    orv::test::LocalService service_;
    std::optional<orv::test::LoggedLines> log_;
};

TEST_F(MapToolOffsetTest, AGoodReplyIsTheCorrectedCoordinate) {
    const CLLocationCoordinate2D got = adjust({39.9163, 116.3972});
    EXPECT_NEAR(got.latitude, 39.9163 + orv::test::kMapOffsetLatitudeShift, 1e-6);
    EXPECT_NEAR(got.longitude, 116.3972 + orv::test::kMapOffsetLongitudeShift, 1e-6);
    // A good reply settles the matter with one request; the second one is kept for unusable
    // replies.
    ASSERT_EQ(service_.requestCount(orv::test::kMapOffsetPath), 1u);
    const auto request = service_.lastRequest(orv::test::kMapOffsetPath);
    // Coordinates are sent with six decimals, so 39.9163 goes out as 39.916300.
    EXPECT_EQ(request.param("lat"), "39.916300");
    EXPECT_EQ(request.param("lon"), "116.397200");
    // Where the user is never reaches the log.
    EXPECT_EQ(log_->text().find("39.9"), std::string::npos) << log_->text();
    EXPECT_EQ(log_->text().find("116."), std::string::npos) << log_->text();
}

// A broken body, an error status and a dropped connection are treated alike: one more request,
// then (0, 0), which isValidCoordinate refuses.
TEST_F(MapToolOffsetTest, AnUnusableReplyIsAskedOnceMoreThenZero) {
    struct Row {
        const char* what;
        std::function<void(orv::test::LocalService&)> misbehave;
    } rows[] = {
        {"garbage", [](auto& s) { s.setRawBody(orv::test::kMapOffsetPath, "<html>busy</html>"); }},
        {"one part", [](auto& s) { s.setRawBody(orv::test::kMapOffsetPath, "39.9"); }},
        {"out of range", [](auto& s) { s.setRawBody(orv::test::kMapOffsetPath, "139.9,16.3"); }},
        {"not numbers", [](auto& s) { s.setRawBody(orv::test::kMapOffsetPath, "39.9abc,116.4"); }},
        {"status 500", [](auto& s) { s.setStatus(orv::test::kMapOffsetPath, 500); }},
        {"cut short", [](auto& s) { s.setCloseConnection(orv::test::kMapOffsetPath); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        service_.clearRequests();
        // Each row starts from no recorded requests and no behaviour left by the row before. The
        // signature setting is made again after clearing, and the row's own fault is added last.
        service_.clearBehaviours(orv::test::kMapOffsetPath);
        service_.setVerifySignature(orv::test::kMapOffsetPath, false);
        row.misbehave(service_);
        const CLLocationCoordinate2D got = adjust({39.9163, 116.3972});
        EXPECT_EQ(got, (CLLocationCoordinate2D{0, 0}));
        // Exactly two requests: the first and a single repeat, even though the second reply is
        // just as unusable.
        EXPECT_EQ(service_.requestCount(orv::test::kMapOffsetPath), 2u);
    }
    EXPECT_EQ(log_->text().find("39.9"), std::string::npos) << log_->text();

    // A first answer that fails and a second that is good: the second stands.
    service_.clearRequests();
    service_.clearBehaviours(orv::test::kMapOffsetPath);
    service_.setVerifySignature(orv::test::kMapOffsetPath, false);
    int seen = 0;
    service_.on("GET", orv::test::kMapOffsetPath, [&seen](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.contentType = "text/plain";
        // Only the first request gets nonsense. The repeat gets a plain pair, which comes back
        // unchanged as (1.5, 2.5): the reply is the corrected coordinate itself, not a shift to
        // add to the one sent.
        reply.body = ++seen == 1 ? "nonsense" : "1.5,2.5";
    });
    EXPECT_EQ(adjust({39.9163, 116.3972}), (CLLocationCoordinate2D{1.5, 2.5}));
    EXPECT_EQ(service_.requestCount(orv::test::kMapOffsetPath), 2u);
}

// Checks the parser alone, with no service. Latitude may reach 90 and longitude 180 on either
// side, borders included. Spaces and a line end around a number are allowed, and a third part is
// ignored. "nan" and "inf" are refused although common number parsers accept them. If either part
// fails, both values become zero, so half a coordinate is never returned.
TEST(KSVMapToolTest, OffsetRepliesAreCheckedBeforeUse) {
    struct Row {
        const char* body;
        CLLocationCoordinate2D c;
    } rows[] = {
        {"39.917580,116.403280", {39.91758, 116.40328}},
        {" -33.5 , 151.25\n", {-33.5, 151.25}},
        {"90,180", {90, 180}},
        {"90.0001,1", {0, 0}},
        {"1,-180.5", {0, 0}},
        {"nan,1", {0, 0}},
        {"1,inf", {0, 0}},
        {"1,2,3", {1, 2}},
        {"", {0, 0}},
        {",", {0, 0}},
    };
    // Equality is exact here, so the parts have to be read in double precision; a float would
    // already miss 39.91758.
    for (const Row& r : rows) EXPECT_EQ(KSVMapTool::coordinateOfOffsetReply(r.body), r.c) << r.body;
}
