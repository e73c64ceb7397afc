// The comments screen of a place in a navigation stack, against the local service: 25 comments
// of 故宫 in pages of 10, fetched as the loading row comes into view, without duplicates when the
// screen shows again; replies for other places and failed pages; the travel-note line, photo
// taps and the right swipe.
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/JsonValue.h"

#include "PlaceScreenFixture.h"
#include "places/VXRCommentViewController.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UITableView.h"
#include "store/items/PoiItem.h"

using namespace orv::places;
using namespace orv::app;

namespace {

// Requests are counted and replies scripted by this path, so other traffic of the screens does not
// disturb the numbers.
constexpr const char* kPath = "/nb/orvianta/poi_comment.php";

// Runs the real screen inside the fixture's navigation stack. Section 0 of its table holds the
// comments and section 1 the single loading row, which the helpers below rely on.
class CommentsScreen : public placestest::PlaceScreenTest {
protected:
    // Returns before the first page has arrived, so callers wait on the screen's state. The count
    // is the place's own number of comments, against which the screen can tell that it holds them
    // all.
    std::shared_ptr<VXRCommentViewController> open(const std::string& poiId, const std::string& count) {
        auto place = orv::store::BaseItem::withDictionary<orv::store::PoiItem>(
            orv::Json{{"id", poiId}, {"name", "故宫博物院"}, {"num_comment", count}});
        auto screen = std::make_shared<VXRCommentViewController>()->initWithItem(place);
        push(screen);
        return screen;
    }
    // Layout runs first so that the content size covers the newest rows. The floor of -64 is the
    // resting offset under the bar: content of 50 in bounds of 500 would otherwise give -450.
    static void toBottom(VXRCommentViewController& screen) {
        const auto& table = screen.tableView();
        table->layoutIfNeeded();
        table->setContentOffset(
            orv::Point{0, std::max(-64.0, table->contentSize().height - table->bounds().size.height)});
    }
    static double loadingRowHeight(VXRCommentViewController& screen) {
        return screen.tableViewHeightForRowAtIndexPath(*screen.tableView(), orv::NSIndexPath{1, 0});
    }
    // A set drops repeated ids, so its size equals the number of items only when no comment is
    // held twice.
    static std::set<std::string> ids(const VXRCommentViewController& screen) {
        std::set<std::string> out;
        for (const auto& item : screen.items()) out.insert(item->id());
        return out;
    }

};

TEST_F(CommentsScreen, PagesComeAsTheLoadingRowShowsUntilAllAreHeldAndNeverTwice) {
    auto screen = open(orv::test::kCommentedPlace, "25");
    EXPECT_EQ(screen->title(), "Kesties评价");
    ASSERT_TRUE(until([&] { return screen->items().size() == 10; }));
    EXPECT_EQ(service.requestCount(kPath), 1u);
    EXPECT_EQ(sentParams(kPath), (orv::Json{{"poi_id", "5024"}, {"start", "0"}}));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 10);
    EXPECT_EQ(loadingRowHeight(*screen), 50);
    EXPECT_EQ(screen->tableView()->contentInset().top, 64);
    EXPECT_EQ(screen->tableView()->contentOffset().y, -64);  // the first comment under the bar

    toBottom(*screen);
    // Scrolling alone starts the load, before the run loop turns, which is why the second scroll
    // already finds the screen busy.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_EQ(screen->loadingCell()->textLabel()->text(), "加载中...");
    toBottom(*screen);  // a second scroll while the page is on its way asks nothing more
    ASSERT_TRUE(until([&] { return screen->items().size() == 20; }));
    EXPECT_EQ(service.requestCount(kPath), 2u);
    // The start is the number of comments held, so the second page begins at 10.
    EXPECT_EQ(service.lastRequest(kPath).param("start"), "10");
    EXPECT_EQ(screen->loadingCell()->textLabel()->text(), "加载更多");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 20);

    toBottom(*screen);
    // The last page brings only 5. With 25 held the loading row keeps its place in the table but
    // shrinks to height 0.
    ASSERT_TRUE(until([&] { return screen->items().size() == 25; }));
    EXPECT_EQ(service.requestCount(kPath), 3u);
    EXPECT_TRUE(screen->loadFinish());
    EXPECT_EQ(loadingRowHeight(*screen), 0);
    toBottom(*screen);
    // There is no event to wait for when nothing should be sent, so settling gives an unwanted
    // request time to reach the service and be counted.
    Frame::settle();
    EXPECT_EQ(service.requestCount(kPath), 3u);
    EXPECT_EQ(ids(*screen).size(), 25u);

    // A row is its comment's height + 2; the one with five photos shows three.
    auto cell = std::dynamic_pointer_cast<VXRCommentViewControllerCell>(
        screen->tableView()->cellForRowAtIndexPath(orv::NSIndexPath{0, 2}));
    // The table returns a cell only for a row on screen, and after scrolling to the bottom row 2
    // may be out of view. The scroll is not animated, so the cell can be fetched at once.
    if (!cell) {
        screen->tableView()->scrollToRowAtIndexPath(orv::NSIndexPath{0, 2}, orv::UITableViewScrollPosition::Top, false);
        cell = std::dynamic_pointer_cast<VXRCommentViewControllerCell>(
            screen->tableView()->cellForRowAtIndexPath(orv::NSIndexPath{0, 2}));
    }
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size.height, cell->commentView()->frame().size.height + 2);
    size_t thumbs = 0;
    for (const auto& button : cell->commentView()->imageButtons()) thumbs += !button->isHidden();
    EXPECT_EQ(thumbs, 3u);

    // Away and back: the first page again replaces the list instead of adding to it.
    auto other = std::make_shared<VXRDiscoveryViewController>();
    nav->pushViewControllerWithTrigger(screen->triggerAtPoint(std::nullopt, nullptr), other, false);
    Frame::settle();
    nav->popViewControllerAnimated(false);
    Frame::settle();
    // The service counts a request when it arrives, before the screen has its reply, so the wait
    // also asks that loading has ended.
    ASSERT_TRUE(until([&] { return service.requestCount(kPath) == 4 && !screen->isLoading(); }));
    EXPECT_EQ(screen->items().size(), 10u);
    EXPECT_EQ(ids(*screen).size(), 10u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 10);
    // With 10 of 25 held again, the finished state has to be reset or the later pages could never
    // be fetched.
    EXPECT_FALSE(screen->loadFinish());
}

TEST_F(CommentsScreen, OtherPlacesRepliesAndFailedPagesChangeNothing) {
    auto screen = open(orv::test::kCommentedPlace, "25");
    ASSERT_TRUE(until([&] { return screen->items().size() == 10; }));

    // The request for the other place goes through the model's shared instance, not through the
    // screen, so its reply has to be told apart by place.
    auto model = ListPoiCommentsModel::managedModelInstance();
    model->requestGetMore(model->argParamsOfPoiId("6101"));
    ASSERT_TRUE(until([&] { return service.requestCount(kPath) == 2; }));
    // The count only says that the request arrived. Settling lets its reply be delivered;
    // otherwise an unchanged list would prove nothing.
    Frame::settle();
    EXPECT_EQ(screen->items().size(), 10u);
    EXPECT_EQ(screen->items().front()->id(), "71001");

    service.setStatus(kPath, 500);
    toBottom(*screen);
    // A failure must end the loading state too, or the row could not offer the retry.
    ASSERT_TRUE(until([&] { return service.requestCount(kPath) == 3 && !screen->isLoading(); }));
    EXPECT_EQ(screen->items().size(), 10u);
    // The failed page is said in the loading row, whose tap asks for it again.
    EXPECT_EQ(screen->loadingCell()->textLabel()->text(), "失败了,网络不给力啊! 点击重试");
    EXPECT_EQ(loadingRowHeight(*screen), 50);
    // The scripted failure is lifted before the row is selected, so the retry meets the normal
    // reply.
    service.clearBehaviours(kPath);
    screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), orv::NSIndexPath{1, 0});
    ASSERT_TRUE(until([&] { return screen->items().size() == 20; }));
    // The failed page did not move the start: it is still 10, so no comments are skipped.
    EXPECT_EQ(service.lastRequest(kPath).param("start"), "10");
    EXPECT_EQ(screen->loadingCell()->textLabel()->text(), "加载更多");

    // A place without comments says so once its empty first page is in.
    service.setRawBody(kPath, R"({"rc":0,"rm":"","data":{"list":[],"has_more":0}})", "application/json");
    auto empty = open("99999", "0");
    ASSERT_TRUE(until([&] { return !empty->isLoading(); }));
    // The row keeps its height of 50 although nothing is left to load, because here it carries the
    // message; after a full list it is 0.
    EXPECT_EQ(loadingRowHeight(*empty), 50);
    EXPECT_EQ(empty->loadingCell()->textLabel()->text(), "暂无评价");
}

TEST_F(CommentsScreen, TheNoteLineOpensTheNoteAPhotoIsRecordedAndARightSwipeGoesBack) {
    auto screen = open(orv::test::kCommentedPlace, "25");
    ASSERT_TRUE(until([&] { return screen->items().size() == 10; }));
    auto cell = std::dynamic_pointer_cast<VXRCommentViewControllerCell>(
        screen->tableView()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}));
    ASSERT_TRUE(cell);

    // The recorded index counts from 0, so the second thumbnail is "1".
    cell->commentView()->imageButtons()[1]->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    auto photos = frame.events("open_poi_comment_image");
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0]["index"], "1");
    EXPECT_EQ(photos[0]["name"], "故宫博物院");
    Frame::settle();
    // The full-screen photo lies over the screen and has to be closed, and its animation settled,
    // before a real touch can reach the note line.
    cell->commentView()->originimageClick();
    Frame::settle();

    ASSERT_TRUE(orv::DeviceInput::tapView(cell->commentView()->noteNameButton()));
    Frame::settle();
    auto note = std::dynamic_pointer_cast<VXRTravelNoteBrowserController>(nav->topViewController());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->argument(0), "31001");
    // The note is popped first, so that the swipe acts on the comments screen and leaves only the
    // root in the stack.
    nav->popViewControllerAnimated(false);
    Frame::settle();

    ASSERT_TRUE(orv::DeviceInput::swipeView(screen->view(), orv::Point{120, 0}));
    Frame::settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), root);
}

}  // namespace
