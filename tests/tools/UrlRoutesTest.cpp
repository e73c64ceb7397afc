// Every way a URL reaches the application opens a screen by one rule: the application's own
// URLs open its screens, web addresses the browser, and nothing else opens anything (said in
// one log line), whichever entry it came through.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OrviantaSession.h"
#include "account/about/AppStoreHelper.h"
#include "app/WelcomeView.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRTravelNoteBrowserController.h"
#include "discovery/home/VXRDiscoveryCell.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "discovery/home/VXRRecommendBannerView.h"
#include "platform/foundation/Log.h"
#include "sdk/message/KSVMessageCenter.h"
#include "store/items/ContentItems.h"
#include "store/items/DiscoveryItems.h"

namespace {

using orv::app::AppDelegate;
using orviantatest::OrviantaSession;

// The hostile texts: none may open anything, through any entry.
const char* const kRefusedUrls[] = {
    "file:///etc/passwd",
    "FILE:///etc/passwd",
    " file:///etc/passwd",
    "fi\tle:///etc/passwd",
    "data:text/html,<script>document.title=1</script>",
    "javascript:alert(1)",
    "JavaScript:alert(1)",
    "view-source:file:///etc/passwd",
    "about:blank",
    "foo:bar",
    "/etc/passwd",
};

class UrlRoutes : public OrviantaSession {
protected:
    void SetUp() override {
        OrviantaSession::SetUp();
        orv::setLogSink([this](orv::LogLevel, const std::string& tag, const std::string&) {
            std::lock_guard lock(mutex_);
            if (tag == "VXRUrlRouter") ++routerLines_;
        });
    }
    void TearDown() override {
        orv::setLogSink({});
        OrviantaSession::TearDown();
    }

    void launchToTabs(const orv::app::LaunchRequest& request = {}) {
        launch(request);
        if (auto tour = orv::app::WelcomeView::showingWelcome()) tour->btnClick();
        settle();
        ASSERT_TRUE(spin([] { return !orv::app::WelcomeView::showingWelcome(); }));
    }

    int routerLines() {
        std::lock_guard lock(mutex_);
        return routerLines_;
    }

    static std::shared_ptr<orv::app::VXRNavigationController> nav() {
        return AppDelegate::sharedInstance()->curNavigationController();
    }
    static std::shared_ptr<orv::discovery::VXRDiscoveryViewController> home() {
        return std::dynamic_pointer_cast<orv::discovery::VXRDiscoveryViewController>(nav()->rootViewController());
    }

    struct Entry {
        const char* name;
        std::function<void(const std::string& url)> open;
        int lines;  // log lines of a refused URL
    };

    std::vector<Entry> entries() {
        auto center = orv::sdk::KSVMessageCenter::sharedInstance();
        return {
            {"push url: command",
             [center](const std::string& url) { center->processMessageWithCommandInside({{"command", "url:" + url}}); },
             1},
            // A jump names a screen, never a URL: it opens nothing for any of these.
            {"push jump", [center](const std::string& url) { center->processMessageWithCommandInside({{"jump", url}}); },
             0},
            {"another application",
             [](const std::string& url) {
                 AppDelegate::sharedInstance()->applicationOpenURL(*orv::UIApplication::sharedApplication(), url,
                                                                   "com.other.app", orv::Json());
             },
             1},
            {"banner",
             [](const std::string& url) {
                 auto banner = std::make_shared<orv::discovery::VXRRecommendBannerView>();
                 auto item = orv::store::BaseItem::withDictionary<orv::store::AdsItem>({{"id", "1"}, {"url", url}});
                 home()->recommendBannerViewSelectedBannerData(*banner, item, 0);
             },
             1},
            {"recommended list",
             [](const std::string& url) {
                 auto cell = std::make_shared<orv::discovery::VXRDiscoveryCell>();
                 auto item = orv::store::BaseItem::withDictionary<orv::store::RecommendItem>({{"id", "1"}, {"url", url}});
                 home()->discoveryCellDidSelectTargetItem(*cell, item, 0);
             },
             1},
        };
    }

    // The stack of the current tab, as it stands.
    static std::vector<std::shared_ptr<orv::UIViewController>> stack() { return nav()->viewControllers(); }

    std::mutex mutex_;
    int routerLines_ = 0;
};

TEST_F(UrlRoutes, NoEntryOpensAnythingButTheApplicationsScreensAndWebPages) {
    launchToTabs();
    ASSERT_TRUE(home());
    const size_t systemBefore = orv::UIApplication::sharedApplication()->openedURLs().size();
    for (const auto& entry : entries()) {
        for (const char* url : kRefusedUrls) {
            SCOPED_TRACE(std::string(entry.name) + ": " + url);
            const auto before = stack();
            const int lines = routerLines();
            entry.open(url);
            settle();
            EXPECT_EQ(stack(), before) << "top: " << topScreen();
            EXPECT_EQ(routerLines() - lines, entry.lines);
        }
    }
    EXPECT_EQ(orv::UIApplication::sharedApplication()->openedURLs().size(), systemBefore)
        << "nothing refused is handed to the system instead";

    // What may open still opens: the application's screens and web pages in the browser.
    const std::string page = sample_.baseUrl() + "/no-such-page.html";
    struct Opened {
        size_t entry;
        std::string url;
        const char* screen;
    } opened[] = {
        {0, " ORVIANTA://msgcenter", "VXRMessageCenterViewController"},
        {0, page, "VXRBrowserController"},
        {2, "orvianta://msgcenter", "VXRMessageCenterViewController"},
        {3, page, "VXRBannerBrowserController"},
        {4, " " + page, "VXRBrowserController"},
    };
    const auto all = entries();
    for (const auto& o : opened) {
        SCOPED_TRACE(std::string(all[o.entry].name) + ": " + o.url);
        nav()->popToRootViewControllerAnimated(false);
        settle();
        all[o.entry].open(o.url);
        settle();
        EXPECT_EQ(topScreen(), o.screen);
        if (auto browser = std::dynamic_pointer_cast<orv::discovery::VXRBaseBrowserController>(nav()->topViewController())) {
            EXPECT_TRUE(spin([&] { return browser->webView() && browser->webView()->request() == page; }))
                << browser->webView()->request();
        }
    }
}

TEST_F(UrlRoutes, APagesLinksOpenOnlyWhatTheRuleLetsOpen) {
    launchToTabs();
    auto note = std::make_shared<orv::discovery::VXRTravelNoteBrowserController>()->initWithId(std::string("1"));
    nav()->pushViewControllerWithTrigger(nullptr, note, false);
    settle();
    ASSERT_EQ(topScreen(), "VXRTravelNoteBrowserController");
    ASSERT_TRUE(note->webView());
    auto click = [&](const std::string& url) {
        orv::UIWebViewNavigation link;
        link.url = url;
        link.navigationType = orv::UIWebViewNavigationType::LinkClicked;
        link.userGesture = true;
        return note->webViewShouldStartLoadWithRequest(*note->webView(), link);
    };
    for (const char* url : kRefusedUrls) {
        SCOPED_TRACE(url);
        const auto before = stack();
        const int lines = routerLines();
        EXPECT_EQ(click(url), false) << "the note's own page stays";
        settle();
        EXPECT_EQ(stack(), before) << "top: " << topScreen();
        EXPECT_EQ(routerLines() - lines, 1);
    }
    EXPECT_EQ(click(sample_.baseUrl() + "/elsewhere.html"), false);
    settle();
    EXPECT_EQ(topScreen(), "VXRBrowserController");
}

TEST_F(UrlRoutes, AURLAnotherApplicationLaunchesWithOpensNothingUnlessItIsTheApplications) {
    launchToTabs({" FILE:///etc/passwd", "com.other.app", nullptr});
    EXPECT_EQ(stack().size(), 1u) << "top: " << topScreen();
    EXPECT_EQ(routerLines(), 1);
}

// One row a kind of URL, through every entry that takes URLs from outside or from a person:
// a push's URL command, a URL another application hands over, a banner, a recommendation card
// and a link a person taps in a travel note. The expected column says where each entry leads.
TEST_F(UrlRoutes, EachKindOfURLLeadsWhereItsEntryTakesIt) {
    launchToTabs();
    ASSERT_TRUE(home());
    auto& application = *orv::UIApplication::sharedApplication();
    auto note = std::make_shared<orv::discovery::VXRTravelNoteBrowserController>()->initWithId(std::string("1"));
    auto tapInNote = [&](const std::string& url) {
        ASSERT_TRUE(note->webView());
        orv::UIWebViewNavigation link;
        link.url = url;
        link.navigationType = orv::UIWebViewNavigationType::LinkClicked;
        link.userGesture = true;
        // On a page of the site (the service stands in for it): a page off the sites opens none
        // of the application's screens.
        link.initiators = {sample_.baseUrl() + "/h5/note.html"};
        // The note's own page never follows a link in place.
        EXPECT_EQ(note->webViewShouldStartLoadWithRequest(*note->webView(), link), false);
    };
    auto all = entries();
    std::vector<Entry> table = {all[0], all[2], all[3], all[4], {"a person's tap in a note", tapInNote, 1}};

    enum class Leads { Screen, Browser, StorePage, System, Nothing };
    struct Kind {
        std::string url;
        Leads leads[5];  // push url:, another application, banner, recommendation, tap in a note
        const char* screen;   // for Screen: the screen shown
    };
    const std::string page = sample_.baseUrl() + "/no-such-page.html";
    constexpr Leads S = Leads::Screen, B = Leads::Browser, A = Leads::StorePage, Y = Leads::System,
                    N = Leads::Nothing;
    const Kind kinds[] = {
        // The application's own links open its screens, from anywhere.
        {"orvianta://msgcenter", {S, S, S, S, S}, "VXRMessageCenterViewController"},
        // Web pages open the browser (a banner's own page); another application opens only the
        // application's own links.
        {page, {B, N, B, B, B}, nullptr},
        // Store links show the store page.
        {"itms-apps://itunes.apple.com/cn/app/id414478124", {A, N, A, A, A}, nullptr},
        {"ITMS-APPSS://itunes.apple.com/app/id414478124", {A, N, A, A, A}, nullptr},
        // Calls, mail and messages are the system's.
        {"tel:10086", {Y, N, Y, Y, Y}, nullptr},
        {"mailto:a@b.c", {Y, N, Y, Y, Y}, nullptr},
        {"sms:10000", {Y, N, Y, Y, Y}, nullptr},
        // Files, scripts, data, the engine's own pages and unknown schemes open nothing.
        {"file:///etc/passwd", {N, N, N, N, N}, nullptr},
        {"data:text/html,<b>x</b>", {N, N, N, N, N}, nullptr},
        {"javascript:alert(1)", {N, N, N, N, N}, nullptr},
        {"about:blank", {N, N, N, N, N}, nullptr},
        {"view-source:http://127.0.0.1/", {N, N, N, N, N}, nullptr},
        {"blob:http://127.0.0.1/1", {N, N, N, N, N}, nullptr},
        {"foo:bar", {N, N, N, N, N}, nullptr},
    };
    auto storePage = []() -> bool {
        auto shown = std::dynamic_pointer_cast<orv::UINavigationController>(
            orv::account::AppStoreHelper::topMostViewController());
        return shown && !shown->viewControllers().empty() &&
               shown->viewControllers().front()->className() == "VXRAppStorePageViewController";
    };
    for (const Kind& kind : kinds) {
        for (size_t e = 0; e < table.size(); ++e) {
            SCOPED_TRACE(std::string(table[e].name) + ": " + kind.url);
            if (storePage()) orv::account::AppStoreHelper::closeModal();
            nav()->popToRootViewControllerAnimated(false);
            settle();
            const bool inNote = e == 4;
            if (inNote) {
                nav()->pushViewControllerWithTrigger(nullptr, note, false);
                settle();
            }
            const auto before = stack();
            const size_t system = application.openedURLs().size();
            const int lines = routerLines();
            table[e].open(kind.url);
            settle();
            switch (kind.leads[e]) {
                case Leads::Screen:
                    EXPECT_EQ(topScreen(), kind.screen);
                    break;
                case Leads::Browser:
                    EXPECT_EQ(topScreen(), e == 2 ? "VXRBannerBrowserController" : "VXRBrowserController");
                    break;
                case Leads::StorePage:
                    EXPECT_TRUE(spin([&] { return storePage(); }));
                    break;
                case Leads::System:
                    EXPECT_EQ(stack(), before) << "top: " << topScreen();
                    ASSERT_EQ(application.openedURLs().size(), system + 1);
                    EXPECT_EQ(application.openedURLs().back(), kind.url);
                    break;
                case Leads::Nothing:
                    EXPECT_EQ(stack(), before) << "top: " << topScreen();
                    EXPECT_FALSE(storePage());
                    EXPECT_EQ(routerLines() - lines, table[e].lines);
                    break;
            }
            if (kind.leads[e] != Leads::System) {
                EXPECT_EQ(application.openedURLs().size(), system) << "nothing else reaches the system";
            }
        }
    }
}

}  // namespace
