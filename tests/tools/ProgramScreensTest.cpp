// Screens that only the program's own set-up reaches, driven as a person would through the
// device driver: a social sign-in through the sharing kit's sample account to the binding
// screens, the store page from the settings, and a sale's booking in its page.
#include <gtest/gtest.h>

#include <string>

#include "OrviantaSession.h"
#include "account/about/AppStoreHelper.h"
#include "account/debug/TestViewController.h"
#include "account/auth/VXRAuthViewController.h"
#include "account/login/WZKBindAccountController.h"
#include "app/WelcomeView.h"
#include "discovery/VXRSaleBrowserController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebTestSupport.h"
#include "sdk/engine/KSVHttpEngine.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "support/service/LoginFixtures.h"
#include "support/service/NotePages.h"
#include "support/service/WebPages.h"

namespace {

using orv::app::DeviceDriver;
using orviantatest::OrviantaSession;

class ProgramScreens : public OrviantaSession {
protected:
    // Launches past the first launch's welcome tour to the tab bar.
    void launchToTabs() {
        launch();
        if (auto tour = orv::app::WelcomeView::showingWelcome()) tour->btnClick();
        settle();
        ASSERT_TRUE(spin([] { return !orv::app::WelcomeView::showingWelcome(); }));
    }
    // The settings tab, the last of the tab bar.
    void openSettings() {
        ASSERT_TRUE(run("tapat 280 543").ok);
        settle();
        ASSERT_EQ(topScreen(), "VXRSettingViewController");
    }
    // Taps a view by its text or label, once the screens have stopped moving.
    ::testing::AssertionResult tap(const std::string& query) {
        settle();
        DeviceDriver::Result result = run("tap " + query);
        if (result.ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << result.error;
    }
    static std::string bindingScreen() {
        auto binding = orv::account::WZKBindAccountController::current();
        auto navigation = binding ? binding->navigationController() : nullptr;
        auto top = navigation ? navigation->topViewController() : nullptr;
        return top ? top->className() : "";
    }
    static std::shared_ptr<orv::account::VXRAppStorePageViewController> storePage() {
        auto top = orv::account::AppStoreHelper::topMostViewController();
        if (auto bar = std::dynamic_pointer_cast<orv::UINavigationController>(top)) top = bar->topViewController();
        return std::dynamic_pointer_cast<orv::account::VXRAppStorePageViewController>(top);
    }
};

TEST_F(ProgramScreens, ASocialSignInReachesTheBindingScreensAndBindsTheSampleAccount) {
    launchToTabs();
    // No social service can be reached from here: the run has Sina Weibo answer with the kit's
    // sample account, which the service does not know yet.
    ASSERT_TRUE(run("social 新浪微博 sample").ok);
    openSettings();
    ASSERT_TRUE(tap("登录"));
    ASSERT_TRUE(tap("新浪微博"));
    ASSERT_TRUE(spin([] { return bindingScreen() == "WZKInitUserInfoViewController"; })) << bindingScreen();
    settle();
    EXPECT_TRUE(orv::DeviceInput::viewWithText("示例用户")) << "the nick name comes filled in";
    auto profile = std::dynamic_pointer_cast<orv::account::WZKInitUserInfoViewController>(
        orv::account::WZKBindAccountController::current()->navigationController()->topViewController());
    ASSERT_TRUE(profile);
    EXPECT_TRUE(spin([&] { return profile->logoImageView()->image() != nullptr; }))
        << "the sample picture comes from the local service";
    ASSERT_TRUE(tap("邮箱"));
    ASSERT_TRUE(run(std::string("type ") + orv::test::kFixtureAccount).ok);
    ASSERT_TRUE(tap("确认"));
    // The address belongs to an account: its password proves it is the user's.
    ASSERT_TRUE(spin([] { return bindingScreen() == "WZKValidateAccountPassController"; })) << bindingScreen();
    ASSERT_TRUE(tap("密码"));
    ASSERT_TRUE(run(std::string("type ") + orv::test::kFixturePassword).ok);
    ASSERT_TRUE(tap("确认"));

    auto& env = *orv::sdk::KSVSdkEnvironment::sharedInstance();
    ASSERT_TRUE(spin([&] { return env.userInfo() && !orv::account::WZKBindAccountController::current(); }));
    EXPECT_EQ(env.userInfo()->uid(), orv::test::kFixtureUid);
    settle();
    EXPECT_EQ(topScreen(), "VXRSettingViewController") << "every sign-in screen has gone";
    const auto bound = sample_.service.lastRequest("/login/connect.php");
    EXPECT_EQ(bound.param("t"), "vBang");
    EXPECT_EQ(bound.param("appuid"), orv::ShareKit::sampleUid(1));
    EXPECT_EQ(bound.param("token"), orv::ShareKit::shared().credential(1)->token);
}

// A share account's switch binds only what the service answers: unscripted, QQ space cannot be
// reached, so the switch goes back off and the row keeps the service's name; once the run has
// it answer with the kit's sample account, the row names that account.
TEST_F(ProgramScreens, AShareAccountSwitchBindsOnlyTheAccountTheServiceAnswers) {
    launchToTabs();
    openSettings();
    ASSERT_TRUE(tap("分享设置"));
    settle();
    auto screen = std::dynamic_pointer_cast<orv::account::VXRAuthViewController>(
        orv::app::AppDelegate::sharedInstance()->curNavigationController()->topViewController());
    ASSERT_TRUE(screen);
    const auto& table = screen->tableView();
    table->layoutIfNeeded();
    const orv::NSIndexPath qzone{0, 1};
    auto toggleOf = [&] {
        auto row = table->cellForRowAtIndexPath(qzone);
        return row ? std::dynamic_pointer_cast<orv::UISwitch>(row->accessoryView()) : nullptr;
    };
    auto rowText = [&] {
        auto row = table->cellForRowAtIndexPath(qzone);
        return row ? row->textLabel()->text() : std::string();
    };
    EXPECT_EQ(rowText(), "QQ空间");
    ASSERT_TRUE(toggleOf());
    ASSERT_TRUE(orv::DeviceInput::tapView(toggleOf()));
    EXPECT_TRUE(toggleOf()->isOn()) << "on while the service is asked";
    ASSERT_TRUE(spin([&] { return !toggleOf()->isOn(); }));
    settle();
    EXPECT_EQ(rowText(), "QQ空间");
    EXPECT_FALSE(orv::ShareKit::shared().hasAuthorized(6));

    ASSERT_TRUE(run("social QQ空间 sample").ok);
    ASSERT_TRUE(orv::DeviceInput::tapView(toggleOf()));
    // The row then names the account the service signed in.
    ASSERT_TRUE(spin([&] { return rowText() == "示例用户"; }));
    EXPECT_TRUE(orv::ShareKit::shared().hasAuthorized(6));
}

TEST_F(ProgramScreens, RatingAndARecommendedApplicationOpenTheStorePage) {
    launchToTabs();
    openSettings();
    const std::string ownId = orv::Bundle::mainBundle().infoString("AppstoreID");
    struct Row {
        const char* tapped;
        std::string appId;
    };
    // The rating hands a store link to the system; an application without a scheme goes to
    // its store page at once.
    for (const Row& row : {Row{"给我们评分", ownId}, Row{"Kestrova 酒店", "712406599"}}) {
        SCOPED_TRACE(row.tapped);
        ASSERT_TRUE(tap(row.tapped));
        ASSERT_TRUE(spin([] { return storePage() != nullptr; }));
        EXPECT_EQ(std::to_string(storePage()->productId()), row.appId);
        ASSERT_TRUE(tap("完成"));
        ASSERT_TRUE(spin([] { return storePage() == nullptr; }));
    }
}

TEST_F(ProgramScreens, BookingASaleShowsTheBookingInItsPage) {
    ASSERT_TRUE(orv::webtest::startEngine());
    // The service stands in for the sites whose pages may book: pointing the application at
    // it trusts its pages, as `orvianta --service` does.
    launchToTabs();
    ASSERT_TRUE(run(std::string("url orvianta://sale?Id=") + orv::test::kSaleByScript).ok);
    auto page = std::dynamic_pointer_cast<orv::discovery::VXRSaleBrowserController>(
        orv::app::AppDelegate::sharedInstance()->curNavigationController()->topViewController());
    ASSERT_TRUE(page);
    const std::string saleUrl = sample_.service.url(orv::test::salePagePath(orv::test::kSaleByScript));
    ASSERT_TRUE(orv::webtest::waitFor([&] {
        const auto& web = page->webView();
        return web && !web->isLoading() && web->request() == saleUrl && page->buttonBuy()->isEnabled();
    }));
    ASSERT_TRUE(tap("立即预订"));
    ASSERT_EQ(page->getCurrentTitle(), "预订中");
    EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString(
                  "getComputedStyle(document.getElementById('booking')).display"),
              "block");
}

// The debug menu's H5 button opens the fixed page, the mobile site's messages, in a web view
// of its own that lets every load through: its link loads in place, no screen opens.
TEST_F(ProgramScreens, TheDebugMenusWebPageLoadsTheMessagesAndLetsItsLinksThrough) {
    ASSERT_TRUE(orv::webtest::startEngine());
    launchToTabs();
    auto navigation = orv::app::AppDelegate::sharedInstance()->curNavigationController();
    ASSERT_TRUE(navigation);
    navigation->pushViewController(std::make_shared<orv::account::TestViewController>(), false);
    settle();
    ASSERT_TRUE(tap("H5"));
    settle();
    auto page = std::dynamic_pointer_cast<orv::account::TestH5PageViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    auto web = page->webview();
    ASSERT_TRUE(web);
    const std::string messages = sample_.service.url(orv::test::kWebMessagesPage);
    EXPECT_EQ(orv::account::TestH5PageViewController::pageUrl(), messages);
    ASSERT_TRUE(orv::webtest::waitFor(
        [&] { return !web->isLoading() && web->request() == messages && web->title() == "我的消息"; }));
    const std::string centre = web->stringByEvaluatingJavaScriptFromString(
        "(function(){var r=document.getElementById('site').getBoundingClientRect();"
        "return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(centre.c_str(), "%lf %lf", &x, &y), 2) << centre;
    web->clickAtPoint(orv::Point{x, y});
    const std::string site = sample_.service.url(orv::test::kWebSitePage);
    ASSERT_TRUE(orv::webtest::waitFor([&] { return !web->isLoading() && web->request() == site; }));
    settle();
    EXPECT_EQ(navigation->topViewController(), page);
}

// Every request names the installation ("open_udid": made once, kept in the home), and once
// the web engine runs, its agent ends the user agent that requests send.
TEST_F(ProgramScreens, RequestsCarryTheInstallationsIdAndTheWebViewsAgent) {
    ASSERT_TRUE(orv::webtest::startEngine());
    launchToTabs();
    auto& env = *orv::sdk::KSVSdkEnvironment::sharedInstance();
    const std::string id = env.openUDID().value_or("");
    ASSERT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(orv::UserDefaults::standardUserDefaults().stringForKey("OpenUDID"), id);
    EXPECT_EQ(orv::sdk::KSVSdkEnvironment().openUDID(), id) << "a new environment reads the same id";

    const std::string engineAgent = orv::WebEngine::defaultUserAgent();
    ASSERT_FALSE(engineAgent.empty());
    const std::string agent = env.ksvUserAgent();
    ASSERT_GT(agent.size(), engineAgent.size());
    EXPECT_EQ(agent.substr(agent.size() - engineAgent.size() - 1), " " + engineAgent);
    EXPECT_EQ(agent.rfind("ksvappcode/", 0), 0u) << agent;

    auto request = std::make_shared<orv::sdk::KSVHttpRequest>();
    request->setRequestApi("/nb/orvianta/mdd.php");
    request->setRequestParams(orv::Json{{"start", "0"}});
    bool done = false;
    request->setRequestCompleteCallback(
        [&](const std::string&, const std::shared_ptr<orv::sdk::KSVJson>&, const orv::ErrorPtr&) { done = true; });
    ASSERT_TRUE(orv::sdk::KSVHttpEngine::sharedInstance()->addRequest(request));
    ASSERT_TRUE(spin([&] { return done; }));
    const auto sent = sample_.service.lastRequest("/nb/orvianta/mdd.php");
    EXPECT_EQ(sent.param("open_udid"), id);
    EXPECT_EQ(sent.header("User-Agent"), agent);
}

}  // namespace
