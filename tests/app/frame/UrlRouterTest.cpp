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
        {"foo:bar", VXRUrlRoute::Refused, "foo:bar"},
        {"tel:10086", VXRUrlRoute::Refused, "tel:10086"},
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

}  // namespace
