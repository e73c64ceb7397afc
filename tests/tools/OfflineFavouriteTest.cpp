// Favourites keep their full star offline, in the same run and after a restart: a place and a
// travel note the account held as favourites before this sign-in, whose favourite lists were
// never opened. The star shows the favourite state last known,
// and a tap on it asks to remove the favourite (which fails offline, saying so), never to add
// it again. The restart is a second process of this binary on the same home, and opens the
// place's page first.
#include "OrviantaSession.h"
#include "store/models/VXRBaseModel.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/VXRSaleBrowserController.h"
#include "discovery/VXRTravelNoteBrowserController.h"
#include "places/VXRPOIDetailViewController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "support/ChildCase.h"
#include "support/HomeCopy.h"
#include "LabelTexts.h"

namespace {

using namespace orviantatest;
using orv::discovery::VXRTravelNoteBrowserController;

void settleNoteScreens() {
    const auto& application = orv::UIApplication::sharedApplication();
    EXPECT_TRUE(orv::test::LoopTest::spin([&] { return !application->isIgnoringInteractionEvents(); },
                                          orv::test::kWaitBound));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    orv::RunLoop::main().runUntilIdle();
}

std::string noteStarOf(const VXRTravelNoteBrowserController& screen) {
    auto button = screen.buttonFavorite();
    auto image = button ? button->imageForState(orv::UIControlStateNormal) : nullptr;
    return image ? image->name() : "";
}

std::shared_ptr<VXRTravelNoteBrowserController> pushNote(const std::shared_ptr<VXRTravelNoteBrowserController>& screen) {
    AppDelegate::sharedInstance()->curNavigationController()->pushViewControllerWithTrigger(nullptr, screen, false);
    settleNoteScreens();
    return screen;
}

void popNote() {
    AppDelegate::sharedInstance()->curNavigationController()->popViewControllerAnimated(false);
    settleNoteScreens();
}

// Taps the star and answers the tips it left on the screen.
std::vector<std::string> tapNoteStar(VXRTravelNoteBrowserController& screen) {
    auto button = screen.buttonFavorite();
    EXPECT_TRUE(button && button->isEnabled());
    if (button) button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    settleNoteScreens();
    return orv::test::labelTextsIn(*screen.view());
}

// Offline: the note, opened with its item as the lists open it, shows its full star, and a tap
// asks to remove it.
void expectFavouriteNoteOffline(const std::shared_ptr<orv::store::TravelNoteItem>& note) {
    ASSERT_TRUE(note);
    auto screen = pushNote(std::make_shared<VXRTravelNoteBrowserController>()->initWithItem(note));
    EXPECT_EQ(noteStarOf(*screen), "travelnote_favorite_true");
    const auto tips = tapNoteStar(*screen);
    EXPECT_NE(std::find(tips.begin(), tips.end(), "取消收藏失败"), tips.end());
    EXPECT_EQ(std::find(tips.begin(), tips.end(), "收藏失败"), tips.end());
    EXPECT_EQ(noteStarOf(*screen), "travelnote_favorite_true");
    popNote();
}

// A place and a travel note the sample account holds as favourites from the start.
constexpr const char* kHeldPlace = "5024";
constexpr const char* kHeldNote = "30013";
constexpr const char* kHeldSale = "9101";

std::shared_ptr<orv::UIButton> heldPlaceStarButton(orv::places::VXRPOIDetailViewController& screen) {
    auto item = screen.navigationItem()->rightBarButtonItem();
    return item ? std::dynamic_pointer_cast<orv::UIButton>(item->customView()) : nullptr;
}

std::string heldPlaceStar(orv::places::VXRPOIDetailViewController& screen) {
    auto button = heldPlaceStarButton(screen);
    auto image = button ? button->imageForState(orv::UIControlStateNormal) : nullptr;
    return image ? image->name() : "";
}

// The held place, opened by its link: its full star, and offline a tap that asks to remove it.
void expectHeldPlaceStar(bool offline) {
    auto navigation = AppDelegate::sharedInstance()->curNavigationController();
    ASSERT_TRUE(navigation->pushViewControllerWithURL(std::string("orvianta://poi?POIID=") + kHeldPlace, nullptr));
    settleNoteScreens();
    auto screen = std::dynamic_pointer_cast<orv::places::VXRPOIDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(heldPlaceStar(*screen), "travelnote_favorite_true");
    if (offline) {
        auto button = heldPlaceStarButton(*screen);
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
        settleNoteScreens();
        const auto tips = orv::test::labelTextsIn(*screen->view());
        EXPECT_NE(std::find(tips.begin(), tips.end(), "取消收藏失败"), tips.end());
        EXPECT_EQ(std::find(tips.begin(), tips.end(), "收藏失败"), tips.end());
        EXPECT_EQ(heldPlaceStar(*screen), "travelnote_favorite_true");
    }
    popNote();
}

// The held sale's page, opened by its id: its star (offline the page has no sale to favour,
// and its star still says what was last known).
void expectHeldSaleStar() {
    auto screen = std::make_shared<orv::discovery::VXRSaleBrowserController>()->initWithId(std::string(kHeldSale));
    AppDelegate::sharedInstance()->curNavigationController()->pushViewControllerWithTrigger(nullptr, screen, false);
    settleNoteScreens();
    auto button = screen->buttonFavorite();
    auto image = button ? button->imageForState(orv::UIControlStateNormal) : nullptr;
    EXPECT_EQ(image ? image->name() : "", "travelnote_favorite_true");
    popNote();
}

std::shared_ptr<orv::store::TravelNoteItem> favouriteNote(const std::string& id) {
    for (const auto& item : orv::store::UserTravelNoteModel::defaultModel()->listItem())
        if (item && item->stringForKey("id").value_or("") == id)
            return std::dynamic_pointer_cast<orv::store::TravelNoteItem>(item);
    return nullptr;
}

ORV_CHILD_CASE(OfflineAfterARestartFavouritesKeepTheirStars) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_NOTE_HOME"), 1);
    setenv("ORVIANTA_KEYCHAIN", std::getenv("ORV_NOTE_KEYCHAIN"), 1);
    std::string why;
    ASSERT_TRUE(orv::app::pointBundleAtService(std::getenv("ORV_NOTE_SERVICE"), &why)) << why;
    ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor({}), &why)) << why;
    settleNoteScreens();
    ASSERT_TRUE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    expectHeldPlaceStar(true);
    expectHeldSaleStar();
    expectFavouriteNoteOffline(favouriteNote(kHeldNote));
}

class OfflineFavourite : public OrviantaSession {};

TEST_F(OfflineFavourite, AFavouriteKeepsItsFullStarOfflineAndATapAsksToRemoveIt) {
    launchSignedIn();
    if (HasFatalFailure()) return;
    settle();
    ASSERT_TRUE(orv::test::untilNetworkQuiet());

    // Online: the held place shows its full star.
    expectHeldPlaceStar(false);
    expectHeldSaleStar();

    // Online: the held note, opened by its link (whose reply says nothing of favourites),
    // shows its full star.
    auto online = std::make_shared<VXRTravelNoteBrowserController>()->initWithId(std::string(kHeldNote));
    pushNote(online);
    ASSERT_TRUE(online->travelnoteItem());
    EXPECT_EQ(noteStarOf(*online), "travelnote_favorite_true");
    const auto note = online->travelnoteItem();
    popNote();

    const std::string address = sample_.baseUrl();
    sample_.service.stop();
    {
        SCOPED_TRACE("offline, same run");
        expectHeldPlaceStar(true);
        expectHeldSaleStar();
        expectFavouriteNoteOffline(note);
    }
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    orv::RunLoop::main().runUntilIdle();
    orv::store::VXRBaseModel::waitForPersistentWrites();
    EXPECT_EQ(orv::test::runChildCase("OfflineAfterARestartFavouritesKeepTheirStars",
                                      {{"ORV_NOTE_HOME", orv::test::copyOfHome()},
                                       {"ORV_NOTE_KEYCHAIN", std::getenv("ORVIANTA_KEYCHAIN")},
                                       {"ORV_NOTE_SERVICE", address}}),
              0)
        << "after the restart, offline, a favourite lost its star";
}

}  // namespace
