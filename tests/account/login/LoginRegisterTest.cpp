// The sign-in and registration screens against the local service: the result block answered
// exactly once, the usage events, the error texts, empty fields and refused requests that
// leave the buttons usable.
#include "platform/foundation/JsonValue.h"

#include "account/login/VXRLoginRegisterViewController.h"
#include "account/login/WZKBindAccountController.h"
#include "app/click/VXRClickTrigger.h"
#include "account/login/AccountScreensFixture.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/foundation/Sandbox.h"
#include "sdk/KSVSdk.h"
#include "sdk/login/WZKLoginManager.h"
#include "support/HomeOnASmallDisk.h"
#include "support/service/LoginFixtures.h"
#include "views/VXRLoadingView.h"

using namespace orv::account;
namespace fx = orv::test;

namespace {

class LoginRegisterTest : public accounttest::AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        startKitAndSettle();
    }
    void present() {
        auto trigger = orv::app::VXRClickTrigger::triggerWithPage("我的", "登录", nullptr, nullptr);
        screen = VXRLoginRegisterViewController::presentWithClickTrigger(trigger, [this](bool signedIn) {
            answers.push_back(signedIn);
            if (onAnswer) onAnswer();
        });
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(root->presentedViewController(), screen);
    }
    static void tap(const std::shared_ptr<orv::UIButton>& button) {
        button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    }
    bool stillPresented() const { return root->presentedViewController() == screen; }
    static bool hasOverlay(const orv::UIView& view) {
        for (const auto& sub : view.subviews())
            if (std::dynamic_pointer_cast<orv::views::VXRLoadingView>(sub)) return true;
        return false;
    }

    std::shared_ptr<VXRLoginRegisterViewController> screen;
    std::vector<bool> answers;
    // Runs as each answer comes.
    std::function<void()> onAnswer;
};

TEST_F(LoginRegisterTest, ClosingAnswersNoOnceAndRecordsTheLoginEvent) {
    present();
    EXPECT_EQ(screen->actionBtn()->titleForState(orv::UIControlStateNormal), "登录");
    tap(screen->backBtn());
    tap(screen->backBtn());
    ASSERT_TRUE(spin([&] { return !stillPresented(); }));
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    const auto login = events("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].at("status"), "0");
    EXPECT_EQ(login[0].at("reg"), "0");
}

// The fields' text starts inside their grey backgrounds, and a tap on a background beside the
// text focuses its field, on both screens.
TEST_F(LoginRegisterTest, ATapBesideAFieldsTextFocusesTheFieldAndItsReturnKeyMovesOn) {
    present();
    ASSERT_TRUE(spin([&] { return !screen->isBeingPresented(); }));
    auto tapBeside = [](const std::shared_ptr<orv::UITextField>& field) {
        const orv::Rect box = field->convertRectToView(field->bounds(), nullptr);
        return orv::DeviceInput::tapAt(orv::Point{box.origin.x - 5, box.origin.y + box.size.height / 2});
    };
    auto login = screen->loginViewController();
    // The register and sign-in buttons carry their pictures, stretched between caps of 4 points.
    for (const auto& [button, picture] :
         {std::pair{login->buttonReg(), "DSLCalendarButtonCancelBackground"},
          std::pair{login->buttonLogin(), "DSLCalendarButtonConfirmBackground"}}) {
        auto background = button->backgroundImageForState(orv::UIControlStateNormal);
        ASSERT_TRUE(background) << picture;
        EXPECT_EQ(background->name(), picture);
        EXPECT_EQ(background->capInsets(), orv::edgeInsetsMake(4, 4, 4, 4)) << picture;
    }
    for (const auto& field : {login->accountInpput(), login->passwordInput()}) {
        SCOPED_TRACE(field->placeholder());
        EXPECT_GT(field->frame().origin.x, 20) << "the text keeps off the background's edge";
        ASSERT_TRUE(tapBeside(field));
        EXPECT_TRUE(field->isEditing());
    }
    // The keyboard's return key names what it does: on to the password, then sign in.
    ASSERT_TRUE(tapBeside(login->accountInpput()));
    EXPECT_EQ(orv::UIKeyboard::returnKeyLabel(), "下一项");
    ASSERT_TRUE(orv::DeviceInput::pressReturn());
    EXPECT_TRUE(login->passwordInput()->isEditing());
    EXPECT_EQ(orv::UIKeyboard::returnKeyLabel(), "前往");
    screen->actionClicked();
    ASSERT_TRUE(spin([&] { return screen->currentChildViewController() == screen->registerViewController(); }));
    auto reg = screen->registerViewController();
    ASSERT_TRUE(tapBeside(reg->passwordInput()));
    EXPECT_TRUE(reg->passwordInput()->isEditing());
}

TEST_F(LoginRegisterTest, ASignInAnswersYesOnceAndAFailureStays) {
    present();
    auto login = screen->loginViewController();
    login->accountInpput()->setText(fx::kFixtureAccount);
    login->passwordInput()->setText("not the password");
    tap(login->loginBtn());
    EXPECT_FALSE(login->loginBtn()->isEnabled()) << "disabled while the request runs";
    EXPECT_TRUE(hasOverlay(*login->view()));
    ASSERT_TRUE(spin([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{fx::kFixtureWrongPasswordInfo}));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(stillPresented());
    EXPECT_TRUE(login->loginBtn()->isEnabled());
    EXPECT_FALSE(hasOverlay(*login->view()));
    ASSERT_EQ(events("ksvsdk_login").size(), 1u);
    EXPECT_EQ(events("ksvsdk_login")[0].at("status"), "0");
    orv::UIAlertView::visibleAlertViews().front()->dismissWithClickedButtonIndex(0, false);

    // A service that cannot be reached gives no text of its own: the failure is said all the same.
    login->passwordInput()->setText(fx::kFixturePassword);
    service.setCloseConnection("/login/login.php");
    tap(login->loginBtn());
    ASSERT_TRUE(spin([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"登录请求失败，请稍后尝试"}));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(login->loginBtn()->isEnabled());
    EXPECT_EQ(events("ksvsdk_login").back().at("status"), "0");
    orv::UIAlertView::visibleAlertViews().front()->dismissWithClickedButtonIndex(0, false);
    service.setCloseConnection("/login/login.php", false);

    tap(login->loginBtn());
    ASSERT_TRUE(spin([&] { return !answers.empty() && !stillPresented(); }));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    EXPECT_TRUE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    EXPECT_EQ(events("ksvsdk_login").back().at("status"), "1");
    ASSERT_EQ(events("login").size(), 1u);
    EXPECT_EQ(events("login")[0].at("status"), "1");
    EXPECT_EQ(events("login")[0].at("reg"), "0");
}

// Every label's text below the view, tips among them.
std::vector<std::string> loginTextsIn(const orv::UIView& view) {
    std::vector<std::string> out;
    if (auto label = dynamic_cast<const orv::UILabel*>(&view)) out.push_back(label->text());
    for (const auto& sub : view.subviews())
        for (auto& text : loginTextsIn(*sub)) out.push_back(std::move(text));
    return out;
}

// The screens over a home on a small disk of its own, the keychain inside it (mounted before
// anything is written there).
class LoginOnASmallDisk : public orv::test::HomeOnASmallDisk<LoginRegisterTest, 16 << 20> {
protected:
    void SetUp() override {
        setenv("ORVIANTA_KEYCHAIN", (orv::Sandbox::homeDirectory() + "/keychain").c_str(), 1);
        HomeOnASmallDisk::SetUp();
    }
};

// A sign-in the device cannot keep holds until the program ends: it signs in, and the screen
// below the sign-in says that it is not kept, and why. The keychain may refuse the token (a
// disk that takes no writes), or take it while the user record, written after the sign-in is
// answered, finds no room (a cache's write took the last of it in between).
TEST_F(LoginOnASmallDisk, ASignInTheDeviceCannotKeepSaysSoOnTheScreenBelow) {
    const struct {
        bool readOnly;
        const char* words;
    } cases[] = {{true, "存储为只读"}, {false, "存储空间不足"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        present();
        ASSERT_TRUE(spin([&] { return !screen->isBeingPresented(); }));
        if (c.readOnly) ASSERT_EQ(readOnly.mount(orv::Sandbox::homeDirectory()), "");
        else onAnswer = [&] { EXPECT_TRUE(disk.resize(disk.usedBytes())); };
        auto login = screen->loginViewController();
        login->accountInpput()->setText(fx::kFixtureAccount);
        login->passwordInput()->setText(fx::kFixturePassword);
        tap(login->loginBtn());
        const std::string tip = std::string(kSignInNotKeptTip) + "：" + c.words;
        auto tipShown = [&] {
            const auto texts = loginTextsIn(*root->view());
            return std::find(texts.begin(), texts.end(), tip) != texts.end();
        };
        EXPECT_TRUE(spin([&] { return !answers.empty() && tipShown(); })) << logged();
        EXPECT_EQ(answers, (std::vector<bool>{true}));
        EXPECT_TRUE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
        EXPECT_NE(orv::sdk::WZKLoginManager::sharedInstance()->signInNotKept(), nullptr);
        // Signed out again on a disk with room, for the next case.
        readOnly.unmount();
        onAnswer = nullptr;
        ASSERT_TRUE(disk.resize(16 << 20));
        ASSERT_TRUE(spin([&] { return !stillPresented(); }));
        orv::sdk::KSVSdk::accountLogout();
        answers.clear();
    }
}

// A social account not yet tied to one of ours opens the profile screen over the sign-in
// screen; leaving it is no failure: no alert, the sign-in screen usable again, nothing answered.
// A refused authorisation that carries no text is still said.
TEST_F(LoginRegisterTest, LeavingTheSocialProfileScreenSaysNoFailure) {
    WZKBindAccountController::installAsBindAccountStarter();
    auto share = std::make_shared<logintest::ScriptedShare>();
    share->credential->uidText = fx::kFixtureSocialNewUid;
    share->credential->tokenText = "sina-access";
    share->credential->expiry = 1765000000.0;
    share->profile->name = "微博用户";
    orv::sdk::KSVSdkEnvironment::sharedInstance()->setKsvShare(share);
    present();
    ASSERT_TRUE(spin([&] { return !screen->isBeingPresented(); }));
    auto login = screen->loginViewController();
    auto social = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    social->setTag(1);
    login->thirdPartLogin(social);
    ASSERT_TRUE(spin([&] { return WZKBindAccountController::current() != nullptr; }));
    auto binding = WZKBindAccountController::current();
    auto profile = std::dynamic_pointer_cast<WZKInitUserInfoViewController>(
        binding->navigationController()->viewControllers().front());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->title(), "完善个人信息");
    profile->cancel();
    ASSERT_TRUE(spin([&] { return screen->presentedViewController() == nullptr && login->loginBtn()->isEnabled(); }));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_FALSE(hasOverlay(*login->view()));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(stillPresented());

    share->state = orv::sdk::kKSVShareStateFail;
    login->thirdPartLogin(social);
    ASSERT_TRUE(spin([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"登录请求失败，请稍后尝试"}));
    EXPECT_TRUE(login->loginBtn()->isEnabled());
}

TEST_F(LoginRegisterTest, EmptyFieldsAlertOrTipAndLeaveTheButtonsUsable) {
    present();
    auto login = screen->loginViewController();
    login->accountInpput()->setText(fx::kFixtureAccount);
    tap(login->loginBtn());
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"用户名或密码不能为空"}));
    EXPECT_TRUE(login->loginBtn()->isEnabled());
    EXPECT_TRUE(login->buttonReg()->isEnabled());
    EXPECT_EQ(service.requestCount("/login/login.php"), 1u) << "only the default token was asked for";
    orv::UIAlertView::visibleAlertViews().front()->dismissWithClickedButtonIndex(0, false);

    // A social sign-in the SDK does not start (no share wrapper here) ends at once.
    auto social = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    social->setTag(1);
    login->thirdPartLogin(social);
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"登录请求失败，请稍后尝试"}));
    EXPECT_FALSE(hasOverlay(*login->view()));
    EXPECT_TRUE(login->loginBtn()->isEnabled());
    orv::UIAlertView::visibleAlertViews().front()->dismissWithClickedButtonIndex(0, false);

    // Registration: a tip on each empty field (password, account, nick name) and the focus on
    // the nick name; blanks count as empty.
    tap(login->buttonReg());
    auto reg = screen->registerViewController();
    reg->passwordInput()->setText("   ");
    tap(reg->registerBtn());
    EXPECT_EQ(labelTexts(*reg->view()), (std::vector<std::string>{"密码不能为空", "邮箱不能为空", "昵称不能为空"}));
    EXPECT_TRUE(reg->nickNameInput()->isFirstResponder());
    EXPECT_EQ(service.requestCount("/login/regist.php"), 0u);

    // The return key skips the tips and alerts instead.
    reg->passwordInput()->becomeFirstResponder();
    reg->passwordInput()->returnKey();
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"请填写完整你的注册信息"}));
    EXPECT_TRUE(reg->registerBtn()->isEnabled());
    EXPECT_TRUE(answers.empty());
}

TEST_F(LoginRegisterTest, RegistrationAnswersYesWithTheRegistrationFlag) {
    present();
    screen->actionClicked();
    EXPECT_TRUE(orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents()) << "no touches during the flip";
    // The content turns edge on with the sign-in screen, then back with the registration screen.
    EXPECT_LT(screen->contentView()->transform().a, 0.01);
    EXPECT_EQ(screen->loginViewController()->view()->superview(), screen->contentView());
    ASSERT_TRUE(spin([&] { return screen->currentChildViewController() == screen->registerViewController(); }));
    EXPECT_FALSE(orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents());
    EXPECT_EQ(screen->contentView()->transform().a, 1);
    EXPECT_EQ(screen->registerViewController()->view()->superview(), screen->contentView());
    EXPECT_EQ(screen->loginViewController()->view()->superview(), nullptr);
    screen->transitionToViewController(screen->registerViewController());
    EXPECT_FALSE(orv::UIApplication::sharedApplication()->isIgnoringInteractionEvents()) << "already shown";
    EXPECT_EQ(screen->actionBtn()->titleForState(orv::UIControlStateNormal), "注册");

    auto reg = screen->registerViewController();
    reg->nickNameInput()->setText(" 新人 ");
    reg->accountInput()->setText("newcomer@orvianta.test");
    reg->passwordInput()->setText("fresh-start");
    tap(reg->registerBtn());
    ASSERT_TRUE(spin([&] { return !answers.empty() && !stillPresented(); }));
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    EXPECT_EQ(service.lastRequest("/login/regist.php").param("name"), "新人");
    EXPECT_EQ(events("ksvsdk_reg").back().at("status"), "1");
    ASSERT_EQ(events("login").size(), 1u);
    EXPECT_EQ(events("login")[0].at("reg"), "1");
}

}  // namespace
