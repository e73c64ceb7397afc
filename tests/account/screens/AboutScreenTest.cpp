// The about screen and the app wall: the version pair centred on the view whatever its length,
// the follow buttons' usage events and their alert ("已关注: %@" or the error), and a tap on a
// recommended application that records click_app and opens its page.
#include "platform/foundation/JsonValue.h"

#include "account/about/VXRAboutViewController.h"
#include "account/about/VXRAppWallViewController.h"
#include "account/screens/AccountTabsFixture.h"
#include "account/version/Utils_Version.h"
#include "platform/foundation/Bundle.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"

using namespace orv::account;

namespace {

class AboutScreen : public accounttest::AccountTabsTest {
protected:
    void TearDown() override {
        orv::ShareKit::shared().reset();
        AccountTabsTest::TearDown();
    }
    std::shared_ptr<orv::UIAlertView> waitForAlert() {
        std::shared_ptr<orv::UIAlertView> found;
        spin([&] {
            const auto& shown = orv::UIAlertView::visibleAlertViews();
            if (!shown.empty()) found = shown.back();
            return found != nullptr;
        });
        return found;
    }
};

TEST_F(AboutScreen, TheVersionPairIsCentredWhateverItsLength) {
    for (const std::string version : {"1.0", "4.2.1 内部测试版 build 20261213 (very long version text)"}) {
        SCOPED_TRACE(version);
        orv::Bundle::mainBundle().setInfoValue("CFBundleShortVersionString", version);
        auto screen = std::make_shared<VXRAboutViewController>();
        push(screen);
        const auto name = screen->versionNamelabel()->frame(), value = screen->versionLabel()->frame();
        EXPECT_EQ(screen->versionLabel()->text(), version);
        EXPECT_DOUBLE_EQ(value.origin.x, name.origin.x + name.size.width + 10);
        // The pair's middle is the view's middle, and the version sits level with the name.
        EXPECT_NEAR((name.origin.x + value.origin.x + value.size.width) / 2, screen->view()->bounds().size.width / 2, 1e-9);
        EXPECT_NEAR(value.origin.y + value.size.height / 2, name.origin.y + name.size.height / 2, 1e-9);
    }
}

TEST_F(AboutScreen, FollowingRecordsTheServiceFollowedAndSaysHowItWent) {
    auto screen = std::make_shared<VXRAboutViewController>();
    push(screen);
    auto& kit = orv::ShareKit::shared();
    // Sina Weibo authorised: followed; Tencent Weibo, which nobody scripted, cannot be reached.
    // The second button's event names the maker's WeChat account, while it follows on Tencent
    // Weibo.
    kit.scriptAccount(1, orv::ShareKitUser{}, orv::ShareKitCredential{});
    bool authorised = false;
    kit.authorize(1, [&](orv::ShareKitState, const orv::ErrorPtr&) { authorised = true; });
    ASSERT_TRUE(spin([&] { return authorised; }));

    const struct {
        std::shared_ptr<orv::UIButton> button;
        const char* type;
        std::string uname;
        std::string followed;
        std::string message;
    } cases[] = {
        {screen->buttonFollowSinaWeibo(), "1", VXRAboutViewController::kSinaWeiboAccount,
         std::string("1:") + VXRAboutViewController::kSinaWeiboAccount,
         std::string("已关注: ") + VXRAboutViewController::kSinaWeiboAccount},
        {screen->buttonFollowTencentWeibo(), "22", VXRAboutViewController::kWeChatAccountLink,
         std::string("2:") + VXRAboutViewController::kTencentWeiboAccount, "无法连接腾讯微博"},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        c.button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        auto alert = waitForAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
        alert->dismissWithClickedButtonIndex(0, false);
        settle();
        auto follows = events("ksvsdk_follow");
        ASSERT_EQ(follows.size(), ++n);
        EXPECT_EQ(follows.back().at("type"), c.type);
        EXPECT_EQ(follows.back().at("uname"), c.uname);
        EXPECT_EQ(kit.follows().back(), c.followed);
    }
}

TEST_F(AboutScreen, AnAppWallTapRecordsTheClickAndOpensTheAppsPage) {
    auto wall = std::make_shared<VXRAppWallViewController>();
    push(wall);
    auto table = wall->tableview();
    ASSERT_TRUE(spin([&] { return !wall->tableAdapter()->listData().empty(); }));
    settle();
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<VXRAppWallCell>(table->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}));
    ASSERT_TRUE(cell);
    const std::string name = cell->nameLabel()->text();
    EXPECT_FALSE(name.empty());
    table->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    settle();
    auto clicks = events("click_app");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].at("name"), name);
    // Its download address has no screen of ours: the browser shows it.
    EXPECT_EQ(topName(), "VXRBrowserController");
}

}  // namespace
