// The base web page and the browser on real pages of the local service: the link
// interception, loading once, the load counter, history, the bar's buttons and sharing.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "platform/foundation/JsonValue.h"

#include "BrowserFixture.h"
#include "RefusalTips.h"
#include "app/KSVApplicationPlatformUI.h"
#include "app/VXRControllerManager.h"
#include "app/VXRUrlRouter.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "sdk/KSVSdk.h"
#include "sdk/message/KSVApplicationPlatform.h"
#include "sdk/utils/UIApplicationShowNetwork.h"
#include "support/LoggedLines.h"

namespace browsertest {
namespace {

using orv::sdk::UIApplicationShowNetwork;
using orv::webtest::waitFor;

using discoverytest::newRefusalTips;

// The flooding pages' titles, "<load>:<asks>": the time their load began, or how many times
// they asked.
std::string floodTitlePart(const orv::UIWebView& web, bool load) {
    const std::string title = web.title();
    const size_t colon = title.find(':');
    if (colon == std::string::npos) return load ? std::string() : title;
    return load ? title.substr(0, colon) : title.substr(colon + 1);
}

// A page whose own screen the test chooses (as the travel-note and topic pages have one).
class OwnScreenBrowser : public VXRBrowserController {
public:
    std::shared_ptr<VXRControllerDataItem> own;
    std::shared_ptr<VXRControllerDataItem> controllerDataItem() const override { return own; }
};

std::string hrefOf(orv::UIWebView& web, const std::string& id) {
    return web.stringByEvaluatingJavaScriptFromString("document.getElementById('" + id + "').href");
}

class WebPage : public BrowserFixture {
protected:
    // A browser on the URL, pushed as a person's tap would; its load is not waited for.
    std::shared_ptr<VXRBrowserController> pushBrowser(const std::string& url) {
        auto page = std::make_shared<VXRBrowserController>();
        page->initWithUrl(url);
        nav->pushViewControllerWithTrigger(trigger(), page, false);
        settle();
        return page;
    }
};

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

void serveRedirect(orv::test::LocalService& service, const std::string& path, std::string location) {
    service.setVerifySignature(path, false);
    service.on("GET", path, [location](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.status = 302;
        reply.headers.push_back({"Location", location});
        reply.body.clear();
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
    const auto asks = [&] { return std::atol(floodTitlePart(web, false).c_str()); };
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

TEST_F(WebPage, APageOffTheSitesIsToldItCannotOpenTheApplicationsScreensAndNoRetryOpensThem) {
    // Another origin on this machine stands for a host off the list. Each link leads to a
    // screen of the application (or to its scheme): left to the engine, which cannot load it,
    // it failed as if the network had, and the failure's retry, the application's own load,
    // opened the screen.
    const std::string foreign = "http://localhost:" + std::to_string(service.port());
    serveRedirect(service, "/h5/to-place", "orvianta://poi?POIID=5024");
    struct Row {
        const char* id;
        std::string href;
        const char* target;
    };
    const Row rows[] = {
        {"destination", "orvianta://mdd?Id=10065&title=%E5%8C%97%E4%BA%AC", ""},
        {"place", "orvianta://poi?POIID=5024", ""},
        {"sign-in", "orvianta://page/login?type=h5&callback=" + encodeComponent(service.url(orv::test::kWebSitePage)),
         ""},
        {"share", "orvianta://page/share", ""},
        {"upper-case", "ORVIANTA://mdd?Id=10183", ""},
        {"store", "itms-apps://itunes.apple.com/cn/app/id712406597", ""},
        {"new-window", "orvianta://mdd?Id=10065", "_blank"},
        {"redirected", "/h5/to-place", ""},
    };
    std::string body;
    for (const Row& row : rows)
        body += std::string("<a id='") + row.id + "' href='" + row.href + "' target='" + row.target +
                "' style='display:block;height:40px'>" + row.id + "</a>";
    // Loaded with "?script", the page's own timer asks for a screen three times once it has loaded.
    servePage(service, "/h5/outside.html",
              "<html><head><title>outside</title></head><body style='margin:0'>" + body +
                  "<script>if (location.search == '?script') window.addEventListener('load', function () {"
                  "  setTimeout(function () { for (var n = 0; n < 3; ++n) location.href = 'orvianta://mdd?Id=10065&n=' + n;"
                  "  document.title = 'asked'; }, 0); });</script></body></html>");
    const std::string outside = foreign + "/h5/outside.html";
    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(outside);
    page->setWebViewDelegate(inPlace);
    ASSERT_TRUE(open(page, outside));
    auto& web = *page->webView();
    const size_t depth = stackDepth();
    const auto& app = orv::UIApplication::sharedApplication();
    const size_t opened = app->openedURLs().size();
    std::vector<std::shared_ptr<orv::UIView>> told;

    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(tap(web, row.id));
        // Said in the page's own words, and the page stays as it was: nothing failed, so there
        // is nothing to retry.
        ASSERT_TRUE(waitFor([&] { return newRefusalTips(*page, told) == 1; }));
        ASSERT_TRUE(loaded(*page, outside));
        EXPECT_FALSE(page->showsLoadFailure());
        page->retryLoad();
        settle();
        EXPECT_EQ(stackDepth(), depth);
        ASSERT_TRUE(loaded(*page, outside));
    }
    EXPECT_TRUE(signIns.empty());
    EXPECT_TRUE(storePages.empty());
    EXPECT_EQ(app->openedURLs().size(), opened);
    EXPECT_EQ(eventCount("convert2page"), 0u);
    EXPECT_EQ(eventCount("general_browser_click"), std::size(rows)) << "clicks are recorded all the same";
    for (const std::string& asked : inPlace->urls)
        EXPECT_EQ(orv::app::VXRUrlRouter::route(asked).route, orv::app::VXRUrlRoute::Browser) << asked;

    // The page's script asking for a screen is refused without a tip (no person asked), said
    // once in the log however often it asks.
    const orv::test::LoggedLines refused("a page outside the site");
    web.loadRequest(outside + "?script");
    ASSERT_TRUE(waitFor([&] { return refused.size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return web.title() == "asked"; }));
    ASSERT_TRUE(loaded(*page, outside + "?script"));
    EXPECT_EQ(refused.size(), 1u) << refused.text();
    EXPECT_EQ(newRefusalTips(*page, told), 0u);
    EXPECT_FALSE(page->showsLoadFailure());
    EXPECT_EQ(stackDepth(), depth);
}

TEST_F(WebPage, ALinkOfTheApplicationsOwnThatNoScreenOpensIsSaidSoAndThePageStays) {
    // A page of the site: its links may open the application's screens, but these name none.
    // Left to the engine, which cannot load them, they failed as if the network had.
    servePage(service, "/h5/unknown-screens.html",
              "<html><head><title>unknown</title></head><body style='margin:0'>"
              "<a id='page' href='orvianta://page/nothing-here' style='display:block;height:40px'>a</a>"
              "<a id='host' href='orvianta://no-such-screen?Id=1' style='display:block;height:40px'>b</a>"
              "</body></html>");
    const std::string site = service.url("/h5/unknown-screens.html");
    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(site);
    page->setWebViewDelegate(inPlace);
    ASSERT_TRUE(open(page, site));
    const size_t depth = stackDepth();
    std::vector<std::shared_ptr<orv::UIView>> told;
    for (const char* id : {"page", "host"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(tap(*page->webView(), id));
        ASSERT_TRUE(waitFor([&] { return newRefusalTips(*page, told, orv::app::kNoScreenForLinkText) == 1; }));
        ASSERT_TRUE(loaded(*page, site));
        EXPECT_FALSE(page->showsLoadFailure()) << "nothing failed, and the network least of all";
        EXPECT_EQ(stackDepth(), depth);
    }
}

TEST_F(WebPage, AForeignFrameCannotDriveTheApplicationNorSignInSendThePersonOffTheSites) {
    // A page of the site holding a frame of another origin on this machine (a host off the
    // list): the frame's links (to sign-in, a native screen, the store) have no rights, nor has
    // a script while the frame is there (it may be the frame's).
    const std::string foreign = "http://localhost:" + std::to_string(service.port());
    const std::string offSite = foreign + orv::test::kWebSitePage;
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
    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(framed);
    page->setWebViewDelegate(inPlace);
    ASSERT_TRUE(open(page, framed));
    auto& web = *page->webView();
    const size_t depth = stackDepth();
    const auto& app = orv::UIApplication::sharedApplication();
    const size_t opened = app->openedURLs().size();
    std::vector<std::shared_ptr<orv::UIView>> told;

    for (size_t i = 0; i < std::size(frameLinks); ++i) {
        SCOPED_TRACE(frameLinks[i]);
        web.stringByEvaluatingJavaScriptFromString("document.title='stale'");
        web.loadRequest(framed);
        ASSERT_TRUE(loaded(*page, framed));
        ASSERT_TRUE(waitFor([&] { return web.title() == "frame loaded"; }));
        web.clickAtPoint(orv::Point{160, 25 + 50 * double(i)});
        ASSERT_TRUE(waitFor([&] { return newRefusalTips(*page, told) == 1; }));
    }
    const orv::test::LoggedLines refused("a page outside the site");
    web.evaluateJavaScript("location.href='orvianta://page/login?by=script'", {});
    ASSERT_TRUE(waitFor([&] { return refused.size() == 1; }));
    EXPECT_TRUE(signIns.empty());
    EXPECT_TRUE(storePages.empty());
    EXPECT_EQ(stackDepth(), depth);
    EXPECT_EQ(app->openedURLs().size(), opened);
    EXPECT_FALSE(page->showsLoadFailure());

    // The page's own sign-in link opens sign-in, but a callback off the list is not loaded.
    ASSERT_TRUE(tap(web, "away"));
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 1; }));
    signIns[0].result(true);
    EXPECT_EQ(events("h5_login").back().at("status"), "1");
    const std::string marker = service.url(orv::test::kWebTopicPage);
    web.loadRequest(marker);
    ASSERT_TRUE(loaded(*page, marker));
    EXPECT_EQ(std::count(inPlace->urls.begin(), inPlace->urls.end(), offSite), 0);
}

// The alert of a script dialog, once it shows with this message.
std::shared_ptr<orv::UIAlertView> scriptAlert(const std::string& message) {
    std::shared_ptr<orv::UIAlertView> found;
    waitFor([&] {
        for (const auto& alert : orv::UIAlertView::visibleAlertViews())
            if (alert->message() == message) found = alert;
        return found != nullptr;
    });
    return found;
}

TEST_F(WebPage, ScriptDialogsShowAsTheApplicationsAlertAndThePageKeepsTakingTaps) {
    servePage(service, "/h5/dialogs.html",
              "<html><head><title>-</title></head><body style='margin:0'>"
              "<a id='js' href='javascript:alert(1)' style='display:block;height:60px'>alert</a>"
              "<a id='topic' href='/h5/topic.html' style='display:block;height:60px'>专题</a><script>"
              "var said = [];"
              "function say(what) { said.push(what); document.title = said.join(' '); }"
              "window.addEventListener('load', function () { setTimeout(function () {"
              "  alert('你好'); say('alerted');"
              "  say('confirm-' + confirm('确定吗？')); say('confirm-' + confirm('再确定一次？'));"
              "  say('prompt-' + prompt('名字', '小明'));"
              "}, 0); });"
              "</script></body></html>");
    const std::string url = service.url("/h5/dialogs.html");
    auto page = pushBrowser(url);
    auto& web = *page->webView();
    const std::string host = "127.0.0.1:" + std::to_string(service.port());

    // alert: the message under the page's host, one button; the script waits for it.
    auto alert = scriptAlert("你好");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), host);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(web.title(), "-");
    alert->clickButtonAtIndex(0);

    // confirm: 取消 and 确定, answering the page; prompt: cancelled at once. Asked right after
    // the alert, it also offers to stop the page's dialogs.
    auto confirm = scriptAlert("确定吗？");
    ASSERT_TRUE(confirm);
    ASSERT_EQ(confirm->numberOfButtons(), 3);
    EXPECT_EQ(confirm->buttonTitleAtIndex(confirm->cancelButtonIndex()), "取消");
    EXPECT_EQ(confirm->buttonTitleAtIndex(confirm->firstOtherButtonIndex()), "确定");
    EXPECT_EQ(confirm->buttonTitleAtIndex(2), "不再显示此页的对话框");
    confirm->clickButtonAtIndex(confirm->firstOtherButtonIndex());
    confirm = scriptAlert("再确定一次？");
    ASSERT_TRUE(confirm);
    confirm->clickButtonAtIndex(confirm->cancelButtonIndex());
    ASSERT_TRUE(waitFor([&] { return web.title() == "alerted confirm-true confirm-false prompt-null"; })) << web.title();
    ASSERT_TRUE(loaded(*page, url));
    EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());

    // A tapped javascript: link's alert shows too; then a person's tap on a link follows it.
    ASSERT_TRUE(tap(web, "js"));
    alert = scriptAlert("1");
    ASSERT_TRUE(alert);
    alert->clickButtonAtIndex(0);
    ASSERT_TRUE(tap(web, "topic"));
    ASSERT_TRUE(loaded(*page, service.url(orv::test::kWebTopicPage)));

    // A page that goes while its dialog shows takes the alert with it.
    web.evaluateJavaScript("setTimeout(function () { alert('留下'); }, 0)", {});
    ASSERT_TRUE(scriptAlert("留下"));
    popTo(stackDepth() - 1);
    page.reset();
    ASSERT_TRUE(waitFor([&] { return orv::UIAlertView::visibleAlertViews().empty(); }));
}

// A page holding frames of two other sites (another host name, another port): each dialog is
// titled with the host of the frame that asks, never with the page's, also when the frame's
// script writes a message that looks like the engine's own mark of an origin; a frame whose
// host cannot be told (a blank frame another site's frame made, a sandboxed frame of no
// origin) is titled so, never left untitled, where the first line of its message would stand
// in for a title.
TEST_F(WebPage, AFramesDialogIsTitledWithTheFramesHostNotThePages) {
    orv::test::LocalService second, third;
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(third.start());
    const std::string pageHost = "127.0.0.1:" + std::to_string(service.port());
    const std::string secondHost = "localhost:" + std::to_string(second.port());
    const std::string thirdHost = "127.0.0.1:" + std::to_string(third.port());
    // Each frame asks once the page asked: the dialogs come one at a time, in this order.
    const auto framePage = [](const std::string& asks) {
        return "<html><body><script>window.addEventListener('message', function () {" + asks +
               "; parent.postMessage('done', '*'); });</script></body></html>";
    };
    servePage(second, "/h5/frame-a.html",
              framePage("alert('甲的提示');"
                        "alert('\\u0001' + 'f00d\\u0001http://" + pageHost + "\\u0001冒充');"
                        "var blank = document.createElement('iframe'); document.body.appendChild(blank);"
                        "blank.contentWindow.alert('" + pageHost + "\\n空白框')"));
    servePage(third, "/h5/frame-b.html", framePage("confirm('乙确认？')"));
    servePage(service, "/h5/framed-dialogs.html",
              "<html><head><title>-</title></head><body>"
              "<iframe id='a' src='http://" + secondHost + "/h5/frame-a.html'></iframe>"
              "<iframe id='b' src='http://" + thirdHost + "/h5/frame-b.html'></iframe>"
              "<iframe id='c' sandbox='allow-scripts allow-modals' srcdoc=\"" +
                  framePage("alert(&quot;" + pageHost + "\\n沙箱框&quot;)") + "\"></iframe><script>"
              "var frames = [document.getElementById('a'), document.getElementById('b'), document.getElementById('c')],"
              "    next = 0;"
              "function askNext() { if (next < frames.length) frames[next++].contentWindow.postMessage('ask', '*');"
              "  else alert('页面的提示'); }"
              "window.addEventListener('message', askNext);"
              "window.addEventListener('load', function () { setTimeout(askNext, 0); });"
              "</script></body></html>");
    auto page = pushBrowser(service.url("/h5/framed-dialogs.html"));

    const struct Asked {
        std::string message, title;
    } asked[] = {
        {"甲的提示", secondHost},
        {std::string("\u0001") + "f00d\u0001http://" + pageHost + "\u0001冒充", secondHost},
        // A frame the engine's mark may not reach: its maker's host, or words that say so.
        {pageHost + "\n空白框", ""},
        {"乙确认？", thirdHost},
        {pageHost + "\n沙箱框", "来源不明的网页"},
        {"页面的提示", pageHost},
    };
    for (const Asked& ask : asked) {
        SCOPED_TRACE(ask.message);
        auto alert = scriptAlert(ask.message);
        ASSERT_TRUE(alert);
        if (ask.title.empty())
            EXPECT_TRUE(alert->title() == secondHost || alert->title() == "来源不明的网页") << alert->title();
        else
            EXPECT_EQ(alert->title(), ask.title);
        alert->clickButtonAtIndex(alert->cancelButtonIndex());
    }
}

// A page that asks again after every answer: a person leaves it within two answers. The
// second dialog offers to stop the page's dialogs, whatever kinds they are; then the page's
// asks are answered unseen, the back button closes the screen, and a push that came meanwhile
// is answered.
TEST_F(WebPage, APageThatAsksAgainAfterEveryAnswerIsLeftWithinTwoAnswers) {
    struct Loop {
        const char* name;
        const char* start;  // the page's start(): asks for ever, counting with ask()
        bool confirm;       // the first dialog is a confirm
        bool secondConfirm;
        double pause;  // how long the person looks at a dialog before answering
        bool busy = true;  // the page's script never returns
    };
    const Loop loops[] = {
        {"an alert loop", "for (;;) { ask(); alert('x'); }", false, false, 0},
        {"an alert loop, answered after a pause", "for (;;) { ask(); alert('x'); }", false, false, 0.5},
        {"a confirm loop", "for (;;) { ask(); confirm('x'); }", true, true, 0.5},
        {"a confirm then an alert, looping", "for (;;) { ask(); confirm('x'); alert('x'); }", true, false, 0},
        {"an alert a timer arms again", "(function again() { ask(); alert('x'); setTimeout(again, 300); })()", false,
         false, 0, false},
    };
    // The page's title counts its asks (at most every 50 ms, so that a loop answered at once
    // does not flood the view with titles).
    servePage(service, "/h5/dialog-loop.html",
              "<html><head><title>0</title></head><body><script>"
              "var asks = 0, told = 0;"
              "function ask() { ++asks; if (asks < 3 || Date.now() - told > 50) { told = Date.now(); document.title = asks; } }"
              "</script></body></html>");
    const std::string url = service.url("/h5/dialog-loop.html");
    const size_t depth = stackDepth();
    struct PlatformReset {
        ~PlatformReset() { orv::sdk::KSVApplicationPlatform::setShared(nullptr); }
    } platformReset;
    bool firstPage = true;
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.name);
        auto page = pushBrowser(url);
        ASSERT_TRUE(loaded(*page, url));
        auto& web = *page->webView();
        std::shared_ptr<orv::UIAlertView> push;
        if (firstPage) {
            // Asked once, then once more of another kind: the second offers the way out, and
            // answered, it leaves the page's dialogs shown; a while later a dialog starts anew.
            web.evaluateJavaScript("setTimeout(function () { confirm('删除？'); alert('已删除'); }, 0)", {});
            auto confirm = scriptAlert("删除？");
            ASSERT_TRUE(confirm);
            EXPECT_EQ(confirm->numberOfButtons(), 2);
            ASSERT_TRUE(orv::DeviceInput::tapView(confirm->buttons()[size_t(confirm->firstOtherButtonIndex())]));
            auto alert = scriptAlert("已删除");
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->numberOfButtons(), 2);
            ASSERT_TRUE(orv::DeviceInput::tapView(alert->buttons()[0]));
            settle(10);
            // A push comes just before the page starts asking: its alert ends up behind.
            orv::sdk::KSVApplicationPlatform::setShared(std::make_shared<orv::app::KSVApplicationPlatformUI>());
            orv::sdk::KSVSdk::processRemoteNotificationWithCommand(
                orv::Json{{"aps", {{"alert", "新的游记"}}}}, false);
            ASSERT_EQ(orv::UIAlertView::visibleAlertViews().size(), 1u);
            push = orv::UIAlertView::visibleAlertViews()[0];
            firstPage = false;
        }
        web.evaluateJavaScript("setTimeout(start, 0); function start() {" + std::string(loop.start) + "}", {});
        const auto asks = [&] { return std::atol(web.title().c_str()); };

        // First answer: the dialog as the page asked it.
        auto first = scriptAlert("x");
        ASSERT_TRUE(first);
        ASSERT_EQ(first->numberOfButtons(), loop.confirm ? 2 : 1);
        const auto onScreen = [](const orv::UIView& v) { return v.convertRectToView(v.bounds(), nullptr); };
        std::vector<orv::Rect> answersAt;
        for (const auto& button : first->buttons()) answersAt.push_back(onScreen(*button));
        orv::RunLoop::main().advance(loop.pause);
        ASSERT_TRUE(orv::DeviceInput::tapView(first->buttons()[0]));
        // Second answer: the repeated dialog offers the way out.
        auto second = scriptAlert("x");
        ASSERT_TRUE(second);
        ASSERT_NE(second, first);
        ASSERT_EQ(second->numberOfButtons(), loop.secondConfirm ? 3 : 2);
        const auto stop = second->buttons().back();
        EXPECT_EQ(second->buttonTitleAtIndex(second->numberOfButtons() - 1), "不再显示此页的对话框");
        // The answers stay where the first dialog had them (a tap meant for 确定 lands on it);
        // the way out lies elsewhere.
        if (loop.confirm == loop.secondConfirm) {
            for (size_t i = 0; i < answersAt.size(); ++i) {
                EXPECT_EQ(onScreen(*second->buttons()[i]), answersAt[i]) << i;
            }
        }
        for (size_t i = 0; i + 1 < second->buttons().size(); ++i) {
            EXPECT_FALSE(orv::rectIntersectsRect(onScreen(*stop), onScreen(*second->buttons()[i]))) << i;
        }
        orv::RunLoop::main().advance(loop.pause);
        ASSERT_TRUE(orv::DeviceInput::tapView(stop));

        // The page asks on, answered unseen (a loop that never lets its page draw tells nothing).
        if (!loop.busy) {
            const long stoppedAt = asks();
            ASSERT_TRUE(waitFor([&] { return asks() >= stoppedAt + 3; })) << web.title();
        }
        for (const auto& shown : orv::UIAlertView::visibleAlertViews()) EXPECT_NE(shown->message(), "x");
        // The push's alert is in reach now (once the page's has gone).
        orv::RunLoop::main().advance(0.3);
        if (push) {
            ASSERT_TRUE(orv::DeviceInput::tapView(push->buttons()[size_t(push->firstOtherButtonIndex())]));
            EXPECT_FALSE(push->isVisible());
            orv::RunLoop::main().advance(0.3);
        }
        // And the back button takes the person off the page.
        auto back = page->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(back && back->customView());
        ASSERT_TRUE(orv::DeviceInput::tapView(back->customView()));
        settle();
        EXPECT_EQ(stackDepth(), depth);
        EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
    }
}

// Two pages that send the person to each other, each asking as it loads, on two host names or
// on two ports of one host: the screen counts their dialogs together. The second offers to
// stop them; chosen, the pages go on unseen and the back button takes the person off the
// screen, within two answers, also when they tap back at once after each answer.
TEST_F(WebPage, PagesThatSendThePersonToEachOtherAskingAsTheyLoadAreLeftWithinTwoAnswers) {
    orv::test::LocalService otherPort;
    ASSERT_TRUE(otherPort.start());
    const std::string here = "http://127.0.0.1:" + std::to_string(service.port());
    struct Row {
        const char* name;
        std::string other;  // the second page's origin
        orv::test::LocalService* serves;  // and its server
        bool backAtOnce;
    };
    const Row rows[] = {
        {"two host names", "http://localhost:" + std::to_string(service.port()), &service, false},
        {"two host names, back at once after each answer", "http://localhost:" + std::to_string(service.port()),
         &service, true},
        {"two ports", "http://127.0.0.1:" + std::to_string(otherPort.port()), &otherPort, false},
        {"two ports, back at once after each answer", "http://127.0.0.1:" + std::to_string(otherPort.port()),
         &otherPort, true},
    };
    const auto bouncing = [](const std::string& ask, const std::string& to) {
        return "<html><head><title>-</title></head><body><script>" + ask + "; location.href = '" + to +
               "';</script></body></html>";
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::string first = "/h5/bounce-a" + std::to_string(i) + ".html";
        const std::string second = "/h5/bounce-b" + std::to_string(i) + ".html";
        servePage(service, first, bouncing("alert('甲')", row.other + second));
        servePage(*row.serves, second, bouncing("alert('乙')", here + first));
        settle(10);
        const size_t depth = stackDepth();
        auto page = pushBrowser(here + first);
        const auto tapBack = [&] {
            orv::RunLoop::main().advance(0.3);  // the answered dialog has gone
            auto back = page->navigationItem()->leftBarButtonItem();
            ASSERT_TRUE(back && back->customView());
            ASSERT_TRUE(orv::DeviceInput::tapView(back->customView()));
            settle();
        };
        orv::webtest::answerDialogsUntilStopped({"甲", "乙"}, [&] { return stackDepth() == depth; }, row.backAtOnce,
                                                tapBack);
        ASSERT_FALSE(HasFatalFailure());
        if (stackDepth() > depth) tapBack();
        EXPECT_EQ(stackDepth(), depth);
        EXPECT_TRUE(orv::UIAlertView::visibleAlertViews().empty());
        page.reset();
        settle();
    }
}

TEST_F(WebPage, APageScriptOpensSignInOnceAndAfterItWasClosedOnlyAPersonOpensItAgain) {
    // The page asks for sign-in every 20 ms until a person taps its sign-in link; its title
    // tells its load (the time it began) and counts the asks.
    const orv::test::LoggedLines refused("asked for sign-in again");
    servePage(service, "/h5/signin-flood.html",
              "<html><head><title>0</title></head><body style='margin:0'>"
              "<a id='login' href='orvianta://page/login?type=h5' style='display:block;height:60px'"
              " onclick='clearInterval(flood)'>登录</a><script>"
              "var asks = 0;"
              "var flood = setInterval(function () {"
              "  location.href = 'orvianta://page/login?type=h5&n=' + (++asks);"
              "  document.title = performance.timeOrigin + ':' + asks;"
              "}, 20);"
              "</script></body></html>");
    auto page = pushBrowser(service.url("/h5/signin-flood.html"));
    auto& web = *page->webView();
    const auto asks = [&] { return std::atol(floodTitlePart(web, false).c_str()); };
    const auto moreAsks = [&](long count) {
        const long from = asks();
        return waitFor([&] { return asks() >= from + count; });
    };

    // The script's first ask opens sign-in; its asks while sign-in shows open nothing more.
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 1; }));
    ASSERT_TRUE(moreAsks(20));
    EXPECT_EQ(signIns.size(), 1u);
    // Closed, sign-in does not come back: not for the page's asks, nor after the page's
    // script loads it again.
    signIns[0].result(false);
    ASSERT_TRUE(moreAsks(20));
    const std::string firstLoad = floodTitlePart(web, true);
    web.evaluateJavaScript("clearInterval(flood); location.reload()", {});
    ASSERT_TRUE(waitFor([&] {
        const std::string load = floodTitlePart(web, true);
        return !load.empty() && load != firstLoad;
    }));
    ASSERT_TRUE(moreAsks(20));
    EXPECT_EQ(signIns.size(), 1u);
    EXPECT_EQ(refused.lines().size(), 1u) << "refused asks are told once";

    // A person's tap on its sign-in link opens it.
    ASSERT_TRUE(tap(web, "login"));
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 2; }));
    EXPECT_EQ(signIns[1].trigger->point(), std::optional<std::string>("H5登录"));
    EXPECT_EQ(refused.lines().size(), 1u);
}

// Sign-in asked by a page's script shows only over that page while the person sees it: not
// once they left it (the screen they went back to), not again over the sign-in it opened while
// the page reloads itself (said once while sign-in shows, not once a load).
TEST_F(WebPage, APageScriptsSignInShowsOnlyWhileThePageShowsAndIsRefusedOnceWhileCovered) {
    const orv::test::LoggedLines logged("");
    const auto linesWith = [&](const std::string& text) {
        size_t n = 0;
        for (const auto& line : logged.lines()) n += line.find(text) != std::string::npos;
        return n;
    };
    // Sign-in really presented over the window's root, as the application presents it.
    VXRBaseBrowserController::setSignInPresenter(
        [this](const std::shared_ptr<orv::app::VXRClickTrigger>& trigger, std::function<void(bool)> result) {
            signIns.push_back({trigger, std::move(result)});
            window->rootViewController()->presentViewController(std::make_shared<orv::UIViewController>(), false);
        });
    servePage(service, "/h5/plain.html", "<html><head><title>-</title></head><body>页面</body></html>");
    auto loads = std::make_shared<std::atomic<int>>(0);
    service.setVerifySignature("/h5/asks-each-load.html", false);
    service.on("GET", "/h5/asks-each-load.html", [loads](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        ++*loads;
        reply.contentType = "text/html; charset=utf-8";
        reply.body = "<html><body><script>location.href = 'orvianta://page/login?type=h5';"
                     "setTimeout(function () { location.reload(); }, 30);</script></body></html>";
    });
    const size_t depth = stackDepth();

    // A page the person left (on its way out, and gone) opens no sign-in when its script asks.
    const std::string plain = service.url("/h5/plain.html");
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "on its way out" : "gone");
        auto page = pushBrowser(plain);
        ASSERT_TRUE(loaded(*page, plain));
        const size_t told = linesWith("does not show");
        nav->popViewControllerAnimated(animated);
        page->webView()->evaluateJavaScript("location.href = 'orvianta://page/login?type=h5'", {});
        ASSERT_TRUE(waitFor([&] { return linesWith("does not show") == told + 1; }));
        EXPECT_TRUE(signIns.empty());
        settle();
        EXPECT_EQ(stackDepth(), depth);
    }

    // A page that asks on each of its loads: sign-in once; while it shows, the loads go on
    // and are refused with one line.
    auto page = pushBrowser(service.url("/h5/asks-each-load.html"));
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 1; }));
    const int from = *loads;
    ASSERT_TRUE(waitFor([&] { return *loads >= from + 5; }));
    EXPECT_EQ(signIns.size(), 1u);
    EXPECT_EQ(linesWith("which is already presenting"), 0u);
    EXPECT_EQ(linesWith("covers it"), 1u);
    // Sign-in gone, the page shows again: its next load's ask opens it again.
    window->rootViewController()->dismissViewControllerAnimated(false);
    signIns[0].result(true);
    ASSERT_TRUE(waitFor([&] { return signIns.size() == 2; }));
    EXPECT_EQ(linesWith("which is already presenting"), 0u);
    window->rootViewController()->dismissViewControllerAnimated(false);
    popTo(depth);
}

TEST_F(WebPage, AServerRedirectToAScreenOpensItForAPersonsClickOnly) {
    const orv::test::LoggedLines refused("without a person's gesture");
    serveRedirect(service, "/h5/to-place", "orvianta://poi?POIID=5024");
    // Loaded with "?script", the page's own timer goes there once it has loaded.
    servePage(service, "/h5/redirecting.html",
              "<html><head><title>redirecting</title></head><body style='margin:0'>"
              "<a id='place' href='/h5/to-place' style='display:block;height:60px'>故宫</a><script>"
              "if (location.search == '?script') window.addEventListener('load', function () {"
              "  setTimeout(function () { location.href = '/h5/to-place?by=script'; }, 0); });"
              "</script></body></html>");
    const std::string url = service.url("/h5/redirecting.html");
    auto page = std::make_shared<VXRBrowserController>();
    page->initWithUrl(url);
    ASSERT_TRUE(open(page, url));
    auto& web = *page->webView();
    const size_t depth = stackDepth();

    // The page's script going there opens nothing and says so once.
    web.loadRequest(url + "?script");
    ASSERT_TRUE(waitFor([&] { return refused.lines().size() == 1; }));
    ASSERT_TRUE(loaded(*page, url + "?script"));
    EXPECT_EQ(stackDepth(), depth);
    web.loadRequest(url);
    ASSERT_TRUE(loaded(*page, url));

    // A person's click goes on through the redirect to the place screen; the page stays.
    ASSERT_TRUE(tap(web, "place"));
    ASSERT_TRUE(waitFor([&] { return stackDepth() == depth + 1; }));
    settle();
    auto shown = std::dynamic_pointer_cast<VXRBaseViewController>(nav->topViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->className(), "VXRPOIDetailViewController");
    EXPECT_EQ(eventCount("convert2page"), 1u);
    EXPECT_EQ(eventCount("general_browser_click"), 1u) << "the redirect is no second click";
    popTo(depth);
    ASSERT_TRUE(loaded(*page, url));
    EXPECT_FALSE(page->showsLoadFailure());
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
