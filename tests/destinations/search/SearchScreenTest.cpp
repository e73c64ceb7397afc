// The search tab's own content (hot destinations, the area grid) and the sub-destination list
// it opens, against the local service.
#include <gtest/gtest.h>

#include <set>

#include "SearchTabFixture.h"
#include "destinations/VXRDestinationViewController.h"
#include "destinations/search/VXRSubMddListViewController.h"
#include "platform/ui/UILabel.h"
#include "store/items/MddItem.h"
#include "store/items/TravelNoteItem.h"
#include "support/screens/ScreenStandIns.h"
#include "support/screens/SearchBarStyle.h"

namespace {

using namespace searchtest;

// The layout is checked as plain arithmetic, with sizes in and origins out, so the wrap rule can
// be tested without a screen. The last check builds a real button, because the width cap belongs
// to the button and not to the layout.
TEST(HotButtonLayout, WrapsAtTheLineEndIntoAtMostThreeLines) {
    struct Case {
        const char* trace;
        std::vector<double> widths;
        std::vector<orv::Point> origins;
    };
    // The origins follow from a left edge of 42, a gap of 20 and a line step of 35. Two widths of
    // 80 give 42 and 42 + 80 + 20 = 142. Of three widths of 100, the third would start at 282 and
    // end at 382, past 310, so it goes to 42 on the line at 87. A width of 258 ends at 300 and
    // fills a line by itself. After three of those, the 40 would need a fourth line, so five sizes
    // give three origins: the result can be shorter than the input.
    const Case cases[] = {
        {"one line", {80, 80}, {{42, 52}, {142, 52}}},
        {"the next button would pass x 310", {100, 100, 100}, {{42, 52}, {162, 52}, {42, 87}}},
        {"a fourth line ends the list", {258, 258, 258, 40, 40}, {{42, 52}, {42, 87}, {42, 122}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        std::vector<orv::Size> sizes;
        for (double w : c.widths) sizes.push_back({w, VXRHotMddButton::kHeight});
        EXPECT_EQ(hotButtonOrigins(sizes, VXRSearchViewController::endXOfSigleLine()), c.origins);
    }
    auto name = [](const std::string& text) {
        return orv::store::BaseItem::withDictionary<orv::store::MddItem>(orv::Json{{"id", "1"}, {"name", text}});
    };
    // Forty wide letters would need far more room than the cap allows, so the frame must come out
    // at exactly the maximum width.
    EXPECT_EQ(VXRHotMddButton::initWithMddModelItem(name(std::string(40, 'W')))->frame().size.width,
              VXRHotMddButton::kMaxWidth);
}

// The service holds its answers to the screen's first requests (the hot list, the areas'
// counts) until the test lets them go: what the screen shows without them is read first,
// however fast they would come back.
class SearchTabAnswersHeld : public SearchTab {
protected:
    // The hold has to be in place before the screen shows: SetUp calls this hook just ahead of
    // frame.show, which sends the first requests. The hot list and the area counts share this
    // path, so one hold stops both.
    void beforeTheScreenShows() override { service.hold(kMddPath); }
};

TEST_F(SearchTabAnswersHeld, WithoutAHotListTheNineBuiltInNamesShowWrappedAndTheServiceListReplacesThem) {
    // An area view is found by its tag, 1000 plus the area's type, so type 2 is tag 1002.
    auto area = [&](int type) { return std::dynamic_pointer_cast<VXRAreaView>(screen->areaContentView()->viewWithTag(1000 + type)); };
    const auto& buttons = screen->hotMddViewCollection();
    ASSERT_FALSE(buttons.empty());
    // Buttons on one line share their y, so the size of this set is the number of lines used.
    std::set<double> lines;
    std::vector<std::string> names;
    for (const auto& b : buttons) {
        const orv::Rect f = b->frame();
        EXPECT_LE(f.origin.x + f.size.width, 310);
        EXPECT_LE(f.size.width, VXRHotMddButton::kMaxWidth);
        lines.insert(f.origin.y);
        names.push_back(b->currentTitle());
    }
    EXPECT_LE(lines.size(), 3u);
    EXPECT_EQ(names.front(), "厦门");
    // All nine names are present, so the three-line limit dropped none of them.
    EXPECT_EQ(names.size(), 9u);
    // With the answers still held, the area has no count yet.
    EXPECT_EQ(area(2)->mddCount(), 0);

    // The screen's own hot-list task lays the service's list out.
    service.release(kMddPath);
    // The first title tells the two lists apart: 厦门 leads the built-in names and 北京 the service's.
    ASSERT_TRUE(until([&] { return screen->hotMddViewCollection().front()->currentTitle() == "北京"; }));
    // Requests are counted by type because other requests use the same path.
    EXPECT_EQ(requestsOfType(kMddPath, "8"), 1u);
    // Counts of the areas come from the service (欧洲 opens its three); 0 shows none.
    ASSERT_TRUE(until([&] { return area(2)->mddCount() == 3; }));
    // The count reaches the view before its labels are read; settling lets the layout finish
    // first.
    Frame::settle();
    EXPECT_EQ(area(2)->numberLabel()->text(), "3");
    EXPECT_EQ(area(2)->nameLabel()->frame().origin.y, 15);
    EXPECT_EQ(area(0)->descLabel()->text(), "个省市或地区");
    EXPECT_EQ(area(7)->descLabel()->text(), "个国家或地区");
    EXPECT_TRUE(area(7)->numberLabel()->isHidden());
    EXPECT_EQ(screen->areaContentView()->frame().size.height, 244);
}

TEST_F(SearchTab, TheBarAndTheHotButtonsStretchTheirPicturesOnlyBetweenTheirCaps) {
    EXPECT_TRUE(orv::test::hasTheSearchBarStyle(*screen->searchBar()));
    const auto& buttons = screen->hotMddViewCollection();
    ASSERT_FALSE(buttons.empty());
    // The round ends keep 14 points, the top 12: the buttons are rounded bars, not ovals.
    for (const auto& button : buttons)
        EXPECT_TRUE(orv::test::stretchesBetween(button->currentBackgroundImage(), "icon_btn_round.png", {12, 14, 12, 13}))
            << button->currentTitle();
}

TEST_F(SearchTab, AreasOpenTheirSubDestinationsExceptTheAntarcticWhichOpensItself) {
    // Tag 1007 is the area of type 7. The action is sent straight to the control, so the test does
    // not depend on where the tile lies.
    std::dynamic_pointer_cast<VXRAreaView>(screen->areaContentView()->viewWithTag(1007))->sendActionsForControlEvents(
        orv::UIControlEventTouchUpInside);
    Frame::settle();
    auto destination = std::dynamic_pointer_cast<orv::destinations::VXRDestinationViewController>(tabNav->topViewController());
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->MddId(), "10853");
    EXPECT_EQ(destination->title(), "南极洲");
    // The search tab must be on top again, or the next area's screen would be pushed over this
    // destination.
    tabNav->popViewControllerAnimated(false);
    Frame::settle();

    // Seven sub-destinations of 欧洲: rows of 3, 3 and 1.
    service.on("", kMddPath, [this](const orv::test::ServiceRequest& request, orv::test::ServiceReply& reply) {
        // Only type 6, the sub-destination request, gets the made-up list. Other types on this
        // path still get the sample content.
        if (request.param("type") != "6") return orv::test::answerContentList(service, kMddPath, request, reply);
        orv::Json list = orv::Json::array();
        // The ids run from 14400 to 14406 and the names from 欧洲0 to 欧洲6, so an id or name tells a
        // tile's place in the list.
        for (int i = 0; i < 7; ++i) list.push_back({{"id", std::to_string(14400 + i)}, {"name", "欧洲" + std::to_string(i)}});
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"has_more", 0}, {"list", list}}}}.dump();
    });
    std::dynamic_pointer_cast<VXRAreaView>(screen->areaContentView()->viewWithTag(1002))->sendActionsForControlEvents(
        orv::UIControlEventTouchUpInside);
    Frame::settle();
    auto list = std::dynamic_pointer_cast<VXRSubMddListViewController>(tabNav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->mddId(), "14383");
    EXPECT_EQ(list->title(), "欧洲");
    // Both taps were recorded, the Antarctic's too, so 欧洲 is the second event, at index 1.
    ASSERT_EQ(events("click_mdd_portal").size(), 2u);
    EXPECT_EQ(events("click_mdd_portal")[1].at("mddname"), "欧洲");
    // Seven tiles at three a row make three rows. The wait is needed because the list arrives with
    // the service's answer.
    ASSERT_TRUE(until([&] { return list->tableview()->numberOfRowsInSection(0) == 3; }));
    // The list's own request: the destination opened before may still be asking the same path.
    std::string askedFor;
    for (const auto& request : service.requests(kMddPath))
        if (request.param("type") == "6") askedFor = orv::test::contentParam(request, "mddid");
    EXPECT_EQ(askedFor, "14383");
    // Row 2 starts at item 2 * 3 = 6, the last one, with id 14406. Its other two tiles have no
    // item and must be hidden.
    auto last = std::dynamic_pointer_cast<VXRSubMddCell>(list->tableview()->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->itemView1()->isHidden());
    EXPECT_TRUE(last->itemView2()->isHidden());
    EXPECT_TRUE(last->itemView3()->isHidden());
    EXPECT_EQ(last->itemView1()->mddItem()->id(), "14406");
    // Until its picture arrives, a tile shows its beige ground and no shadow.
    EXPECT_TRUE(last->itemView1()->shadowImage()->isHidden());

    // A tile opens its destination.
    auto first = std::dynamic_pointer_cast<VXRSubMddCell>(list->tableview()->cellForRowAtIndexPath({0, 0}));
    // The second tile of row 0 is item 1: id 14401, name 欧洲1.
    first->itemView2()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    Frame::settle();
    auto opened = std::dynamic_pointer_cast<orv::destinations::VXRDestinationViewController>(tabNav->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->MddId(), "14401");
    EXPECT_EQ(opened->title(), "欧洲1");
}

// The adapter's callbacks are called directly with hand-made items, so no search has to run first.
TEST_F(SearchTab, APickedDestinationOrNoteOpensItsScreen) {
    auto mdd = orv::store::BaseItem::withDictionary<orv::store::MddItem>(orv::Json{{"id", "10065"}, {"name", "北京"}});
    screen->searchDisplayControllerDidSelectedMddItem(*adapter, mdd);
    Frame::settle();
    auto opened = std::dynamic_pointer_cast<orv::destinations::VXRDestinationViewController>(tabNav->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->MddId(), "10065");
    tabNav->popViewControllerAnimated(false);
    Frame::settle();
    // Without a name nothing opens.
    screen->searchDisplayControllerDidSelectedMddItem(
        *adapter, orv::store::BaseItem::withDictionary<orv::store::MddItem>(orv::Json{{"id", "10065"}}));
    Frame::settle();
    EXPECT_EQ(tabNav->topViewController(), screen);

    // A note opens with the note in hand: no request asks for it again.
    auto note = orv::store::BaseItem::withDictionary<orv::store::TravelNoteItem>(
        orv::Json{{"id", "30002"}, {"title", "长城脚下的三天两夜"}});
    // Earlier requests are cleared so that the count below covers nothing but the opening of the
    // note.
    service.clearRequests();
    screen->searchDisplayControllerDidSelectedNoteItem(*adapter, note);
    Frame::settle();
    auto page = std::dynamic_pointer_cast<orv::app::VXRTravelNoteBrowserController>(tabNav->topViewController());
    ASSERT_TRUE(page);
    // This compares pointers: the page must hold the very item it was given, not an equal copy.
    EXPECT_EQ(page->item(), note);
    EXPECT_EQ(service.requestCount("/nb/orvianta/travelnote.php"), 0u);
}

}  // namespace

namespace {

TEST_F(SearchTab, ComingBackToAnActiveSearchKeepsTheBarAboveTheResults) {
    activate();
    type("北京");
    adapter->searchBarSearchButtonClicked(*screen->searchBar());
    // The results must have arrived before a row can be tapped.
    ASSERT_TRUE(until([&] { return !adapter->searchRequestLoading(); }));
    // The bar's bottom edge is converted to the screen's own view, whichever view holds the bar,
    // and is worked out anew on each call.
    auto barBottom = [&] {
        const orv::Rect bar = screen->searchBar()->convertRectToView(screen->searchBar()->bounds(), screen->view().get());
        return bar.origin.y + bar.size.height;
    };
    const double before = barBottom();
    EXPECT_EQ(results()->frame().origin.y, before);
    results()->tapRowAtIndexPath({0, 0});
    Frame::settle();
    // Without a pushed screen the pop below would prove nothing, so the test stops here if the tap
    // opened none.
    ASSERT_NE(tabNav->topViewController(), screen);
    // This pop is animated, unlike the others in these tests, so the return runs through a
    // transition before the positions are compared.
    tabNav->popViewControllerAnimated(true);
    Frame::settle();
    EXPECT_TRUE(tabNav->isNavigationBarHidden());
    // Bar and results must both return to the value taken before the push; checking them against
    // each other alone would miss a shift of both.
    EXPECT_EQ(barBottom(), before);
    EXPECT_EQ(results()->frame().origin.y, before);
}

}  // namespace
