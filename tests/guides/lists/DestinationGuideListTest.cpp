// The guides of a destination: the request it sends, its rows, the empty-list events and
// the way back from the reader.
#include <gtest/gtest.h>

#include "GuideListFixture.h"
#include "guides/lists/VXRBookListForMDDViewController.h"
#include "guides/reader/VXRCityChapterViewController.h"
#include "platform/ui/UILabel.h"
#include "platform/web/WebTestSupport.h"
#include "views/VXRTableStateCells.h"

namespace liststest {
namespace {

// Opens the list of one destination against the local service and counts its requests, so that a
// test can tell a new refresh from one that has already ended.
class DestinationGuideListTest : public GuideListFixture {
protected:
    // Pushes the screen and returns when its first refresh is over. Both arguments are optional;
    // without a title the screen falls back to its own.
    std::shared_ptr<VXRBookListForMDDViewController> open(const std::optional<std::string>& mddId,
                                                          const std::optional<std::string>& title) {
        auto screen = std::make_shared<VXRBookListForMDDViewController>()->initWithMddId(mddId, title);
        push(screen);
        // Not loading is also true of a screen that has yet to ask, so the wait needs a new
        // request on the count as well.
        spin([&] { return !screen->adapter()->isRefreshLoading() && service.requestCount(kPath) > requestsBefore; });
        settle();
        // Later waits compare against this count, so it must be taken again before each further
        // refresh that is waited for.
        requestsBefore = service.requestCount(kPath);
        return screen;
    }
    // Reads the titles from the cells on show. A row of another type, such as the empty-list row,
    // is skipped and not counted.
    std::vector<std::string> rowTitles(const VXRBookListForMDDViewController& screen) {
        std::vector<std::string> titles;
        auto table = screen.tableview();
        for (int64_t r = 0; r < table->numberOfRowsInSection(0); ++r)
            if (auto row = std::dynamic_pointer_cast<VXRBookListCell>(table->cellForRowAtIndexPath({0, r})))
                titles.push_back(row->bookItemData()->title());
        return titles;
    }
    static constexpr const char* kPath = "/nb/orvianta/book.php";
    size_t requestsBefore = 0;
};

// Opening the list records one list event and no empty event, as there are rows to show.
TEST_F(DestinationGuideListTest, ListsTheDestinationsGuidesWithLiveRows) {
    auto screen = open(std::string("10065"), std::string("北京"));
    EXPECT_EQ(sentParams(kPath), (orv::Json{{"type", "3"}, {"mddid", "10065"}, {"start", "0"}}));
    EXPECT_EQ(screen->title(), "北京");
    EXPECT_EQ(rowTitles(*screen), (std::vector<std::string>{"北京", "北京·胡同", "北京周边"}));
    EXPECT_EQ(eventCount("book_list_by_mdd"), 1u);
    EXPECT_EQ(eventCount("empty_book_list_by_mdd"), 0u);

    // The second row's button starts its guide; its row follows the download to the end.
    auto row = std::dynamic_pointer_cast<VXRBookListCell>(screen->tableview()->cellForRowAtIndexPath({0, 1}));
    // The row must be listening before the tap, or it would miss the notifications that carry it
    // to its final text.
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->isListening());
    row->btnClick();
    ASSERT_TRUE(waitStatus("107", BookStatusInstalled));
    settle();
    EXPECT_EQ(row->stateInfoLabel()->text(), "已离线");
    EXPECT_EQ(apptest::recordedEvents(*kit, "global_book_download").size(), 1u);
}

TEST_F(DestinationGuideListTest, EveryRefreshThatLeavesTheListEmptyRecordsOneEmptyEventAndSaysSo) {
    // The destination has no guides, and without a title the screen uses its default one.
    auto screen = open(std::string("99999"), std::nullopt);
    EXPECT_EQ(screen->title(), "攻略列表");
    EXPECT_EQ(eventCount("empty_book_list_by_mdd"), 1u);
    // The empty row's words and picture; a failure's own words give way to them again.
    auto expectEmptyRow = [&](const char* text, const char* picture) {
        auto row = std::dynamic_pointer_cast<orv::views::VXRTableEmptyCell>(
            screen->tableview()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(row);
        row->layoutIfNeeded();
        EXPECT_EQ(row->tipsLabelView()->text(), text);
        ASSERT_TRUE(row->tipsImageView()->image());
        EXPECT_EQ(row->tipsImageView()->image()->name(), picture);
    };
    // The first refresh succeeded with an empty list, so the neutral words and picture are
    // expected, not those of a failure.
    expectEmptyRow("暂无攻略", "none_down_book");
    // A pull, and a failed refresh, each record one more.
    screen->adapter()->requestRefresh();
    // requestsBefore still holds the count from open(), so one more request satisfies this wait.
    ASSERT_TRUE(spin([&] { return service.requestCount(kPath) > requestsBefore && !screen->adapter()->isRefreshLoading(); }));
    settle();
    EXPECT_EQ(eventCount("empty_book_list_by_mdd"), 2u);
    // From here the service refuses the request. The list stays empty, so the event is recorded
    // once more, but the row now shows the failure's words and picture.
    service.setStatus(kPath, 500);
    requestsBefore = service.requestCount(kPath);
    screen->adapter()->requestRefresh();
    ASSERT_TRUE(spin([&] { return service.requestCount(kPath) > requestsBefore && !screen->adapter()->isRefreshLoading(); }));
    settle();
    EXPECT_EQ(eventCount("empty_book_list_by_mdd"), 3u);
    expectEmptyRow("失败了,网络不给力啊!", "re_load");
    // The service answers normally again. A successful refresh must clear the failure's words even
    // though the list is still empty.
    service.clearBehaviours(kPath);
    requestsBefore = service.requestCount(kPath);
    screen->adapter()->requestRefresh();
    ASSERT_TRUE(spin([&] { return service.requestCount(kPath) > requestsBefore && !screen->adapter()->isRefreshLoading(); }));
    settle();
    expectEmptyRow("暂无攻略", "none_down_book");
}

// The screen gives up its adapter when it is covered and has one again on return, so an adapter
// pointer kept across a push must not be relied on.
TEST_F(DestinationGuideListTest, RowsStopListeningWhileAnotherScreenIsOnTopAndComeBackWithoutARequest) {
    auto screen = open(std::string("10065"), std::string("北京"));
    auto row = std::dynamic_pointer_cast<VXRBookListCell>(screen->tableview()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    auto other = std::make_shared<orv::app::VXRBaseViewController>();
    push(other);
    EXPECT_EQ(screen->adapter(), nullptr);
    nav->popViewControllerAnimated(false);
    settle();
    ASSERT_NE(screen->adapter(), nullptr);
    // The three rows come back from data the screen still holds: no further request is sent and
    // the list event is not recorded a second time.
    EXPECT_EQ(service.requestCount(kPath), requestsBefore);
    EXPECT_EQ(eventCount("book_list_by_mdd"), 1u);
    EXPECT_EQ(rowTitles(*screen).size(), 3u);
}

TEST_F(DestinationGuideListTest, ATapOnARowOpensItsGuideInTheReader) {
    // The reader shows its chapter in a web view, so the web engine is started before the tap.
    ASSERT_TRUE(orv::webtest::startEngine());
    auto screen = open(std::string("10065"), std::string("北京"));
    screen->tableview()->tapRowAtIndexPath({0, 2});
    settle();
    auto reader = std::dynamic_pointer_cast<VXRCityChapterViewController>(nav->topViewController());
    ASSERT_TRUE(reader);
    // Row 2 is the third guide of the destination. Its id must reach the reader, which shows that
    // the tap took the right row and not just some row.
    EXPECT_EQ(reader->bookID(), "108");
}

}  // namespace
}  // namespace liststest
