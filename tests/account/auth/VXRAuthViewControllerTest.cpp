// The share-account screen over the share wrapper and the scripted sharing kit: the services
// it lists, what each row says, and the switch that binds, records "ksvsdk_auth" and unbinds.
#include "platform/foundation/JsonValue.h"

#include "account/AccountRegistration.h"
#include "account/auth/VXRAuthViewController.h"
#include "account/login/AccountScreensFixture.h"
#include "account/share/KSVShare.h"
#include "account/share/KSVShareManager.h"
#include "app/AppDelegate.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"

using namespace orv::account;

namespace {

class AuthScreenTest : public accounttest::AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        orv_account_registerAll();
        orv::app::AppDelegate::sharedInstance()->regKSVShare();  // the launch's connected services
    }
    void TearDown() override {
        screen.reset();
        orv::ShareKit::shared().reset();
        KSVShareManager::sharedInstance().resetForTesting();
        AccountScreensTest::TearDown();
    }
    void open() {
        screen = std::make_shared<VXRAuthViewController>()->init();
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
        screen->view()->layoutIfNeeded();
    }
    std::shared_ptr<orv::UITableViewCell> cell(int64_t row) {
        screen->tableView()->layoutIfNeeded();
        return screen->tableView()->cellForRowAtIndexPath(orv::NSIndexPath{0, row});
    }
    std::string text(int64_t row) { return cell(row)->textLabel()->text(); }
    std::shared_ptr<orv::UISwitch> authSwitch(int64_t row) {
        return std::dynamic_pointer_cast<orv::UISwitch>(cell(row)->accessoryView());
    }
    void flip(int64_t row, bool on) {
        auto s = authSwitch(row);
        s->setOn(on);
        s->sendActionsForControlEvents(orv::UIControlEventValueChanged);
    }
    static void scriptAccount(int32_t type, const std::string& uid, const std::string& nick) {
        orv::ShareKitUser user;
        user.uid = uid;
        user.nickname = nick;
        orv::ShareKitCredential credential;
        credential.uid = uid;
        credential.token = "token-" + uid;
        credential.available = true;
        orv::ShareKit::shared().scriptAccount(type, user, credential);
    }
    // Authorises the service in the kit, as an earlier visit to the screen would have.
    void bindBeforehand(int32_t type) {
        bool done = false;
        orv::ShareKit::shared().authorize(type, [&](orv::ShareKitState, const orv::ErrorPtr&) { done = true; });
        ASSERT_TRUE(spin([&] { return done; }));
    }
    std::vector<std::string> authEvents() const {
        std::vector<std::string> out;
        for (const auto& e : events("ksvsdk_auth")) out.push_back(e.at("type") + ":" + e.at("status"));
        return out;
    }

    std::shared_ptr<VXRAuthViewController> screen;
};

TEST_F(AuthScreenTest, ListsTheServicesWithASecretAndNamesTheBoundAccounts) {
    scriptAccount(6, "qz-1", "山水");
    bindBeforehand(6);
    scriptAccount(7, "rr-1", "");  // a profile without a nick name
    bindBeforehand(7);
    open();

    std::vector<int32_t> types;
    for (const auto& row : screen->shareTypeArray()) types.push_back(row.type);
    EXPECT_EQ(types, (std::vector<int32_t>{1, 6, 2, 7, 12}));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 5);
    EXPECT_EQ(text(1), "已授权") << "until the profile arrives";
    EXPECT_EQ(authSwitch(0)->tag(), 100);
    EXPECT_EQ(authSwitch(4)->tag(), 104);

    ASSERT_TRUE(spin([&] { return text(1) == "山水"; }));
    const std::vector<std::pair<int64_t, std::string>> rows = {
        {0, "新浪微博"}, {1, "山水"}, {2, "腾讯微博"}, {3, "已授权"}, {4, "印象笔记"}};
    for (const auto& [row, expected] : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(text(row), expected);
        EXPECT_EQ(authSwitch(row)->isOn(), row == 1 || row == 3);
    }
    EXPECT_TRUE(authEvents().empty()) << "opening records nothing";

    // Light grey separators from edge to edge, and the title in a 16-point grey label.
    const auto& table = *screen->tableView();
    EXPECT_EQ(table.separatorStyle(), orv::UITableViewCellSeparatorStyle::SingleLine);
    EXPECT_EQ(table.separatorColor(), orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    EXPECT_EQ(table.separatorInset(), orv::EdgeInsets{});
    auto title = std::dynamic_pointer_cast<orv::UILabel>(screen->navigationItem()->titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "分享管理");
    EXPECT_EQ(title->font().pointSize, 16);
    EXPECT_EQ(title->textColor(), orv::UIColor::colorWithRGB(0x606060));
    EXPECT_TRUE(title->backgroundColor()->isClear());
    EXPECT_GT(title->frame().size.width, 0);
}

TEST_F(AuthScreenTest, TheSwitchBindsRecordsAndUnbinds) {
    open();
    // Binding: the kit authorises and hands the profile back; the row shows the nick name.
    scriptAccount(1, "wb-9", "行者");
    flip(0, true);
    ASSERT_TRUE(spin([&] { return text(0) == "行者"; }));
    EXPECT_TRUE(orv::ShareKit::shared().hasAuthorized(1));
    EXPECT_EQ(authEvents(), (std::vector<std::string>{"1:1"}));

    // Unbinding: recorded at once, the kit forgets the account, the row names the service.
    flip(0, false);
    EXPECT_FALSE(orv::ShareKit::shared().hasAuthorized(1));
    EXPECT_EQ(text(0), "新浪微博");
    EXPECT_FALSE(authSwitch(0)->isOn());
    EXPECT_EQ(authEvents(), (std::vector<std::string>{"1:1", "1:-1"}));

    // Binding again fetches the profile again and shows the new nick name.
    scriptAccount(1, "wb-9", "行者二号");
    flip(0, true);
    ASSERT_TRUE(spin([&] { return text(0) == "行者二号"; }));

    // A refused binding turns the switch back off and records "0".
    orv::ShareKit::shared().scriptFailure(2, "用户取消");
    flip(2, true);
    ASSERT_TRUE(spin([&] { return !authSwitch(2)->isOn(); }));
    EXPECT_EQ(text(2), "腾讯微博");
    EXPECT_EQ(authEvents(), (std::vector<std::string>{"1:1", "1:-1", "1:1", "2:0"}));

    // A switch whose tag names no row is ignored.
    auto stray = std::make_shared<orv::UISwitch>();
    stray->setTag(105);
    stray->setOn(false);
    screen->authSwitchChangeHandler(stray);
    EXPECT_EQ(authEvents().size(), 4u);
    EXPECT_TRUE(orv::ShareKit::shared().hasAuthorized(1));
}

// A binding that fails does not turn its switch back without a word: the screen says why, in
// the words the share sheet says for the same service.
TEST_F(AuthScreenTest, AFailedBindingSaysWhyAsTheShareSheetDoes) {
    open();
    auto saysOnScreen = [&](const std::string& text) {
        std::vector<std::shared_ptr<orv::UIView>> views = {screen->view()};
        while (!views.empty()) {
            auto view = views.back();
            views.pop_back();
            auto label = std::dynamic_pointer_cast<orv::UILabel>(view);
            if (label && label->text() == text) return true;
            for (const auto& sub : view->subviews()) views.push_back(sub);
        }
        return false;
    };
    // No social service can be reached here: 新浪微博's is said as unreachable.
    flip(0, true);
    ASSERT_TRUE(spin([&] { return !authSwitch(0)->isOn(); }));
    EXPECT_TRUE(saysOnScreen("授权失败：" + orv::ShareKit::unreachableText(1)));
    EXPECT_EQ(orv::ShareKit::unreachableText(1), "无法连接新浪微博");
    // A service that refused says its own reason.
    orv::ShareKit::shared().scriptFailure(2, "授权已过期");
    flip(2, true);
    ASSERT_TRUE(spin([&] { return !authSwitch(2)->isOn(); }));
    EXPECT_TRUE(saysOnScreen("授权失败：授权已过期"));
}

TEST_F(AuthScreenTest, NoServiceWithASecretMeansAnEmptyTable) {
    orv::ShareKit::shared().reset();
    KSVShareManager::sharedInstance().resetForTesting();
    KSVShare::sharedInstance()->connectWeChatWithAppId("wx-1");
    KSVShare::sharedInstance()->connectMail();
    open();
    EXPECT_TRUE(screen->shareTypeArray().empty());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
}

}  // namespace
