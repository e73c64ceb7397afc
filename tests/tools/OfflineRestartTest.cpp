// What a traveller saw is there offline, in the same run and after a restart: walked online
// through the application's own screens against the local service, then with the service
// gone, 我的 → 地点收藏 lists the favourite places seen before, and a favourite place shows its
// full star (a tap asks to remove it, never to add it again). The restart is a second process
// of this binary on the same home.
#include "OrviantaSession.h"
#include "store/models/VXRBaseModel.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/WelcomeView.h"
#include "places/VXRPOIDetailViewController.h"
#include "places/lists/VXRUserPoiControllers.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "sdk/KSVSdk.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "sdk/engine/KSVDataStatus.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "support/ChildCase.h"
#include "support/HomeCopy.h"
#include "LabelTexts.h"
#include "support/service/LoginFixtures.h"
#include "views/VXRLoadingView.h"

namespace {

using namespace orviantatest;
using orv::places::VXRPOIDetailViewController;
using orv::places::VXRUserPoiGroupController;

std::shared_ptr<orv::app::VXRNavigationController> currentNavigation() {
    return AppDelegate::sharedInstance()->curNavigationController();
}

void settleScreens() {
    const auto& application = orv::UIApplication::sharedApplication();
    EXPECT_TRUE(orv::test::LoopTest::spin([&] { return !application->isIgnoringInteractionEvents(); },
                                          orv::test::kWaitBound));
    orv::RunLoop::main().runUntilIdle();
}

// The names of the destinations 地点收藏 lists once its refresh has ended, however it ended.
std::vector<std::string> favouritePlaceGroups() {
    auto screen = std::make_shared<VXRUserPoiGroupController>();
    auto navigation = currentNavigation();
    navigation->pushViewControllerWithTrigger(nullptr, screen, false);
    settleScreens();
    auto model = orv::store::ListPoiModel::managedModelInstance();
    const std::string dataId = model->dataIdOfUserFavorite();
    EXPECT_TRUE(orv::test::LoopTest::spin([&] {
        const auto& adapter = screen->tableAdapter();
        if (!adapter || adapter->isRefreshLoading()) return false;
        return !adapter->listData().empty() ||
               model->dataStatusForDataId(dataId)->statusType() == orv::sdk::KSVDataStatusRefreshFailed;
    }));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    orv::RunLoop::main().runUntilIdle();
    std::vector<std::string> names;
    for (const auto& row : screen->tableAdapter()->listData())
        if (auto mdd = std::dynamic_pointer_cast<orv::store::MddItem>(row)) names.push_back(mdd->name());
    navigation->popViewControllerAnimated(false);
    settleScreens();
    return names;
}

std::string starOf(VXRPOIDetailViewController& screen) {
    auto item = screen.navigationItem()->rightBarButtonItem();
    auto button = item ? std::dynamic_pointer_cast<orv::UIButton>(item->customView()) : nullptr;
    auto image = button ? button->imageForState(orv::UIControlStateNormal) : nullptr;
    return image ? image->name() : "";
}

// Opens the place by its link and answers the star it shows once its requests have ended.
std::shared_ptr<VXRPOIDetailViewController> openPlace(const std::string& id) {
    EXPECT_TRUE(currentNavigation()->pushViewControllerWithURL("orvianta://poi?POIID=" + id, nullptr));
    settleScreens();
    auto screen = std::dynamic_pointer_cast<VXRPOIDetailViewController>(currentNavigation()->topViewController());
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    orv::RunLoop::main().runUntilIdle();
    return screen;
}

void back() {
    currentNavigation()->popViewControllerAnimated(false);
    settleScreens();
}

// Offline, what was seen before shows again: the favourite places and the full star of one of
// them (a tap asks to remove it, and says that could not be done).
void expectSeenOffline(const std::vector<std::string>& groups, const std::string& place) {
    EXPECT_EQ(favouritePlaceGroups(), groups);
    auto screen = openPlace(place);
    if (screen) {
        EXPECT_EQ(starOf(*screen), "travelnote_favorite_true");
        auto item = screen->navigationItem()->rightBarButtonItem();
        auto button = item ? std::dynamic_pointer_cast<orv::UIButton>(item->customView()) : nullptr;
        if (button) {
            button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
            EXPECT_TRUE(orv::test::untilNetworkQuiet());
            orv::RunLoop::main().runUntilIdle();
            const auto tips = orv::test::labelTextsIn(*screen->view());
            EXPECT_NE(std::find(tips.begin(), tips.end(), "取消收藏失败"), tips.end());
            EXPECT_EQ(std::find(tips.begin(), tips.end(), "收藏失败"), tips.end());
            EXPECT_EQ(starOf(*screen), "travelnote_favorite_true");
        }
        back();
    }
}

// The second half: a new process on the same home and keychain, the service gone.
ORV_CHILD_CASE(OfflineAfterARestartShowsWhatWasSeen) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_OFFLINE_HOME"), 1);
    setenv("ORVIANTA_KEYCHAIN", std::getenv("ORV_OFFLINE_KEYCHAIN"), 1);
    std::string why;
    ASSERT_TRUE(orv::app::pointBundleAtService(std::getenv("ORV_OFFLINE_SERVICE"), &why)) << why;
    ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor({}), &why)) << why;
    orv::RunLoop::main().runUntilIdle();
    settleScreens();
    ASSERT_TRUE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    const std::string groups = std::getenv("ORV_OFFLINE_GROUPS");
    std::vector<std::string> expected;
    for (size_t start = 0; start < groups.size();) {
        const size_t end = std::min(groups.find(',', start), groups.size());
        expected.push_back(groups.substr(start, end - start));
        start = end + 1;
    }
    expectSeenOffline(expected, std::getenv("ORV_OFFLINE_PLACE"));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
}

class OfflineRestart : public OrviantaSession {};

TEST_F(OfflineRestart, WhatWasSeenOnlineShowsOfflineInTheSameRunAndAfterARestart) {
    launchSignedIn();
    if (HasFatalFailure()) return;
    settle();

    // Online: the favourite places and one of them.
    const std::vector<std::string> groups = favouritePlaceGroups();
    ASSERT_FALSE(groups.empty());
    const auto favourites = orv::store::UserPoiModel::defaultModel()->listItem();
    ASSERT_FALSE(favourites.empty());
    const std::string place = favourites.front()->stringForKey("id").value_or("");
    auto online = openPlace(place);
    ASSERT_TRUE(online);
    EXPECT_EQ(starOf(*online), "travelnote_favorite_true");
    back();

    // Offline in the same run.
    const std::string address = sample_.baseUrl();
    sample_.service.stop();
    {
        SCOPED_TRACE("offline, same run");
        expectSeenOffline(groups, place);
    }
    // Everything kept is on disk before the second process reads it.
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    orv::RunLoop::main().runUntilIdle();
    orv::store::VXRBaseModel::waitForPersistentWrites();
    std::string joined;
    for (const auto& name : groups) joined += (joined.empty() ? "" : ",") + name;
    EXPECT_EQ(orv::test::runChildCase("OfflineAfterARestartShowsWhatWasSeen",
                                      {{"ORV_OFFLINE_HOME", orv::test::copyOfHome()},
                                       {"ORV_OFFLINE_KEYCHAIN", std::getenv("ORVIANTA_KEYCHAIN")},
                                       {"ORV_OFFLINE_SERVICE", address},
                                       {"ORV_OFFLINE_GROUPS", joined},
                                       {"ORV_OFFLINE_PLACE", place}}),
              0)
        << "after the restart, offline, something seen before was missing";
}

}  // namespace
