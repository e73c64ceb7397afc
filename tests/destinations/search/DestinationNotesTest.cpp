// The travel notes of a destination: the first list screen on the shared list machinery, in a
// navigation stack, against the local service's sample content (12 notes of 北京, pages of 5).
#include <gtest/gtest.h>

#include "SearchFixture.h"
#include "destinations/search/VXRDestinationNotesViewController.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRTableStateCells.h"

namespace {

// The layer's screen, not the frame's stand-in of the same name.
using Notes = orv::destinations::VXRDestinationNotesViewController;
constexpr const char* kPath = "/nb/orvianta/travelnote.php";

class DestinationNotes : public searchtest::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        showStack();
    }
    std::shared_ptr<Notes> open(const std::string& id, const std::string& name) {
        auto screen = std::make_shared<Notes>()->initWithMddID(id, name);
        push(screen);
        return screen;
    }
    int64_t rows(const std::shared_ptr<Notes>& s) {
        return s->tableView()->numberOfRowsInSection(0);
    }
};

TEST_F(DestinationNotes, AFirstVisitFetchesThePagesAndAReturnRestoresTheOffset) {
    auto screen = open("10065", "北京");
    EXPECT_EQ(screen->title(), "北京");
    ASSERT_TRUE(until([&] { return rows(screen) == 6; }));  // five notes and the more row
    EXPECT_EQ(service.requestCount(kPath), 1u);
    EXPECT_EQ(sentParams(kPath), (orv::Json{{"type", "1"}, {"mddid", "10065"}, {"start", "0"}}));
    auto row = std::dynamic_pointer_cast<orv::views::VXRMDDNotesCell>(
        screen->tableView()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleView()->text(), "雪后故宫，一个人的紫禁城");
    EXPECT_EQ(row->picCountView()->text(), "2");
    EXPECT_EQ(row->lookCountView()->text(), "1200");
    // The cover comes from the service and fades in.
    ASSERT_TRUE(until([&] { return row->coverView()->image() && row->coverView()->image()->pixelSize().width == 212; }));
    EXPECT_EQ(events("travelnote_list_by_mdd").size(), 1u);

    // The more row loads the next page.
    Frame::settle();  // the list back at its top under the bar
    EXPECT_EQ(screen->tableView()->contentOffset().y, -64);
    screen->tableView()->tapRowAtIndexPath(orv::NSIndexPath{0, 5});
    ASSERT_TRUE(until([&] { return rows(screen) == 11; }));
    EXPECT_EQ(service.lastRequest(kPath).param("start"), "5");

    // Off to a note and back: the offset comes back, nothing is asked again.
    screen->tableView()->setContentOffset(orv::Point{0, 300});
    const auto tappedNote = screen->adapter()->listData()[2];
    ASSERT_EQ(std::dynamic_pointer_cast<orv::store::TravelNoteItem>(tappedNote)->id(), "30013");
    screen->tableView()->tapRowAtIndexPath(orv::NSIndexPath{0, 2});
    Frame::settle();
    auto note = std::dynamic_pointer_cast<VXRTravelNoteBrowserController>(nav->topViewController());
    ASSERT_TRUE(note);
    // The note opens with the row's item in hand, not by identifier.
    EXPECT_EQ(note->item(), tappedNote);
    EXPECT_TRUE(note->arguments().empty());
    EXPECT_EQ(screen->savedOffsetY(), 300);
    EXPECT_FALSE(screen->adapter());
    nav->popViewControllerAnimated(false);
    Frame::settle();
    ASSERT_TRUE(screen->adapter());
    EXPECT_EQ(screen->tableView()->contentOffset().y, 300);
    EXPECT_EQ(rows(screen), 11);
    EXPECT_EQ(service.requestCount(kPath), 2u);
    EXPECT_EQ(events("travelnote_list_by_mdd").size(), 1u);
}

TEST_F(DestinationNotes, ADestinationWithoutNotesSaysSoAfterEachRefresh) {
    service.on("", kPath, [](const orv::test::ServiceRequest&, orv::test::ServiceReply& reply) {
        reply.body = orv::Json{{"rc", 0}, {"rm", ""}, {"data", {{"list", orv::Json::array()}, {"has_more", 0}}}}.dump();
    });
    auto screen = open("99999", "");
    EXPECT_EQ(screen->title(), "游记列表");
    ASSERT_TRUE(until([&] { return !events("empty_travelnote_list_by_mdd").empty(); }));
    EXPECT_EQ(rows(screen), 1);
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath(orv::NSIndexPath{0, 0}), screen->adapter()->emptyCell());
    EXPECT_EQ(screen->adapter()->emptyCell()->state(), 1);

    service.setStatus(kPath, 500);
    screen->adapter()->requestRefresh();
    ASSERT_TRUE(until([&] { return events("empty_travelnote_list_by_mdd").size() == 2; }));
    EXPECT_EQ(screen->adapter()->emptyCell()->state(), 2);
}

}  // namespace
