// The base web page and the browser on real pages of the local service: the link
// interception, loading once, the load counter, history, the bar's buttons and sharing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "platform/foundation/JsonValue.h"

#include "BrowserFixture.h"
#include "app/VXRControllerManager.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "sdk/utils/UIApplicationShowNetwork.h"
#include "support/LoggedLines.h"

namespace browsertest {
namespace {

using orv::sdk::UIApplicationShowNetwork;
using orv::webtest::waitFor;

// A page whose own screen the test chooses (as the travel-note and topic pages have one).
class OwnScreenBrowser : public VXRBrowserController {
public:
    std::shared_ptr<VXRControllerDataItem> own;
    std::shared_ptr<VXRControllerDataItem> controllerDataItem() const override { return own; }
};

std::string hrefOf(orv::UIWebView& web, const std::string& id) {
    return web.stringByEvaluatingJavaScriptFromString("document.getElementById('" + id + "').href");
}

class WebPage : public BrowserFixture {};

TEST_F(WebPage, TheSitesLinksDriveTheApplicationAndThePageLoadsOnce) {
    const std::string site = service.url(orv::test::kWebSitePage);
    auto page = std::make_shared<OwnScreenBrowser>();
    page->initWithUrl(site);
    page->setWebViewDelegate(inPlace);

    // While the page loads, its counter holds the network indicator under its class.
    service.hold(orv::test::kWebSitePage);
    nav->pushViewControllerWithTrigger(trigger(), page, false);
    settle();
    ASSERT_TRUE(waitFor([&] { return page->countLoad() == 1; }));
    EXPECT_TRUE(UIApplicationShowNetwork::networkActivityIndicatorVisibleForKey("VXRBrowserController"));
    service.release(orv::test::kWebSitePage);
    ASSERT_TRUE(loaded(*page, site));
    EXPECT_EQ(page->countLoad(), 0);
    EXPECT_FALSE(UIApplicationShowNetwork::networkActivityIndicatorVisibleForKey("VXRBrowserController"));
    EXPECT_EQ(page->title(), "北京旅行指南");
    EXPECT_EQ(eventCount("general_browser_load"), 1u);
    EXPECT_FALSE(page->buttonClose());
    auto& web = *page->webView();
    const size_t depth = stackDepth();

    // Links the URL centre maps to another screen push that screen; the page stays.
    struct Row {
        const char* id;
        const char* screen;
    };
    for (const Row& row : {Row{"mdd", "VXRDestinationViewController"}, Row{"poi", "VXRPOIDetailViewController"}}) {
        SCOPED_TRACE(row.id);
        const size_t clicks = eventCount("general_browser_click");
        ASSERT_TRUE(tap(web, row.id));
        ASSERT_TRUE(waitFor([&] { return stackDepth() == depth + 1; }));
        settle();
        auto shown = std::dynamic_pointer_cast<VXRBaseViewController>(nav->topViewController());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->className(), row.screen);
        const auto converted = events("convert2page");
        ASSERT_FALSE(converted.empty());
        EXPECT_EQ(converted.back().at("target_page"), shown->pageName());
        EXPECT_EQ(eventCount("general_browser_click"), clicks + 1);
        EXPECT_TRUE(page->buttonClose()) << "a followed link adds the close button";
        popTo(depth);
        EXPECT_EQ(page->getCurrentUrl(), site);
    }
    // Shown again, the page did not load again.
    EXPECT_EQ(service.requestCount(orv::test::kWebSitePage), 1u);
    EXPECT_EQ(eventCount("general_browser_load"), 1u);

    // A link to the page's own screen loads in place.
    page->own = VXRControllerManager::shareManager()->dataItemWithName("mdd", orv::Json{{"Id", "10065"}});
    ASSERT_TRUE(page->own);
    const size_t converted = eventCount("convert2page");
    ASSERT_TRUE(tap(web, "mdd"));
    ASSERT_TRUE(forwarded(hrefOf(web, "mdd")));
    EXPECT_EQ(stackDepth(), depth);
    EXPECT_EQ(eventCount("convert2page"), converted);
    ASSERT_TRUE(loaded(*page, site));

    // The sign-in link opens sign-in; closed, it loads nothing; signed in, its callback.
    ASSERT_TRUE(tap(web, "login"));
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 1; }));
    ASSERT_TRUE(signIns[0].trigger);
    EXPECT_EQ(signIns[0].trigger->point(), std::optional<std::string>("H5登录"));
    signIns[0].result(false);
    ASSERT_EQ(events("h5_login").size(), 1u);
    EXPECT_EQ(events("h5_login")[0].at("status"), "0");
    EXPECT_FALSE(web.isLoading());
    ASSERT_TRUE(tap(web, "login"));
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 2; }));
    EXPECT_EQ(service.requestCount(orv::test::kWebSitePage), 1u) << "the callback waits for the sign-in";
    signIns[1].result(true);
    ASSERT_EQ(events("h5_login").size(), 2u);
    EXPECT_EQ(events("h5_login")[1].at("status"), "1");
    ASSERT_TRUE(loaded(*page, site + "?signed=1"));

    // A store link opens the store page of its application, or else goes to the system.
    ASSERT_TRUE(tap(web, "store"));
    ASSERT_TRUE(waitFor([&] { return storePages.size() == 1; }));
    EXPECT_EQ(storePages[0], 712406597);
    VXRBaseBrowserController::setStorePagePresenter(nullptr);
    const auto& app = orv::UIApplication::sharedApplication();
    const size_t opened = app->openedURLs().size();
    ASSERT_TRUE(tap(web, "store"));
    ASSERT_TRUE(waitFor([&] { return app->openedURLs().size() == opened + 1; }));
    EXPECT_EQ(app->openedURLs().back(), "itms-apps://itunes.apple.com/cn/app/id712406597");
    EXPECT_EQ(page->getCurrentUrl(), site + "?signed=1");
    EXPECT_EQ(stackDepth(), depth);
}

TEST_F(WebPage, BackWalksTheHistoryThenClosesAndTheDefaultShareSendsThePage) {
    const std::string site = service.url(orv::test::kWebSitePage);
    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(site);
    const size_t depth = stackDepth();
    ASSERT_TRUE(open(page, site));
    auto& web = *page->webView();
    EXPECT_FALSE(page->buttonClose());
    ASSERT_TRUE(page->buttonShare());

    // The page fills the screen below the navigation bar, not under it.
    window->layoutIfNeeded();
    const double top = page->topLayoutGuide().length;
    EXPECT_GT(top, 0);
    EXPECT_EQ(web.frame().origin.y, top);
    EXPECT_EQ(web.frame().size.height,
              page->view()->bounds().size.height - top - page->bottomLayoutGuide().length);

    // Without share blocks: the document's title, the current URL, the fixed text and a
    // picture of the page (its orange heading on top, once the page has been drawn).
    bool drawnOnce = false;
    web.refreshSnapshot([&](bool) { drawnOnce = true; });
    ASSERT_TRUE(orv::webtest::waitFor([&] { return drawnOnce; }));
    page->buttonShareClicked();
    ASSERT_EQ(shares.size(), 1u);
    const VXRShareContent& shared = shares[0].content;
    EXPECT_EQ(shared.title, "北京旅行指南");
    EXPECT_EQ(shared.url, site);
    EXPECT_EQ(shared.text, "北京旅行指南 " + site + " （分享自Kestrova@OrviantaApp家族）");
    EXPECT_FALSE(shared.imageUrl);
    ASSERT_TRUE(shared.image);
    auto picture = std::make_shared<orv::UIImageView>(shared.image);
    const auto drawn = orv::renderView(*picture, shared.image->scale());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->rgbAt(10, 10), 0xF39C11u);
    shares[0].result(1, 1, "");
    EXPECT_EQ(eventCount("general_browser_share"), 1u);

    // A link that redirects is followed in place to where it leads; the title follows.
    ASSERT_TRUE(tap(web, "moved"));
    ASSERT_TRUE(loaded(*page, service.url(orv::test::kWebTopicPage)));
    EXPECT_EQ(page->title(), "秋天的北京");
    EXPECT_TRUE(page->buttonClose());

    // Back walks the page's history; on its first page it closes the screen.
    page->buttonBackClicked();
    ASSERT_TRUE(loaded(*page, site));
    EXPECT_EQ(stackDepth(), depth + 1);
    page->buttonBackClicked();
    settle();
    EXPECT_EQ(stackDepth(), depth);
}

std::string encodeComponent(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void servePage(orv::test::LocalService& service, const std::string& path, std::string html) {
    service.setVerifySignature(path, false);
    service.on("GET", path, [html](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = html;
    });
}

TEST_F(WebPage, APageThatFloodsTheApplicationSchemeByScriptPushesNothing) {
    // The page sends its frame to a place screen ten times a millisecond; its title counts.
    // No person asked: every ask is refused, and the log says so once.
    const orv::test::LoggedLines refused("without a person's gesture");
    const std::string flood = service.url(orv::test::kWebFloodPage);
    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(flood);
    const size_t depth = stackDepth() + 1;
    nav->pushViewControllerWithTrigger(trigger(), page, false);
    settle();
    auto& web = *page->webView();
    const auto asks = [&] { return std::atol(web.title().c_str()); };
    for (int step = 0; step < 4; ++step) {
        settle(0.5);
        const long from = asks();
        ASSERT_TRUE(waitFor([&] { return asks() >= from + 200; }));
    }
    EXPECT_EQ(stackDepth(), depth);
    EXPECT_EQ(eventCount("convert2page"), 0u);
    EXPECT_FALSE(page->showsLoadFailure()) << "the refused frame loads are no failure of the page";
    const auto lines = refused.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("orvianta://poi?POIID=5024"), std::string::npos) << lines[0];
}

TEST_F(WebPage, APageOffTheSitesOrAForeignFrameCannotDriveTheApplication) {
    // Another origin on this machine stands for a host off the list.
    const std::string foreign = "http://localhost:" + std::to_string(service.port());
    const std::string offSite = foreign + orv::test::kWebSitePage;
    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(offSite);
    page->setWebViewDelegate(inPlace);
    ASSERT_TRUE(open(page, offSite));
    auto& web = *page->webView();
    const size_t depth = stackDepth();
    const auto& app = orv::UIApplication::sharedApplication();
    const size_t opened = app->openedURLs().size();

    // Its links to a screen, to sign-in and to the store are left to load in place.
    for (const char* id : {"mdd", "login", "store"}) {
        SCOPED_TRACE(id);
        const std::string link = hrefOf(web, id);
        ASSERT_TRUE(tap(web, id));
        ASSERT_TRUE(forwarded(link));
        ASSERT_TRUE(loaded(*page, offSite));
    }
    EXPECT_EQ(stackDepth(), depth);
    EXPECT_TRUE(signIns.empty());
    EXPECT_TRUE(storePages.empty());
    EXPECT_EQ(app->openedURLs().size(), opened);
    EXPECT_EQ(eventCount("general_browser_click"), 3u) << "clicks are recorded all the same";

    // A page of the site holding a foreign frame: the frame's links (to sign-in, a native
    // screen, the store) have no rights, nor has a script while the frame is there (it may be
    // the frame's).
    const std::string signInToForeign =
        "orvianta://page/login?callback=" + encodeComponent(offSite);
    servePage(service, "/h5/framed.html",
              "<html><head><title>framed</title></head><body style='margin:0'>"
              "<iframe id='f' src='" + foreign + "/h5/frame.html' style='border:0;width:320px;height:150px' "
              "onload=\"document.title='frame loaded'\"></iframe>"
              "<a id='away' href='" + signInToForeign + "' style='display:block;height:60px'>登录</a></body></html>");
    const std::string frameLinks[] = {"orvianta://page/login?callback=%2Fh5%2Ftopic.html",
                                      "orvianta://mdd?Id=10065&title=x",
                                      "itms-apps://itunes.apple.com/cn/app/id712406597"};
    std::string frameBody;
    for (const std::string& link : frameLinks)
        frameBody += "<a href='" + link + "' style='display:block;height:50px'>link</a>";
    servePage(service, "/h5/frame.html", "<html><body style='margin:0'>" + frameBody + "</body></html>");
    const std::string framed = service.url("/h5/framed.html");
    for (size_t i = 0; i < std::size(frameLinks); ++i) {
        SCOPED_TRACE(frameLinks[i]);
        // Afresh each time: the frame's own failed load of a link may leave it blank.
        web.stringByEvaluatingJavaScriptFromString("document.title='stale'");
        web.loadRequest(framed);
        ASSERT_TRUE(loaded(*page, framed));
        ASSERT_TRUE(waitFor([&] { return web.title() == "frame loaded"; }));
        web.clickAtPoint(orv::Point{160, 25 + 50 * double(i)});
        ASSERT_TRUE(forwarded(frameLinks[i]));
    }
    web.evaluateJavaScript("location.href='orvianta://page/login?by=script'", {});
    ASSERT_TRUE(forwarded("orvianta://page/login?by=script"));
    EXPECT_TRUE(signIns.empty());
    EXPECT_TRUE(storePages.empty());
    EXPECT_EQ(stackDepth(), depth);
    EXPECT_EQ(app->openedURLs().size(), opened);

    // The page's own sign-in link opens sign-in, but a callback off the list is not loaded.
    ASSERT_TRUE(tap(web, "away"));
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 1; }));
    signIns[0].result(true);
    EXPECT_EQ(events("h5_login").back().at("status"), "1");
    const std::string marker = service.url(orv::test::kWebTopicPage);
    web.loadRequest(marker);
    ASSERT_TRUE(loaded(*page, marker));
    EXPECT_EQ(std::count(inPlace->urls.begin(), inPlace->urls.end(), offSite), 1) << "only the first load";
}

TEST(WebPageLinks, SignInAndStoreLinksAreKnownByTheirExactForm) {
    struct Row {
        const char* url;
        bool login, share, store;
        std::optional<int64_t> appId;
    };
    const Row rows[] = {
        {"orvianta://page/login?callback=x", true, false, false, std::nullopt},
        {"ORVIANTA://page/login", false, false, false, std::nullopt},  // the scheme's case counts
        {"orvianta://page/Login", false, false, false, std::nullopt},
        {"orvianta://page/share", false, true, false, std::nullopt},
        {"itms-apps://itunes.apple.com/cn/app/id712406597", false, false, true, 712406597},
        {"itms-appss://itunes.apple.com/app/id=42?mt=8", false, false, true, 42},
        {"https://itunes.apple.com/cn/app/orvianta/id712406597?mt=8", false, false, true, 712406597},
        {"https://itunes.apple.com/cn/genre/id36", false, false, false, 36},  // not "/app/" at 4
        {"http://phobos.apple.com/WebObjects/MZStore.woa/wa/viewSoftware?id=712406597", false, false, true,
         std::nullopt},  // the identifier is in the query only
        {"http://www.orvianta.com/app/id1", false, false, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(VXRBaseBrowserController::isLoginURL(row.url), row.login);
        EXPECT_EQ(VXRBaseBrowserController::isShareURL(row.url), row.share);
        EXPECT_EQ(VXRBaseBrowserController::isAppStoreLink(row.url), row.store);
        EXPECT_EQ(VXRBaseBrowserController::getAppID(row.url), row.appId);
    }
}

}  // namespace
}  // namespace browsertest
