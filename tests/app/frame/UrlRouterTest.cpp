#include <gtest/gtest.h>

#include "app/VXRUrlRouter.h"

using namespace orv::app;

namespace {

// The text is judged as the engine reads it, and the text judged is the one handed on.
TEST(UrlRouter, TheSchemeIsReadAsTheEngineReadsItAndDecidesTheRoute) {
    struct Case {
        const char* text;
        VXRUrlRoute route;
        const char* url;
    } cases[] = {
        {"orvianta://msgcenter", VXRUrlRoute::Screen, "orvianta://msgcenter"},
        {" ORVIANTA://poi?POIID=1\n", VXRUrlRoute::Screen, "orvianta://poi?POIID=1"},
        {"http://127.0.0.1:9/a", VXRUrlRoute::Browser, "http://127.0.0.1:9/a"},
        {"HTTPS://Example.com/A", VXRUrlRoute::Browser, "https://Example.com/A"},
        {"m.orvianta.com/i/1.html", VXRUrlRoute::Browser, "http://m.orvianta.com/i/1.html"},
        {"file:///etc/passwd", VXRUrlRoute::GuidePage, "file:///etc/passwd"},
        {"FILE:///etc/passwd", VXRUrlRoute::GuidePage, "file:///etc/passwd"},
        {" \x01 file:///etc/passwd", VXRUrlRoute::GuidePage, "file:///etc/passwd"},
        {"fi\tle:///etc/pa\nsswd", VXRUrlRoute::GuidePage, "file:///etc/passwd"},
        {"java\nscript:alert(1)", VXRUrlRoute::Refused, "javascript:alert(1)"},
        {"JavaScript:alert(1)", VXRUrlRoute::Refused, "javascript:alert(1)"},
        {"data:text/html,<b>x</b>", VXRUrlRoute::Refused, "data:text/html,<b>x</b>"},
        {"view-source:file:///etc/passwd", VXRUrlRoute::Refused, "view-source:file:///etc/passwd"},
        {"about:blank", VXRUrlRoute::Refused, "about:blank"},
        {"blob:http://127.0.0.1/1", VXRUrlRoute::Refused, "blob:http://127.0.0.1/1"},
        {"foo:bar", VXRUrlRoute::Refused, "foo:bar"},
        {"itms:x", VXRUrlRoute::Refused, "itms:x"},
        // Store links show the store page; calls, mail and messages are the system's.
        {"itms-apps://itunes.apple.com/app/id414478124", VXRUrlRoute::AppStore,
         "itms-apps://itunes.apple.com/app/id414478124"},
        {" ITMS-APPSS://itunes.apple.com/app/id1", VXRUrlRoute::AppStore, "itms-appss://itunes.apple.com/app/id1"},
        {"tel:10086", VXRUrlRoute::System, "tel:10086"},
        {"TEL:10086", VXRUrlRoute::System, "tel:10086"},
        {"mailto:a@b.c?subject=x", VXRUrlRoute::System, "mailto:a@b.c?subject=x"},
        {"sms:10000", VXRUrlRoute::System, "sms:10000"},
        // No host to read "http://" before, or no scheme that could be read.
        {"/etc/passwd", VXRUrlRoute::Refused, "/etc/passwd"},
        {"a b:c", VXRUrlRoute::Refused, "a b:c"},
        {":x", VXRUrlRoute::Refused, ":x"},
        {"  ", VXRUrlRoute::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const VXRUrlRouting routing = VXRUrlRouter::route(c.text);
        EXPECT_EQ(routing.route, c.route);
        EXPECT_EQ(routing.url, c.url);
        EXPECT_EQ(routing.opensScreen(), c.route == VXRUrlRoute::Screen || c.route == VXRUrlRoute::Browser);
    }
}

// A URL is bounded before anything reads it: up to the bounds it opens as any other, one byte
// or one parameter more and it is refused whatever its scheme.
TEST(UrlRouter, ALinkOverTheBoundsOfLengthOrParametersIsRefused) {
    auto withParameters = [](size_t count) {
        std::string url = "https://127.0.0.1/p?";
        for (size_t i = 0; i < count; ++i) url += (i ? "&k" : "k") + std::to_string(i) + "=1";
        return url;
    };
    const std::string most = withParameters(kVXRUrlMaxParameters);
    ASSERT_LE(most.size(), kVXRUrlMaxBytes);
    EXPECT_EQ(VXRUrlRouter::route(most).route, VXRUrlRoute::Browser);
    EXPECT_EQ(VXRUrlRouter::route(most + "#a&b&c").route, VXRUrlRoute::Browser) << "a fragment holds no parameters";
    const VXRUrlRouting over = VXRUrlRouter::route(withParameters(kVXRUrlMaxParameters + 1));
    EXPECT_EQ(over.route, VXRUrlRoute::Refused);
    EXPECT_TRUE(over.overBounds);
    EXPECT_LT(over.url.size(), 1000u) << "only the beginning is kept, for the log";

    std::string longest = "tel:";
    longest.resize(kVXRUrlMaxBytes, '1');
    EXPECT_EQ(VXRUrlRouter::route(longest).route, VXRUrlRoute::System);
    EXPECT_EQ(VXRUrlRouter::route(longest + "1").route, VXRUrlRoute::Refused);
    EXPECT_TRUE(VXRUrlRouter::route(longest + "1").overBounds);

    // Eighty thousand parameters (over a megabyte): refused at once.
    const VXRUrlRouting huge = VXRUrlRouter::route("orvianta://poi?" + withParameters(80000));
    EXPECT_EQ(huge.route, VXRUrlRoute::Refused);
    EXPECT_TRUE(huge.overBounds);
}

}  // namespace
