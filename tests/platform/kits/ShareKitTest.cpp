// The sharing kit's stand-in: every service unreachable unless a script says otherwise (an
// account, a failure, or the sample account of a connected platform), and every answer
// (profile, share outcome, follow) coming later, held back while a test holds the answers; a
// sheet shown through its presenter, which is told the share's outcome.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ShareKit.h"
#include "support/LoopTest.h"

namespace {

// Holds what the latest profile answer said. `state` starts at Begin and `error` empty, so neither
// tells whether an answer has come; `answers` does, and it would also show a request answered
// twice.
struct ShareKitProfile {
    orv::ShareKitState state = orv::ShareKitState::Begin;
    std::shared_ptr<const orv::ShareKitUser> user;
    std::string error;
    int answers = 0;
};

// Each test works on the one process-wide kit, so connections, scripts, credentials and holds set
// by one test would reach the next if TearDown did not reset them.
class ShareKitStandIn : public orv::test::LoopTest {
protected:
    void TearDown() override {
        kit.reset();
        // A presenter's functions capture locals of the test body by reference. Those locals are
        // gone once the body returns, so the presenter must not stay behind for a later sheet.
        kit.setSheetPresenter({});
    }
    // Asks for the profile and returns without waiting. The callback keeps a reference to `into`,
    // so the caller's profile must outlive the answer; the tests spin until `answers` is 1 before
    // leaving its scope. A null error is stored as an empty string.
    void fetch(int32_t type, ShareKitProfile& into) {
        kit.getUserInfo(type, [&into](orv::ShareKitState state, const std::shared_ptr<const orv::ShareKitUser>& user,
                                      const orv::ErrorPtr& error) {
            into.state = state;
            into.user = user;
            into.error = error ? error->infoString("description") : "";
            ++into.answers;
        });
    }
    orv::ShareKit& kit = orv::ShareKit::shared();
};

TEST_F(ShareKitStandIn, AConnectedPlatformAskedForTheSampleAccountSignsItInWithATokenOfEachAuthorisation) {
    kit.connectPlatform(1, orv::Json{{"appKey", "k"}});
    kit.scriptSampleAccount(1);
    kit.setSampleAvatarUrl("http://127.0.0.1:9/img/u/sample-avatar.png");
    ShareKitProfile first;
    fetch(1, first);
    // Checked before the loop turns, so an answer given inside getUserInfo itself would show here
    // as 1.
    EXPECT_EQ(first.answers, 0) << "the service answers later";
    ASSERT_TRUE(spin([&] { return first.answers == 1; }));
    ASSERT_EQ(first.state, orv::ShareKitState::Success) << first.error;
    EXPECT_EQ(first.user->uid, "sample-1");
    EXPECT_EQ(first.user->nickname, "示例用户");
    EXPECT_EQ(first.user->profileImage, "http://127.0.0.1:9/img/u/sample-avatar.png");

    auto credential = kit.credential(1);
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->uid, "sample-1");
    EXPECT_EQ(credential->token.size(), 32u);
    // No character outside the set is found, so together with the length above the token is
    // exactly 32 lowercase hex digits.
    EXPECT_EQ(credential->token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(credential->secret.size(), 32u);
    EXPECT_NE(credential->secret, credential->token);
    ASSERT_TRUE(credential->expired);
    EXPECT_GT(*credential->expired, orv::Clock::now());
    EXPECT_TRUE(credential->available);

    // While authorised the token stays; a new authorisation gets a new one.
    ShareKitProfile again;
    fetch(1, again);
    ASSERT_TRUE(spin([&] { return again.answers == 1; }));
    EXPECT_EQ(kit.credential(1)->token, credential->token);
    // Ends the authorisation, so that the next fetch has to make a new one. `credential`, read
    // before this, still supplies the old token for the comparison below.
    kit.cancelAuth(1);
    ShareKitProfile renewed;
    fetch(1, renewed);
    ASSERT_TRUE(spin([&] { return renewed.answers == 1; }));
    ASSERT_TRUE(kit.credential(1));
    EXPECT_NE(kit.credential(1)->token, credential->token);
}

// No social service can be reached from this device: a connected platform without a script
// fails as an unreachable service does, naming it, and so does one asked for the sample account
// that was never connected; a scripted failure says its own reason; a follow fails alike.
TEST_F(ShareKitStandIn, APlatformNotScriptedToldToFailOrNeverConnectedFailsWithItsReason) {
    kit.connectPlatform(1, orv::Json::object());
    kit.connectPlatform(6, orv::Json::object());
    kit.connectPlatform(7, orv::Json::object());
    kit.scriptFailure(7, "用户拒绝授权");
    kit.scriptSampleAccount(2);
    struct Row {
        int32_t type;
        const char* reason;
    };
    for (const Row& row : {Row{7, "用户拒绝授权"}, Row{1, "无法连接新浪微博"}, Row{6, "无法连接QQ空间"},
                           Row{2, "无法连接腾讯微博"}}) {
        SCOPED_TRACE(row.type);
        ShareKitProfile profile;
        fetch(row.type, profile);
        ASSERT_TRUE(spin([&] { return profile.answers == 1; }));
        EXPECT_EQ(profile.state, orv::ShareKitState::Fail);
        EXPECT_EQ(profile.error, row.reason);
        EXPECT_FALSE(kit.hasAuthorized(row.type));
        // An empty string means no answer yet, so the spin below ends only because each outcome,
        // "followed" or a reason, is non-empty.
        std::string followed;
        kit.followUser(row.type, "orvianta", [&](orv::ShareKitState state, const orv::ErrorPtr& error) {
            followed = state == orv::ShareKitState::Success ? "followed" : error->infoString("description");
        });
        ASSERT_TRUE(spin([&] { return !followed.empty(); }));
        EXPECT_EQ(followed, row.reason);
    }
    // A platform scripted with an account answers that account, not the sample.
    orv::ShareKitUser scripted;
    scripted.nickname = "山水";
    // Type 6 has just failed in the loop above. Scripting it now shows that an earlier failure
    // does not stick and that a script set after connecting still counts.
    kit.scriptAccount(6, scripted, orv::ShareKitCredential{"qz-1", "qz-token", "", 1.0e10, nullptr, true});
    ShareKitProfile profile;
    fetch(6, profile);
    ASSERT_TRUE(spin([&] { return profile.answers == 1; }));
    EXPECT_EQ(profile.user->nickname, "山水");
    EXPECT_EQ(kit.credential(6)->token, "qz-token");
}

TEST_F(ShareKitStandIn, HeldAnswersWaitAndComeInOrderOnceReleased) {
    kit.connectPlatform(1, orv::Json::object());
    kit.scriptSampleAccount(1);
    kit.holdAnswers();
    ShareKitProfile profile;
    fetch(1, profile);
    std::vector<std::string> follows;
    kit.followUser(1, "orvianta", [&](orv::ShareKitState state, const orv::ErrorPtr&) {
        follows.push_back(state == orv::ShareKitState::Success ? "followed" : "refused");
    });
    // Turns the loop until nothing is left to run, so an answer that was merely queued would have
    // arrived by now. Zero answers therefore means they are held, not just late.
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(profile.answers, 0);
    EXPECT_TRUE(follows.empty());
    kit.releaseAnswers();
    // Waits for the follow alone, the later of the two requests. The profile is then checked
    // without another wait, so its answer must have come no later than the follow's.
    ASSERT_TRUE(spin([&] { return !follows.empty(); }));
    EXPECT_EQ(profile.answers, 1);
    EXPECT_EQ(profile.state, orv::ShareKitState::Success);
    // The follow was asked before the authorisation had been answered.
    EXPECT_EQ(follows, std::vector<std::string>{"followed"});
}

TEST_F(ShareKitStandIn, AServiceChosenOnTheSheetReportsItsOutcomeOnlyWhenTheServiceAnswers) {
    // One call of the share callback, recorded whole so that the number of calls and their order
    // can be checked.
    struct Step {
        int32_t type;
        orv::ShareKitState state;
        std::string error;
        bool end;
    };
    kit.connectPlatform(1, orv::Json::object());
    kit.connectPlatform(18, orv::Json::object());
    kit.connectPlatform(19, orv::Json::object());
    kit.connectPlatform(22, orv::Json::object());
    kit.scriptSampleAccount(1);
    kit.scriptFailure(18, "没有邮件账户");
    std::vector<std::string> titles;
    std::vector<int32_t> shownTypes;
    // The presenter parks the sheet's chooser here, and the test calls it later in the user's
    // place: a type picks that service, nullopt cancels.
    std::function<void(std::optional<int32_t>)> choose;
    std::vector<std::string> messages;
    kit.setSheetPresenter(orv::ShareKit::SheetPresenter{
        [&](const std::string& title, const std::vector<int32_t>& types,
            std::function<void(std::optional<int32_t>)> chooser) {
            titles.push_back(title);
            shownTypes = types;
            choose = std::move(chooser);
        },
        [&](const std::string& text) { messages.push_back(text); }, nullptr});
    // Each row is one choice and what must follow. For 18 the callback gets Begin with end false,
    // then Fail with the scripted reason and end true, and the presenter gets one message, the
    // failure prefix followed by that reason.
    const struct Row {
        std::optional<int32_t> chosen;
        std::vector<Step> outcome;  // after the start (none for a cancel)
        std::vector<std::string> message;
    } rows[] = {{1, {{1, orv::ShareKitState::Success, "", true}}, {"分享成功"}},
                {18, {{18, orv::ShareKitState::Fail, "没有邮件账户", true}}, {"分享失败：没有邮件账户"}},
                {22, {{22, orv::ShareKitState::Fail, "无法连接微信好友", true}}, {"分享失败：无法连接微信好友"}},
                // Without a way to hand a message to the system, none was sent.
                {19, {{19, orv::ShareKitState::Fail, "无法打开短信", true}}, {"分享失败：无法打开短信"}},
                {std::nullopt, {}, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen.value_or(0));
        std::vector<Step> steps;
        // `steps` is new for each row, but `messages` is shared with the presenter and would still
        // hold the previous row's text.
        messages.clear();
        // Held before the sheet is shown, so that the start can be seen alone before the outcome
        // follows it.
        kit.holdAnswers();
        kit.showShareActionSheet({1, 18, 19, 22}, orv::Json{{"shareOptions", {{"title", "分享"}}}}, true,
                                 [&](int32_t type, orv::ShareKitState state, const orv::ErrorPtr& error, bool end) {
                                     steps.push_back({type, state, error ? error->infoString("description") : "", end});
                                 });
        ASSERT_TRUE(choose) << "shown through the presenter";
        EXPECT_EQ(titles.back(), "分享");
        EXPECT_EQ(shownTypes, (std::vector<int32_t>{1, 18, 19, 22}));
        // Taking the chooser out leaves `choose` empty, so the next row's check passes only if its
        // own sheet reached the presenter.
        auto chooser = std::exchange(choose, nullptr);
        chooser(row.chosen);
        orv::RunLoop::main().runUntilIdle();
        if (!row.chosen) {
            // A cancel is reported while answers are still held, so it waits for no service. It is
            // the only step: no Begin comes before it.
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0].state, orv::ShareKitState::Cancel);
            EXPECT_TRUE(steps[0].end);
            kit.releaseAnswers();
            continue;
        }
        ASSERT_EQ(steps.size(), 1u) << "only the start, until the service answers";
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(steps[0].state, orv::ShareKitState::Begin);
        EXPECT_FALSE(steps[0].end);
        kit.releaseAnswers();
        ASSERT_TRUE(spin([&] { return steps.size() == 2; }));
        EXPECT_EQ(steps[1].type, row.outcome[0].type);
        EXPECT_EQ(steps[1].state, row.outcome[0].state);
        EXPECT_EQ(steps[1].error, row.outcome[0].error);
        EXPECT_TRUE(steps[1].end);
        // Compares the whole list, so a missing or a second message fails. The loop is not turned
        // again after the final step, so the message must have been shown by then.
        EXPECT_EQ(messages, row.message);
    }
}

// With no presenter nobody can choose, so the test reads the recorded sheet and reports the
// outcome by hand. It never turns the loop, so the callback has to run inside the kit's own calls.
TEST_F(ShareKitStandIn, WithoutAPresenterASheetIsOnlyRecorded) {
    bool reported = false;
    kit.showShareActionSheet({1}, orv::Json::object(), true,
                             [&](int32_t, orv::ShareKitState, const orv::ErrorPtr&, bool) { reported = true; });
    auto sheet = kit.lastShareSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->inContainer);
    EXPECT_TRUE(kit.reportShare(1, orv::ShareKitState::Success, "", true));
    EXPECT_TRUE(reported);
}

}  // namespace
