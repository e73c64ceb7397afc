// Calls, mail and messages linked from a web page are the system's: a person's tap hands the
// link over and the page stays as it was; a page's script sends nobody out of the application.
#include <gtest/gtest.h>

#include "BrowserFixture.h"
#include "platform/ui/UIApplication.h"
#include "support/LoggedLines.h"

namespace browsertest {
namespace {

using orv::webtest::waitFor;

constexpr const char* kCallsPage = "/h5/calls.html";

// The handler keeps its own copy of the html, so the caller's string may go away before the page
// is asked for.
void serveCallsPage(orv::test::LocalService& service, const std::string& path, const std::string& html) {
    service.setVerifySignature(path, false);
    service.on("GET", path, [html](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = html;
    });
}

class SystemLinks : public BrowserFixture {};

TEST_F(SystemLinks, APersonsTapHandsThemToTheSystemAndThePageStaysAsItWas) {
    const orv::test::LoggedLines refused("to hand a link to the system without a person's gesture");
    // The page's own script asks for a call twice, once it has loaded: no person asked.
    serveCallsPage(service, kCallsPage,
                   "<html><head><title>calls</title></head><body style='margin:0'>"
                   "<a id='tel' href='tel:10086' style='display:block;height:60px'>call</a>"
                   "<a id='mail' href='mailto:a@b.c?subject=x' style='display:block;height:60px'>mail</a>"
                   "<a id='sms' href='SMS:10000' style='display:block;height:60px'>message</a>"
                   "<script>function ask(){location.href='tel:10010';}"
                   "window.onload=function(){setTimeout(ask,0);setTimeout(ask,50);"
                   "setTimeout(function(){document.title='asked';},200);};</script>"
                   "</body></html>");
    const std::string site = service.url(kCallsPage);
    const auto& app = orv::UIApplication::sharedApplication();
    // The list belongs to the shared application object and may already hold links, so the checks
    // below compare against this count rather than zero.
    const size_t opened = app->openedURLs().size();

    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(site);
    ASSERT_TRUE(open(page, site));
    auto& web = *page->webView();
    // The script asks at 0 and 50 ms after load and sets this title at 200 ms, so both calls have
    // been tried by the time the count is read.
    ASSERT_TRUE(waitFor([&] { return web.title() == "asked"; }));
    EXPECT_EQ(app->openedURLs().size(), opened) << "a script hands nothing to the system";
    EXPECT_EQ(refused.lines().size(), 1u) << "said once for the page";

    const size_t depth = stackDepth();
    const struct Row {
        const char* id;
        // The scheme arrives in lower case: the page's SMS:10000 is handed over as sms:10000,
        // while the mail link keeps its query.
        const char* handed;
    } rows[] = {{"tel", "tel:10086"}, {"mail", "mailto:a@b.c?subject=x"}, {"sms", "sms:10000"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const size_t before = app->openedURLs().size();
        ASSERT_TRUE(tap(web, row.id));
        ASSERT_TRUE(waitFor([&] { return app->openedURLs().size() == before + 1; }));
        EXPECT_EQ(app->openedURLs().back(), row.handed);
        // The checks below expect that nothing changed, so they wait until a late push or failure
        // screen would have had its chance to appear.
        settle();
        EXPECT_EQ(stackDepth(), depth);
        EXPECT_FALSE(page->showsLoadFailure()) << "the page is not covered by a failure";
        EXPECT_EQ(page->getCurrentUrl(), site);
        EXPECT_FALSE(web.isLoading());
    }
    // A link handed over twice could slip into the next row's starting count unnoticed; the total
    // over the whole test, three more than at the start, would still show it.
    EXPECT_EQ(app->openedURLs().size(), opened + std::size(rows));
}

}  // namespace
}  // namespace browsertest
