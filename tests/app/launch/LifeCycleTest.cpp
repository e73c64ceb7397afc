// The life-cycle handlers after the launch: the automatic resume of guide downloads one second
// after each activation (silent on Wi-Fi, asked on cellular data), the cellular prompt on a
// network change, the foreground refresh, the badge and stamp, and the collector's user.
#include "platform/foundation/JsonValue.h"

#include "app/launch/LaunchFixture.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/KSVSdk.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "support/SqliteSyncCount.h"
#include "sdk/click/KSVClick.h"
#include "support/WaitBound.h"

using namespace orv::sdk;
using namespace orv::app;

namespace {

using launchtest::Json;
using launchtest::LaunchFixture;
using Ids = std::vector<std::string>;

const char kTitle[] = "下载流量提醒";
const char kResumeMessage[] = "当前为2G/3G网络，是否继续未完成的下载？";
const char kPauseMessage[] = "当前为2G/3G网络，是否暂停所有正在进行的下载？";

class LifeCycleTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        launch();
        // The launch's own activation check (none was scheduled: no activation yet) is not
        // in the way; start each case from a clean record.
        downloads->started.clear();
    }
    // The network changes and its notification is delivered.
    static void network(NetworkStatus status) {
        Reachability::setDeviceNetworkStatus(status);
        orv::RunLoop::main().runUntilIdle();
    }
};

TEST_F(LifeCycleTest, APausedGuideOnWifiResumesOneSecondAfterActivation) {
    downloads->add("b1", 3);
    downloads->add("b2", 5);
    app->setApplicationIconBadgeNumber(4);
    const int refreshesBefore = downloads->refreshes;
    reactivate();
    EXPECT_EQ(downloads->refreshes, refreshesBefore + 1) << "the foreground refreshes the list";
    EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
    ASSERT_TRUE(delegate().launchDateStamp());
    EXPECT_EQ(*delegate().launchDateStamp(), orv::Clock::now());

    orv::RunLoop::main().advance(0.9);
    EXPECT_TRUE(downloads->started.empty());
    orv::RunLoop::main().advance(0.1);
    EXPECT_EQ(downloads->started, Ids{"b1"});
    EXPECT_TRUE(alerts().empty());
}

TEST_F(LifeCycleTest, OnCellularTheAlertAsksFirstAndOnlyContinueResumes) {
    downloads->add("b1", 3);
    downloads->add("b2", 3);
    network(ReachableViaWWAN);
    ASSERT_TRUE(alerts().empty()) << "nothing is downloading: no pause prompt";

    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "continue" : "pause all");
        reactivate();
        settle(1.0);
        EXPECT_TRUE(downloads->started.empty()) << "nothing before the answer";
        auto shown = alerts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->title(), kTitle);
        EXPECT_EQ(shown[0]->message(), kResumeMessage);
        EXPECT_EQ(buttonTitles(*shown[0]), (Ids{"全部暂停", "没事，继续"}));
        EXPECT_EQ(shown[0]->cancelButtonIndex(), 0);
        tap(shown[0], resume ? 1 : 0);
        EXPECT_EQ(downloads->started, resume ? (Ids{"b1", "b2"}) : Ids{});
        EXPECT_TRUE(alerts().empty());
    }
}

TEST_F(LifeCycleTest, ABusyQueueBlocksTheResumeButADownloadedGuideIsInstalled) {
    for (const int busy : {1, 2}) {
        SCOPED_TRACE(busy == 1 ? "downloading" : "waiting");
        downloads->listed.clear();
        downloads->started.clear();
        downloads->add("paused", 3);
        downloads->add("busy", busy);
        downloads->add("downloaded", 4);
        for (const NetworkStatus status : {ReachableViaWiFi, ReachableViaWWAN}) {
            network(status);
            for (const auto& alert : alerts()) tap(alert, alert->cancelButtonIndex());  // the pause prompt
            downloads->started.clear();
            reactivate();
            settle(1.0);
            EXPECT_EQ(downloads->started, Ids{"downloaded"});
            EXPECT_TRUE(alerts().empty());
        }
    }
}

TEST_F(LifeCycleTest, WithoutANetworkNothingHappens) {
    downloads->add("b1", 3);
    network(NotReachable);
    reactivate();
    settle(1.0);
    EXPECT_TRUE(downloads->started.empty());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(LifeCycleTest, EachActivationChecksOnItsOwn) {
    downloads->add("b1", 3);
    reactivate();
    orv::RunLoop::main().advance(0.5);
    reactivate();
    settle(1.0);
    EXPECT_EQ(downloads->started, (Ids{"b1", "b1"}));
}

TEST_F(LifeCycleTest, AChangeToCellularOffersToPauseTheRunningDownloads) {
    downloads->add("b1", 1);
    downloads->add("b2", 3);
    downloads->add("b3", 1);
    network(ReachableViaWWAN);
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), kTitle);
    EXPECT_EQ(shown[0]->message(), kPauseMessage);
    EXPECT_EQ(buttonTitles(*shown[0]), (Ids{"忽略", "暂停"}));
    tap(shown[0], 1);
    EXPECT_EQ(downloads->paused, (Ids{"b1", "b3"}));

    // "忽略" leaves them running; Wi-Fi and no network ask nothing.
    downloads->paused.clear();
    for (const NetworkStatus status : {ReachableViaWiFi, NotReachable}) {
        network(status);
        EXPECT_TRUE(alerts().empty());
    }
    network(ReachableViaWWAN);
    ASSERT_EQ(alerts().size(), 1u);
    tap(alerts()[0], 0);
    EXPECT_TRUE(downloads->paused.empty());

    // The setting that silences the prompt is only read.
    orv::UserDefaults::standardUserDefaults().setBool(true, kUserDefaults_Check_Network_Changed2WWAN);
    network(ReachableViaWiFi);
    network(ReachableViaWWAN);
    EXPECT_TRUE(alerts().empty());
}

// The download list read from the catalog, whose guides in the pipeline (c_finish 2) count as
// paused and whose starts are recorded; how many statuses it was asked for.
class CountingList : public orv::store::DownloadBookModelStandIn {
public:
    bool bookDownloadStart(const std::string& bookId) override {
        started.push_back(bookId);
        return true;
    }
    Ids started;
    int statusesAsked = 0;

protected:
    int32_t statusOfFinish(const std::string& bookId, int32_t finish) override {
        ++statusesAsked;
        return finish == 2 ? 3 : DownloadBookModelStandIn::statusOfFinish(bookId, finish);
    }
};

// Many installed guides beside two paused ones: the check one second after an activation, and
// the cellular prompt's look for running downloads, read the list at once. Neither opens the
// catalog per guide nor asks an installed guide's status; the paused guides still resume, in
// the list's order.
TEST_F(LifeCycleTest, TheChecksOfPausedAndRunningDownloadsReadTheListOnceHoweverManyAreInstalled) {
    constexpr int kInstalled = 300;
    {
        auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        orv::SqliteTransaction rows(*db);
        auto put = [&](const std::string& id, const char* finish, const char* created) {
            ASSERT_TRUE(orv::store::DBHelper::executeInsertOrUpdateTable(
                "t_book_down", id, Json{{"id", id}, {"title", "攻略" + id}}.dump(), {{"c_finish", finish}}, *db));
            auto stamp = db->prepare("UPDATE t_book_down SET c_ctime = ? WHERE c_id = ?");
            stamp.bindText(1, created).bindText(2, id);
            ASSERT_TRUE(stamp.execute());
        };
        for (int i = 0; i < kInstalled; ++i) put("i" + std::to_string(i), "1", "2014-12-01 08:00:00");
        put("p1", "2", "2014-12-02 08:00:00");
        put("p2", "2", "2014-12-03 08:00:00");
        ASSERT_TRUE(rows.commit());
    }
    auto list = std::make_shared<CountingList>();
    orv::store::DownloadBookModelInterface::setDefaultModel(list);
    network(ReachableViaWiFi);
    orv::test::SqliteSyncCount opens;
    const uint64_t opensBefore = orv::test::SqliteSyncCount::databaseOpensOnThisThread();
    reactivate();
    settle(1.0);
    EXPECT_EQ(list->started, (Ids{"p2", "p1"})) << "the paused guides, newest first";
    EXPECT_LE(orv::test::SqliteSyncCount::databaseOpensOnThisThread() - opensBefore, 1u) << "openings of the catalog";
    EXPECT_EQ(list->statusesAsked, 2) << "statuses asked";
    EXPECT_TRUE(alerts().empty());

    // Nothing runs: the change to cellular data asks nothing, and reads the list once.
    list->statusesAsked = 0;
    network(ReachableViaWWAN);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(list->statusesAsked, 2);
    EXPECT_LE(orv::test::SqliteSyncCount::databaseOpensOnThisThread() - opensBefore, 1u);
}

// A stub list whose first start posts `between` to the main loop: it runs once the turn of
// that start is over.
class TurnWatchingDownloads : public clicktest::StubDownloads {
public:
    bool bookDownloadStart(const std::string& bookId) override {
        if (started.empty() && between) orv::RunLoop::main().post(between);
        return StubDownloads::bookDownloadStart(bookId);
    }
    std::function<void()> between;
};

// Many paused guides are started a batch a turn, so that the main loop answers between the
// batches; a guide the user started or removed before its batch came is left as it is.
TEST_F(LifeCycleTest, ManyPausedGuidesResumeABatchATurnLeavingThoseChangedMeanwhile) {
    constexpr int kPaused = 3 * int(AppDelegate::kResumedPerTurn) + 5;
    auto list = std::make_shared<TurnWatchingDownloads>();
    Ids wanted;
    for (int i = 0; i < kPaused; ++i) {
        const std::string id = "g" + std::to_string(i);
        list->add(id, 3);
        if (i != kPaused - 2 && i != kPaused - 1) wanted.push_back(id);
    }
    size_t startedInTheFirstTurn = 0;
    list->between = [&] {
        startedInTheFirstTurn = list->started.size();
        list->statuses["g" + std::to_string(kPaused - 2)] = 1;  // started by the user
        list->statuses.erase("g" + std::to_string(kPaused - 1));  // removed
    };
    orv::store::DownloadBookModelInterface::setDefaultModel(list);
    network(ReachableViaWiFi);
    reactivate();
    settle(1.0);
    EXPECT_GT(startedInTheFirstTurn, 0u);
    EXPECT_LT(startedInTheFirstTurn, size_t(kPaused - 2)) << "all started in one turn";
    EXPECT_EQ(list->started, wanted);
}

// A download that failed (the service was down) is tried again as a paused one goes on, in the
// first batch as in the later ones.
TEST_F(LifeCycleTest, FailedDownloadsGoOnWithThePausedOnesInEveryBatch) {
    Ids wanted;
    for (size_t i = 0; i < AppDelegate::kResumedPerTurn + 4; ++i) {
        const std::string id = "g" + std::to_string(i);
        downloads->add(id, i % 2 ? 7 : 3);
        wanted.push_back(id);
    }
    downloads->add("installed", 5);
    reactivate();
    settle(1.0);
    EXPECT_EQ(downloads->started, wanted);
}

TEST_F(LifeCycleTest, RemoteNotificationsAndTheTokenReachTheSdk) {
    // A payload without a command changes nothing on screen; what matters is that no handler
    // is missing between the platform and the SDK.
    app->delegate()->applicationDidReceiveRemoteNotification(*app, Json{{"aps", {{"alert", "hi"}}}});
    app->delegate()->applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        *app, std::string("\x01\x02\xab\xcd", 4));
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate().curNavigationController()->viewControllers().size(), 1u);
}

TEST_F(LifeCycleTest, SigningInThenOutSetsThenClearsTheCollectorsUser) {
    bool finished = false, succeeded = false;
    ASSERT_TRUE(KSVSdk::accountLoginWithAccount(
        orv::test::kFixtureAccount, orv::test::kFixturePassword,
        [&](bool success, const std::shared_ptr<KSVUserInfo>&, const orv::ErrorPtr&) {
            finished = true;
            succeeded = success;
        }));
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return finished; }, orv::test::kWaitBound));
    ASSERT_TRUE(succeeded);
    EXPECT_EQ(KSVClick::sharedInstance()->userId(), orv::test::kFixtureUid);

    KSVSdk::accountLogout();
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(KSVClick::sharedInstance()->userId(), "");
}

}  // namespace
