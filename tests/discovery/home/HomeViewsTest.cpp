// The daily travel notes (the note of the day, the panel that a pan releases by its velocity,
// the date tiles and the rows' texts), the top-list entries and their group, and the topic
// page indicator.
#include <gtest/gtest.h>

#include "HomeFixture.h"
#include "discovery/home/VXRHomeTopList.h"
#include "discovery/home/VXRTopicPager.h"
#include "discovery/home/VXRTravelNoteDailyController.h"
#include "platform/foundation/Calendar.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "views/VXRLoadingView.h"

namespace hometest {
namespace {

using namespace orv::discovery;

// Both dates are strings of seconds since 1970, and "0" stands for no date. No banner image is
// given, so a row that shows this note falls back to its placeholder.
std::shared_ptr<orv::store::TravelNoteItem> note(const std::string& title, const std::string& ctime,
                                                 const std::string& usingDate) {
    return orv::store::BaseItem::withDictionary<orv::store::TravelNoteItem>(
        {{"id", "1"}, {"title", title}, {"ctime", ctime}, {"using_date", usingDate}, {"user", {{"name", "行者"}}}});
}

// A pan on the screen's view: down at `from`, moved by `dy` in steps, let go.
void pan(orv::UIView& view, orv::Point from, double dy, bool pauseBeforeLift) {
    // The view must be owned by a shared pointer, because shared_from_this() throws otherwise.
    auto touch = orv::DeviceInput::touchDown(std::static_pointer_cast<orv::UIView>(view.shared_from_this()), from);
    // A fatal assertion leaves only this helper, so the calling test runs on and fails at its next
    // check of the panel.
    ASSERT_TRUE(touch);
    // The clock advances 16 ms before each move, which gives the gesture a velocity to measure.
    // With dy = -12 the finger moves 2.4 points per step, 12 points in 80 ms, or about 150 points
    // per second upwards.
    for (int i = 1; i <= 5; ++i) {
        orv::RunLoop::main().advance(0.016);
        orv::DeviceInput::touchMove(touch, orv::Point{from.x, from.y + dy * i / 5});
    }
    // The last move repeats the final position after 0.3 s. The finger has then covered the same
    // distance, but its latest movement is zero, so only the velocity at the release differs from
    // a pan without the pause.
    if (pauseBeforeLift) {
        orv::RunLoop::main().advance(0.3);
        orv::DeviceInput::touchMove(touch, orv::Point{from.x, from.y + dy});
    }
    orv::DeviceInput::touchUp(touch);
}

// The views alone: the item classes registered (their fields read through them), the virtual
// clock for the animations.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        // Items read their fields through the registered classes, so this must run before note()
        // or topList() builds one.
        orv::store::orv_store_registerAll();
        orv::RunLoop::main().setVirtualClock(true);
    }
    // The default time zone is shared by the whole process. Resetting it here, not at the end of
    // the test that sets it, also covers a test that a fatal assertion ends early.
    void TearDown() override { orv::TimeZone::setDefaultTimeZone(std::nullopt); }
};

class DailyNotes : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        screen = std::make_shared<VXRTravelNoteDailyController>();
        // A plain screen serves as the root, so the daily notes are pushed on top of it with the
        // navigation bar in place, which the panel hides and shows.
        showInNavigation(std::make_shared<orv::app::VXRBaseViewController>());
        nav->pushViewController(screen, false);
        frame.settle();
    }
    // The panel's top edge tells its state: 20 when open, the screen height less 51 when closed.
    // On a screen 480 points high, closed would be 429.
    double panelY() const { return screen->bottomView()->frame().origin.y; }
    std::shared_ptr<VXRTravelNoteDailyController> screen;
};

TEST_F(DailyNotes, TheNoteOfTheDayIsTheFirstRecommendedNote) {
    auto table = screen->tableView();
    // The rows and the card for the note of the day are both awaited, as the checks below read
    // from each of them.
    ASSERT_TRUE(until([&] { return table->numberOfRowsInSection(0) > 1 && screen->dailyView()->item(); }));
    auto model = orv::store::ListTravelNoteModel::managedModelInstance();
    // The expected note is taken from the model's own recommended list, so the test does not
    // depend on a fixed id in the sample content.
    const auto first = model->listModelItemForDataId(model->dataIdOfRecommend()).front();
    EXPECT_EQ(screen->dailyView()->item()->id(), first->stringForKey("id").value_or(""));
    EXPECT_EQ(screen->title(), "每日游记");
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 179);
    auto row = std::dynamic_pointer_cast<DailyTravelNoteCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->item()->id(), screen->dailyView()->item()->id()) << "the first row is the note of the day";
    // White texts on the backdrop over a loaded banner.
    ASSERT_FALSE(row->item()->img_banner().empty());
    // The backdrop stays hidden until the banner picture has loaded, and the texts are white only
    // over it, so the colours are read after this wait.
    ASSERT_TRUE(until([&] { return !row->imgvDescBg()->isHidden(); }));
    for (const auto& label : {row->labelTitle(), row->labelBy(), row->labelAuthor(), row->labelDate()})
        EXPECT_EQ(label->textColor(), orv::UIColor::colorWithRGB(0xFFFFFF)) << label->text();
}

// Without a note of the day a failed refresh says so on the card, and a tap there asks again.
TEST_F(HomeFixture, AFailedDailyNoteShowsItsFailureAndATapAsksAgain) {
    const std::string path = "/nb/orvianta/travelnote.php";
    // The failure is set before the screen exists, so its first request already meets it. That is
    // why this test uses HomeFixture: the set-up of DailyNotes would have shown the screen while
    // the service still answered normally.
    service.setStatus(path, 500);
    auto screen = std::make_shared<VXRTravelNoteDailyController>();
    showInNavigation(std::make_shared<orv::app::VXRBaseViewController>());
    nav->pushViewController(screen, false);
    auto first = screen->firstNoteButton();
    ASSERT_TRUE(first);
    // The failure is drawn as a reload button on the first note's button, and its presence is the
    // sign that the request has failed.
    ASSERT_TRUE(until([&] { return orv::views::errReloadButton(*first) != nullptr; }));
    EXPECT_FALSE(screen->dailyView()->item());
    // Nothing of a note stays behind the failure: no empty date badge, no byline clock.
    EXPECT_TRUE(screen->dailyView()->usingDateView()->isHidden());
    EXPECT_TRUE(screen->dailyView()->imgvIconClock()->isHidden());
    bool told = false;
    // The message is searched for by its text among the direct subviews of the screen's view; a
    // label nested deeper would not be found.
    for (const auto& sub : screen->view()->subviews())
        if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) told = told || label->text() == "失败了,网络不给力啊!";
    EXPECT_TRUE(told);

    // The service answers normally again from here. The count is taken after that and before the
    // tap, so the sum below proves that the tap sent exactly one request.
    service.clearBehaviours(path);
    const size_t before = requests(path);
    orv::views::errReloadButton(*first)->simulateTap();
    // The reload button goes at once with the tap, before any answer has come; the last check of
    // the test makes sure that it has not returned.
    EXPECT_FALSE(orv::views::errReloadButton(*first));
    ASSERT_TRUE(until([&] { return screen->dailyView()->item() != nullptr; }));
    // The clock that the failure had hidden comes back with the note.
    EXPECT_FALSE(screen->dailyView()->imgvIconClock()->isHidden());
    EXPECT_EQ(requests(path), before + 1);
    EXPECT_FALSE(orv::views::errReloadButton(*first));
}

TEST_F(DailyNotes, ThePanelFollowsThePanAndTheVelocityAtTheReleaseDecides) {
    // The positions are worked out from the real screen height, so the test holds for any screen
    // size.
    const double h = orv::UIScreen::mainScreen().bounds().size.height;
    EXPECT_EQ(panelY(), h - 51);
    EXPECT_FALSE(screen->isExpand());
    // A few points up, still moving: it opens.
    pan(*screen->view(), orv::Point{160, 300}, -12, false);
    frame.settle();
    // A way of only 12 points is enough to open the panel. The next pan covers 80 points in the
    // same direction and still closes it, so distance does not decide.
    EXPECT_EQ(panelY(), 20);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    // Moved up and held still before the lift: no upward velocity, so it closes.
    pan(*screen->view(), orv::Point{160, 300}, -80, true);
    frame.settle();
    EXPECT_EQ(panelY(), h - 51);
    EXPECT_FALSE(nav->isNavigationBarHidden());

    // The bar toggles; its label stays while the arrow turns.
    screen->buttonMoreClicked();
    frame.settle();
    EXPECT_TRUE(screen->isExpand());
    EXPECT_EQ(screen->bottomLabelMore()->text(), "更多游记");
    // A default-constructed transform is the identity, so being different from it means that the
    // arrow has turned. The shadow is fully transparent while the panel is open.
    EXPECT_NE(screen->bottomImgvArrow()->transform(), orv::AffineTransform{});
    EXPECT_EQ(screen->bottomImgvShadow()->alpha(), 0);
}

TEST_F(Views, DateTilesAndDailyNoteTexts) {
    // A fixed zone makes the expected dates independent of the machine. The timestamp 1394251200
    // used below is 04:00 UTC on 8 March 2014, which is noon at eight hours east.
    orv::TimeZone::setDefaultTimeZone(orv::TimeZone::forSecondsFromGMT(8 * 3600));
    DateViewSmall tile;
    // 2014-03-08 12:00 in the device's zone.
    tile.setDate(orv::Calendar::currentCalendar().dateFromComponents({2014, 3, 8, 12}));
    EXPECT_EQ(tile.labelYear()->text(), "2014");
    EXPECT_EQ(tile.labelMonth()->text(), "三月");
    EXPECT_EQ(tile.labelDay()->text(), "8");
    // The same tile is cleared after showing a date, because a reused tile must not keep the month
    // of the note before.
    tile.setDate(std::nullopt);
    EXPECT_EQ(tile.labelMonth()->text(), "");

    auto row = DailyTravelNoteCell::createNewView();
    // With "0" for both dates the row writes a phrase for "some day" as its date text, while its
    // date tile stays empty.
    row->setItem(note("短标题", "0", "0"));
    EXPECT_EQ(row->labelDate()->text(), "某一天");
    // Without a banner the pale placeholder shows, without a backdrop: the texts are dark.
    EXPECT_TRUE(row->imgvDescBg()->isHidden());
    for (const auto& label : {row->labelTitle(), row->labelBy(), row->labelAuthor(), row->labelDate()})
        EXPECT_EQ(label->textColor(), orv::UIColor::colorWithRGB(0x606060)) << label->text();
    EXPECT_EQ(row->usingDateView()->labelYear()->text(), "");
    // A short title starts at 14 and the long one further down at 4, so the title moves up as it
    // takes more lines. The byline is placed from the title's bottom edge with a gap of 6, not at
    // a fixed height.
    EXPECT_EQ(row->labelTitle()->frame().origin.y, 14);
    EXPECT_EQ(row->labelBy()->frame().origin.y, row->labelTitle()->frame().origin.y +
                                                    row->labelTitle()->frame().size.height + 6);
    row->setItem(note("一个很长很长的标题，长到要折成两行甚至三行才能放得下的游记标题", "1394251200", "1394251200"));
    EXPECT_EQ(row->labelTitle()->frame().origin.y, 4);
    EXPECT_EQ(row->labelDate()->text(), "2014.03.08");
    EXPECT_EQ(row->usingDateView()->labelMonth()->text(), "三月");

    auto daily = TravelNoteDailyView::createNewView();
    // The same "0" gives an empty date text here, unlike in the row above, which shows its phrase.
    daily->setItem(note("标题", "0", "0"));
    EXPECT_EQ(daily->labelDate()->text(), "") << "no date text on the note of the day";
}

// ---- Top lists ------------------------------------------------------------------------------

std::shared_ptr<orv::store::TopListItem> topList(const std::string& id, size_t children) {
    // A child's title is the list's id and its index, so "b-1" is the second child of list b. With
    // zero children the nodes are still an array, only an empty one.
    orv::Json nodes = orv::Json::array();
    for (size_t i = 0; i < children; ++i) nodes.push_back({{"img", ""}, {"title", id + "-" + std::to_string(i)}});
    return orv::store::BaseItem::withDictionary<orv::store::TopListItem>(
        {{"id", id}, {"title", "榜单" + id}, {"subtitle", "副标题"}, {"icon", ""}, {"nodes", nodes}});
}

struct GroupDelegate : VXRHomeTopListGroupViewDelegate {
    // Only the child callback is declared as supported. The group asks before it calls, which is
    // why a tap on a list's title leaves no trace in this delegate.
    bool respondsToDidSelectChildItem() const override { return true; }
    void homeTopListGroupViewDidSelectChildItem(VXRHomeTopListGroupView&,
                                                const std::shared_ptr<orv::store::TopListChildItem>& c) override {
        // A null child is noted as an empty title, so an unexpected call still shows in the list.
        children.push_back(c ? c->title() : "");
    }
    std::vector<std::string> children;
};

TEST_F(Views, TopListEntriesStack166ApartRankedOneToThreeAndForwardTaps) {
    auto group = std::make_shared<VXRHomeTopListGroupView>(orv::makeRect(0, 0, 320, 0));
    group->setItems({topList("a", 3), topList("b", 2), topList("c", 1)});
    ASSERT_EQ(group->cells().size(), 3u);
    // The lists stand at 0, 166 and 332, and three of them add up to the 498 points that
    // sizeThatFits() returns. The width asked for, 123, comes back unchanged.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(group->cells()[i]->frame().origin.y, 166.0 * i) << i;
    EXPECT_EQ(group->sizeThatFits({123, 0}), (orv::Size{123, 498}));

    // This is a plain reference to a view that the group owns, so it must not be used after the
    // group's items are replaced at the end of the test.
    auto& second = *group->cells()[1];
    second.layoutIfNeeded();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The rank label is found by its tag, independent of its place among the button's
        // subviews.
        auto rank = std::dynamic_pointer_cast<orv::UILabel>(second.btnViews()[i]->viewWithTag(VXRHomeTopListCell::kRankTag));
        ASSERT_TRUE(rank);
        EXPECT_EQ(rank->text(), std::to_string(i + 1));
        // List b has two children for three buttons. The third button still carries its rank, but
        // it is transparent and takes no touches.
        EXPECT_EQ(second.btnViews()[i]->alpha(), i < 2 ? 1 : 0);
        EXPECT_EQ(second.btnViews()[i]->isUserInteractionEnabled(), i < 2);
    }
    const size_t views = second.btnViews()[0]->subviews().size();
    // Ranking a button that already has its badge must reuse the existing views. If it added new
    // ones, each further call would stack another badge and number on the button.
    VXRHomeTopListCell::showPosition(7, *second.btnViews()[0]);
    EXPECT_EQ(second.btnViews()[0]->subviews().size(), views) << "the badge and number are added once";

    auto delegate = std::make_shared<GroupDelegate>();
    // The delegate is set after the cells were built and must still receive their taps.
    group->setDelegate(delegate);
    second.btnViews()[1]->simulateTap();
    second.titleBtn()->simulateTap();  // the delegate does not take items: skipped
    EXPECT_EQ(delegate->children, std::vector<std::string>{"b-1"});

    group->setItems({});
    EXPECT_TRUE(group->cells().empty());
    EXPECT_EQ(group->sizeThatFits({320, 0}).height, 0);
    EXPECT_TRUE(group->subviews().empty());
}

// ---- Topic page indicator -----------------------------------------------------------------

struct Titles : VXRTopicPageIndicatorDataSource {
    // A test can change the count at any time, but the indicator takes it over only when it
    // reloads.
    uint32_t count = 5;
    uint32_t countOfIndicator(VXRTopicPageIndicatorView&) override { return count; }
    std::string topicPageIndicatorViewTitleForIndicatorIndex(VXRTopicPageIndicatorView&, uint32_t i) override {
        return "专题" + std::to_string(i);
    }
};

TEST_F(Views, TopicDotsStandSixApartAndTheBubbleSlidesBeforeTheDotLights) {
    auto view = std::make_shared<VXRTopicPageIndicatorView>(orv::makeRect(0, 0, 320, 40));
    auto titles = std::make_shared<Titles>();
    // Setting the data source is enough to build the dots; no reload is called here.
    view->setDataSource(titles);
    ASSERT_EQ(view->indicators().size(), 5u);
    // The dots stand at x 18, 24, 30, 36 and 42, and the bubble starts at the x of the first one.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(view->indicators()[i]->frame().origin, (orv::Point{18.0 + 6 * i, 32}));
    EXPECT_EQ(view->titleView()->frame().size.height, 30);
    EXPECT_EQ(view->titleView()->frame().origin, (orv::Point{18, 0}));
    EXPECT_TRUE(view->indicators()[0]->highlighted());

    // Dot 3 is at 18 + 6 * 3 = 36. The bubble's frame has that x as soon as the slide begins,
    // while the highlight waits until the slide has ended.
    view->setHilightIndex(3);
    view->layoutIfNeeded();
    EXPECT_FALSE(view->indicators()[3]->highlighted()) << "lit only when the bubble arrives";
    EXPECT_EQ(view->titleView()->frame().origin.x, 36);
    // The clock moves past the end of the slide and the remaining work is run, after which the
    // highlight has passed from dot 0 to dot 3 and the title has changed.
    orv::RunLoop::main().advance(0.11);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(view->indicators()[3]->highlighted());
    EXPECT_FALSE(view->indicators()[0]->highlighted());
    EXPECT_EQ(view->titleLabel()->text(), "专题3");

    // The index is still 3 from the slide above, which two dots do not have, so the reload has to
    // bring it down to 1. With a count of zero there is no valid index, and the views are removed
    // altogether.
    titles->count = 2;
    view->reload();
    EXPECT_EQ(view->hilightIndex(), 1u) << "a smaller count moves the index to the last dot";
    titles->count = 0;
    view->reload();
    EXPECT_TRUE(view->subviews().empty());
}

// The bubble grows with a long title between its ends: its point stays at its size, over the
// lit dot, and the orange runs along under the whole title.
TEST_F(Views, TheTopicBubbleStretchesAlongItsTitleKeepingItsPointOverTheDot) {
    // Only the title is replaced; the count of five is inherited, so dot 0 is lit and the bubble
    // stands over it.
    struct LongTitle : Titles {
        std::string topicPageIndicatorViewTitleForIndicatorIndex(VXRTopicPageIndicatorView&, uint32_t) override {
            return "一个标题很长很长很长的专题";
        }
    };
    auto view = std::make_shared<VXRTopicPageIndicatorView>(orv::makeRect(0, 0, 320, 40));
    auto titles = std::make_shared<LongTitle>();
    view->setDataSource(titles);
    const orv::Rect bubble = view->titleView()->frame();
    // The bubble must be clearly wider than its picture, over 160 points, or the drawing checks
    // below would say nothing about stretching.
    ASSERT_GT(bubble.size.width, 4 * 40) << "the picture is 40 points wide";
    // At a scale of 1 a pixel is a point, so the positions below can be given in points.
    auto drawn = orv::renderView(*view, 1);
    ASSERT_TRUE(drawn);
    // Here x counts from the bubble's left edge and y from the top of the view. Any paint at all
    // counts as a hit; the colour itself is not compared.
    auto orange = [&](double x, double y) {
        return orv::RenderedImage::alphaOf(drawn->pixel(int32_t(bubble.origin.x + x), int32_t(y))) > 0;
    };
    // The point, below the body (22 points high), over the dot's middle and nowhere else.
    EXPECT_TRUE(orange(2, 24));
    EXPECT_FALSE(orange(10, 24));
    EXPECT_FALSE(orange(bubble.size.width - 3, 24));
    // The body under the title, to the bubble's end.
    for (double x : {2.0, bubble.size.width / 2, bubble.size.width - 3}) EXPECT_TRUE(orange(x, 11)) << x;
}

}  // namespace
}  // namespace hometest
