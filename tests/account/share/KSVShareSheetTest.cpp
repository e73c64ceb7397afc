// The share wrapper's share sheet, authorisation and follow over the scripted sharing kit.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "account/share/KSVShare.h"
#include "account/share/KSVShareManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIImage.h"
#include "platform/foundation/TextUtils.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"
#include "support/WaitBound.h"

using namespace orv::account;

namespace {

// One answer of the wrapper. In these tests state 1 is success, 2 failure and 3 cancelled. The
// defaulted comparison lets whole lists be checked at once, including that a success carries no
// error.
struct Report {
    int32_t type, state;
    std::optional<std::string> error;
    friend bool operator==(const Report&, const Report&) = default;
};

class KSVShareSheetTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Action sheets outlive the test that opened them. Index -1 names no button, so the sheet
        // closes without a service being chosen.
        for (const auto& sheet : orv::UIActionSheet::visibleActionSheets()) sheet->dismissWithClickedButtonIndex(-1, false);
        orv::ShareKit::shared().reset();
        KSVShareManager::sharedInstance().resetForTesting();
    }
    // The callback holds a plain pointer to the fixture and appends in order of arrival, so it
    // must not be called after the fixture is gone; TearDown resets the kit while the fixture
    // still exists.
    KSVShareResult recorder() {
        return [this](int32_t type, int32_t state, const std::optional<std::string>& error) {
            reports.push_back(Report{type, state, error});
        };
    }
    // The caller keeps the returned pointer for the length of the test, because the status
    // messages are looked up among this window's subviews.
    static std::shared_ptr<orv::UIWindow> keyWindow() {
        auto window = std::make_shared<orv::UIWindow>();
        window->makeKeyAndVisible();
        return window;
    }
    // The status messages shown over the window.
    static std::vector<std::string> messagesOver(const orv::UIWindow& window) {
        std::vector<std::string> out;
        // Only labels placed directly on the window count; one nested in another view would not be
        // found.
        for (const auto& sub : window.subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
        return out;
    }
    std::vector<Report> reports;
};

TEST_F(KSVShareSheetTest, ConnectsKeepTheFirstPlaceAndTheLastCredentials) {
    auto& share = *KSVShare::sharedInstance();
    share.connectWeChatWithAppId("wx-1");
    share.connectSinaWeiboWithAppKey("sina-1", "s1", "https://r.test");
    share.connectMail();
    share.connectSinaWeiboWithAppKey("sina-2", "s2", "https://r.test");
    // WeChat's single call connects 22 and 23. Sina Weibo (1) was connected again after mail (18)
    // but stays ahead of it, with no second entry.
    EXPECT_EQ(share.getConnectedShareTypeArray(), (std::vector<int32_t>{22, 23, 1, 18}));
    EXPECT_EQ(share.getAppKeyWithType(1), "sina-2");
    EXPECT_EQ(share.getAppIdWithType(23), "wx-1");
    // WeChat's app id is kept under 23 only, although the same call also connected 22.
    EXPECT_EQ(share.getAppIdWithType(22), std::nullopt);
    for (int32_t type : {22, 23, 18}) EXPECT_FALSE(share.hasAppSecretWithType(type)) << type;
    EXPECT_TRUE(share.hasAppSecretWithType(1));
}

TEST_F(KSVShareSheetTest, TheSheetListsTheConnectedServicesAndPassesOnlyFinishedAttempts) {
    auto& share = *KSVShare::sharedInstance();
    share.connectSinaWeiboWithAppKey("sina", "secret", "https://r.test");
    share.connectMail();
    // With no view controller the sheet goes to the kit, where lastShareSheet can read it. Both an
    // image and an image URL are passed to show which one wins.
    share.shareText("北京", std::make_shared<orv::UIImage>(), std::string("http://img.test/b.png"),
                    "http://www.orvianta.test/mdd/10065", "北京攻略", nullptr, recorder());
    auto sheet = orv::ShareKit::shared().lastShareSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->types, (std::vector<int32_t>{1, 18}));
    EXPECT_EQ((*sheet->content)["image"]["url"], "http://img.test/b.png") << "the image URL beats the image";
    EXPECT_EQ((*sheet->content)["title"], "北京攻略");

    auto& kit = orv::ShareKit::shared();
    // Three of these five reports reach the caller. Begin is dropped although its last argument is
    // true, and the first Success is dropped because its last argument is false, so both the state
    // and the flag decide. An empty error text arrives as no error at all.
    kit.reportShare(1, orv::ShareKitState::Begin, "", true);
    kit.reportShare(1, orv::ShareKitState::Success, "", false);
    kit.reportShare(1, orv::ShareKitState::Success, "", true);
    kit.reportShare(18, orv::ShareKitState::Fail, "no mail account", true);
    kit.reportShare(18, orv::ShareKitState::Cancel, "", true);
    EXPECT_EQ(reports, (std::vector<Report>{{1, 1, std::nullopt}, {18, 2, "no mail account"}, {18, 3, std::nullopt}}));
}

TEST_F(KSVShareSheetTest, OverAScreenTheSheetShowsTheServicesByName) {
    auto& share = *KSVShare::sharedInstance();
    share.connectSinaWeiboWithAppKey("sina", "secret", "https://r.test");
    share.connectMail();
    // Without a scripted account the tap on Sina Weibo below would end in a failure instead of a
    // success.
    orv::ShareKit::shared().scriptSampleAccount(1);
    // Given a view controller, the wrapper shows a UIActionSheet. The newest sheet is the last in
    // the list; null means none came up.
    auto shareOnce = [&] {
        share.shareText("北京", nullptr, std::string("http://img.test/b.png"), "http://www.orvianta.test/mdd/10065",
                        "北京攻略", std::make_shared<orv::UIViewController>(), recorder());
        auto sheets = orv::UIActionSheet::visibleActionSheets();
        return sheets.empty() ? nullptr : sheets.back();
    };
    auto sheet = shareOnce();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "分享");
    std::vector<std::string> titles;
    for (int64_t i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
    EXPECT_EQ(titles, (std::vector<std::string>{"新浪微博", "邮件", "取消"}));
    sheet->clickButtonAtIndex(0);
    // The outcome arrives through the run loop, so it must run before the reports are read.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(reports, (std::vector<Report>{{1, 1, std::nullopt}}));

    sheet = shareOnce();
    ASSERT_NE(sheet, nullptr);
    sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
    orv::RunLoop::main().runUntilIdle();
    // A cancelled sheet has no chosen service, so the report carries type 0 with state 3 and no
    // error.
    EXPECT_EQ(reports.back(), (Report{0, 3, std::nullopt}));
    // The first share gave one report and the cancelled one a second, so neither answered twice.
    EXPECT_EQ(reports.size(), 2u);
}

// What the service answered, over the status bar: a service nobody scripted cannot be reached
// from this device, so the share failed, naming the service; one that signs in the sample
// account takes it; a scripted failure says its reason.
TEST_F(KSVShareSheetTest, AServiceTappedOnTheSheetTellsItsOutcomeOverTheStatusBar) {
    auto& share = *KSVShare::sharedInstance();
    share.connectWeChatWithAppId("wx");
    share.connectSinaWeiboWithAppKey("sina", "secret", "https://r.test");
    share.connectMail();
    auto& kit = orv::ShareKit::shared();
    kit.scriptFailure(18, "没有邮件账户");
    auto window = keyWindow();
    auto messages = [&] { return messagesOver(*window); };
    // The button is an offset among the service buttons: WeChat's two types take 0 and 1, Sina
    // Weibo 2 and mail 3. Row order matters: Sina Weibo must fail in the first row before the
    // third scripts an account for it, since scripting lasts until TearDown.
    const struct Row {
        int64_t button;
        bool sample;
        Report outcome;
        const char* message;
    } rows[] = {{2, false, {1, 2, std::string("无法连接新浪微博")}, "分享失败：无法连接新浪微博"},
                {0, false, {22, 2, std::string("无法连接微信好友")}, "分享失败：无法连接微信好友"},
                {2, true, {1, 1, std::nullopt}, "分享成功"},
                {3, false, {18, 2, std::string("没有邮件账户")}, "分享失败：没有邮件账户"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        if (row.sample) kit.scriptSampleAccount(row.outcome.type);
        share.shareText("北京", nullptr, std::string("http://img.test/b.png"), "http://www.orvianta.test/mdd/10065",
                        "北京攻略", std::make_shared<orv::UIViewController>(), recorder());
        auto sheets = orv::UIActionSheet::visibleActionSheets();
        ASSERT_FALSE(sheets.empty());
        // Adding the first service button's index keeps the rows independent of where the sheet
        // places its cancel button.
        sheets.back()->clickButtonAtIndex(sheets.back()->firstOtherButtonIndex() + row.button);
        // Waiting for the message, not the report, covers both, as the report is checked right
        // after. The bound turns a message that never comes into a failure instead of a hang.
        ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return !messages().empty(); }, orv::test::kWaitBound));
        EXPECT_EQ(messages(), std::vector<std::string>{row.message});
        EXPECT_EQ(reports.back(), row.outcome);
        // The old message must go, or the next row's wait would end at once on it.
        for (const auto& sub : window->subviews()) sub->removeFromSuperview();
    }
}

// In a window that draws frames, the outcome stays its two seconds from the first frame that
// shows it, neither a frame drawn while the sheet's dimming still lies over it nor however long
// the main thread stays busy after it was put up.
TEST_F(KSVShareSheetTest, TheOutcomeStaysItsTimeFromTheFirstFrameThatShowsIt) {
    auto& loop = orv::RunLoop::main();
    // The frame source and the virtual clock belong to the whole process. A destructor puts them
    // back even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() {
            orv::FirstShown::setFrameSource(false);
            orv::RunLoop::main().resetForTesting();
        }
    } restore;
    // With the virtual clock, advance moves time on without any real waiting, so the two seconds
    // can be checked to a hundredth.
    loop.setVirtualClock(true);
    orv::FirstShown::setFrameSource(true);
    auto& share = *KSVShare::sharedInstance();
    share.connectWeChatWithAppId("wx");
    auto window = keyWindow();
    share.shareText("北京", nullptr, "http://www.orvianta.test/mdd/10065", "北京攻略",
                    std::make_shared<orv::UIViewController>(), recorder());
    auto sheets = orv::UIActionSheet::visibleActionSheets();
    ASSERT_FALSE(sheets.empty());
    sheets.back()->clickButtonAtIndex(sheets.back()->firstOtherButtonIndex());
    const std::vector<std::string> message{"分享失败：无法连接微信好友"};
    // Up while the sheet goes: under its dimming, a frame does not count as showing it.
    loop.runUntilIdle();
    // The message is already up here, though no frame has been drawn yet.
    ASSERT_EQ(messagesOver(*window), message);
    // This frame is drawn while the dimming still covers the message, so it must not start the two
    // seconds.
    orv::FirstShown::framePresented();
    // Five seconds is well past the two allowed. The message surviving them shows that the count
    // began neither when it was put up nor at the covered frame.
    loop.advance(5);  // busy: no frame yet
    EXPECT_EQ(messagesOver(*window), message);
    // This is the first frame that really shows the message, and the two seconds run from here.
    orv::FirstShown::framePresented();
    loop.advance(1.99);
    EXPECT_EQ(messagesOver(*window), message);
    // 1.99 and 0.02 make 2.01 seconds since that frame, just past the limit.
    loop.advance(0.02);
    EXPECT_TRUE(messagesOver(*window).empty());
}

TEST_F(KSVShareSheetTest, TheSheetShowsEachServiceByItsMarkInAGridAboveTheCancelButton) {
    auto& share = *KSVShare::sharedInstance();
    share.connectSinaWeiboWithAppKey("sina", "secret", "https://r.test");
    share.connectMail();
    share.connectSMS();
    share.connectQQWithQZoneAppKey("qq");
    share.connectRenRenWithAppId("rr", "key", "secret");
    share.shareText("北京", nullptr, std::string("http://img.test/b.png"), "http://www.orvianta.test/mdd/10065",
                    "北京攻略", std::make_shared<orv::UIViewController>(), recorder());
    auto sheets = orv::UIActionSheet::visibleActionSheets();
    ASSERT_FALSE(sheets.empty());
    auto sheet = sheets.back();
    // Frames are only meaningful after layout, so it is forced before anything is measured.
    sheet->layoutIfNeeded();
    const double width = sheet->bounds().size.width;
    const auto cancel = sheet->buttons().at(static_cast<size_t>(sheet->cancelButtonIndex()));
    // Counts services apart from the button index, so skipping the cancel button, wherever it
    // sits, does not shift the expected columns.
    int64_t services = 0;
    for (int64_t i = 0; i < sheet->numberOfButtons(); ++i) {
        if (i == sheet->cancelButtonIndex()) continue;
        SCOPED_TRACE(sheet->buttonTitleAtIndex(i));
        const auto& button = sheet->buttons().at(static_cast<size_t>(i));
        // Four across, in order, each with its mark above its name.
        EXPECT_EQ(button->frame().size.width, width / 4);
        // The column repeats every four services. On a sheet 320 wide each button is 80 wide, and
        // the sixth service (counter 5) starts at 80 * (5 % 4) = 80, in the second row.
        EXPECT_EQ(button->frame().origin.x, width / 4 * static_cast<double>(services % 4));
        std::shared_ptr<orv::UIImageView> mark;
        // The mark is a visible image view that holds an image and is not the button's own
        // imageView, so an ordinary button image would not pass for it.
        for (const auto& sub : button->subviews())
            if (auto picture = std::dynamic_pointer_cast<orv::UIImageView>(sub); picture && picture->image() && !sub->isHidden())
                if (picture != button->imageView()) mark = picture;
        ASSERT_TRUE(mark) << "no mark";
        // The mark must end strictly above the name, while a service button may touch the top of
        // the cancel button.
        EXPECT_LT(orv::rectGetMaxY(mark->frame()), button->titleLabel()->frame().origin.y);
        EXPECT_LE(orv::rectGetMaxY(button->frame()), cancel->frame().origin.y);
        ++services;
    }
    // At least four services means a full row was checked; an empty sheet would otherwise pass the
    // loop without a single check.
    EXPECT_GE(services, 4);
    // The cancel button spans the sheet at its bottom, and the whole sheet fits the screen.
    EXPECT_EQ(cancel->frame().size.width, width);
    EXPECT_EQ(orv::rectGetMaxY(cancel->frame()), sheet->bounds().size.height);
    EXPECT_LE(sheet->frame().size.height, orv::UIScreen::mainScreen().bounds().size.height / 2);
}

TEST_F(KSVShareSheetTest, AuthorisingAServiceNotConnectedAsksNoKit) {
    auto& share = *KSVShare::sharedInstance();
    // Type 21 was never connected, so the failure comes back before the call returns, without the
    // run loop, and its text says the platform's parameters are not configured.
    share.authWithType(21, recorder());
    EXPECT_EQ(reports, (std::vector<Report>{{21, 2, std::string("未配置第三方平台参数")}}));
    EXPECT_FALSE(orv::ShareKit::shared().hasAuthorized(21));

    share.connectRenRenWithAppId("rr", "rr-key", "rr-secret");
    orv::ShareKit::shared().scriptFailure(7, "denied");
    share.authWithType(7, recorder());
    // A connected service is asked through the kit and answers later, so this report has to be
    // waited for. The kit's own reason is passed on unchanged.
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return reports.size() == 2; }, orv::test::kWaitBound));
    EXPECT_EQ(reports.back(), (Report{7, 2, std::string("denied")}));

    // This replaces the scripted failure for type 7. Even an empty user and credential count as an
    // account, so the authorisation succeeds.
    orv::ShareKit::shared().scriptAccount(7, orv::ShareKitUser{}, orv::ShareKitCredential{});
    share.authWithType(7, recorder());
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return reports.size() == 3; }, orv::test::kWaitBound));
    EXPECT_EQ(reports.back(), (Report{7, 1, std::nullopt}));
    EXPECT_TRUE(share.hasAuthorizedWithType(7));
}

// A mail or a message is the system's mail or messages program's: the share's title and text
// leave as a mailto: URL, its text as an sms: URL, and the share is a success only once the
// system opened it, else a failure that says so.
TEST_F(KSVShareSheetTest, AMailOrMessageShareHandsItToTheSystemAndSucceedsOnlyWhenItOpened) {
    auto& share = *KSVShare::sharedInstance();
    share.connectMail();
    share.connectSMS();
    auto window = keyWindow();
    auto messages = [&] { return messagesOver(*window); };
    auto& application = *orv::UIApplication::sharedApplication();
    std::vector<std::string> handed;
    bool opens = true;
    // Stands in for the system: it records each URL and answers at once with whatever the current
    // row put in opens.
    application.setOpenedURLHandler([&](const std::string& url, std::function<void(bool)> done) {
        handed.push_back(url);
        done(opens);
    });
    // The handler refers to local variables of this test. This object is declared after them and
    // so destroyed before them, which removes the handler while they still exist, even if an
    // ASSERT ends the test early.
    struct HandlerReset {
        ~HandlerReset() { orv::UIApplication::sharedApplication()->setOpenedURLHandler(nullptr); }
    } handlerReset;

    // Button 0 is mail (18) and button 1 is messages (19), in the order they were connected. Each
    // is tried once with the system opening the URL and once with it refusing.
    const struct Row {
        int64_t button;
        bool opens;
        Report outcome;
        const char* message;
    } rows[] = {{0, true, {18, 1, std::nullopt}, "分享成功"},
                {0, false, {18, 2, std::string("无法打开邮件")}, "分享失败：无法打开邮件"},
                {1, true, {19, 1, std::nullopt}, "分享成功"},
                {1, false, {19, 2, std::string("无法打开短信")}, "分享失败：无法打开短信"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        opens = row.opens;
        handed.clear();
        // The text and title hold a space, an ampersand and a question mark, characters that would
        // break the URL or end a parameter early if they were not escaped.
        share.shareText("北京 & 上海", nullptr, std::nullopt, "http://www.orvianta.test/mdd/10065", "北京攻略?",
                        std::make_shared<orv::UIViewController>(), recorder());
        auto sheets = orv::UIActionSheet::visibleActionSheets();
        ASSERT_FALSE(sheets.empty());
        sheets.back()->clickButtonAtIndex(sheets.back()->firstOtherButtonIndex() + row.button);
        ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return !messages().empty(); }, orv::test::kWaitBound));
        EXPECT_EQ(messages(), std::vector<std::string>{row.message});
        EXPECT_EQ(reports.back(), row.outcome);
        // A refusal must not lead to a second attempt; the URL is handed over once either way.
        ASSERT_EQ(handed.size(), 1u);
        const std::string& url = handed[0];
        // The share's link is added to the text on a line of its own, for mail and messages alike.
        const std::string text = "北京 & 上海\nhttp://www.orvianta.test/mdd/10065";
        EXPECT_EQ(url.find_first_of(" \n"), std::string::npos) << "every text is escaped";
        if (row.outcome.type == 19) {
            const std::string bodyAt = "sms:?body=";
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            ASSERT_EQ(url.rfind(bodyAt, 0), 0u) << url;
            EXPECT_EQ(orv::percentDecoded(url.substr(bodyAt.size())), text);
        } else {
            const std::string subjectAt = "mailto:?subject=";
            ASSERT_EQ(url.rfind(subjectAt, 0), 0u) << url;
            // The ampersand in the text is escaped, so the one found here is the separator between
            // subject and body.
            const size_t body = url.find("&body=");
            ASSERT_NE(body, std::string::npos) << url;
            EXPECT_EQ(orv::percentDecoded(url.substr(subjectAt.size(), body - subjectAt.size())), "北京攻略?");
            // 6 is the length of "&body=", so decoding starts at the first character of the text.
            EXPECT_EQ(orv::percentDecoded(url.substr(body + 6)), text);
        }
        for (const auto& sub : window->subviews()) sub->removeFromSuperview();
    }
}

}  // namespace
