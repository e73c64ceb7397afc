// The rating prompt and the sign-in prompt: the counted moments, the choices, leaving the
// foreground, a new version, and counting under events posted from many threads at once.
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/JsonValue.h"
#include <vector>

#include "account/prompts/AppLoginGuider.h"
#include "account/prompts/Appirater.h"
#include "app/NetStatusManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "store/db/DownloadBookModelInterface.h"
#include "support/WaitBound.h"

using namespace orv::account;

namespace {

// Feeds both prompts with events, by notification or direct call, and reads the outcome from the
// stored counters and the visible alerts. Counting runs in the background and alerts come up on
// the main loop, so settle() stands between an event and the checks that depend on it. The
// defaults, the bundle, the network status and the prompt objects are shared by the whole process;
// SetUp therefore clears the stored keys and restores the network before each test.
orv::UserDefaults& defaults() { return orv::UserDefaults::standardUserDefaults(); }

// Lets the counting queue finish, then the main loop show what it asked for.
void settle() {
    // The order matters: running the main loop first would find nothing to show, as the queue may
    // not yet have asked for an alert.
    ASSERT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));
    orv::RunLoop::main().runUntilIdle();
}

// Both prompts count the same guide notification, so their alerts can be up together and the title
// tells them apart. The returned list is a separate one and does not change when an alert is
// dismissed.
std::vector<std::shared_ptr<orv::UIAlertView>> alertsTitled(const std::string& title) {
    std::vector<std::shared_ptr<orv::UIAlertView>> out;
    for (const auto& alert : orv::UIAlertView::visibleAlertViews())
        if (alert->title() == title) out.push_back(alert);
    return out;
}

class PromptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : {kAppiraterCurrentVersion, kAppiraterFirstUseDate, kAppiraterUseCount,
                                kAppiraterSignificantEventCount, kAppiraterRatedCurrentVersion,
                                kAppiraterDeclinedToRate, kAppiraterReminderRequestDate, kLoginGuiderCurrentVersion,
                                kLoginGuiderSignificantEventCount, kLoginGuiderLoginedCurrentVersion})
            defaults().removeObject(key);
        // Without a network the rating prompt stays away, and one of the tests switches the
        // network off.
        orv::app::Reachability::setDeviceNetworkStatus(orv::app::ReachableViaWiFi);
        // This id ends up in the store address that is opened on rating.
        Appirater::setAppId(std::string("712406597"));
    }
    void TearDown() override {
        // Settles first, so that an alert still on its way comes up now and is dismissed here, not
        // left to the next test.
        settle();
        for (const auto& alert : orv::UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(-1, false);
    }
    // The rating prompt goes by this build value; the sign-in prompt starts again with the short
    // version instead.
    static void setBuild(const std::string& build) { orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kVersion, build); }

    // Adds guides one by one; answers the counts of the version at which the rating alert
    // showed.
    static std::vector<int> guidesThatPrompt(int count, int64_t answer) {
        std::vector<int> prompted;
        for (int i = 1; i <= count; ++i) {
            orv::NotificationCenter::defaultCenter().post(orv::store::kNotifyBookDidAddToDownloadQueue);
            settle();
            auto alerts = alertsTitled("感觉有用，就来评分吧！");
            if (alerts.empty()) continue;
            // The stored count is recorded and not i, since a later call goes on from where the
            // last one stopped: after three guides, i = 4 stands for the 7th.
            prompted.push_back(static_cast<int>(defaults().integerForKey(kAppiraterSignificantEventCount)));
            // Taken down each time, so that an alert found after the next guide was raised by that
            // guide.
            alerts.front()->dismissWithClickedButtonIndex(answer, false);
        }
        return prompted;
    }
};

TEST_F(PromptsTest, RatingPromptComesAtTheThirdSeventhAndThirteenthGuide) {
    Appirater::sharedInstance();  // the observers come with the instance
    Appirater::appLaunched(false);
    settle();
    EXPECT_EQ(defaults().integerForKey(kAppiraterUseCount), 1);
    EXPECT_TRUE(alertsTitled("感觉有用，就来评分吧！").empty()) << "a launch never prompts";

    // Declining keeps the later prompts of the version.
    EXPECT_EQ(guidesThatPrompt(15, 0), (std::vector<int>{3, 7, 13}));
    EXPECT_TRUE(defaults().boolForKey(kAppiraterDeclinedToRate));
}

TEST_F(PromptsTest, RatingEndsThePromptsOfTheBuildAndANewBuildStartsAgain) {
    Appirater::sharedInstance();
    setBuild("100");
    // Answer 1 is the rating choice: it sets the rated flag and opens the store page.
    EXPECT_EQ(guidesThatPrompt(3, 1), (std::vector<int>{3}));
    EXPECT_TRUE(defaults().boolForKey(kAppiraterRatedCurrentVersion));
    auto opened = orv::UIApplication::sharedApplication()->openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "itms-apps://itunes.apple.com/app/id712406597");
    EXPECT_TRUE(guidesThatPrompt(4, 0).empty()) << "the 7th guide of a rated build";

    setBuild("101");
    // The count has to begin anew for this: going on from 7, the three guides would be 8, 9 and
    // 10, and none of those prompts.
    EXPECT_EQ(guidesThatPrompt(3, 0), (std::vector<int>{3}));
    EXPECT_FALSE(defaults().boolForKey(kAppiraterRatedCurrentVersion));
    EXPECT_EQ(defaults().integerForKey(kAppiraterUseCount), 0);
}

TEST_F(PromptsTest, LeavingTheForegroundTakesThePromptAwayWithoutAChoice) {
    Appirater::sharedInstance();
    for (int i = 0; i < 3; ++i) Appirater::userDidSignificantEvent(true);
    settle();
    ASSERT_EQ(alertsTitled("感觉有用，就来评分吧！").size(), 1u);
    // No settle() follows, so the alert has to be gone by the time post() returns.
    orv::NotificationCenter::defaultCenter().post(orv::UIApplicationWillResignActiveNotification);
    EXPECT_TRUE(alertsTitled("感觉有用，就来评分吧！").empty());
    EXPECT_FALSE(defaults().boolForKey(kAppiraterDeclinedToRate));
    EXPECT_FALSE(defaults().boolForKey(kAppiraterRatedCurrentVersion));

    orv::app::Reachability::setDeviceNetworkStatus(orv::app::NotReachable);
    // Brings the count from 3 to 7, which would prompt with a network; the events are counted all
    // the same.
    for (int i = 0; i < 4; ++i) Appirater::userDidSignificantEvent(true);
    settle();
    EXPECT_EQ(defaults().integerForKey(kAppiraterSignificantEventCount), 7);
    EXPECT_TRUE(alertsTitled("感觉有用，就来评分吧！").empty()) << "no network, no prompt";
}

TEST_F(PromptsTest, EventsPostedTogetherAreEachCountedOnce) {
    // Makes 8 × 25 = 200 events for each counter; an increment lost between two threads would
    // leave less. Being constexpr, kEach can be read in the lambda without a capture.
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([] {
            for (int i = 0; i < kEach; ++i) {
                Appirater::userDidSignificantEvent(false);
                AppLoginGuider::userDidSignificantEvent(false);
            }
        });
    // All events must be posted before settle() waits for the queue, or some could arrive after
    // the counts are read.
    for (auto& poster : posters) poster.join();
    settle();
    EXPECT_EQ(defaults().integerForKey(kAppiraterSignificantEventCount), kThreads * kEach);
    EXPECT_EQ(defaults().integerForKey(kLoginGuiderSignificantEventCount), kThreads * kEach);
}

TEST_F(PromptsTest, SignInPromptAtExactlyTheFifthGuideWhileSignedOut) {
    AppLoginGuider::appLaunched();
    settle();
    std::vector<int> prompted;
    // Goes on to 8 to show that guides 6 to 8 do not ask again.
    for (int i = 1; i <= 8; ++i) {
        orv::NotificationCenter::defaultCenter().post(orv::store::kNotifyBookDidAddToDownloadQueue);
        settle();
        auto alerts = alertsTitled("提示");
        if (alerts.empty()) continue;
        prompted.push_back(i);
        EXPECT_EQ(alerts.front()->message(), "登录后可以免费下载更多攻略，现在去登录？");
        // Takes the alert away without pressing a button, so no choice is made.
        orv::NotificationCenter::defaultCenter().post(orv::UIApplicationWillResignActiveNotification);
    }
    EXPECT_EQ(prompted, (std::vector<int>{5}));
    EXPECT_TRUE(alertsTitled("提示").empty());
    EXPECT_FALSE(defaults().boolForKey(kLoginGuiderLoginedCurrentVersion)) << "leaving is no acceptance";

    orv::Bundle::mainBundle().setInfoValue(orv::info_keys::kShortVersion, "9.9.9");
    AppLoginGuider::userDidSignificantEvent(false);
    settle();
    // The stored 8 is dropped and the event that met the new version is itself counted, hence 1
    // and not 0 or 9.
    EXPECT_EQ(defaults().integerForKey(kLoginGuiderSignificantEventCount), 1) << "a new version counts again";
}

}  // namespace
