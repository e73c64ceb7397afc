// A favourite set while the disk is full: the service takes it and the tap says 收藏成功, while
// the kept copy of the favourite list cannot be written. After a relaunch with room again the
// star says what the tap said: the launch reads the favourites again from the service. The
// home is a small tmpfs of the test's own (its keychain inside), filled before the tap; the
// relaunch is a second process of this binary on a copy of the home, the note opened with its
// item in hand, as the lists open it (no request that could bring its flag).
#include "OrviantaSession.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/VXRTravelNoteBrowserController.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/items/TravelNoteItem.h"
#include "support/ChildCase.h"
#include "support/HomeCopy.h"
#include "support/LoggedLines.h"
#include "support/SmallDisk.h"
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

ORV_CHILD_CASE(AfterARelaunchWithRoomTheFavouriteSetOnAFullDiskKeepsItsStar) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_FULL_HOME"), 1);
    setenv("ORVIANTA_KEYCHAIN", std::getenv("ORV_FULL_KEYCHAIN"), 1);
    std::string why;
    const std::string address = std::getenv("ORV_FULL_SERVICE");
    ASSERT_TRUE(orv::app::pointBundleAtService(address + "/", &why)) << why;
    ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor({}), &why)) << why;
    settleFullDiskScreens();
    ASSERT_TRUE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    auto screen = openFullDiskNote(address);
    EXPECT_EQ(fullDiskNoteStar(*screen), "travelnote_favorite_true");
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

    orv::test::SmallDisk disk_;
    bool mounted_ = false;
};

TEST_F(FullDiskFavourite, AFavouriteSetOnAFullDiskShowsAfterARelaunchWithRoomAgain) {
    launchSignedIn();
    if (HasFatalFailure()) return;
    settleFullDiskScreens();
    auto screen = openFullDiskNote(sample_.baseUrl());
    ASSERT_EQ(fullDiskNoteStar(*screen), "travelnote_favorite_false");

    ASSERT_TRUE(disk_.resize(disk_.usedBytes()));
    {
        orv::test::LoggedLines failed("cannot write");
        auto button = screen->buttonFavorite();
        ASSERT_TRUE(button && button->isEnabled());
        button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        settleFullDiskScreens();
        const auto tips = orv::test::labelTextsIn(*screen->view());
        EXPECT_NE(std::find(tips.begin(), tips.end(), "收藏成功"), tips.end());
        EXPECT_EQ(fullDiskNoteStar(*screen), "travelnote_favorite_true");
        // The kept copy of the favourite list was not written.
        EXPECT_FALSE(failed.lines().empty());
    }
    AppDelegate::sharedInstance()->curNavigationController()->popViewControllerAnimated(false);
    settleFullDiskScreens();

    ASSERT_TRUE(disk_.resize(64 << 20));
    const std::string home = orv::test::copyOfHome();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(orv::test::runChildCase("AfterARelaunchWithRoomTheFavouriteSetOnAFullDiskKeepsItsStar",
                                      {{"ORV_FULL_HOME", home},
                                       {"ORV_FULL_KEYCHAIN", orv::joinPath(home, "keychain")},
                                       {"ORV_FULL_SERVICE", sample_.baseUrl()}}),
              0)
        << "after a relaunch the favourite set on a full disk lost its star";
}

}  // namespace
