// The destination screen in a navigation stack against the local service's sample
// destinations (北京 10065 with every module, the country 日本 10183), with the catalog store's
// cached item first.
#include <gtest/gtest.h>

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/frame/FrameFixture.h"
#include "app/neighbours/ShareServicesInterface.h"
#include "support/screens/ScreenStandIns.h"
#include "destinations/DestinationsRegistration.h"
#include "destinations/VXRDestinationCells.h"
#include "destinations/VXRDestinationViewController.h"
#include "destinations/search/VXRDestinationNotesViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/ContentItems.h"
#include "store/items/MddItem.h"
#include "store/models/ModelTestSupport.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "store/db/CacheDB.h"
#include "support/SmallDisk.h"
#include "support/StoreDamage.h"
#include "support/service/DestinationFixtures.h"
#include "views/VXRLoadingView.h"

using namespace orv::destinations;

namespace {

// The real screen, not the frame's stand-in of the same name.
using orv::destinations::VXRDestinationViewController;

constexpr const char* kMddPath = "/nb/orvianta/mdd.php";
constexpr const char* kWeatherPath = "/nb/public/weather.php";
constexpr const char* kFavoritePath = "/nb/orvianta/favorite.php";

TEST(DestinationLayout, SectionSizesAtWidth320) {
    VXRDestinationSectionCounts c{1, 5, 0, true};
    EXPECT_EQ(VXRDestinationLayout::itemSize({3, 0}, 320, c), (orv::Size{300, 110})) << "one hot place is W - 20 wide";
    const std::vector<double> widths = {160, 160, 160, 160, 320};  // five modules: 2 + 2 + 1
    for (int64_t i = 0; i < 5; ++i)
        EXPECT_EQ(VXRDestinationLayout::itemSize({4, i}, 320, c), (orv::Size{widths[static_cast<size_t>(i)], 61}));
    EXPECT_EQ(VXRDestinationLayout::itemSize({1, 0}, 320, c), (orv::Size{256, 74}));
    EXPECT_EQ(VXRDestinationLayout::itemSize({1, 1}, 320, c), (orv::Size{64, 74}));
    EXPECT_EQ(VXRDestinationLayout::itemSize({3, 1}, 320, VXRDestinationSectionCounts{4, 0, 0, true}),
              (orv::Size{75, 110}));
    EXPECT_EQ(VXRDestinationLayout::itemSize({4, 3}, 320, VXRDestinationSectionCounts{0, 4, 0, true}),
              (orv::Size{160, 61}));

    // The header only with sub-destinations; no hot-place title without hot places.
    EXPECT_EQ(VXRDestinationLayout::headerSize(5, 320, c), (orv::Size{0, 0}));
    EXPECT_EQ(VXRDestinationLayout::headerSize(5, 320, VXRDestinationSectionCounts{0, 0, 1, true}),
              (orv::Size{320, 45}));
    EXPECT_EQ(VXRDestinationLayout::headerSize(4, 320, VXRDestinationSectionCounts{0, 0, 1, true}), (orv::Size{0, 0}));
    EXPECT_EQ(VXRDestinationLayout::numberOfItems(2, VXRDestinationSectionCounts{}), 0);
    EXPECT_EQ(VXRDestinationLayout::numberOfItems(2, c), 1);
    EXPECT_EQ(VXRDestinationLayout::numberOfItems(6, c), 0);
    EXPECT_EQ(VXRDestinationLayout::insets(5).left, 10);
    EXPECT_EQ(VXRDestinationLayout::insets(5).bottom, 10);
    EXPECT_EQ(VXRDestinationLayout::spacing(5), 3);
    EXPECT_EQ(VXRDestinationLayout::spacing(4), 0);
}

// A share sheet that records what it was asked and answers with a success.
class RecordingShare : public orv::app::ShareServicesStandIn {
public:
    void shareText(const std::string& text, const std::shared_ptr<orv::UIImage>&, const std::optional<std::string>& imageUrl,
                   const std::string& url, const std::string& title, const std::shared_ptr<orv::UIViewController>&,
                   ShareResult result) override {
        asked.push_back({text, imageUrl.value_or(""), url, title});
        if (result) result(1, 1, std::nullopt);
    }
    std::vector<std::vector<std::string>> asked;
};

class DestinationScreen : public modeltest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        orv::test::installDestinationFixtures(service);
        orv_destinations_registerAll();
        // The sign-in screens as the account layer presents them: asked, and answered by the case.
        VXRDestinationViewController::setSignInPresenter(
            [this](const std::shared_ptr<orv::app::VXRClickTrigger>&, std::function<void(bool)> result) {
                signIns.push_back(std::move(result));
            });
        frame.SetUp();
        root = std::make_shared<orv::app::VXRDiscoveryViewController>();
        nav = orv::app::VXRNavigationController::initWithRootViewController(root);
        frame.show(nav);
    }
    void TearDown() override {
        frame.TearDown();
        VXRDestinationViewController::setSignInPresenter(nullptr);
        orv::app::ShareServicesInterface::setSharedServices(nullptr);
        ModelFixture::TearDown();
    }

    std::shared_ptr<VXRDestinationViewController> open(const std::string& id, const std::string& title) {
        auto screen = std::make_shared<VXRDestinationViewController>()->initWithId(id, title);
        nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), screen, true);
        Frame::settle();
        return screen;
    }
    bool until(const std::function<bool()>& done) { return frametest::untilWithClock(done); }
    static void cache(const orv::Json& item) {
        orv::store::CacheCenter::cacheJsonListMdd(KSVJson(orv::Json::array({item})));
    }
    template <class Cell>
    static std::shared_ptr<Cell> cell(const std::shared_ptr<VXRDestinationViewController>& s, int64_t section,
                                      int64_t row) {
        return std::dynamic_pointer_cast<Cell>(s->scrollView()->cellForItemAtIndexPath({section, row}));
    }
    static int64_t items(const std::shared_ptr<VXRDestinationViewController>& s, int64_t section) {
        return s->scrollView()->numberOfItemsInSection(section);
    }
    static double headerHeight(const std::shared_ptr<VXRDestinationViewController>& s) {
        auto header = s->scrollView()->collectionViewLayout()->layoutAttributesForSupplementaryViewOfKind(
            orv::UICollectionElementKindSectionHeader, {5, 0});
        return header ? header->frame.size.height : 0;
    }
    static std::string count(const std::shared_ptr<VXRDestinationViewController>& s) {
        auto title = cell<VXRDestinationTitleCell>(s, 1, 0);
        return title ? title->titleView()->number() : "?";
    }

    using Frame = frametest::EmbeddedFrame;
    Frame frame;
    std::shared_ptr<orv::app::VXRDiscoveryViewController> root;
    std::shared_ptr<orv::app::VXRNavigationController> nav;
    std::vector<std::function<void(bool)>> signIns;
};

TEST_F(DestinationScreen, TheCachedItemShowsFirstThenTheServicesAndTheWeatherFollows) {
    cache({{"id", "10065"}, {"name", "北京"}, {"p_mddname", "中国"}, {"num_want_go", "100"},
           {"modules_else", orv::Json::array({{{"title", "攻略"}, {"url", "orvianta://mddbooks?MddId=10065"}}})}});
    service.hold(kMddPath);
    service.hold(kWeatherPath);
    auto screen = open("10065", "北京");

    // Drawn from the cache while the service has not answered, under the navigation bar.
    EXPECT_EQ(screen->scrollView()->contentInset().top, 64);
    EXPECT_EQ(screen->scrollView()->contentOffset().y, -64);
    EXPECT_EQ(screen->title(), "北京");
    EXPECT_EQ(items(screen, 4), 1);
    EXPECT_EQ(items(screen, 5), 0);
    EXPECT_EQ(items(screen, 2), 0) << "no hot places, no title row";
    EXPECT_EQ(headerHeight(screen), 0) << "no sub-destinations, no header";
    EXPECT_EQ(count(screen), "100");
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()) << "the share button comes with the first item";
    EXPECT_EQ(frame.events("mdd").size(), 1u);

    service.release(kMddPath);
    ASSERT_TRUE(until([&] { return items(screen, 5) == 5; }));
    EXPECT_EQ(items(screen, 3), 4);
    EXPECT_EQ(items(screen, 2), 1);
    EXPECT_EQ(count(screen), "2065");
    EXPECT_EQ(headerHeight(screen), 45);
    // Five sub-destinations: the short second row keeps the first row's columns, from the left.
    const auto tile = [&](int64_t row) {
        return screen->scrollView()->collectionViewLayout()->layoutAttributesForItemAtIndexPath({5, row})->frame;
    };
    EXPECT_EQ(tile(0).origin.x, 10);
    EXPECT_EQ(tile(1).origin.x, 10 + 98 + 3);
    EXPECT_EQ(tile(3).origin, (orv::Point{tile(0).origin.x, tile(0).origin.y + 98 + 3}));
    EXPECT_EQ(tile(4).origin, (orv::Point{tile(1).origin.x, tile(3).origin.y}));
    EXPECT_EQ(screen->scrollView()->contentOffset().y, -64) << "a new item keeps the grid at its top";
    EXPECT_EQ(frame.events("mdd").size(), 1u) << "once per screen";
    // Each item asked for the weather while no day had come; the second request reaches the
    // service on the network thread's time.
    EXPECT_TRUE(spin([&] { return service.heldCount(kWeatherPath) >= 2; }));
    EXPECT_EQ(service.heldCount(kWeatherPath), 2u);
    service.release(kWeatherPath);
    ASSERT_TRUE(until([&] { return screen->weatherItem() != nullptr; }));
    auto head = cell<VXRDestinationHeadViewCell>(screen, 0, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->view()->weatherView()->temperatureLable()->text(), "2℃");

    // Module tiles: the left column and the first row carry their lines.
    auto first = cell<VXRDestinationCatalogCell>(screen, 4, 0);
    auto second = cell<VXRDestinationCatalogCell>(screen, 4, 1);
    auto third = cell<VXRDestinationCatalogCell>(screen, 4, 2);
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(first->showSubline() && first->showTopLine());
    EXPECT_TRUE(!second->showSubline() && second->showTopLine());
    EXPECT_TRUE(third->showSubline() && !third->showTopLine());
    EXPECT_EQ(second->title(), "游记");

    // A module opens its link; coming back asks nothing again.
    const size_t asked = service.requestCount(kMddPath);
    screen->scrollView()->tapItemAtIndexPath({4, 1});
    Frame::settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<orv::destinations::VXRDestinationNotesViewController>(nav->topViewController()));
    ASSERT_EQ(frame.events("page_mdd_click_module_else").size(), 1u);
    EXPECT_EQ(frame.events("page_mdd_click_module_else")[0].at("module_title"), "游记");
    nav->popViewControllerAnimated(false);
    Frame::settle();
    screen->scrollView()->tapItemAtIndexPath({5, 0});
    Frame::settle();
    auto sub = std::dynamic_pointer_cast<VXRDestinationViewController>(nav->topViewController());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->MddId(), "10065001");
    EXPECT_EQ(sub->title(), "故宫周边");
    // The sub-destination's request reaches the service on the network thread's time.
    EXPECT_TRUE(spin([&] { return service.requestCount(kMddPath) >= asked + 1; }));
    nav->popViewControllerAnimated(false);
    Frame::settle();
    EXPECT_EQ(service.requestCount(kMddPath), asked + 1) << "only the sub-destination asked";
}

// A failed refresh leaves a destination held here with its copy and says so; with the service
// stopped, one that is not held shows its failure, whose button asks again and shows it once
// the service is back.
TEST_F(DestinationScreen, OfflineTheCopyShowsElseAFailureWhoseButtonAsksAgain) {
    cache(orv::Json{{"id", "10065"}, {"name", "北京"}});
    // The refresh fails (the service drops the connection) only once the screen has settled:
    // a failure during the push would show its tip and fade it out before anyone looks.
    service.setCloseConnection(kMddPath);
    service.hold(kMddPath);
    auto held = open("10065", "北京");
    ASSERT_TRUE(until([&] { return service.heldCount(kMddPath) == 1; }));
    service.release(kMddPath);
    // The copy stays (a slim one here: no modules), and a strip under it says, for as long as
    // the copy shows, that the rest needs the network; its tap asks again.
    ASSERT_TRUE(until([&] { return held->networkNotice() != nullptr; }));
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
    Frame::settle();
    orv::RunLoop::main().advance(5);
    Frame::settle();
    EXPECT_EQ(held->title(), "北京");
    EXPECT_FALSE(held->showsLoadFailure()) << "the copy stays";
    ASSERT_TRUE(held->networkNotice());
    EXPECT_EQ(held->networkNotice()->superview(), held->view());
    const auto words = held->networkNotice()->titleForState(orv::UIControlStateNormal).value_or("");
    EXPECT_NE(words.find("失败了,网络不给力啊!"), std::string::npos) << words;
    EXPECT_NE(words.find("需要联网"), std::string::npos) << words;
    EXPECT_LE(held->scrollView()->frame().size.height + held->networkNotice()->frame().size.height,
              held->view()->bounds().size.height + 1e-9)
        << "the grid's last row stays reachable above the strip";
    service.clearBehaviours(kMddPath);
    held->networkNotice()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(until([&] { return held->networkNotice() == nullptr; }));
    ASSERT_TRUE(held->item()->modules_else());
    EXPECT_FALSE(held->item()->modules_else()->empty()) << "the service's whole destination";
    EXPECT_DOUBLE_EQ(held->scrollView()->frame().size.height, held->view()->bounds().size.height);
    nav->popViewControllerAnimated(false);
    Frame::settle();
    service.clearBehaviours(kMddPath);

    // Offline, a screen without a copy shows the failure and a button that asks again.
    const int port = service.port();
    service.stop();

    auto unheld = open("10198", "东京");
    ASSERT_TRUE(until([&] { return unheld->showsLoadFailure(); }));
    ASSERT_TRUE(service.start(port));
    orv::views::errReloadButton(*unheld->view())->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_TRUE(until([&] { return unheld->item() != nullptr; }));
    EXPECT_FALSE(unheld->showsLoadFailure());
}

TEST_F(DestinationScreen, ADayWithoutBothTemperaturesStaysHiddenAndAnEmptyIdIsAskedAsZero) {
    service.setReply(kWeatherPath, orv::Json{{"rc", 0}, {"rm", ""},
                                             {"data", {{"list", orv::Json::array({{{"high", "2"}, {"low", " \n"}}})}}}});
    auto screen = open("", "");
    EXPECT_EQ(screen->MddId(), "0");
    ASSERT_TRUE(until([&] { return service.requestCount(kMddPath) == 1; }));
    EXPECT_EQ(service.lastRequest(kMddPath).param("ids"), "0");
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()) << "no item, no share button";

    auto city = open("10065", "北京");
    ASSERT_TRUE(until([&] { return items(city, 5) == 5 && service.requestCount(kWeatherPath) >= 1; }));
    // Nothing marks a reply that was dropped: every reply has been handed on once all is quiet.
    ASSERT_TRUE(orv::test::untilNetworkQuiet());
    EXPECT_FALSE(city->weatherItem());
    EXPECT_EQ(cell<VXRDestinationHeadViewCell>(city, 0, 0)->view()->weatherView()->alpha(), 0);
}

TEST_F(DestinationScreen, WantToGoSignsInFirstThenAddsAndRemovesWithTheCount) {
    auto screen = open("10065", "北京");
    ASSERT_TRUE(until([&] { return items(screen, 5) == 5; }));
    ASSERT_FALSE(orv::sdk::KSVSdkEnvironment::sharedInstance()->hasLogin());
    screen->scrollView()->tapItemAtIndexPath({1, 1});
    Frame::settle();
    ASSERT_EQ(signIns.size(), 1u) << "signed out, the toggle offers the sign-in screens";
    ASSERT_EQ(frame.events("favorite_mdd").size(), 1u);
    EXPECT_EQ(frame.events("favorite_mdd")[0].at("act"), "1");
    EXPECT_EQ(service.requestCount(kFavoritePath), 0u);

    // The sign-in succeeds: the add goes out at once, and the toggle is busy until it returns.
    service.hold(kFavoritePath);
    signIns.back()(true);
    ASSERT_TRUE(until([&] { return service.heldCount(kFavoritePath) == 1; }));
    EXPECT_EQ(service.lastRequest(kFavoritePath).param("act"), "1");
    auto toggle = cell<VXRDestinationTitleViewButtonCell>(screen, 1, 1);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(orv::views::loadingView(*toggle->view()));
    EXPECT_FALSE(screen->canSelectByIndex({1, 1}));
    screen->scrollView()->tapItemAtIndexPath({1, 1});
    EXPECT_EQ(frame.events("favorite_mdd").size(), 1u) << "a tap while busy does nothing";
    service.release(kFavoritePath);
    ASSERT_TRUE(until([&] { return !screen->favoriteRequest(); }));
    EXPECT_EQ(count(screen), "2066");
    EXPECT_FALSE(orv::views::loadingView(*toggle->view()));
    EXPECT_EQ(toggle->view()->titleLabel()->textColor(), orv::UIColor::colorWithIntRed(238, 104, 99, 1));

    // Now a want-to-go destination: the next tap removes it.
    screen->scrollView()->tapItemAtIndexPath({1, 1});
    ASSERT_TRUE(until([&] { return service.requestCount(kFavoritePath) == 2 && !screen->favoriteRequest(); }));
    EXPECT_EQ(frame.events("favorite_mdd").back().at("act"), "0");
    EXPECT_EQ(count(screen), "2065");

    // Never below 0, and a count of 0 read back stays 0.
    auto title = cell<VXRDestinationTitleCell>(screen, 1, 0);
    title->titleView()->setTitle("北京", "中国", "1");
    screen->setNumber(false);
    EXPECT_EQ(title->titleView()->number(), "0");
    screen->setNumber(false);
    EXPECT_EQ(title->titleView()->number(), "0");
    screen->setNumber(true);
    EXPECT_EQ(title->titleView()->number(), "1");

    // A failed add says so and leaves the toggle as the list holds it.
    service.setStatus(kFavoritePath, 500);
    Frame::settle();
    screen->scrollView()->tapItemAtIndexPath({1, 1});
    Frame::settle();
    ASSERT_EQ(signIns.size(), 2u);
    signIns.back()(true);
    ASSERT_TRUE(until([&] { return service.requestCount(kFavoritePath) == 3 && !screen->favoriteRequest(); }));
    EXPECT_EQ(toggle->view()->titleLabel()->textColor(), orv::UIColor::colorWithRGB(0x3CC7AE));
    EXPECT_EQ(title->titleView()->number(), "1");
}

// The screen on a home of its own that can be made full (a small disk mounted over it before
// anything is written there).
class DestinationScreenOnASmallDisk : public DestinationScreen {
protected:
    void SetUp() override {
        const std::string refused = disk_.mount(orv::Sandbox::homeDirectory(), 64 << 20);
        if (!refused.empty()) GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
        mounted_ = true;
        DestinationScreen::SetUp();
    }
    void TearDown() override {
        if (!mounted_) return;
        DestinationScreen::TearDown();
        disk_.unmount();
    }
    // Full: the cache's log folded into its file first, so that a write needs a new block.
    void fill() {
        ASSERT_TRUE(orv::test::untilNetworkQuiet());
        orv::RunLoop::main().runUntilIdle();
        orv::waitForSqliteCheckpoints();
        orv::test::foldStoreLog(orv::store::DataCenter::workshopPath() + "/cachedb.sqlite");
        ASSERT_TRUE(disk_.resize(disk_.usedBytes()));
    }
    void makeRoom() { ASSERT_TRUE(disk_.resize(64 << 20)); }
    static std::string lastTip(const std::shared_ptr<VXRDestinationViewController>& s) {
        std::string tip;
        for (const auto& sub : s->view()->subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) tip = label->text();
        return tip;
    }

    orv::test::SmallDisk disk_;
    bool mounted_ = false;
};

// A wish the device cannot keep is not sent and says that it could not be kept, and that the
// disk is full, the add and the removal alike; the network's words stay for a request that
// failed.
TEST_F(DestinationScreenOnASmallDisk, AWishTheDeviceCannotKeepSaysSoAndAFailedRequestBlamesTheNetwork) {
    signInUser();
    auto screen = open("10065", "北京");
    ASSERT_TRUE(until([&] { return items(screen, 5) == 5; }));
    auto toggle = cell<VXRDestinationTitleViewButtonCell>(screen, 1, 1);
    ASSERT_TRUE(toggle);
    const auto wanted = orv::UIColor::colorWithIntRed(238, 104, 99, 1);
    const auto notWanted = orv::UIColor::colorWithRGB(0x3CC7AE);
    struct Step {
        const char* what;
        bool full;
        int status;
        bool sent;
        const char* tip;
        orv::UIColor color;
    };
    const Step steps[] = {
        {"an add on a full disk", true, 200, false, "加入想去列表失败：存储空间不足", notWanted},
        {"an add the service fails", false, 500, true, "失败了,网络不给力啊!", notWanted},
        {"an add", false, 200, true, "已成功加入想去列表", wanted},
        {"a removal on a full disk", true, 200, false, "从想去列表中移除失败：存储空间不足", wanted},
        {"a removal the service fails", false, 500, true, "失败了,网络不给力啊!", wanted},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.full) fill();
        else makeRoom();
        if (HasFatalFailure()) return;
        service.setStatus(kFavoritePath, step.status);
        ASSERT_TRUE(until([&] { return lastTip(screen).empty(); })) << "the tip before has gone";
        const auto sent = service.requestCount(kFavoritePath);
        screen->scrollView()->tapItemAtIndexPath({1, 1});
        std::string tip;  // read as the request ends: it fades within a second
        ASSERT_TRUE(until([&] { return !screen->favoriteRequest() && !(tip = lastTip(screen)).empty(); }));
        Frame::settle();
        EXPECT_EQ(service.requestCount(kFavoritePath), sent + (step.sent ? 1 : 0));
        EXPECT_EQ(tip, step.tip);
        EXPECT_EQ(toggle->view()->titleLabel()->textColor(), step.color);
    }
}

TEST_F(DestinationScreen, TheShareButtonSharesTheDestinationsLinkTitleAndText) {
    auto share = std::make_shared<RecordingShare>();
    orv::app::ShareServicesInterface::setSharedServices(share);
    auto screen = open(orv::test::kSampleCountryId, "日本");
    ASSERT_TRUE(until([&] { return items(screen, 5) == 4; }));
    EXPECT_EQ(items(screen, 3), 0);
    auto button = std::dynamic_pointer_cast<orv::UIButton>(screen->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    ASSERT_EQ(share->asked.size(), 1u);
    std::string host = orv::Bundle::mainBundle().infoString(orv::info_keys::kWebMobileHost);
    while (!host.empty() && host.back() == '/') host.pop_back();
    const std::string link = host + "/nb/public/sharejump.php?type=10&id=10183";
    EXPECT_EQ(share->asked[0][2], link);
    EXPECT_EQ(share->asked[0][3], "好想去日本旅行，来看看OrviantaApp～");
    EXPECT_EQ(share->asked[0][0],
              "最近好想去日本旅行，刚在Kestrova＃OrviantaApp＃找到了最详尽的吃喝玩乐攻略，自助游出行必备，感兴趣的也来看看呗。 " +
                  link + " （分享自 @OrviantaApp家族）");
    EXPECT_EQ(share->asked[0][1], screen->item()->img());
    ASSERT_EQ(frame.events("mdd_share").size(), 1u);
    EXPECT_EQ(frame.events("mdd_share")[0].at("mddname"), "日本");
}

}  // namespace
