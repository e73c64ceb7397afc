// The message centre screen over the local service's messages: newest first without the user's
// own feedback, the fallback title, the unread dot and the arrow, a tap that marks read and
// opens the message's screen, and the offset kept when the user comes back.
#include "platform/foundation/JsonValue.h"

#include "account/messages/VXRMessageCenterViewController.h"
#include "account/screens/AccountTabsFixture.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "sdk/message/MSMessage.h"
#include "views/VXRTableStateCells.h"

using namespace orv::account;
using orv::Json;

namespace {

// Builds a service record whose last fields depend on the type: url goes into system messages and
// from_user into feedback. A url given for a feedback message is dropped.
Json message(const std::string& id, const std::string& type, const std::string& title, const std::string& text,
             const std::string& timestamp, const std::string& url = "", bool fromUser = false) {
    Json m{{"msg_id", id}, {"msg_type", type}, {"msg_title", title}, {"msg_content", text},
           {"msg_icon", ""}, {"timestamp", timestamp}};
    if (type == "system") m["url"] = url;
    if (type == "feedback") m["from_user"] = fromUser;
    return m;
}

// Opens the screen on what the test has put into the local service, then reads the result from the
// adapter's list, the cells or the message centre's unread count.
class MessageCenterScreen : public accounttest::AccountTabsTest {
protected:
    // Waits for the adapter to exist, for its request to end and for the refresh to finish. A
    // failed pull ends the wait as well, which the failure test relies on. Messages and failures
    // have to be set up before this call.
    void open() {
        screen = std::make_shared<VXRMessageCenterViewController>()->init();
        push(screen);
        ASSERT_TRUE(spin([&] { return screen->tableAdapter() && !screen->tableAdapter()->currentRequest() &&
                                      !screen->tableAdapter()->isRefreshLoading(); }));
        settle();
    }
    // Lays the table out first, so the rows for the current data and offset have their cells.
    // Gives null when the row shows another kind of cell, such as the empty row's.
    std::shared_ptr<VXRMessageCenterCell> cell(int64_t row) {
        screen->tableview()->layoutIfNeeded();
        return std::dynamic_pointer_cast<VXRMessageCenterCell>(
            screen->tableview()->cellForRowAtIndexPath(orv::NSIndexPath{0, row}));
    }
    // Reads the adapter's list and not the cells, so rows outside the visible part count too.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const auto& object : screen->tableAdapter()->listData())
            out.push_back(std::dynamic_pointer_cast<orv::sdk::MSMessage>(object)->msgTitle());
        return out;
    }
    std::shared_ptr<VXRMessageCenterViewController> screen;
};

TEST_F(MessageCenterScreen, FirstAppearancePullsAndListsNewestFirstWithoutTheUsersOwnFeedback) {
    // Listed by time, newest first, these are 4, 3, 2, 1. Number 2 is the user's own and drops
    // out, and number 3 has no title and takes the fallback, which leaves the three titles
    // expected below.
    messages->setMessages(Json::array({
        message("1", "system", "欢迎", "第一条", "1386000000"),
        message("2", "feedback", "", "我的意见", "1386000100", "", true),
        message("3", "feedback", "", "感谢反馈", "1386000200"),
        message("4", "system", "新功能", "第三条", "1386000300", "orvianta://msgcenter"),
    }));
    open();
    EXPECT_EQ(screen->title(), "消息");
    EXPECT_EQ(titles(), (std::vector<std::string>{"新功能", "系统消息", "欢迎"}));

    auto newest = cell(0);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->titleLabel()->text(), "新功能");
    EXPECT_FALSE(newest->unreadView()->isHidden());
    EXPECT_FALSE(newest->arrowView()->isHidden());
    EXPECT_DOUBLE_EQ(newest->titleLabel()->frame().origin.x, 50);
    // The time follows the title, the dot the time, each 11 points on.
    const auto& title = newest->titleLabel()->frame();
    const auto& time = newest->timeLabel()->frame();
    EXPECT_DOUBLE_EQ(time.origin.x, title.origin.x + title.size.width + 11);
    EXPECT_DOUBLE_EQ(newest->unreadView()->frame().origin.x, time.origin.x + time.size.width + 11);
    // Compares the length alone, because the day depends on the machine's time zone: 1386000300 is
    // 2 December 2013, 16:05 in UTC, but already 3 December in UTC+8.
    EXPECT_EQ(newest->timeLabel()->text().size(), std::string("2013.12.03").size());
    // A message without URL shows no arrow.
    EXPECT_TRUE(cell(2)->arrowView()->isHidden());
}

TEST_F(MessageCenterScreen, RowHeightIsTheTextHeightPlus62) {
    // Three texts cover the cases: none at all, which adds no height, one line, and words long
    // enough to need several lines.
    auto empty = orv::sdk::MSMessage::messageWithDictionary(message("1", "system", "t", "", "1"));
    auto one = orv::sdk::MSMessage::messageWithDictionary(message("2", "system", "t", "短", "1"));
    auto many = orv::sdk::MSMessage::messageWithDictionary(
        message("3", "system", "t", std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z'), "1"));
    EXPECT_EQ(VXRMessageCenterCell::cellHeightOfMessage(*empty), 62);
    const auto oneLine = VXRMessageCenterCell::sizeOfFeedbackText(*one).height;
    // The text's height is cut to whole points before the 62 are added, so a line of 17.2 gives a
    // row of 79.
    EXPECT_EQ(VXRMessageCenterCell::cellHeightOfMessage(*one), static_cast<int32_t>(oneLine) + 62);
    EXPECT_GT(VXRMessageCenterCell::cellHeightOfMessage(*many), VXRMessageCenterCell::cellHeightOfMessage(*one));
    EXPECT_LE(VXRMessageCenterCell::sizeOfFeedbackText(*many).width, VXRMessageCenterCell::kTextWidth);
}

TEST_F(MessageCenterScreen, ATapMarksReadAndOpensTheUrlOrNothing) {
    messages->setMessages(Json::array({
        message("1", "system", "无链接", "a", "1386000000"),
        message("2", "system", "有链接", "b", "1386000100", "orvianta://msgcenter"),
    }));
    open();
    // The rows run newest first, so row 0 is the message with the URL and row 1 the one without.
    auto center = orv::sdk::KSVMessageCenter::sharedInstance();
    EXPECT_EQ(center->getUnreadMessageCountInMessageCenter(), 2);

    // Without URL: read, nothing opens.
    screen->tableview()->tapRowAtIndexPath(orv::NSIndexPath{0, 1});
    settle();
    EXPECT_EQ(center->getUnreadMessageCountInMessageCenter(), 1);
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(cell(1)->unreadView()->isHidden());

    // With URL: read, and the URL's screen is pushed.
    screen->tableview()->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(center->getUnreadMessageCountInMessageCenter(), 0);
    // The URL leads to another message centre, whose class name equals that of the screen already
    // open. Comparing the objects is therefore what proves that something was pushed; the name
    // alone would pass without it.
    ASSERT_NE(top(), screen);
    EXPECT_EQ(topName(), "VXRMessageCenterViewController");
}

TEST_F(MessageCenterScreen, AFeedbackReplyOpensTheChat) {
    // The reply carries no URL, so it is the feedback type that leads to the chat.
    messages->setMessages(Json::array({message("1", "feedback", "", "已修复", "1386000000")}));
    open();
    screen->tableview()->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(topName(), "VXRFeedbackViewController");
    EXPECT_EQ(orv::sdk::KSVMessageCenter::sharedInstance()->getUnreadMessageCountInMessageCenter(), 0);
}

TEST_F(MessageCenterScreen, ComingBackKeepsTheOffsetAndDoesNotPullAgain) {
    // Twenty rows of at least 62 points make 1240 points or more, enough content for the table to
    // be scrolled to 300.
    Json list = Json::array();
    for (int i = 0; i < 20; ++i)
        list.push_back(message(std::to_string(i), "system", "消息" + std::to_string(i), "正文", std::to_string(1386000000 + i)));
    messages->setMessages(list);
    open();
    screen->tableview()->setContentOffset(orv::Point{0, 300}, false);
    auto other = std::make_shared<orv::app::VXRBaseViewController>();
    nav->pushViewControllerWithTrigger(nullptr, other, false);
    settle();
    // The offset is recorded when the screen disappears, so it can be read while the other screen
    // is on top.
    EXPECT_EQ(screen->tableViewOffsetYWhenDisappear(), 300);
    // A message arriving meanwhile is not pulled on the way back.
    list.push_back(message("99", "system", "迟到", "x", "1386009999"));
    messages->setMessages(list);
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(screen->tableAdapter()->isRefreshLoading());
    EXPECT_EQ(screen->tableview()->contentOffset().y, 300);
    // The service holds 21 messages by now. A list still at 20 shows that coming back started no
    // pull, which checking the refresh flag alone would not show for one already finished.
    EXPECT_EQ(screen->tableAdapter()->listData().size(), 20u);
}

TEST_F(MessageCenterScreen, NoMessagesShowTheEmptyRow) {
    messages->setMessages(Json::array());
    open();
    EXPECT_TRUE(screen->tableAdapter()->listData().empty());
    // The list is empty but the table still has one row, which carries the state: 1 for an empty
    // inbox, 2 for a failed pull.
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen->tableAdapter()->emptyCell()->state(), 1);
}

// A failed pull with nothing held shows the failure, not an empty inbox; its row asks again.
TEST_F(MessageCenterScreen, AFailedPullWithoutMessagesShowsTheFailureAndItsRowAsksAgain) {
    messages->setMessages(Json::array({message("1", "system", "欢迎", "你好", "1418000000")}));
    // The service does hold a message, so showing an empty inbox here would be untrue. The failure
    // has to be set before open(), whose push starts the pull.
    service.setStatus(orv::test::MessageFixtures::kGetPath, 500);
    open();
    auto adapter = screen->tableAdapter();
    EXPECT_TRUE(adapter->listData().empty());
    ASSERT_EQ(screen->tableview()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(adapter->emptyCell()->state(), 2);

    // Lets the service answer again before the tap. The row's own tap then has to start the new
    // request, as nothing else here asks for one.
    service.clearBehaviours(orv::test::MessageFixtures::kGetPath);
    screen->tableview()->tapRowAtIndexPath(orv::NSIndexPath{0, 0});
    ASSERT_TRUE(spin([&] { return !adapter->listData().empty(); }));
    EXPECT_EQ(titles(), std::vector<std::string>{"欢迎"});
}

}  // namespace
