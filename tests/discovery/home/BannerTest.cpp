// The discovery banner: cached advertisements first, only its own refresh adopted (an empty
// one keeps the pages), the turn every 4.0 s on the run loop's clock except while dragged, the
// same array a no-op, the page strip's cursor, and a banner whose owner lets go is freed with
// its timer stopped.
#include <gtest/gtest.h>

#include "HomeFixture.h"
#include "discovery/home/VXRRecommendBannerView.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIImageView.h"
#include "store/models/VXRBaseModel.h"

namespace hometest {
namespace {

using orv::discovery::BannerPageIndicatorView;
using orv::discovery::VXRRecommendBannerView;

constexpr const char* kAdsPath = "/nb/public/ads.php";

std::shared_ptr<const orv::store::ItemArray> adsArray(size_t count) {
    auto ads = std::make_shared<orv::store::ItemArray>();
    for (size_t i = 0; i < count; ++i)
        ads->push_back(orv::store::BaseItem::withDictionary<orv::store::AdsItem>(
            {{"id", std::to_string(900 + i)}, {"title", "广告" + std::to_string(i)}, {"img", ""}}));
    return ads;
}

class Banner : public HomeFixture {
protected:
    std::shared_ptr<VXRRecommendBannerView> make() {
        return VXRRecommendBannerView::initWithFrame(orv::makeRect(0, 0, 320, 128));
    }
    // Runs the clock by `seconds` in small steps, as the screen's frames would come.
    static void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1) orv::RunLoop::main().advance(0.1);
        orv::RunLoop::main().runUntilIdle();
    }
    static uint32_t page(const VXRRecommendBannerView& banner) { return banner.pageScrollView()->currentPage(); }
};

TEST_F(Banner, ShowsTheCacheFirstAndAdoptsOnlyItsOwnNonEmptyRefresh) {
    auto first = make();
    EXPECT_TRUE(first->adsData().empty());
    EXPECT_TRUE(first->indicatorView()->isHidden()) << "no pages: the strip hides";
    EXPECT_FALSE(first->timerCounting());
    first->refresh();
    ASSERT_TRUE(until([&] { return first->adsData().size() == 3; }));
    EXPECT_FALSE(first->requestTask());

    // A second banner shows what the model holds before any request.
    const size_t asked = requests(kAdsPath);
    auto second = make();
    EXPECT_EQ(second->adsData().size(), 3u);
    EXPECT_EQ(requests(kAdsPath), asked);

    // An empty reply to the banner's own refresh keeps its pages.
    service.on("", kAdsPath, [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", 0}, {"list", orv::Json::array()}}}}.dump();
    });
    second->refresh();
    ASSERT_TRUE(until([&] { return !second->requestTask(); }));
    EXPECT_EQ(second->adsData().size(), 3u);

    // Another task of the advertisement model is not the banner's: its result is not adopted.
    service.on("", kAdsPath, [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        orv::Json one = orv::Json::array({{{"id", "899"}, {"title", "别人的"}, {"url", ""}, {"img", ""}}});
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", 0}, {"list", one}}}}.dump();
    });
    auto model = orv::store::ListAdvertiseModel::managedModelInstance();
    const size_t before = requests(kAdsPath);  // counted first: the service may hear it at once
    ASSERT_TRUE(model->requestRefresh(model->argParams()));
    ASSERT_TRUE(until([&] { return requests(kAdsPath) > before; }));
    ASSERT_TRUE(orv::test::untilNetworkQuiet());  // its answer has been handed on
    run(0.5);
    EXPECT_EQ(second->adsData().size(), 3u);
}

// A reply of many advertisements shows every one of them, now and from the copy at the next
// start: the banner makes a page only as it is shown.
TEST_F(Banner, AReplyOfManyAdvertisementsShowsThemAll) {
    constexpr size_t kMany = 600;  // past the bounds lists once had (10 advertisements, 500 entries)
    orv::Json list = orv::Json::array();
    for (size_t i = 0; i < kMany; ++i)
        list.push_back({{"id", std::to_string(100000 + i)}, {"title", "广告"}, {"url", ""}, {"img", ""}});
    const std::string body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", 0}, {"list", list}}}}.dump();
    service.on("", kAdsPath, [body](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = body;
    });
    auto banner = make();
    banner->refresh();
    ASSERT_TRUE(until([&] { return !banner->adsData().empty(); }));
    EXPECT_EQ(banner->adsData().size(), kMany);
    EXPECT_EQ(banner->adsData().front()->stringForKey("id"), "100000");
    EXPECT_EQ(banner->indicatorView()->totalPage(), kMany);
    // Only the pages around the one shown are made; turning page by page reaches every
    // advertisement, each page tapped naming its own, and the last turns to the first.
    const auto& pager = *banner->pageScrollView();
    auto shownPage = [&]() -> std::shared_ptr<orv::discovery::AdsCanvasView> {
        for (const auto& view : pager.scrollView()->subviews())
            if (view->frame().origin.x == pager.scrollView()->contentOffset().x)
                return std::dynamic_pointer_cast<orv::discovery::AdsCanvasView>(view);
        return nullptr;
    };
    banner->invalidateTimerPaging();  // the turns below are the only ones
    for (size_t i = 0; i <= kMany; ++i) {
        const size_t index = i % kMany;
        auto page = shownPage();
        ASSERT_TRUE(page) << i;
        ASSERT_EQ(page->tag(), int32_t(index) + orv::discovery::AdsCanvasView::kTagBase);
        ASSERT_EQ(page->adsData()->stringForKey("id"), std::to_string(100000 + index));
        ASSERT_LE(pager.scrollView()->subviews().size(), 3u) << i;
        if (i == kMany) break;
        banner->fireNextPage();
        run(1);
    }

    // The next start reads the kept copy.
    orv::RunLoop::main().runUntilIdle();
    orv::store::VXRBaseModel::waitForPersistentWrites();
    orv::sdk::KSVDataCenter::sharedInstance()->removeDataModelForCategory("ListAdvertiseModel");
    auto next = make();
    EXPECT_EQ(next->adsData().size(), kMany);
}

TEST_F(Banner, TurnsEveryFourSecondsToTheFirstAfterTheLastButNotWhileDragged) {
    auto banner = make();
    banner->setAdsData(adsArray(3));
    ASSERT_TRUE(banner->timerCounting());
    run(3.9);
    EXPECT_EQ(page(*banner), 0u);
    run(0.6);
    EXPECT_EQ(page(*banner), 1u);
    EXPECT_EQ(banner->indicatorView()->currentPage(), 1u);
    run(4);
    EXPECT_EQ(page(*banner), 2u);
    run(4);
    EXPECT_EQ(page(*banner), 0u) << "after the last page comes the first";

    // A fire while the pager is dragged leaves the page (the drag stops the turning).
    auto& scroll = *banner->pageScrollView()->scrollView();
    scroll.beginDragging();
    scroll.dragBy(orv::Point{-2, 0});
    EXPECT_FALSE(banner->timerCounting());
    banner->fireNextPage();
    run(8);
    EXPECT_EQ(page(*banner), 0u);
    scroll.dragBy(orv::Point{2, 0});
    scroll.endDragging();
    run(1);
    EXPECT_TRUE(banner->timerCounting()) << "the end of the deceleration starts the turning again";
}

TEST_F(Banner, PausesWhileItsScreenIsCoveredAndResumesOnThePageItShowed) {
    orv::UIScreen::mainScreen().setBounds(orv::makeRect(0, 0, 320, 480));
    auto window = std::make_shared<orv::UIWindow>();
    auto home = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 480));
    window->addSubview(home);
    window->makeKeyAndVisible();
    auto banner = make();
    banner->setAdsData(adsArray(3));
    home->addSubview(banner);
    run(4.5);
    ASSERT_EQ(page(*banner), 1u);

    // A screen pushed over the home takes the home's view out of the window, as the
    // navigation does: for three turns' time nothing runs and no frame is drawn.
    auto pushed = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 480));
    pushed->setBackgroundColor(orv::UIColor::whiteColor());
    home->removeFromSuperview();
    window->addSubview(pushed);
    EXPECT_FALSE(banner->timerCounting());
    orv::ScreenCompositor screen(2.0);
    screen.update();
    for (int step = 0; step < 120; ++step) {
        orv::RunLoop::main().advance(0.1);
        EXPECT_TRUE(screen.update().empty()) << step;
    }
    EXPECT_EQ(screen.framesRendered(), 1u);
    EXPECT_EQ(page(*banner), 1u);

    // Back: it turns again from the page it showed.
    pushed->removeFromSuperview();
    window->addSubview(home);
    EXPECT_TRUE(banner->timerCounting());
    EXPECT_EQ(page(*banner), 1u);
    run(4.5);
    EXPECT_EQ(page(*banner), 2u);

    // Stopped by a touch before it left, it stays stopped when it comes back.
    banner->invalidateTimerPaging();
    home->removeFromSuperview();
    window->addSubview(home);
    EXPECT_FALSE(banner->timerCounting());
    window->setHidden(true);
}

TEST_F(Banner, OneAdvertisementNeverTurnsAndTheSameArrayChangesNothing) {
    auto banner = make();
    banner->setAdsData(adsArray(1));
    EXPECT_FALSE(banner->timerCounting());
    EXPECT_EQ(banner->indicatorView()->cursorWidth(), 320u);

    auto ads = adsArray(2);
    banner->setAdsData(ads);
    run(2);
    banner->setAdsData(ads);  // the same object: the timer keeps its phase
    run(2.5);
    EXPECT_EQ(page(*banner), 1u);
    banner->setAdsData(adsArray(2));  // a new array restarts it
    EXPECT_EQ(page(*banner), 0u);
    run(2.5);
    EXPECT_EQ(page(*banner), 0u);
}

TEST_F(Banner, TheStripsCursorEndsFlushRight) {
    BannerPageIndicatorView strip(orv::makeRect(0, 124, 320, 4));
    strip.resetInitialPage(0, 3);
    EXPECT_EQ(strip.cursorWidth(), 106u);
    const double expected[] = {0, 106, 214};
    for (uint32_t p : {1u, 2u, 0u}) {
        strip.setCurrentPage(p, false);
        EXPECT_EQ(strip.cursorView()->frame().origin.x, expected[p]) << p;
    }
    strip.setCurrentPage(3, false);
    EXPECT_EQ(strip.currentPage(), 0u) << "a page past the end is ignored";
    strip.resetInitialPage(0, 0);
    EXPECT_TRUE(strip.isHidden());
}

TEST_F(Banner, IsFreedWithItsTimerWhenItsOwnerLetsGo) {
    std::weak_ptr<VXRRecommendBannerView> weak;
    {
        auto banner = make();
        banner->setAdsData(adsArray(3));
        ASSERT_TRUE(banner->timerCounting());
        weak = banner;
    }
    EXPECT_TRUE(weak.expired()) << "the running timer does not keep the banner alive";
    run(8);  // no fire reaches the freed banner
}

}  // namespace
}  // namespace hometest
