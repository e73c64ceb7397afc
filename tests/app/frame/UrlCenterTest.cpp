/*
 * Tests the way from an address to a screen request and the pieces it is built on. An address is
 * parsed into its parts, the center finds the adapter whose template fits, and the adapter yields
 * a data item or null. A table of addresses checks the whole path, and later tests look at
 * template matching, parsing and percent coding on their own. The last test covers a separate
 * table that hands addresses of other schemes to a handler class.
 */
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "app/AccountScreenStandIns.h"
#include "app/AppFrameRegistration.h"
#include "app/UIApplicationVXRURL.h"
#include "app/VXRUrlAdapters.h"
#include "app/VXRUrlCenter.h"

using namespace orv::app;

namespace {

using orv::Json;

// One row of the table. When screen is null the loop stops before comparing dict, so the empty
// value in those rows has no meaning.
struct UrlCase {
    const char* url;
    const char* screen;  // null: no data item
    Json dict;
};

class UrlCenter : public ::testing::Test {
protected:
    void SetUp() override {
        registerMissingScreenStandIns();
        orv_app_frame_registerAll(); apptest::registerAccountScreenStandIns(); }
};

TEST_F(UrlCenter, MapsUrlsToScreenRequests) {
    // Small differences decide the outcome. An mdd page needs a numeric id other than 0 and takes
    // no query, while a hotel page accepts one. For the application's own addresses the scheme may
    // be in any case, but the name may not: read works and READ does not.
    const UrlCase cases[] = {
        // Web pages with a native screen.
        {"http://m.orvianta.com/mdd/10065.html", "VXRDestinationViewController", {{"Id", "10065"}}},
        {"http://n.orvianta.com/mdd/10065.html", "VXRDestinationViewController", {{"Id", "10065"}}},
        {"http://m.orvianta.com/mdd/10065.html?from=x", nullptr, {}},
        {"http://m.orvianta.com/mdd", nullptr, {}},
        {"http://m.orvianta.com/mdd/0.html", nullptr, {}},
        {"http://m.orvianta.com/mdd/abc.html", nullptr, {}},
        {"https://m.orvianta.com/mdd/10065.html", nullptr, {}},
        {"http://www.orvianta.com/travel-scenic-spot/kestrova/10065.html", "VXRDestinationViewController", {{"Id", "10065"}}},
        {"http://n.orvianta.com/travel-scenic-spot/kestrova/10065.html", "VXRDestinationViewController", {{"Id", "10065"}}},
        {"http://www.orvianta.com/travel-scenic-spot/other/10065.html", nullptr, {}},
        {"http://m.orvianta.com/i/123.html", "VXRTravelNoteBrowserController", {{"Id", "123"}}},
        {"www.orvianta.com/i/123.html", "VXRTravelNoteBrowserController", {{"Id", "123"}}},
        {"http://n.orvianta.com/hotel/77.html?checkin=1", "VXRPOIDetailViewController", {{"POIID", "77"}}},
        {"http://m.orvianta.com/gl/poi.php?id=5", "VXRPOIDetailViewController", {{"POIID", "5"}}},
        {"http://m.orvianta.com/gl/poi.php?id=0", nullptr, {}},
        {"http://www.orvianta.com/poi/42.html", "VXRPOIDetailViewController", {{"POIID", "42"}}},
        {"http://www.orvianta.com/poi/42/more.html", nullptr, {}},  // deeper: nearest template, wrong shape
        {"http://www.orvianta.com/sales/9.html", "VXRSaleBrowserController", {{"Id", "9"}}},
        {"http://n.orvianta.com/sales/info.php?id=31", "VXRSaleBrowserController", {{"Id", "31"}}},
        // The share-jump page on both paths, named by "type" or "share_type".
        {"http://www.orvianta.com/mobile/public/sharejump.php?type=poi&id=88", "VXRPOIDetailViewController", {{"POIID", "88"}}},
        {"http://m.orvianta.com/nb/public/sharejump.php?share_type=3&id=88", "VXRPOIDetailViewController", {{"POIID", "88"}}},
        {"http://m.orvianta.cn/nb/public/sharejump.php?type=mdd&id=1&from=wx", "VXRDestinationViewController", {{"Id", "1"}, {"from", "wx"}}},
        {"http://www.orvianta.cn/mobile/public/sharejump.php?id=88", nullptr, {}},
        // The application's own scheme: the name from the last path component or the host.
        {"orvianta://msgcenter", "VXRMessageCenterViewController", Json::object()},
        {"orvianta://read?id=12", "VXRCityChapterViewController", {{"BookID", "12"}}},
        {"orvianta://open/pois?id=3&type_id=1", "VXRDestinationHotPoiViewController", {{"MddID", "3"}, {"poiType", "1"}}},
        {"ORVIANTA://read?id=12", "VXRCityChapterViewController", {{"BookID", "12"}}},
        {"orvianta://nothing", nullptr, {}},
        {"orvianta://READ?id=12", nullptr, {}},
        // Pages no screen handles.
        {"http://example.com/a.html", nullptr, {}},
    };
    auto center = VXRUrlCenter::defaultCenter();
    for (const UrlCase& c : cases) {
        // Adds the address to each failure message, as all rows share the same assertions.
        SCOPED_TRACE(c.url);
        auto item = center->controllerDataForUrl(VXRUrl::URLWithString(c.url));
        // A row without a screen must give no item; nothing is asserted about canOpenUrl for it.
        if (!c.screen) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_TRUE(item);
        EXPECT_EQ(item->name(), c.screen);
        // The whole dictionary is compared, so a parameter that is lost or added fails the row.
        // The sharejump row with from=wx shows that optional values are kept.
        EXPECT_EQ(item->dict(), c.dict);
        EXPECT_TRUE(center->canOpenUrl(VXRUrl::URLWithString(c.url)));
    }
}

TEST_F(UrlCenter, TemplatesMatchByWholePartsAndTheLongestWins) {
    // A center of its own, so that the templates registered here are not mixed with those of the
    // default center.
    VXRUrlCenter center;
    // The split gives scheme, host, port and path parts. The doubled slash leaves no empty part,
    // and everything from the question mark on is dropped, even the slash inside the query.
    EXPECT_EQ(center.subUrl("http://host:8080//a/b?x=1/y"),
              (std::vector<std::string>{"http", "host", "8080", "a", "b"}));
    auto shallow = VXRUrlAdapterClass::of<VXRAppStoreUrlAdapter>();
    auto deep = VXRUrlAdapterClass::of<VXRControllerUrlAdapter>();
    center.regUrlTemplate("http://h/a", shallow);
    center.regUrlTemplate("http://h/a/b/c", deep);
    // Looks up an address and gives null when no template fits, which is why the first result is
    // asserted before it is used.
    auto at = [&](const char* url) { return center.classForUrl(VXRUrl::URLWithString(url)); };
    ASSERT_TRUE(at("http://h/a/b"));
    EXPECT_EQ(at("http://h/a/b")->adapterClass(), shallow);  // a template deeper than the URL never matches
    // Both templates are a prefix of this address; the one with more parts wins, whichever was
    // registered first.
    EXPECT_EQ(at("http://h/a/b/c/d")->adapterClass(), deep);
    // Parts are compared whole: ab is not a, although the text of the shorter template is a prefix
    // of the address.
    EXPECT_EQ(at("http://h/ab"), nullptr);
    // The scheme is a part like the others, so an http template does not serve https.
    EXPECT_EQ(at("https://h/a"), nullptr);
}

TEST_F(UrlCenter, UrlParts) {
    VXRUrl url = VXRUrl::URLWithString("HTTP://user@m.orvianta.com:81/mdd/10065.html/?q=%E4%B8%AD#f");
    // Parsing keeps the scheme as written. Lowering it is a separate step, checked below, that
    // leaves the rest of the address untouched.
    EXPECT_EQ(url.scheme(), "HTTP");
    EXPECT_EQ(url.host(), "m.orvianta.com");
    EXPECT_EQ(url.port(), 81);
    // The leading slash is a component of its own, while the trailing one before the query adds
    // nothing.
    EXPECT_EQ(url.pathComponents(), (std::vector<std::string>{"/", "mdd", "10065.html"}));
    EXPECT_EQ(url.queryDict(), (Json{{"q", "中"}}));
    EXPECT_EQ(url.URLWithLowercaseScheme().absoluteString(),
              "http://user@m.orvianta.com:81/mdd/10065.html/?q=%E4%B8%AD#f");
    // Without a query the result is JSON null and not an empty object, so callers can tell the two
    // apart.
    EXPECT_TRUE(VXRUrl::URLWithString("orvianta://msgcenter").queryDict().is_null());
    // Only percent sequences are decoded; the plus sign stays a plus and does not turn into a
    // space.
    EXPECT_EQ(URLDecodeString("a%20b+c%E4%B8%AD"), "a b+c中");
    // The byte FF can't occur in UTF-8, so decoding reports failure instead of returning a broken
    // string.
    EXPECT_EQ(URLDecodeString("%FF"), std::nullopt);
    // All the reserved characters are escaped and the space becomes %20; the tilde is the only one
    // here that stays as it is.
    EXPECT_EQ(URLEncodeString("!*'();:@&=+$,/?%#[] ~"), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20~");
}

// At namespace scope: the class macro's type aliases would go unused in a function's class.
struct Handler : orv::Object {
    ORV_CLASS(Handler, orv::Object)
};

TEST_F(UrlCenter, SchemeActionTable) {
    // The action table refers to its handler by class name, so the class must be in the registry
    // under that name.
    orv::registerClass<Handler>();
    // Static because the operation defined below stays registered after the test body ends, and
    // its lambda must not refer to a local that is gone.
    static std::vector<std::string> handled;
    orv::defineClassOperation<Handler, VXRHandleUrlOperation>(
        "handleUrl:", [](const std::string&, VXRUrl url) {
            handled.push_back(url.absoluteString());
            return true;
        });
    UIApplicationVXRURL::registerClass("Handler", "wx", {"pay"});
    EXPECT_TRUE(UIApplicationVXRURL::openUrl(VXRUrl::URLWithString("wx://pay/1")));
    EXPECT_FALSE(UIApplicationVXRURL::openUrl(VXRUrl::URLWithString("wx://other")));
    // An empty action list accepts any action of the scheme, so the address refused above now goes
    // through.
    UIApplicationVXRURL::registerClass("Handler", "wx", {});
    EXPECT_TRUE(UIApplicationVXRURL::openUrl(VXRUrl::URLWithString("wx://other")));
    EXPECT_FALSE(UIApplicationVXRURL::openUrl(VXRUrl::URLWithString("qq://pay")));
    // The refused addresses never reached the handler: only the two accepted ones are listed, in
    // the order they were opened.
    EXPECT_EQ(handled, (std::vector<std::string>{"wx://pay/1", "wx://other"}));
}

}  // namespace
