// A favourite set while the disk is full. Tapped on a full disk, the favourite fails and the
// service is not asked: the kept copy of the favourite list could not keep it, and a relaunch
// shows the star as the tap left it. Set while the disk fills (the service takes it, and the
// tap says 收藏成功, while the kept copy cannot be written): a relaunch with the service reads
// the favourites again from it, and the list held in memory is written at the end of the
// process once there is room, so that a relaunch without the service shows it too. The home
// is a small tmpfs of the test's own (its keychain inside); the relaunch is a second process
// of this binary on a copy of the home, the note opened with its item in hand, as the lists
// open it (no request that could bring its flag).
#include "OrviantaSession.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "discovery/VXRTravelNoteBrowserController.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/models/VXRBaseModel.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/items/TravelNoteItem.h"
#include "support/ChildCase.h"
#include "support/HomeCopy.h"
#include "support/LoggedLines.h"
#include "support/SmallDisk.h"
#include "support/StoreDamage.h"
#include "support/service/NotePages.h"
#include "LabelTexts.h"

namespace {

using namespace orviantatest;
using orv::discovery::VXRTravelNoteBrowserController;

void settleFullDiskScreens() {
    const auto& application = orv::UIApplication::sharedApplication();
    EXPECT_TRUE(orv::test::LoopTest::spin([&] { return !application->isIgnoringInteractionEvents(); },
                                          orv::test::kWaitBound));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    orv::RunLoop::main().runUntilIdle();
}

// The note the sample account does not hold, as the lists give it.
std::shared_ptr<VXRTravelNoteBrowserController> openFullDiskNote(const std::string& serviceAddress) {
    auto note = orv::store::BaseItem::withDictionary<orv::store::TravelNoteItem>(
        orv::Json{{"id", orv::test::kNoteCoverOnly},
                  {"title", "长城脚下的三天两夜"},
                  {"url", serviceAddress + orv::test::notePagePath(orv::test::kNoteCoverOnly)}});
    auto screen = std::make_shared<VXRTravelNoteBrowserController>()->initWithItem(note);
    AppDelegate::sharedInstance()->curNavigationController()->pushViewControllerWithTrigger(nullptr, screen, false);
    settleFullDiskScreens();
    return screen;
}

std::string fullDiskNoteStar(const VXRTravelNoteBrowserController& screen) {
    auto button = screen.buttonFavorite();
    auto image = button ? button->imageForState(orv::UIControlStateNormal) : nullptr;
    return image ? image->name() : "";
}

// The relaunch: the note shows the star ORV_FULL_STAR names, with the service at
// ORV_FULL_SERVICE (where nothing may listen).
ORV_CHILD_CASE(AfterARelaunchTheNoteShowsTheStarTheTapSaid) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_FULL_HOME"), 1);
    setenv("ORVIANTA_KEYCHAIN", std::getenv("ORV_FULL_KEYCHAIN"), 1);
    std::string why;
    const std::string address = std::getenv("ORV_FULL_SERVICE");
    ASSERT_TRUE(orv::app::pointBundleAtService(address + "/", &why)) << why;
    ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor({}), &why)) << why;
    settleFullDiskScreens();
    ASSERT_TRUE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    auto screen = openFullDiskNote(address);
    EXPECT_EQ(fullDiskNoteStar(*screen), std::getenv("ORV_FULL_STAR"));
}

class FullDiskFavourite : public OrviantaSession {
protected:
    void SetUp() override {
        // Over the home before anything is written there.
        const std::string refused = disk_.mount(orv::Sandbox::homeDirectory(), 64 << 20);
        if (!refused.empty()) GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
        mounted_ = true;
        setenv("ORVIANTA_KEYCHAIN", orv::joinPath(orv::Sandbox::homeDirectory(), "keychain").c_str(), 1);
        OrviantaSession::SetUp();
    }
    void TearDown() override {
        if (!mounted_) return;
        OrviantaSession::TearDown();
        disk_.unmount();
    }

    // Signed in, the note the account does not hold on screen with its empty star.
    std::shared_ptr<VXRTravelNoteBrowserController> openSignedIn() {
        launchSignedIn();
        if (HasFatalFailure()) return nullptr;
        settleFullDiskScreens();
        auto screen = openFullDiskNote(sample_.baseUrl());
        EXPECT_EQ(fullDiskNoteStar(*screen), "travelnote_favorite_false");
        return screen;
    }

    // Taps the star, waits for the request's end, and answers the tips it left on the screen.
    static std::vector<std::string> tapStar(VXRTravelNoteBrowserController& screen, const std::function<void()>& afterTap = {}) {
        auto button = screen.buttonFavorite();
        EXPECT_TRUE(button && button->isEnabled());
        if (!button) return {};
        button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        if (afterTap) afterTap();
        EXPECT_TRUE(orv::test::LoopTest::spin([&] { return !button->isHidden(); }, orv::test::kWaitBound));
        settleFullDiskScreens();
        orv::store::VXRBaseModel::waitForPersistentWrites();
        return orv::test::labelTextsIn(*screen.view());
    }

    // The tap, and the disk full while its request is on its way: the service takes the
    // favourite, the kept copy of the list cannot be written.
    void tapWhileTheDiskFills(VXRTravelNoteBrowserController& screen) {
        orv::test::LoggedLines failed("cannot write");
        bool filled = false;
        const std::string path = "/nb/orvianta/favorite.php";
        sample_.service.hold(path);
        const auto tips = tapStar(screen, [&] {
            EXPECT_TRUE(orv::test::LoopTest::spin([&] { return sample_.service.heldCount(path) == 1; }, orv::test::kWaitBound));
            // The cache's log cut to nothing first: a log the queue of checkpoints had started
            // over would take the list's write in the room it already holds on the disk.
            orv::waitForSqliteCheckpoints();
            auto cache = orv::SqliteDatabase::open(orv::store::CacheDB::database());
            EXPECT_TRUE(cache && cache->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
            cache.reset();
            filled = disk_.resize(disk_.usedBytes());
            sample_.service.release(path);
        });
        ASSERT_TRUE(filled);
        EXPECT_NE(std::find(tips.begin(), tips.end(), "收藏成功"), tips.end());
        EXPECT_EQ(fullDiskNoteStar(screen), "travelnote_favorite_true");
        EXPECT_FALSE(failed.lines().empty());
    }

    static void closeNote() {
        AppDelegate::sharedInstance()->curNavigationController()->popViewControllerAnimated(false);
        settleFullDiskScreens();
    }

    static int relaunch(const std::string& home, const std::string& service, const std::string& star) {
        return orv::test::runChildCase("AfterARelaunchTheNoteShowsTheStarTheTapSaid",
                                       {{"ORV_FULL_HOME", home},
                                        {"ORV_FULL_KEYCHAIN", orv::joinPath(home, "keychain")},
                                        {"ORV_FULL_SERVICE", service},
                                        {"ORV_FULL_STAR", star}});
    }

    orv::test::SmallDisk disk_;
    bool mounted_ = false;
};

TEST_F(FullDiskFavourite, AFavouriteSetOnAFullDiskShowsAfterARelaunchWithRoomAgain) {
    auto screen = openSignedIn();
    if (HasFatalFailure()) return;
    tapWhileTheDiskFills(*screen);
    if (HasFatalFailure()) return;
    closeNote();

    // The home as it stands with the disk still full: the favourite list's copy without it.
    const std::string home = orv::test::copyOfHome();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(relaunch(home, sample_.baseUrl(), "travelnote_favorite_true"), 0)
        << "after a relaunch the favourite set on a full disk lost its star";
}

TEST_F(FullDiskFavourite, AFavouriteHeldUntilThereIsRoomShowsAfterARelaunchWithoutTheService) {
    auto screen = openSignedIn();
    if (HasFatalFailure()) return;
    tapWhileTheDiskFills(*screen);
    if (HasFatalFailure()) return;
    closeNote();

    // Room again just before the process ends (nothing else is written in between): the end
    // writes the favourite list held in memory.
    ASSERT_TRUE(disk_.resize(64 << 20));
    orv::UIApplication::sharedApplication()->terminate();
    const std::string address = sample_.baseUrl();
    sample_.service.stop();
    const std::string home = orv::test::copyOfHome();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(relaunch(home, address, "travelnote_favorite_true"), 0)
        << "offline after a relaunch the favourite that the tap said was set has no star";
}

TEST_F(FullDiskFavourite, AFavouriteTappedOnAFullDiskFailsAndStaysUnsetAfterARelaunch) {
    auto screen = openSignedIn();
    if (HasFatalFailure()) return;
    // The cache's log folded into its file first: a log left with room by an earlier
    // checkpoint takes a write into blocks it already has, full disk or not.
    orv::waitForSqliteCheckpoints();
    orv::test::foldStoreLog(orv::store::DataCenter::workshopPath() + "/cachedb.sqlite");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(disk_.resize(disk_.usedBytes()));
    const auto tips = tapStar(*screen);
    EXPECT_NE(std::find(tips.begin(), tips.end(), "收藏失败：存储空间不足"), tips.end()) << "the disk is not named";
    EXPECT_EQ(std::find(tips.begin(), tips.end(), "收藏成功"), tips.end());
    EXPECT_EQ(fullDiskNoteStar(*screen), "travelnote_favorite_false");
    closeNote();

    // With the service, which was not asked, the star is still empty.
    ASSERT_TRUE(disk_.resize(64 << 20));
    const std::string home = orv::test::copyOfHome();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(relaunch(home, sample_.baseUrl(), "travelnote_favorite_false"), 0)
        << "after a relaunch the favourite that failed on a full disk shows a star";
}

}  // namespace
