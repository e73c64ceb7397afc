// The login kit's account-binding screens against the local service: the profile screen's
// checks and its "vBangCheckMail" reply, the validation screen's code mail and "vBang" reply,
// and the presenter that hands the final reply on once.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "account/login/WZKBindAccountController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "sdk/login/LoginTestSupport.h"
#include "sdk/login/WZKThirdPartInfo.h"

using namespace orv::account;

namespace {

namespace fx = orv::test;

// Drives the binding flow through the screens' own inputs and buttons, then compares what the
// local service received with what the two handlers were given. SetUp puts a plain root controller
// in a key window, present() starts the flow on it, and proveAddress() carries it from the profile
// screen to the validation screen, so they must run in that order. The handlers write into the
// fixture's counters and reply copies, which the tests read after spin() has let the replies in. A
// test that starts the flow again must first see the former stack dismissed.
class BindAccountTest : public logintest::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        startKitAndSettle();
        root = std::make_shared<orv::UIViewController>();
        window = std::make_shared<orv::UIWindow>(orv::makeRect(0, 0, 320, 568));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The tests see two of these values again: sourceUID goes out as "appuid" with the address
        // check, and userName is the nickname the profile screen starts with.
        info = std::make_shared<WZKThirdPartInfo>();
        info->sourceType = 1;
        info->appKey = "3906418825";
        info->sourceUID = fx::kFixtureSocialNewUid;
        info->token = "sina-access-token";
        info->expiredDate = 1765000000;
        info->userName = "微博用户";
    }
    void TearDown() override {
        window->setHidden(true);
        LoginTest::TearDown();
    }

    // Shows the screens; the profile screen is the root of the presented stack.
    void present() {
        binding = WZKBindAccountController::initWithThirdPartInfo(info);
        // The ASSERT_ macros return from the function they stand in, which is why this helper is
        // void and has its checks here instead of handing a result back.
        ASSERT_TRUE(binding->startBindAccountWithResultHandler(
            [this](const std::optional<std::string>& bytes, const std::shared_ptr<const orv::Json>& reply) {
                // Counted instead of flagged, so that a reply delivered twice shows as 2.
                ++results;
                resultBytes = bytes;
                // Copied, so the tests can read it after the call; a null reply leaves an empty
                // Json.
                resultReply = reply ? *reply : orv::Json();
            },
            [this] { ++cancels; }));
        EXPECT_EQ(WZKBindAccountController::current(), binding);
        ASSERT_EQ(root->presentedViewController(), binding->navigationController());
        profile = std::dynamic_pointer_cast<WZKInitUserInfoViewController>(
            binding->navigationController()->viewControllers().front());
        ASSERT_NE(profile, nullptr);
        // The result is dropped: the call is there so that the view exists before a test uses its
        // inputs, as UIKit controllers build theirs on first access.
        profile->view();
    }
    // Null while another kind of screen is on top, which lets spin() use it as the sign that the
    // flow has moved on. It reads binding, so present() must have run.
    std::shared_ptr<WZKValidateAccountPassController> validation() const {
        return std::dynamic_pointer_cast<WZKValidateAccountPassController>(
            binding->navigationController()->topViewController());
    }
    // Confirms the profile and waits for the validation screen.
    void proveAddress() {
        // Replaces the nickname taken from the third-party account, so that the request shows the
        // typed name and not the starting one.
        profile->nickNameInput()->setText("行者");
        profile->emailAccountInput()->setText(fx::kFixtureAccount);
        tap(profile->titleRightBtn());
        ASSERT_TRUE(spin([&] { return validation() != nullptr; }));
        validation()->view();
    }
    // Every step of the flow posts to the same path and differs in its "t" parameter, so a plain
    // request count could not tell a mail request from a binding. Each comparison adds 1 or 0.
    size_t stepCount(const std::string& step) const {
        size_t n = 0;
        for (const auto& r : service.requests("/login/connect.php")) n += r.param("t") == step;
        return n;
    }
    static void tap(const std::shared_ptr<orv::UIButton>& button) {
        button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    }
    // The tips shown over the view, in order.
    static std::vector<std::string> tips(const orv::UIView& view) {
        // A tip is recognised by being a label directly under the view; labels nested deeper are
        // not looked at. A permanent label added at that level would turn up in the exact
        // comparisons below.
        std::vector<std::string> out;
        for (const auto& sub : view.subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
        return out;
    }
    static void clearTips(orv::UIView& view) {
        for (const auto& sub : view.subviews())
            if (std::dynamic_pointer_cast<orv::UILabel>(sub)) sub->removeFromSuperview();
    }
    // Also true before present() has run, so it says something about the flow only after a start.
    bool dismissed() const { return root->presentedViewController() == nullptr; }

    std::shared_ptr<orv::UIViewController> root;
    std::shared_ptr<orv::UIWindow> window;
    std::shared_ptr<WZKThirdPartInfo> info;
    std::shared_ptr<WZKBindAccountController> binding;
    std::shared_ptr<WZKInitUserInfoViewController> profile;
    int results = 0, cancels = 0;
    std::optional<std::string> resultBytes;
    orv::Json resultReply;
};

TEST_F(BindAccountTest, EmptyFieldsShowTheirTipAndSendNothing) {
    present();
    EXPECT_EQ(profile->title(), "完善个人信息");
    EXPECT_EQ(profile->nickNameInput()->text(), "微博用户") << "the platform's user name to start with";
    struct Case {
        std::string nick, email, tip;
    };
    // The first case leaves both fields empty and expects the nickname's tip, which fixes the
    // order of the checks: nickname first, then address.
    const Case cases[] = {
        {"", "", "请输入昵称"},
        {"", fx::kFixtureAccount, "请输入昵称"},
        {"行者", "", "请输入邮箱"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick + "|" + c.email);
        profile->nickNameInput()->setText(c.nick);
        profile->emailAccountInput()->setText(c.email);
        tap(profile->titleRightBtn());
        EXPECT_EQ(tips(*profile->view()), (std::vector<std::string>{c.tip}));
        // Without this the second case would find two tips and fail the comparison with a single
        // one.
        clearTips(*profile->view());
    }
    EXPECT_EQ(service.requestCount("/login/connect.php"), 0u);
}

TEST_F(BindAccountTest, AKnownAddressIsProvedAndTheLoginReplyHandedOnOnce) {
    present();
    proveAddress();
    // Taken before the code segment is opened, because the mail request goes to the same path and
    // would then be the last one.
    const auto sent = service.lastRequest("/login/connect.php");
    EXPECT_EQ(sent.param("t"), "vBangCheckMail");
    EXPECT_EQ(sent.param("email"), fx::kFixtureAccount);
    EXPECT_EQ(sent.param("name"), "行者");
    EXPECT_EQ(sent.param("appuid"), fx::kFixtureSocialNewUid);
    EXPECT_TRUE(sent.signatureValid) << sent.signatureProblem;
    EXPECT_EQ(profile->commitedEmail(), fx::kFixtureAccount);

    // The code segment asks for the mail when first shown, not again when shown again; the
    // resend button cannot be touched while a mail request runs, and asks again when it can.
    auto screen = validation();
    EXPECT_EQ(screen->title(), "绑定邮箱");
    EXPECT_EQ(screen->selectedSegmentIndex(), 0);
    // Holding the reply keeps the mail request running for as long as the test needs to look at
    // the disabled resend button.
    service.hold("/login/connect.php");
    screen->topSegmentedValueChanged(1);
    EXPECT_TRUE(screen->hasSendCaptcha());
    EXPECT_FALSE(screen->resendCaptcha()->isEnabled());
    // The request has to reach the service first, so that the release has something to let go.
    ASSERT_TRUE(spin([&] { return service.heldCount("/login/connect.php") == 1; }));
    service.release("/login/connect.php");
    ASSERT_TRUE(spin([&] { return screen->resendCaptcha()->isEnabled(); }));
    screen->topSegmentedValueChanged(0);
    screen->topSegmentedValueChanged(1);
    EXPECT_EQ(stepCount("vCheckMailSend"), 1u);
    tap(screen->resendCaptcha());
    ASSERT_TRUE(spin([&] { return screen->resendCaptcha()->isEnabled(); }));
    EXPECT_EQ(stepCount("vCheckMailSend"), 2u);
    EXPECT_EQ(service.lastRequest("/login/connect.php").param("email"), fx::kFixtureAccount);

    // A wrong password: the service's text, the screen stays and can be confirmed again.
    screen->topSegmentedValueChanged(0);
    // The password is still empty, so the screen answers by itself and the "vBang" count stays at
    // 0.
    tap(screen->rightButton());
    EXPECT_EQ(tips(*screen->view()), (std::vector<std::string>{"请输入密码"}));
    EXPECT_EQ(stepCount("vBang"), 0u);
    screen->passwordInput()->setText("not the password");
    tap(screen->rightButton());
    // The button is off while the request runs; its coming back on is what tells the test that the
    // refusal has been handled.
    EXPECT_FALSE(screen->rightButton()->isEnabled());
    ASSERT_TRUE(spin([&] { return screen->rightButton()->isEnabled(); }));
    EXPECT_NE(std::find(tips(*screen->view()).begin(), tips(*screen->view()).end(), fx::kFixtureWrongPasswordInfo),
              tips(*screen->view()).end());
    EXPECT_FALSE(dismissed());
    EXPECT_EQ(results, 0);

    screen->passwordInput()->setText(fx::kFixturePassword);
    tap(screen->rightButton());
    ASSERT_TRUE(spin([&] { return results > 0; }));
    EXPECT_TRUE(dismissed()) << "the reply comes after the whole stack has gone";
    // Runs whatever is still queued, so a second delivery would be counted before the check for
    // exactly 1.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(results, 1);
    EXPECT_EQ(cancels, 0);
    // JSON text puts strings in quotes, so the bare 1234 also shows that the uid arrived as a
    // number.
    EXPECT_EQ(resultReply["data"]["baseinfo"]["uid"].dump(), "1234");
    ASSERT_TRUE(resultBytes.has_value());
    // The handler gets the reply twice, as raw bytes and parsed; both must say the same.
    EXPECT_EQ(orv::Json::parse(*resultBytes), resultReply);
    EXPECT_EQ(service.lastRequest("/login/connect.php").param("pass"), fx::kFixturePassword);
    EXPECT_EQ(WZKBindAccountController::current(), nullptr) << "the flow lets itself go";
}

TEST_F(BindAccountTest, TheReplyOfEachStepDecidesWhereTheFlowGoes) {
    // "vBangCheckMail" answers from the table; "vBang" binds with a status 1 whose "bang" is 0.
    // Each case hands its reply over in a new handler, which the service takes under its lock; a
    // variable changed between cases would reach the service's threads ordered by a socket only.
    auto answer = [this](const std::string& checkReply) {
        // checkReply is captured by value because the handler runs on after this lambda has
        // returned and its reference parameter has gone.
        service.on("POST", "/login/connect.php", [checkReply](const fx::ServiceRequest& r, fx::ServiceReply& out) {
            // Any step other than the address check gets the second body, including the code mail
            // that the validation screen asks for.
            out.body = r.param("t") == "vBangCheckMail"
                           ? checkReply
                           : R"({"status":1,"data":{"baseinfo":{"uid":"77"},"extinfo":{"bang":0}}})";
        });
    };
    struct Case {
        std::string reply;
        std::string tip;       // the tip shown; "" for none
        std::string outcome;   // "stays", "validates" or "handed on"
        bool unreachable = false;  // the connection is cut before any reply
    };
    // With status 1 the "bang" value picks the way: 1 hands the reply on at once, 0 goes to
    // validation, even as the text "0", and 2, "x" or no value at all gives the server error tip.
    // Status 0 shows the service's own info text.
    const Case cases[] = {
        {R"({"status":0,"info":"昵称已被使用"})", "昵称已被使用", "stays"},
        {R"({"status":1,"data":{"extinfo":{"bang":2}}})", "服务器错误", "stays"},
        {R"({"status":1,"data":{"extinfo":{}}})", "服务器错误", "stays"},
        {R"({"status":1,"data":{"extinfo":{"bang":"x"}}})", "服务器错误", "stays"},
        {R"({"status":1,"data":{"baseinfo":{"uid":"66"},"extinfo":{"bang":1}}})", "", "handed on"},
        {R"({"status":1,"data":{"extinfo":{"bang":"0"}}})", "", "validates"},
        // No reply and so no text of the service's: the failure is said all the same.
        {R"({"status":1})", "登录请求失败，请稍后尝试", "stays", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        answer(c.reply);
        service.setCloseConnection("/login/connect.php", c.unreachable);
        // The fixture lives through all the cases. The 1 left by the "handed on" case would
        // otherwise end the next case's wait before its validation screen had come.
        results = 0;
        present();
        // The nickname is already filled from the account info, so the address is all that is
        // missing.
        profile->emailAccountInput()->setText("new@orvianta.test");
        tap(profile->titleRightBtn());
        // Each possible outcome ends the wait, so a case that goes the wrong way fails in the
        // checks below and not by running out of time.
        ASSERT_TRUE(spin([&] { return !tips(*profile->view()).empty() || results > 0 || validation(); }));
        orv::RunLoop::main().runUntilIdle();
        if (c.outcome == "stays") {
            EXPECT_EQ(tips(*profile->view()), (std::vector<std::string>{c.tip}));
            EXPECT_FALSE(dismissed());
            // Closes the stack, since the next case presents on the same root.
            profile->cancel();
        } else if (c.outcome == "handed on") {
            EXPECT_EQ(results, 1);
            EXPECT_EQ(resultReply["data"]["baseinfo"]["uid"].get<std::string>(), "66");
        } else {
            auto screen = validation();
            screen->view();
            screen->captchaInput()->setText("4821");
            screen->topSegmentedValueChanged(1);
            tap(screen->rightButton());
            ASSERT_TRUE(spin([&] { return results > 0; }));
            std::string captcha;
            // The code mail shares the path, so the binding request is picked out by its step.
            for (const auto& r : service.requests("/login/connect.php"))
                if (r.param("t") == "vBang") captcha = r.param("captcha");
            EXPECT_EQ(captcha, "4821");
            // The uid tells the replies apart: 77 comes from "vBang", whereas the address check in
            // this case carried none.
            EXPECT_EQ(resultReply["data"]["baseinfo"]["uid"].get<std::string>(), "77") << "status 1 binds whatever its bang";
        }
        EXPECT_TRUE(spin([&] { return dismissed(); }));
    }
}

TEST_F(BindAccountTest, WithoutAStylingBlockTheBarHasTheKitsOwnLook) {
    // The login manager is a shared instance, so the block is cleared here and not assumed to be
    // unset.
    WZKLoginManager::sharedInstance()->setBindNavigationConfigBlock(nullptr);
    present();
    const auto& bar = binding->navigationController()->navigationBar();
    auto ground = bar->backgroundImageForBarMetrics(orv::UIBarMetrics::Default);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->name(), "wzk_top_nav_bg");
    auto title = bar->titleLabel();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font().pointSize, 16);
    EXPECT_FALSE(title->font().bold);
    // Dividing by 255.0 keeps the fraction, about 0.376; a whole-number division would give 0,
    // which is black.
    EXPECT_EQ(title->textColor(), orv::UIColor::colorWithRed(96 / 255.0, 96 / 255.0, 96 / 255.0, 1));
    EXPECT_EQ(title->shadowColor(), orv::UIColor::clearColor());
}

TEST_F(BindAccountTest, BackButtonsReturnAndCancelWithoutAReply) {
    present();
    proveAddress();
    validation()->cancel();
    ASSERT_TRUE(spin([&] { return binding->navigationController()->topViewController() == profile; }));
    EXPECT_EQ(cancels, 0) << "the validation screen's back goes to the profile only";
    EXPECT_FALSE(dismissed());

    profile->cancel();
    // Checked without waiting: the cancel handler runs inside cancel(), while the dismissal may
    // take further turns of the loop.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(spin([&] { return dismissed(); }));
    EXPECT_EQ(results, 0);
    EXPECT_EQ(WZKBindAccountController::current(), nullptr);

    // Without a screen to present on, nothing is shown.
    window->setRootViewController(nullptr);
    EXPECT_FALSE(WZKBindAccountController::initWithThirdPartInfo(info)->startBindAccountWithResultHandler({}));
    EXPECT_FALSE(WZKBindAccountController::initWithThirdPartInfo(nullptr)->startBindAccountWithResultHandler({}));
}

}  // namespace
