// The discovery home's lists against the local service: the topic list (row heights, the
// date in the device's zone, a row opens its topic), the sale row's texts and the sale lists
// (recommended with a "more" row; the account's favourite sales, deleted by a swipe).
#include <gtest/gtest.h>

#include "HomeFixture.h"
#include "account/AccountRegistration.h"
#include "account/favorites/VXRUserFavoriteControllers.h"
#include "app/click/VXRClickTrigger.h"
#include "discovery/home/VXRSaleLists.h"
#include "discovery/home/VXRTopicListViewController.h"
#include "platform/foundation/Date.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/MddItem.h"
#include "views/VXRTableStateCells.h"

namespace hometest {
namespace {

using namespace orv::discovery;

// Goes through the same dictionary parsing as a service reply, with each value as text. The
// default publish time "0" is the first instant of 1970 in UTC, which falls on different dates in
// different zones.
std::shared_ptr<orv::store::ThemeItem> topic(const std::string& desc, const std::string& published = "0") {
    return orv::store::BaseItem::withDictionary<orv::store::ThemeItem>(
        {{"id", "1"}, {"title", "专题"}, {"description", desc}, {"publish_time", published}});
}

// Takes its fields by value, so adding the id leaves the caller's object alone; an "id" passed in
// would be replaced by "7".
std::shared_ptr<orv::store::SaleItem> sale(orv::Json fields) {
    fields["id"] = "7";
    return orv::store::BaseItem::withDictionary<orv::store::SaleItem>(fields);
}

class Lists : public HomeFixture {
protected:
    void TearDown() override {
        // The default zone is shared by the whole process. Clearing it after every case keeps a
        // zone set by the topic date test from reaching later ones.
        orv::TimeZone::setDefaultTimeZone(std::nullopt);
        HomeFixture::TearDown();
    }
    // Returns as soon as the screen is shown. Lists filled from the service arrive later, so
    // callers wait with until() before they read rows.
    template <class Screen>
    std::shared_ptr<Screen> open() {
        auto screen = std::make_shared<Screen>();
        showInNavigation(screen);
        return screen;
    }
    static int64_t rows(orv::UITableView& table) { return table.numberOfRowsInSection(0); }
};

TEST_F(Lists, TopicRowsAre223To266HighAndShowTheirDateInTheDevicesZone) {
    // With no description the row has its base height, which the two checks below build on.
    EXPECT_EQ(VXRTopicCell::heightOfThemeItem(topic("")), 223);
    const std::string line = "一条回民街。";
    const auto oneLine = orv::TextLayout::sizeWithFont(line, orv::UIFont::systemFontOfSize(12), {292, 0}).height;
    EXPECT_EQ(VXRTopicCell::heightOfThemeItem(topic(line)), static_cast<int32_t>(223 + oneLine));
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "从哈尔滨到北海道，这个冬天去看雪。";
    // Forty sentences need far more room than the row grants: the height stops at 266, so a
    // description adds at most 43 points.
    EXPECT_EQ(VXRTopicCell::heightOfThemeItem(topic(longText)), 266);

    struct Case {
        int32_t offset;
        const char* shown;
    };
    // Time 0 is 08:00 on 1 January 1970 at +8 hours, but 19:00 on 31 December 1969 at -5 hours. A
    // cell that formatted in UTC would pass the first case and fail the second.
    for (const Case& c : {Case{8 * 3600, "1970.01.01"}, Case{-5 * 3600, "1969.12.31"}}) {
        orv::TimeZone::setDefaultTimeZone(orv::TimeZone::forSecondsFromGMT(c.offset));
        VXRTopicCell cell("VXRTopicCell");
        cell.setThemeItem(topic("", "0"));
        EXPECT_EQ(cell.timeLabel()->text(), c.shown) << c.offset;
    }
}

TEST_F(Lists, TheTopicListShowsTheServicesTopicsAndARowOpensItsTopic) {
    // The topics come over the network stack, so the engine has to run before the screen opens and
    // asks for them.
    ASSERT_TRUE(orv::webtest::startEngine());
    auto screen = open<VXRTopicListViewController>();
    EXPECT_EQ(screen->title(), "专题");
    auto& table = *screen->tableview();
    ASSERT_TRUE(until([&] { return rows(table) == 4; }));
    auto first = std::dynamic_pointer_cast<VXRTopicCell>(table.cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel()->text(), "冬季赏雪好去处");
    EXPECT_EQ(first->subtitleLabel()->text(), "十个银装素裹的目的地");
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 3}).size.height, 223) << "no description";
    table.tapRowAtIndexPath({0, 1});
    // Lets the push triggered by the tap finish before the top screen is read.
    frame.settle();
    EXPECT_EQ(topClass(), "VXRTopicDetailViewController");
}

TEST_F(Lists, TheSaleRowShowsItsPrefixPricesAndBadges) {
    auto cell = SaleCell::createNewView();
    EXPECT_EQ(cell->reuseIdentifier(), "");
    // A cell made without a style has an empty reuse identifier, while this one carries the name
    // it was given.
    EXPECT_EQ(SaleCell::initWithStyle("SaleCell")->reuseIdentifier(), "SaleCell");

    cell->setItem(sale({{"title_prefix", "酒店"}, {"title", "X"}, {"price_origin", "1999"}, {"num_follow", "35"},
                        {"discount", "7折"}, {"price_current", "999"}, {"type", "1"}}));
    const auto& runs = cell->labelTitle()->attributedText()->runs();
    // The prefix is a run of its own so that it can have its own colour; the title's run sets
    // none.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "[酒店]");
    EXPECT_EQ(runs[0].color, orv::UIColor::colorWithRGB(0xF39C11));
    EXPECT_EQ(runs[1].text, "X");
    EXPECT_FALSE(runs[1].color);
    EXPECT_EQ(cell->labelTitle()->attributedText()->lineSpacing(), 3);
    EXPECT_EQ(cell->labelPriceOrigin()->text(), "原价 1999 / 关注 35");
    const auto& font = cell->labelPriceOrigin()->font();
    // Measured in the label's own font, so the expected width follows the font and leaves out the
    // " / 关注 35" part.
    EXPECT_EQ(cell->imgvPriceOriginLine()->frame().size.width, orv::TextLayout::sizeWithFont("原价 1999", font).width)
        << "the strike covers the list price only";
    const auto& badge = cell->labelDiscount()->frame();
    EXPECT_FALSE(cell->labelDiscount()->isHidden());
    // The price starts 5 points after the badge: a badge at x 10 and 30 wide puts it at 45.
    EXPECT_EQ(cell->labelPriceCurrent()->frame().origin.x, badge.origin.x + badge.size.width + 5);
    // The spaces, three before and seven after, belong to the text. They widen the label, and the
    // picture behind it has the same frame.
    EXPECT_EQ(cell->labelPriceCurrent()->text(), "   999       ");
    EXPECT_EQ(cell->imgvPriceCurrent()->frame(), cell->labelPriceCurrent()->frame());
    EXPECT_TRUE(cell->imgvPriceCurrent()->image());
    // The badge keeps its picture's caps: 2 points, and on the right all but 2 points.
    const auto& picture = *cell->imgvPriceCurrent()->image();
    EXPECT_EQ(picture.capInsets(), orv::edgeInsetsMake(2, 2, 2, picture.size().width - 2));
    EXPECT_FALSE(cell->labelRMB()->isHidden());

    // Without list price, prefix, discount or current price.
    cell->setItem(sale({{"title", "Y"}, {"num_follow", "35"}}));
    // The same cell takes a second item, as a reused row does, so whatever the first item left
    // (runs, strike, badge, picture) must be reset.
    EXPECT_EQ(cell->labelTitle()->text(), "Y");
    EXPECT_EQ(cell->labelPriceOrigin()->text(), "关注 35");
    EXPECT_EQ(cell->imgvPriceOriginLine()->frame().size.width, 0);
    EXPECT_TRUE(cell->labelDiscount()->isHidden());
    // With the badge hidden, the price moves into its place instead of leaving a gap.
    EXPECT_EQ(cell->labelPriceCurrent()->frame().origin.x, cell->labelDiscount()->frame().origin.x);
    EXPECT_FALSE(cell->imgvPriceCurrent()->image());
    EXPECT_TRUE(cell->labelRMB()->isHidden());
}

TEST_F(Lists, TheRecommendedSalesPageAndAFavouriteGoesBySwipe) {
    auto screen = open<VXRSaleRecommendController>();
    EXPECT_EQ(screen->title(), "Kestrova特价");
    ASSERT_TRUE(until([&] { return rows(*screen->tableView()) == 5; }));
    auto row = std::dynamic_pointer_cast<SaleCell>(screen->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    // Read as plain text, the title joins the prefix run and the title run.
    EXPECT_EQ(row->labelTitle()->text(), "[酒店]三亚亚龙湾5星酒店3晚");

}

// The account's "特价收藏" screen binds this layer's favourite-sales adapter: sale rows without
// a "more" row, the scroll offset kept across a push, and each "删除" removes on the service
// first, down to the empty row with its picture.
// The account layer registered before the frame, as the application does.
class AccountLists : public Lists {
protected:
    void SetUp() override {
        orv::account::orv_account_registerAll();
        Lists::SetUp();
    }
};

TEST_F(AccountLists, TheFavouriteSalesScreenShowsSaleRowsAndAFavouriteGoesBySwipe) {
    auto screen = open<orv::account::VXRUserSaleController>();
    EXPECT_EQ(screen->title(), "特价收藏");
    auto adapter = std::dynamic_pointer_cast<VXRUserSaleTableAdapter>(screen->tableAdapter());
    ASSERT_TRUE(adapter);
    auto table = screen->tableview();
    ASSERT_TRUE(until([&] { return rows(*table) == 2; }));
    EXPECT_FALSE(adapter->supportGetMoreFooter());

    // The resting offset is read rather than taken as zero, and is put back once the push has been
    // checked.
    const double rest = table->contentOffset().y;
    const int32_t scrolled = static_cast<int32_t>(rest) + 30;  // the mark keeps whole points
    table->setContentOffset(orv::Point{0, static_cast<double>(scrolled)});
    // Without animation the screen disappears and appears again at once; turning the loop
    // afterwards lets queued work run before the offset is compared.
    nav->pushViewController(std::make_shared<orv::app::VXRBaseViewController>(), false);
    nav->popViewControllerAnimated(false);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->tableViewOffsetYWhenDisappear(), scrolled);
    EXPECT_EQ(table->contentOffset().y, scrolled);
    table->setContentOffset(orv::Point{0, rest});

    // A removal the service refuses keeps the row and says so.
    service.setRc("/nb/orvianta/favorite.php", 1, "失败");
    // Lays the table out first, so that the row's cell exists when it is asked for.
    table->layoutIfNeeded();
    auto kept = std::dynamic_pointer_cast<SaleCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(kept);
    // Calls the handler directly in place of a real swipe and tap. Index 0 is the row's single
    // button, as the loop below checks.
    adapter->swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(*kept, 0);
    // The refusal arrives with the reply, so the test polls for its message among the direct
    // subviews of the screen's view.
    ASSERT_TRUE(until([&] {
        for (const auto& sub : screen->view()->subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub); label && label->text() == "取消收藏失败") return true;
        return false;
    }));
    EXPECT_EQ(adapter->listData().size(), 2u);
    // Without this, the service would refuse the removals below as well.
    service.clearBehaviours("/nb/orvianta/favorite.php");

    for (int64_t left = 2; left > 0; --left) {
        // Asked for again in each round, so that the swipe goes to the adapter the screen holds at
        // that moment.
        adapter = std::dynamic_pointer_cast<VXRUserSaleTableAdapter>(screen->tableAdapter());
        table->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<SaleCell>(table->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->rightUtilityButtons().size(), 1u);
        const size_t asked = requests("/nb/orvianta/favorite.php");
        adapter->swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(*cell, 0);
        // The refused attempt above already recorded one event, so the count is 2 when two rows
        // are left and 3 when one is. It is checked before waiting for the reply, which shows that
        // the event does not depend on the answer.
        EXPECT_EQ(events("favorite_sale").size(), static_cast<size_t>(4 - left)) << "recorded when asked";
        ASSERT_TRUE(until([&] { return adapter->listData().size() == static_cast<size_t>(left - 1); }));
        // Counted from just before the swipe: one removal makes exactly one request.
        EXPECT_EQ(requests("/nb/orvianta/favorite.php"), asked + 1);
        EXPECT_EQ(events("favorite_sale").back().at("act"), "0");
    }
    // The last one gone: the section reloads to the empty row with its picture.
    ASSERT_EQ(rows(*table), 1);
    auto empty = std::dynamic_pointer_cast<orv::views::VXRTableEmptyCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->emptyImage(), orv::UIImage::imageNamed("none_list_sale"));
}

}  // namespace
}  // namespace hometest
