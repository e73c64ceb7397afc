// The mine tab: the wish-list rows with "查看全部" and the total, the rows that need an account
// while signed out, the message box's badge and images, the signed-in header, and the guide
// migration's offline wait (one observer, one alert per check).
#include <filesystem>
#include <fstream>

#include "platform/foundation/JsonValue.h"

#include "account/mine/VXRMyProfileViewController.h"
#include "account/screens/AccountTabsFixture.h"
#include "account/settings/VXRSettingViewController.h"
#include "app/NetStatusManager.h"
#include "guides/lists/TransferCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "store/items/MddItem.h"

using namespace orv::account;
using orv::Json;
using orv::NSIndexPath;

namespace {

VXRMyProfileViewController::MddList destinations(int n) {
    VXRMyProfileViewController::MddList out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::dynamic_pointer_cast<orv::store::MddItem>(orv::store::BaseItem::itemWithDictionary(
            "MddItem", Json{{"id", std::to_string(100 + i)}, {"name", "城市" + std::to_string(i)}})));
    return out;
}

class MineScreen : public accounttest::AccountTabsTest {
protected:
    void open() {
        screen = std::make_shared<VXRMyProfileViewController>();
        push(screen);
        settle();
    }
    std::shared_ptr<VXRSettingCell> cell(int64_t section, int64_t row) {
        screen->collectionView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<VXRSettingCell>(screen->collectionView()->cellForItemAtIndexPath(NSIndexPath{section, row}));
    }
    std::pair<std::string, std::string> rowTexts(int64_t section, int64_t row) {
        auto c = cell(section, row);
        return {c->titleLabel()->text(), c->supplementaryLabel()->text()};
    }
    std::shared_ptr<VXRMyProfileViewController> screen;
};

TEST_F(MineScreen, WishListShowsTwoDestinationsAndTheTotal) {
    open();
    screen->setFavoriteMddArray(destinations(3));
    EXPECT_EQ(screen->collectionView()->numberOfItemsInSection(1), 3);
    EXPECT_EQ(rowTexts(1, 0), std::make_pair(std::string("城市0"), std::string("")));
    EXPECT_EQ(rowTexts(1, 1).first, "城市1");
    EXPECT_EQ(rowTexts(1, 2), std::make_pair(std::string("查看全部"), std::string("3")));
    EXPECT_TRUE(cell(1, 2)->sepLineView()->isHidden());
    EXPECT_FALSE(cell(1, 1)->sepLineView()->isHidden());

    screen->setFavoriteMddArray({});
    EXPECT_EQ(screen->collectionView()->numberOfItemsInSection(1), 1);
    EXPECT_EQ(rowTexts(1, 0), std::make_pair(std::string("查看全部"), std::string("")));
    // The other sections: the downloaded guides, then the favourites.
    EXPECT_EQ(rowTexts(0, 0).first, "已下载");
    EXPECT_EQ(rowTexts(2, 0).first, "地点收藏");
    EXPECT_EQ(rowTexts(2, 1).first, "游记收藏");
    EXPECT_EQ(rowTexts(2, 2).first, "特价收藏");
}

TEST_F(MineScreen, RowsThatNeedAnAccountAskForSignInAndPushNothing) {
    open();
    for (NSIndexPath path : {NSIndexPath{2, 0}, NSIndexPath{2, 1}, NSIndexPath{2, 2}, NSIndexPath{1, -1}}) {
        // "查看全部" follows the wish list, which the service may have filled meanwhile.
        if (path.row < 0) path.row = static_cast<int64_t>(screen->favoriteMddArray().size());
        SCOPED_TRACE(std::to_string(path.section) + "," + std::to_string(path.row));
        screen->collectionView()->tapItemAtIndexPath(path);
        settle();
        EXPECT_EQ(top(), screen);
        ASSERT_TRUE(window->rootViewController()->presentedViewController()) << "the sign-in screens";
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
    }
    // The downloaded guides need no account.
    screen->collectionView()->tapItemAtIndexPath(NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(topName(), "VXRMyDownloadViewController");
}

TEST_F(MineScreen, TheHeaderShowsTheUserAndTheUnreadMessages) {
    messages->setMessages(Json::array({{{"msg_id", "1"}, {"msg_type", "system"}, {"msg_title", "新"},
                                        {"msg_content", "x"}, {"timestamp", "1386000000"}, {"url", ""}}}));
    open();
    auto header = screen->profileHeaderView();
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->toLoginBtn()->isHidden());
    EXPECT_TRUE(header->userNameLabel()->isHidden());
    // The pull of newer messages brings the count.
    ASSERT_TRUE(spin([&] { return screen->myMessageNum() == 1; }));
    EXPECT_EQ(header->badgeValue(), 1);
    EXPECT_EQ(header->messageBoxImageName(), "msg_open.png");
    header->setMessageUnreadCount(0);
    EXPECT_EQ(header->badgeValue(), 0);
    EXPECT_EQ(header->messageBoxImageName(), "msg_close.png");

    signIn();
    header->updateLoginInfo();
    EXPECT_TRUE(header->toLoginBtn()->isHidden());
    EXPECT_EQ(header->userNameLabel()->text(), orv::test::kFixtureNickName);
    EXPECT_EQ(header->userLevelLabel()->text(), "Lv 3");

    header->messageBoxBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(topName(), "VXRMessageCenterViewController");
}

TEST_F(MineScreen, OfflineMigrationWaitsWithOneObserver) {
    // A guide kept by an older version waits to be migrated.
    std::filesystem::create_directories(orv::guides::TransferCenter::privateDir() + "/files");
    std::ofstream(orv::guides::TransferCenter::privateDir() + "/files/101.pdf") << "%PDF";
    ASSERT_TRUE(orv::guides::TransferCenter::defaultCenter()->canTransfer());
    orv::app::Reachability::setDeviceNetworkStatus(orv::app::NotReachable);
    orv::app::NetStatusManager::defaultManager();
    settle();
    open();
    auto offlineAlerts = [] {
        size_t n = 0;
        for (const auto& a : orv::UIAlertView::visibleAlertViews()) n += a->message() == "网络不好，无法同步，等网络恢复后再试";
        return n;
    };
    EXPECT_EQ(offlineAlerts(), 1u);
    screen->checkTransfer();
    screen->checkTransfer();
    EXPECT_EQ(screen->networkObserverCount(), 1);
    for (const auto& a : orv::UIAlertView::visibleAlertViews()) a->dismissWithClickedButtonIndex(0, false);
    // One change of the network, still offline: one check, one alert.
    orv::NotificationCenter::defaultCenter().post(orv::Notification(orv::app::kReachabilityChangedNotification, nullptr));
    EXPECT_EQ(offlineAlerts(), 1u);
    orv::app::Reachability::setDeviceNetworkStatus(orv::app::ReachableViaWiFi);
}

}  // namespace
