// The discovery home in its navigation stack against the local service's sample content: the
// header's entries, the groups of 370 points refreshed with the banner by a pull, the banner's
// taps (a native screen with both events, else the banner page), the group cards (the first
// four members, stale cards cleared on reuse), the detail grid, and the search over the home.
#include <gtest/gtest.h>

#include "HomeFixture.h"
#include "discovery/home/VXRBannerBrowserController.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "discovery/VXRTravelNoteBrowserController.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "store/items/DiscoveryItems.h"

namespace hometest {
namespace {

using orv::discovery::VXRDiscoveryCell;
using orv::discovery::VXRDiscoveryDetailController;
using orv::discovery::VXRDiscoveryViewController;

// The pull test compares the request counts of these two paths before and after the drag, so a
// pull that asked for only the groups or only the banner would fail it.
constexpr const char* kGroupsPath = "/nb/orvianta/recommend_group.php";
constexpr const char* kHomeAdsPath = "/nb/public/ads.php";

// Member ids are the tag plus a zero-based index: groupOf(2, "B") holds B0 and B1. An id read back
// from a card or a delegate call therefore tells both the group and the position it came from.
std::shared_ptr<orv::store::RecommendGroupItem> groupOf(size_t members, const std::string& tag) {
    orv::Json items = orv::Json::array();
    for (size_t i = 0; i < members; ++i)
        items.push_back({{"id", tag + std::to_string(i)}, {"title", tag + "成员" + std::to_string(i)},
                         {"url", "orvianta://mdd?Id=" + std::to_string(20000 + i)}, {"img", ""}});
    return orv::store::BaseItem::withDictionary<orv::store::RecommendGroupItem>(
        {{"id", tag}, {"title", tag + "组"}, {"subtitle", "副标题"}, {"items", items}});
}

// Records what a group row tells its delegate.
struct CellDelegate : orv::discovery::VXRDiscovryCellDelegate {
    void discoveryCellDidSelectGroupItem(VXRDiscoveryCell&, const std::shared_ptr<orv::store::RecommendGroupItem>& g) override {
        groups.push_back(g);
    }
    void discoveryCellDidSelectTargetItem(VXRDiscoveryCell&, const std::shared_ptr<orv::store::RecommendItem>& item,
                                          int32_t index) override {
        // A null item is recorded as an empty id instead of being dereferenced, so a tap reported
        // by a card without a member shows up as an extra entry in the list and fails the
        // comparison.
        targets.push_back({item ? item->id() : "", index});
    }
    std::vector<std::shared_ptr<orv::store::RecommendGroupItem>> groups;
    std::vector<std::pair<std::string, int32_t>> targets;
};

class DiscoveryHome : public HomeFixture {
protected:
    void SetUp() override {
        // The base set-up comes first: it registers the screens, installs the sample content on
        // the service and sets up the frame that showInNavigation() needs.
        HomeFixture::SetUp();
        // A new home is built for each test. SetUp does not wait for its content, so a test that
        // reads rows or banner data first waits on loaded().
        home = std::make_shared<VXRDiscoveryViewController>();
        showInNavigation(home);
    }
    int64_t rows() const { return home->tableView()->numberOfRowsInSection(0); }
    // Groups and banner come from separate requests and may arrive in either order, so both are
    // checked: three rows and three advertisements, as in the sample content. The banner pointer
    // is tested before its data is read.
    bool loaded() const {
        auto banner = home->bannerView();
        return rows() == 3 && banner && banner->adsData().size() == 3;
    }
    // Popping to the root clears however many screens a tap has pushed. Without animation and with
    // the frame settled, the next topClass() or tap meets the home again.
    void back() {
        nav->popToRootViewControllerAnimated(false);
        frame.settle();
    }
    std::shared_ptr<VXRDiscoveryViewController> home;
};

TEST_F(DiscoveryHome, TheHeaderHasItsBannerAndFourEntriesTheLastDisabled) {
    ASSERT_TRUE(until([&] { return loaded(); }));
    EXPECT_EQ(home->tableView()->tableHeaderView()->frame().size.height, 236);
    const auto& entries = home->entryButtons();
    ASSERT_EQ(entries.size(), 4u);
    // One row per enabled entry: the button's tag, the class name of the screen it opens and the
    // portal name its usage event carries.
    struct Case {
        int32_t tag;
        const char* screen;
        const char* portal;
    };
    const Case cases[] = {{1, "VXRTravelNoteDailyController", "游记"},
                          {2, "VXRTopicListViewController", "专题"},
                          {3, "VXRSaleRecommendController", "特价"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Tags count from 1 and the vector from 0, so the entry with tag 3 is entries[2].
        const auto& button = entries[static_cast<size_t>(c.tag - 1)];
        EXPECT_EQ(button->tag(), c.tag);
        EXPECT_TRUE(button->isEnabled());
        button->simulateTap();
        frame.settle();
        EXPECT_EQ(topClass(), c.screen);
        // This check is fatal because the next line takes the last event, which an empty list does
        // not have. Events pile up over the loop, so the last one belongs to the tap just made.
        ASSERT_FALSE(events("page_home_click_portal").empty());
        EXPECT_EQ(events("page_home_click_portal").back().at("portal"), c.portal);
        back();
    }
    EXPECT_EQ(entries[3]->tag(), 4);
    EXPECT_FALSE(entries[3]->isEnabled());
    entries[3]->simulateTap();
    frame.settle();
    EXPECT_EQ(topClass(), "VXRDiscoveryViewController") << "the disabled entry opens nothing";
    // Three events for the three taps in the loop: the tap on the disabled entry has added none.
    EXPECT_EQ(events("page_home_click_portal").size(), 3u);
}

TEST_F(DiscoveryHome, GroupRowsAre370HighWithoutMoreRowAndAPullRefreshesThemWithTheBanner) {
    ASSERT_TRUE(until([&] { return loaded(); }));
    EXPECT_EQ(home->tableView()->rectForRowAtIndexPath({0, 1}).size.height, 370);
    auto cell = std::dynamic_pointer_cast<VXRDiscoveryCell>(home->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->cellTitleLabel()->text(), "本周推荐");
    // Every sample group fills its four cards: no row, the last one included, ends in an empty
    // half of its 370 points.
    for (int64_t row = 0; row < rows(); ++row) {
        SCOPED_TRACE(row);
        // The row is scrolled into view and laid out before its cell is asked for, without
        // animation, so that the cell read below is the one now showing this group.
        home->tableView()->scrollToRowAtIndexPath({0, row}, orv::UITableViewScrollPosition::Bottom, false);
        home->tableView()->layoutIfNeeded();
        // The cast gives null both for a missing cell and for a cell of another class, and the
        // assertion covers the two cases.
        auto shown = std::dynamic_pointer_cast<VXRDiscoveryCell>(home->tableView()->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(shown);
        for (const auto& card : shown->recmdCardViewArray()) EXPECT_FALSE(card->isHidden());
    }
    // The loop has left the table at its last row, and the pull has to start from the top. The top
    // offset is minus the top inset, not zero: an inset of 64 would make it -64.
    home->tableView()->setContentOffset(orv::Point{0, -home->tableView()->contentInset().top});
    // Loading the home has already asked for both paths, so the counts are taken just before the
    // drag and only growth beyond them counts as a refresh.
    const size_t groups = requests(kGroupsPath), ads = requests(kHomeAdsPath);
    home->tableView()->drag(orv::Point{0, 200});
    ASSERT_TRUE(until([&] { return requests(kGroupsPath) > groups && requests(kHomeAdsPath) > ads; }));
    // A counted request says nothing about its answer, so the rows are read only after the adapter
    // has stopped loading. Still three rows then means that the answer replaced the old groups;
    // appending would give six.
    ASSERT_TRUE(until([&] { return !home->tableAdapter()->isRefreshLoading(); }));
    EXPECT_EQ(rows(), 3);
}

TEST_F(DiscoveryHome, ABannerWithANativeScreenRecordsBothEventsElseItOpensTheBannerPage) {
    ASSERT_TRUE(orv::webtest::startEngine());
    ASSERT_TRUE(until([&] { return loaded(); }));
    auto banner = home->bannerView();
    // The list is copied, so the items compared below stay the same ones even if the banner
    // receives new data meanwhile.
    const auto ads = banner->adsData();

    // The delegate method is called directly with the item and its position, which skips the
    // banner's own touch handling. The position 1 is what the event must report as "1".
    home->recommendBannerViewSelectedBannerData(*banner, ads[1], 1);  // orvianta://mdd?Id=10065
    frame.settle();
    EXPECT_EQ(topClass(), "VXRDestinationViewController");
    ASSERT_EQ(events("global_ad_banner_click").size(), 1u);
    EXPECT_EQ(events("global_ad_banner_click")[0].at("index"), "1");
    ASSERT_EQ(events("convert2page").size(), 1u);
    back();

    home->recommendBannerViewSelectedBannerData(*banner, ads[2], 2);  // a page of the service
    frame.settle();
    auto page = std::dynamic_pointer_cast<orv::discovery::VXRBannerBrowserController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->item(), ads[2]);
    // The two counters part here: both banners add a click, but only the first, which led to a
    // native screen, added a conversion.
    EXPECT_EQ(events("global_ad_banner_click").size(), 2u);
    EXPECT_EQ(events("convert2page").size(), 1u) << "no conversion without a native screen";
    // The page loads on the real engine and its event comes some time after the push, so the wait
    // goes through the engine's helper and not through until().
    ASSERT_TRUE(orv::webtest::waitFor([&] { return !events("banner_browser_load").empty(); }));
}

TEST_F(DiscoveryHome, TheBannerPageSharesItsAdvertisementAndLoadsNothingWithoutAUrl) {
    ASSERT_TRUE(orv::webtest::startEngine());
    using orv::discovery::VXRBannerBrowserController;
    auto shared = std::make_shared<VXRBannerBrowserController>()->initWithItem(
        item<orv::store::AdsItem>({{"id", "1"}, {"title", "T"}, {"url", "U"}, {"img", "I"}}));
    // Asking for the view loads it without pushing the screen, which is enough for the share
    // values read below.
    ASSERT_TRUE(shared->view());
    EXPECT_EQ(shared->getValidShareText(),
              "我刚在#OrviantaApp#看到这篇文章不错，旅行者必读，推荐给大家。 #T# U （分享自 @OrviantaApp家族）");
    EXPECT_EQ(shared->getValidShareTitle(), "［Orvianta］T");
    EXPECT_EQ(shared->getValidShareUrl(), "U");
    EXPECT_EQ(shared->getValidShareImageUrl(), std::optional<std::string>("I"));

    // This advertisement has no url key at all, yet its page is pushed like any other.
    auto empty = std::make_shared<VXRBannerBrowserController>()->initWithItem(
        item<orv::store::AdsItem>({{"id", "2"}, {"title", "没有链接"}}));
    nav->pushViewControllerWithTrigger(home->triggerAtPoint(std::string("banner"), nullptr), empty, false);
    frame.settle();
    // The second settle gives a repeated recording the chance to happen, so that a count of one
    // really means once.
    frame.settle();
    EXPECT_EQ(events("banner_browser_load").size(), 1u) << "recorded once, with nothing loaded";
    EXPECT_EQ(empty->webView()->request(), "");
}

TEST_F(DiscoveryHome, CardsShowTheFirstFourMembersAndAReusedRowClearsTheRest) {
    auto row = std::make_shared<VXRDiscoveryCell>("VXRDiscoveryCell");
    auto delegate = std::make_shared<CellDelegate>();
    // The test keeps its own pointer to the delegate, which stays alive through the taps below and
    // is read at the end.
    row->setDelegate(delegate);
    // Six members for four cards: A0 to A3 get a card, A4 and A5 get none on the row.
    row->setModelItem(groupOf(6, "A"));
    const auto& cards = row->recmdCardViewArray();
    ASSERT_EQ(cards.size(), 4u);
    // Two columns and two rows, each 153 points from the next: x goes from 10 to 163 and y from 60
    // to 213. Members fill the first row before the second.
    const orv::Point origins[] = {{10, 60}, {163, 60}, {10, 213}, {163, 213}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cards[i]->frame().origin, origins[i]) << i;
        EXPECT_EQ(cards[i]->recommendItem()->id(), "A" + std::to_string(i));
    }
    // The same cell now takes a shorter group, as on reuse in a table. Cards 0 and 1 change to B0
    // and B1, while 2 and 3 would keep A2 and A3 if the cell did not clear them.
    row->setModelItem(groupOf(2, "B"));
    for (size_t i = 2; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(cards[i]->recommendItem());
        EXPECT_TRUE(cards[i]->isHidden());
        EXPECT_FALSE(cards[i]->isEnabled());
        EXPECT_EQ(cards[i]->cardTitleLabel()->text(), "");
        // Nothing is checked right here: a tap that got through would appear as an extra target in
        // the list compared below.
        cards[i]->simulateTap();
    }
    cards[1]->simulateTap();
    row->headerButton()->simulateTap();
    EXPECT_EQ(delegate->targets, (std::vector<std::pair<std::string, int32_t>>{{"B1", 1}}))
        << "a stale card never opens a member of the group shown before";
    ASSERT_EQ(delegate->groups.size(), 1u);
    EXPECT_EQ(delegate->groups[0]->id(), "B");
}

TEST_F(DiscoveryHome, TheGridShowsEveryMemberAndRowNOpensMemberN) {
    auto group = groupOf(6, "C");
    auto grid = std::make_shared<VXRDiscoveryDetailController>()->initWithRecommendItem(group);
    nav->pushViewControllerWithTrigger(home->triggerAtPoint(std::string("推荐分组"), nullptr), grid, false);
    frame.settle();
    EXPECT_EQ(grid->title(), "C组");
    ASSERT_EQ(grid->collectionView()->numberOfItemsInSection(0), 6);
    // Item 4 is the fifth member, C4, beyond the four that a row on the home has cards for. The
    // event's index and name and the opened screen must all belong to it.
    grid->collectionView()->tapItemAtIndexPath({0, 4});
    frame.settle();
    ASSERT_EQ(events("click_recommend").size(), 1u);
    EXPECT_EQ(events("click_recommend")[0].at("index"), "4");
    EXPECT_EQ(events("click_recommend")[0].at("name"), "C成员4");
    EXPECT_EQ(topClass(), "VXRDestinationViewController");
}

}  // namespace
}  // namespace hometest

namespace hometest {
namespace {

// The search button opens the destination search over the home at once: the table steps aside
// for its bar, the navigation bar hides, a search lists destinations and a picked one
// opens its screen; cancelling puts everything back at once.
TEST_F(DiscoveryHome, TheSearchButtonOpensTheSearchOverTheHomeAndAPickedDestinationOrNoteOpensIt) {
    ASSERT_TRUE(until([&] { return loaded(); }));
    // This is a reference to the home's own search controller, so the checks after each step read
    // its current state.
    const auto& search = home->mySearchDisplayController();
    ASSERT_TRUE(search);
    const auto& bar = home->searchBar();
    // The bar shows when the table has stepped aside, just below the status bar once the
    // navigation bar has gone.
    auto holdsBar = [&] {
        // A null target view means window coordinates, as in UIKit, so y is measured from the top
        // of the window whatever the bar's superviews are. The table must be hidden too, because a
        // bar behind it could have the right position and still not be seen.
        const orv::Rect onScreen = bar->convertRectToView(bar->bounds(), nullptr);
        return home->tableView()->isHidden() && onScreen.origin.y == 20;
    };
    EXPECT_FALSE(holdsBar()) << "the bar waits behind the table";

    auto button = std::dynamic_pointer_cast<orv::UIButton>(home->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(button);
    button->simulateTap();
    frame.settle();
    EXPECT_TRUE(search->isActive());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(holdsBar());

    // The typed text goes to the field that has the focus, so the bar must accept it before any
    // typing.
    ASSERT_TRUE(bar->becomeFirstResponder());
    ASSERT_TRUE(orv::DeviceInput::typeText(bar->searchField(), "北京"));
    ASSERT_TRUE(orv::DeviceInput::pressReturn());
    // Both conditions are needed: the search status alone could be reached while the answer is
    // still on its way, and the lists would then be read too early.
    ASSERT_TRUE(until([&] { return search->searchStatus() == search->kSearch && !search->searchRequestLoading(); }));
    ASSERT_FALSE(search->mddArray().empty());
    // The row is picked through the table's delegate method. Section 0 holds the destinations and
    // section 1, used further down, the notes.
    search->tableViewDidSelectRowAtIndexPath(*search->searchResultsTableView(), {0, 0});
    frame.settle();
    EXPECT_EQ(topClass(), "VXRDestinationViewController");
    back();
    EXPECT_TRUE(search->isActive()) << "back from a pick, the search is still open";
    EXPECT_TRUE(nav->isNavigationBarHidden());

    // A picked note opens with the note in hand: nothing asks for it again by its id.
    ASSERT_FALSE(search->noteArray().empty());
    // Counts only those requests to the notes path whose type is "2", the ones that ask for notes
    // by id; the comparison adds 1 for a match and 0 otherwise. Other requests to the same path do
    // not disturb the check.
    auto byIds = [&] {
        size_t n = 0;
        for (const auto& request : service.requests("/nb/orvianta/travelnote.php")) n += request.param("type") == "2";
        return n;
    };
    const size_t askedByIds = byIds();
    search->tableViewDidSelectRowAtIndexPath(*search->searchResultsTableView(), {1, 0});
    frame.settle();
    auto note = std::dynamic_pointer_cast<orv::discovery::VXRTravelNoteBrowserController>(nav->topViewController());
    ASSERT_TRUE(note);
    // Both sides are brought to the common base pointer so that they can be compared. This checks
    // identity: the opened page holds the very object from the search list, not an equal copy.
    EXPECT_EQ(std::static_pointer_cast<orv::Object>(note->travelnoteItem()), search->noteArray()[0]);
    EXPECT_EQ(byIds(), askedByIds);
    // The note has to leave the stack before the cancel button is used, since the search bar
    // belongs to the home.
    back();

    bar->cancelButton()->simulateTap();
    frame.settle();
    EXPECT_FALSE(search->isActive());
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_FALSE(holdsBar());
}

}  // namespace
}  // namespace hometest
