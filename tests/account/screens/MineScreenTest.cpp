// The mine tab: the wish-list rows with "查看全部" and the total, the rows that need an account
// while signed out, the message box's badge and images, the signed-in header, the family's
// views (row numbers, message entry, round picture), and the guide migration: offline it waits
// with one observer, online it covers the window and ends in the update prompt, "同步完成" or
// "同步失败".
#include <filesystem>
#include <fstream>

#include "platform/foundation/JsonValue.h"

#include "account/mine/VXRMessageEntryButton.h"
#include "account/mine/VXRMyProfileViewController.h"
#include "account/mine/VXRProfileCell.h"
#include "account/mine/VXRUserHeadImageView.h"
#include "account/screens/AccountTabsFixture.h"
#include "account/settings/VXRSettingViewController.h"
#include "app/NetStatusManager.h"
#include "guides/GuidesRegistration.h"
#include "guides/book/DownloadBookModel.h"
#include "store/db/DBHelper.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/BookItem.h"
#include "guides/lists/TransferCenter.h"
#include "platform/ui/UIImageView.h"
#include "support/service/GuidePackages.h"
#include "views/UIImageEffects.h"
#include "views/VXRUIStyleConfig.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "store/items/MddItem.h"
#include "support/MainThreadStatements.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/Sqlite.h"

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

constexpr const char* kBookPath = "/nb/orvianta/book.php";

// The mine tab opens the guide layer's download list and runs its migration: the layer is
// registered as the application does it, before the frame.
class MineScreen : public accounttest::AccountTabsTest {
protected:
    void SetUp() override {
        orv::guides::orv_guides_registerAll();
        AccountTabsTest::SetUp();
    }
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

// The count of downloaded guides reads every listed record: it is read off the main thread
// each time the tab shows, and the row shows it when it comes.
TEST_F(MineScreen, TheDownloadedGuidesAreCountedOffTheMainThread) {
    std::filesystem::create_directories(orv::store::DataCenter::workshopPath());
    {
        auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        ASSERT_TRUE(orv::makeMissingTables(*db, orv::store::DBHelper::mainTables()));
        for (const char* id : {"101", "102"})
            ASSERT_TRUE(orv::store::DBHelper::executeInsertOrUpdateTable(
                "t_book_down", id, Json{{"id", id}, {"title", "攻略"}}.dump(), {{"c_finish", "1"}}, *db));
    }
    orv::test::MainThreadStatements statements;
    // Kept connections are opened again after the catalog's opening, traced.
    ASSERT_TRUE(orv::store::DataCenter::defaultCenter().createDatabase());
    open();
    EXPECT_TRUE(spin([&] { return rowTexts(0, 0).second == "2"; })) << rowTexts(0, 0).second;
    EXPECT_EQ(orv::test::MainThreadStatements::holding("FROM t_book_down"), std::vector<std::string>{});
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
    // The message box is the family's entry, with this header's own green badge at (56, 23).
    const auto& badge = header->messageBoxBtn()->badge();
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->center(), (orv::Point{56, 23}));
    EXPECT_EQ(badge->badgeColor(), orv::UIColor::colorWithRGB(0x76C0B2));
    EXPECT_EQ(badge->outlineWidth(), 0);
    EXPECT_EQ(header->messageBoxBtn()->currentTitle(), "亲，新消息");
    header->setMessageUnreadCount(0);
    EXPECT_EQ(header->badgeValue(), 0);
    EXPECT_EQ(header->messageBoxImageName(), "msg_close.png");
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(header->messageBoxBtn()->currentTitle(), "没有新消息");

    signIn();
    header->updateLoginInfo();
    EXPECT_TRUE(header->toLoginBtn()->isHidden());
    EXPECT_EQ(header->userNameLabel()->text(), orv::test::kFixtureNickName);
    EXPECT_EQ(header->userLevelLabel()->text(), "Lv 3");
    // The user's portrait comes from the service, not the picture of nobody signed in.
    // (the service's portraits are 120 pixels square; the picture of nobody is 60 points at 2x).
    ASSERT_TRUE(spin([&] {
        auto shown = header->userLogoView()->image();
        return shown && shown->size() == (orv::Size{120, 120});
    })) << "the signed-in user shows no portrait";

    header->messageBoxBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(topName(), "VXRMessageCenterViewController");
}

// Offline after a restart the message box shows the count last known; with none known (a
// sign-out emptied the list, a home that never pulled) it makes no claim, never "没有新消息".
TEST_F(MineScreen, OfflineTheMessageBoxKeepsTheLastCountOrMakesNoClaim) {
    auto center = orv::sdk::KSVMessageCenter::sharedInstance();
    auto unread = [](const char* id) {
        return Json{{"msg_id", id}, {"msg_type", "system"}, {"msg_title", "新"}, {"msg_content", "x"},
                    {"timestamp", std::string("138600000") + id}, {"url", ""}};
    };
    const std::string listPath = orv::sdk::KSVMessageCenter::messageListPath();
    ASSERT_EQ(orv::makeDirectories(listPath.substr(0, listPath.rfind('/'))), nullptr);
    ASSERT_EQ(orv::PropertyList::writeJsonFile(listPath,
                                               Json::array({unread("1"), unread("2")})),
              nullptr);
    const int port = service.port();
    service.stop();
    auto title = [&] { return screen->profileHeaderView()->messageBoxBtn()->currentTitle(); };

    open();
    ASSERT_TRUE(screen->profileHeaderView());
    EXPECT_EQ(title(), "亲，新消息");
    EXPECT_EQ(screen->profileHeaderView()->badgeValue(), 2);

    // The messages of the account that signed out are gone: nothing is known until a pull.
    center->clearMessages();
    EXPECT_FALSE(orv::fileExists(orv::sdk::KSVMessageCenter::messageListPath()));
    nav->popToRootViewControllerAnimated(false);
    open();
    settle();
    EXPECT_NE(title(), "没有新消息");
    EXPECT_EQ(title(), "消息中心");
    EXPECT_EQ(screen->profileHeaderView()->badgeValue(), 0);
    EXPECT_EQ(screen->profileHeaderView()->messageBoxImageName(), "msg_close.png");

    // The service back with nothing for this device: now "no new messages" is true.
    messages->setMessages(Json::array());
    ASSERT_TRUE(service.start(port));
    nav->popToRootViewControllerAnimated(false);
    open();
    EXPECT_TRUE(spin([&] { return title() == "没有新消息"; })) << title();
}

TEST_F(MineScreen, ProfileCellNumbers) {
    auto cell = std::make_shared<VXRProfileCell>();
    const auto& number = cell->numberLabel();
    EXPECT_TRUE(number->isHidden());
    const struct {
        uint64_t value;
        bool lit, hiddenWhenZero;
        bool hidden;
    } cases[] = {
        {0, true, true, true},
        {0, false, false, false},
        {12, true, false, false},
        {12345678901ull, false, true, false},  // past 32 bits
        {7, false, false, false},              // a lit one turned plain again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.lit ? " lit" : " plain"));
        cell->setTipsNumber(c.value, c.lit, c.hiddenWhenZero);
        EXPECT_EQ(number->isHidden(), c.hidden);
        if (c.hidden) continue;
        EXPECT_EQ(number->text(), std::to_string(c.value));
        const orv::Size text = number->sizeThatFits(orv::Size{1000, 1000});
        const orv::Rect f = number->frame();
        EXPECT_DOUBLE_EQ(f.origin.x + f.size.width, 300);
        EXPECT_DOUBLE_EQ(f.origin.y + f.size.height / 2, 43.0 / 2);
        if (c.lit) {
            EXPECT_DOUBLE_EQ(f.size.width, text.width + 10);
            EXPECT_DOUBLE_EQ(f.size.height, 20);
            EXPECT_EQ(number->backgroundColor(), orv::UIColor::colorWithRGB(0xFA9F00));
            EXPECT_EQ(number->textColor(), orv::UIColor::whiteColor());
            EXPECT_EQ(number->layer()->cornerRadius(), 3);
        } else {
            EXPECT_DOUBLE_EQ(f.size.width, text.width);
            EXPECT_EQ(number->backgroundColor(), orv::UIColor::clearColor());
            EXPECT_EQ(number->textColor(), orv::UIColor::colorWithRGB(0xCCCCCC));
            EXPECT_EQ(number->layer()->cornerRadius(), 0);
        }
    }
    // Pressed rows take the pressed colour until let go.
    const auto pressed = *orv::views::VXRUIStyleConfig::sharedInstance().colorHighlighted();
    cell->setHighlighted(true);
    EXPECT_EQ(cell->contentView()->backgroundColor(), pressed);
    cell->setHighlighted(false);
    EXPECT_EQ(cell->contentView()->backgroundColor(), orv::UIColor::clearColor());
    cell->setSelected(true);
    EXPECT_EQ(cell->contentView()->backgroundColor(), pressed);
    // The bottom line keeps to the bottom of a taller row, as does the section view's.
    cell->setFrame(orv::makeRect(0, 0, 320, 60));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->bottomLineView()->frame(), orv::makeRect(0, 59, 320, 1));
    VXRProfileDefaultSectioinView section(orv::makeRect(0, 0, 320, 20));
    section.setFrame(orv::makeRect(0, 0, 320, 30));
    section.layoutIfNeeded();
    EXPECT_EQ(section.lineView()->frame(), orv::makeRect(0, 29, 320, 1));
}

TEST_F(MineScreen, MessageEntryAndRoundPicture) {
    auto entry = std::make_shared<VXRMessageEntryButton>(orv::makeRect(0, 0, 96, 64));
    entry->layoutIfNeeded();
    EXPECT_EQ(entry->imageView()->frame(), orv::makeRect(37, 20, 22, 16));
    EXPECT_EQ(entry->titleLabel()->frame(), orv::makeRect(0, 45, 96, 14));
    const auto& badge = entry->badge();
    EXPECT_EQ(entry->currentTitle(), "没有新消息");
    EXPECT_TRUE(badge->isHidden());
    for (uint64_t n : {3ull, 128ull}) {
        SCOPED_TRACE(n);
        entry->setMessageNum(n);
        EXPECT_EQ(entry->currentTitle(), "亲，新消息");
        EXPECT_EQ(badge->badgeValue(), static_cast<int64_t>(n));
        EXPECT_EQ(badge->text(), std::to_string(n));
        EXPECT_FALSE(badge->isHidden());
        // Centred on its point, never under 17 across, wider for longer numbers.
        EXPECT_EQ(badge->center(), (orv::Point{57, 21}));
        EXPECT_GE(badge->frame().size.height, 17);
        EXPECT_GE(badge->frame().size.width, badge->frame().size.height);
    }
    EXPECT_GT(badge->frame().size.width, 17);
    EXPECT_EQ(badge->outlineWidth(), 2);
    EXPECT_TRUE(badge->blinks());
    entry->setMessageNum(0);
    EXPECT_EQ(entry->currentTitle(), "没有新消息");
    EXPECT_TRUE(badge->isHidden());

    auto head = std::make_shared<VXRUserHeadImageView>(orv::makeRect(0, 0, 60, 60));
    head->setBackgroundColor(orv::UIColor::colorWithRGB(0xE3E3E3));
    EXPECT_EQ(head->borderView()->frame(), head->bounds());
    // An empty picture changes nothing.
    head->setImage(nullptr);
    head->setImage(std::make_shared<orv::UIImage>("", orv::Size{0, 0}, 1));
    EXPECT_FALSE(head->image());
    EXPECT_EQ(head->backgroundColor(), orv::UIColor::colorWithRGB(0xE3E3E3));
    // A real one is shown cut to a circle.
    auto square = orv::views::clearImageWithSize(orv::Size{20, 20});
    head->setImage(square);
    ASSERT_TRUE(head->image());
    EXPECT_NE(head->image(), square);
    EXPECT_EQ(head->image()->size(), square->size());
    EXPECT_EQ(head->backgroundColor(), orv::UIColor::clearColor());
}

// A guide kept by an older version waits to be migrated (the service no longer offers 555, so
// the migration drops it).
void oldGuide(const std::string& id) {
    std::filesystem::create_directories(orv::guides::TransferCenter::privateDir() + "/files");
    std::ofstream(orv::guides::TransferCenter::privateDir() + "/files/" + id + ".pdf") << "%PDF";
}

class MineMigration : public MineScreen {
protected:
    void SetUp() override {
        MineScreen::SetUp();
        packages = orv::test::GuidePackages::install(service);
        orv::app::Reachability::setDeviceNetworkStatus(orv::app::ReachableViaWiFi);
        orv::app::NetStatusManager::defaultManager()->startNotifier();
        settle();
    }
    std::shared_ptr<orv::UIAlertView> alertWhere(const std::function<bool(const orv::UIAlertView&)>& match) {
        std::shared_ptr<orv::UIAlertView> found;
        spin([&] {
            for (const auto& a : orv::UIAlertView::visibleAlertViews())
                if (match(*a)) found = a;
            return found != nullptr;
        });
        return found;
    }
    std::shared_ptr<orv::test::GuidePackages> packages;
};

TEST_F(MineMigration, OnlineItCoversTheWindowThenOffersTheUpdates) {
    oldGuide("555");
    // Two guides of the download list wait for newer content; the prompt names the last.
    std::filesystem::create_directories(orv::store::DataCenter::workshopPath());
    auto model = orv::guides::DownloadBookModel::defaultModel();
    for (const char* id : {"102", "101"}) {
        auto db = orv::SqliteDatabase::open(orv::store::DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        ASSERT_TRUE(orv::makeMissingTables(*db, orv::store::DBHelper::mainTables()));
        const std::string title = std::string("攻略") + id;
        const Json book = {{"id", id}, {"title", title}, {"ver", "1"}, {"size", "2048"}};
        ASSERT_TRUE(orv::store::DBHelper::executeInsertOrUpdateTable(
            "t_book_down", id, book.dump(2), {{"title", title}, {"ver", "1"}, {"c_finish", "3"}}, *db));
    }
    ASSERT_TRUE(orv::guides::TransferCenter::defaultCenter()->canTransfer());
    service.hold(kBookPath);
    open();
    // The overlay covers the whole window while the migration runs.
    auto overlay = screen->transferView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview().get(), static_cast<orv::UIView*>(window.get()));
    EXPECT_EQ(overlay->frame(), window->bounds());
    service.release(kBookPath);
    auto prompt = alertWhere([](const orv::UIAlertView& a) { return a.title() == "更新提示"; });
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(screen->transferView());
    const auto updates = model->bookDownloadCheckUpdateLocal();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(prompt->message(), "检测到[" + updates.back()->title() + "]等2本攻略有最新内容发布，是否一键更新？[建议WIFI下更新]");
    EXPECT_EQ(prompt->tag(), VXRMyProfileViewController::kUpdatePromptTag);
    EXPECT_EQ(prompt->buttonTitleAtIndex(prompt->cancelButtonIndex()), "稍候再说");

    // "一键更新" downloads every guide with newer content again, each recorded as a batch update
    // from "迁移".
    const int64_t update = prompt->cancelButtonIndex() == 0 ? 1 : 0;
    EXPECT_EQ(prompt->buttonTitleAtIndex(update), "一键更新");
    prompt->clickButtonAtIndex(update);
    settle();
    const auto downloads = events("global_book_download");
    ASSERT_EQ(downloads.size(), 2u);
    // In the list's order, newest first (the two rows may share their second).
    EXPECT_EQ(downloads[0].at("book_name"), updates[0]->title());
    EXPECT_EQ(downloads[1].at("book_name"), updates[1]->title());
    EXPECT_NE(updates[0]->title(), updates[1]->title());
    // The catalog here has no package for them: they stay listed rather than being lost.
    EXPECT_EQ(model->getListDownload().size(), 2u);
    EXPECT_FALSE(orv::guides::TransferCenter::defaultCenter()->canTransfer());
}

TEST_F(MineMigration, NothingToUpdateOrAFailureEachSaySo) {
    oldGuide("555");
    service.setStatus(kBookPath, 500);
    open();
    auto failed = alertWhere([](const orv::UIAlertView& a) {
        return a.title() == "同步失败" || (a.title().empty() && a.message() == "同步失败");
    });
    ASSERT_TRUE(failed) << testing::PrintToString(alertMessages());
    EXPECT_FALSE(screen->transferView());
    EXPECT_EQ(failed->buttonTitleAtIndex(0), "确定");
    failed->dismissWithClickedButtonIndex(0, false);
    settle();

    // The next appearance tries again, and this time the service answers.
    service.clearBehaviours(kBookPath);
    ASSERT_TRUE(orv::guides::TransferCenter::defaultCenter()->canTransfer());
    screen->checkTransfer();
    auto done = alertWhere([](const orv::UIAlertView& a) { return a.message() == "同步完成"; });
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->title().empty());
    EXPECT_FALSE(screen->transferView());
}

TEST_F(MineScreen, OfflineMigrationWaitsWithOneObserver) {
    oldGuide("101");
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
