// The wish list and the signed-in user's counts have one record that every screen reads and
// hears from: walking the application's own screens against the local service, a destination
// removed with its heart leaves 我的 at once (its rows and "查看全部"), the destinations' toggles
// and the list agree, and signing out empties 我的 and its message count at once.
#include "OrviantaSession.h"

#include <vector>

#include "account/mine/VXRMyProfileViewController.h"
#include "app/WelcomeView.h"
#include "destinations/VXRDestinationCells.h"
#include "destinations/VXRDestinationViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkQuiet.h"
#include "sdk/KSVSdk.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/items/MddItem.h"
#include "store/models/ListModels.h"
#include "support/service/LoginFixtures.h"

namespace {

using namespace orviantatest;
using orv::account::VXRMyProfileViewController;
using orv::destinations::VXRDestinationTitleViewButtonCell;
using orv::destinations::VXRDestinationViewController;

std::vector<std::string> shownWishes(const VXRMyProfileViewController& mine) {
    std::vector<std::string> names;
    for (const auto& mdd : mine.favoriteMddArray()) names.push_back(mdd ? mdd->name() : "?");
    return names;
}

std::vector<std::string> heldWishIds() {
    std::vector<std::string> ids;
    for (const auto& item : orv::store::ListMddModel::managedModelInstance()->listOfUserFavorite())
        ids.push_back(item ? item->stringForKey("id").value_or("") : "?");
    return ids;
}

class WishListWalk : public OrviantaSession {
protected:
    std::shared_ptr<VXRDestinationViewController> openDestination(const std::string& id, const std::string& name) {
        EXPECT_TRUE(run("url orvianta://mdd?Id=" + id + "&title=" + name).ok);
        settle();
        auto navigation = AppDelegate::sharedInstance()->curNavigationController();
        return std::dynamic_pointer_cast<VXRDestinationViewController>(navigation->topViewController());
    }
    // The want-to-go toggle's colour: red-pink when wanted, green when not.
    static std::optional<bool> wanted(const VXRDestinationViewController& screen) {
        auto toggle = std::dynamic_pointer_cast<VXRDestinationTitleViewButtonCell>(
            screen.scrollView()->cellForItemAtIndexPath({1, 1}));
        if (!toggle) return std::nullopt;
        const orv::UIColor colour = toggle->view()->titleLabel()->textColor();
        if (colour == orv::UIColor::colorWithIntRed(238, 104, 99, 1)) return true;
        if (colour == orv::UIColor::colorWithRGB(0x3CC7AE)) return false;
        return std::nullopt;
    }
};

TEST_F(WishListWalk, AHeartAndSignOutReachMineAtOnce) {
    launchSignedIn();
    if (HasFatalFailure()) return;
    // The sign-in fetches the wish list before any screen asks for it.
    ASSERT_TRUE(spin([&] { return heldWishIds() == std::vector<std::string>{"10065", "10198"}; }));

    ASSERT_TRUE(run("tapat 40 543").ok);  // the mine tab
    settle();
    auto mine = std::dynamic_pointer_cast<VXRMyProfileViewController>(
        AppDelegate::sharedInstance()->curNavigationController()->topViewController());
    ASSERT_TRUE(mine);
    ASSERT_TRUE(spin([&] { return shownWishes(*mine) == std::vector<std::string>{"北京", "东京"}; }));
    EXPECT_EQ(mine->myFavoriteMddTotalCount(), 2u);

    // 东京's heart, on its own screen over 我的.
    auto tokyo = openDestination("10198", "东京");
    ASSERT_TRUE(tokyo);
    ASSERT_TRUE(spin([&] { return wanted(*tokyo) == std::optional<bool>(true); }));
    const size_t sent = sample_.service.requestCount("/nb/orvianta/favorite.php");
    tokyo->scrollView()->tapItemAtIndexPath({1, 1});
    ASSERT_TRUE(spin([&] {
        return sample_.service.requestCount("/nb/orvianta/favorite.php") == sent + 1 && !tokyo->favoriteRequest();
    }));
    EXPECT_EQ(wanted(*tokyo), std::optional<bool>(false));
    // 我的, under it, already shows the list without 东京, and its total.
    EXPECT_EQ(shownWishes(*mine), std::vector<std::string>{"北京"});
    EXPECT_EQ(mine->myFavoriteMddTotalCount(), 1u);
    ASSERT_TRUE(run("back").ok);
    settle();
    // Back on it, its fetch brings the service's list, which kept the removal.
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(shownWishes(*mine), std::vector<std::string>{"北京"});
    EXPECT_EQ(mine->myFavoriteMddTotalCount(), 1u);
    EXPECT_EQ(heldWishIds(), std::vector<std::string>{"10065"}) << "what 查看全部 lists";

    // 北京 reads the same record: wanted, on every visit.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        auto beijing = openDestination("10065", "北京");
        ASSERT_TRUE(beijing);
        ASSERT_TRUE(spin([&] { return wanted(*beijing).has_value(); }));
        EXPECT_EQ(wanted(*beijing), std::optional<bool>(true));
        ASSERT_TRUE(run("back").ok);
        settle();
    }

    // Signing out empties 我的 at once: no wish list, no total, no messages, the login button.
    ASSERT_TRUE(spin([&] { return mine->myMessageNum() > 0; })) << "the sample messages arrived";
    orv::sdk::KSVSdk::accountLogout();
    EXPECT_TRUE(shownWishes(*mine).empty());
    EXPECT_EQ(mine->myFavoriteMddTotalCount(), 0u);
    EXPECT_EQ(mine->myMessageNum(), 0u);
    ASSERT_TRUE(mine->profileHeaderView());
    EXPECT_FALSE(mine->profileHeaderView()->toLoginBtn()->isHidden());
    EXPECT_TRUE(heldWishIds().empty());
}

}  // namespace
