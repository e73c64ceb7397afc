#pragma once
// A web page screen in the selected tab's navigation, on the real engine, against the local
// service's web pages (its origin stands in for the maker's sites). Sign-in, the store page
// and the share wrapper are recorded: each asks the test, which answers when it likes.
//
// A web view costs seconds under the sanitizers: related checks share one case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/VXRNavigationController.h"
#include "app/VXRTabBarController.h"
#include "app/click/VXRClickTrigger.h"
#include "app/frame/FrameFixture.h"
#include "discovery/DiscoveryRegistration.h"
#include "discovery/VXRBrowserController.h"
#include "discovery/VXRWebTrust.h"
#include "platform/foundation/Bundle.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebTestSupport.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "support/service/LocalService.h"
#include "support/service/WebPages.h"

namespace browsertest {

using orv::discovery::VXRBaseBrowserController;
using orv::discovery::VXRBrowserController;
using orv::discovery::VXRShareContent;

struct SignInAsked {
    std::shared_ptr<orv::app::VXRClickTrigger> trigger;
    std::function<void(bool)> result;
};

// The page's own web-view delegate: hears the navigations that the interception leaves to
// the page (they load in place).
struct InPlaceRecorder : orv::UIWebViewDelegate {
    std::vector<std::string> urls;
    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView&,
                                                          const orv::UIWebViewNavigation& n) override {
        urls.push_back(n.url);
        return std::nullopt;
    }
};

struct ShareAsked {
    VXRShareContent content;
    VXRBrowserController::ShareResult result;
};

class BrowserFixture : public frametest::FrameFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(orv::webtest::startEngine());
        // The web pages' registration registers the frame, whose screen registry names the
        // guide and destination screens that these tests do not register.
        orv::app::registerGuideScreenStandIns();
        orv::app::registerDestinationScreenStandIns();
        orv::discovery::orv_discovery_registerAll();
        FrameFixture::SetUp();
        // Links to a place open a plain screen of the place screen's name: the real one asks
        // the service, which these pages do not configure.
        apptest::registerPlaceScreenStandIn();
        orv::test::installWebPages(service);
        ASSERT_TRUE(service.start());
        // The tab bar's discovery tab asks the service for its groups as it appears: the
        // service kit signs with the client credentials (the service has no groups to give).
        auto& bundle = orv::Bundle::mainBundle();
        auto& env = *orv::sdk::KSVSdkEnvironment::sharedInstance();
        env.setConsumerKey(bundle.infoString(orv::info_keys::kConsumerKey));
        env.setConsumerSecret(bundle.infoString(orv::info_keys::kConsumerSecret));
        orv::sdk::KSVHttpEngine::setApiHost(service.baseUrl());
        orv::discovery::VXRWebTrust::addTrustedOrigin(service.baseUrl());
        VXRBaseBrowserController::setSignInPresenter(
            [this](const std::shared_ptr<orv::app::VXRClickTrigger>& trigger, std::function<void(bool)> result) {
                signIns.push_back({trigger, std::move(result)});
            });
        VXRBaseBrowserController::setStorePagePresenter(
            [this](int64_t appId, std::function<void(bool)>) { storePages.push_back(appId); });
        VXRBrowserController::setShareHandler(
            [this](const VXRShareContent& content, const std::shared_ptr<orv::UIViewController>&,
                   VXRBrowserController::ShareResult result) { shares.push_back({content, std::move(result)}); });
        tab = VXRTabBarController::initWithNibName();
        ASSERT_TRUE(tab);
        show(tab);
        AppDelegate::sharedInstance()->setTabbarController(tab);
        nav = AppDelegate::sharedInstance()->curNavigationController();
        ASSERT_TRUE(nav);
    }
    void TearDown() override {
        AppDelegate::sharedInstance()->setTabbarController(nullptr);
        FrameFixture::TearDown();
        VXRBaseBrowserController::setSignInPresenter(nullptr);
        VXRBaseBrowserController::setStorePagePresenter(nullptr);
        VXRBrowserController::setShareHandler(nullptr);
        orv::discovery::VXRWebTrust::resetForTesting();
    }

    // Pushes the page as a person's tap would and lets its first load finish.
    template <class Page>
    ::testing::AssertionResult open(const std::shared_ptr<Page>& page, const std::string& expectedUrl) {
        nav->pushViewControllerWithTrigger(nav->topViewController() ? trigger() : nullptr, page, false);
        settle();
        return loaded(*page, expectedUrl);
    }
    static ::testing::AssertionResult loaded(VXRBaseBrowserController& page, const std::string& url) {
        const bool done = orv::webtest::waitFor([&] {
            const auto& web = page.webView();
            return web && !web->isLoading() && page.countLoad() <= 0 && web->request() == url;
        });
        if (done) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the page shows \"" << page.getCurrentUrl() << "\", not \"" << url
                                             << "\"";
    }

    std::shared_ptr<orv::app::VXRClickTrigger> trigger() const {
        auto top = std::dynamic_pointer_cast<VXRBaseViewController>(nav->topViewController());
        return top ? top->triggerAtPoint(std::nullopt, nullptr) : nullptr;
    }

    // A person's tap on the element with this id (its centre, in the web view).
    static bool tap(orv::UIWebView& web, const std::string& id, const std::string& frameOffset = "") {
        const std::string centre = web.stringByEvaluatingJavaScriptFromString(
            "(function(){var e=document.getElementById('" + id +
            "');if(!e)return '';var r=e.getBoundingClientRect();"
            "return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
        double x = 0, y = 0;
        if (std::sscanf(centre.c_str(), "%lf %lf", &x, &y) != 2) return false;
        web.clickAtPoint(orv::Point{x, y});
        return true;
    }

    // Waits for a navigation to reach the last step of the interception (it loads in place).
    bool forwarded(const std::string& url) {
        return orv::webtest::waitFor([&] {
            return std::find(inPlace->urls.begin(), inPlace->urls.end(), url) != inPlace->urls.end();
        });
    }
    size_t eventCount(const std::string& code) const { return events(code).size(); }

    size_t stackDepth() const { return nav->viewControllers().size(); }
    void popTo(size_t depth) {
        while (stackDepth() > depth) nav->popViewControllerAnimated(false);
        settle();
    }

    orv::test::LocalService service;
    std::shared_ptr<VXRTabBarController> tab;
    std::shared_ptr<VXRNavigationController> nav;
    std::vector<SignInAsked> signIns;
    std::vector<int64_t> storePages;
    std::vector<ShareAsked> shares;
    std::shared_ptr<InPlaceRecorder> inPlace = std::make_shared<InPlaceRecorder>();
};

}  // namespace browsertest
