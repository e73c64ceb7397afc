// The feedback chat over the local service: bubble geometry, the time text by age, sending
// (blank texts never, success empties the field, a failure keeps the text and the button),
// the unread replies marked read, the cached heights kept out of the message records, and the
// input bar riding on the keyboard with the chat below the navigation bar.
#include <cstdlib>

#include "platform/foundation/JsonValue.h"

#include "account/feedback/VXRFeedbackViewController.h"
#include "account/screens/AccountTabsFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/MSMessage.h"
#include "app/Utils_Time.h"

using namespace orv::account;
using orv::Json;

namespace {

// Builds one record in the shape the message service returns. The timestamp is a string of
// seconds, and fromUser decides which side the bubble stands on.
Json feedback(const std::string& id, const std::string& text, const std::string& timestamp, bool fromUser) {
    return Json{{"msg_id", id}, {"msg_type", "feedback"}, {"msg_title", ""}, {"msg_content", text},
                {"timestamp", timestamp}, {"from_user", fromUser}};
}

// Goes through the message centre's own factory, so msg_type picks the class. The cast gives null
// for a record of another type, and the callers dereference the result unchecked, so pass it
// records made by feedback().
std::shared_ptr<orv::sdk::MSMessageFeedback> feedbackMessage(const Json& dictionary) {
    return std::dynamic_pointer_cast<orv::sdk::MSMessageFeedback>(
        orv::sdk::KSVMessageCenter::sharedInstance()->messageWithDictionary(dictionary));
}

// Drives the chat through its visible controls and compares what the screen holds with what the
// local service holds. A test sets the service's messages before open(), because appearing starts
// the pull.
class FeedbackScreen : public accounttest::AccountTabsTest {
protected:
    // Waits until the pull started by the push has ended, whether it succeeded or not. A failed
    // ASSERT here leaves this helper but not the calling test, which then goes on with a screen
    // that may still be loading.
    void open() {
        screen = std::make_shared<VXRFeedbackViewController>();
        push(screen);
        ASSERT_TRUE(spin([&] { return !screen->curRequest(); }));
        settle();
    }
    // Counts what the service holds, not what the screen lists, so it tells whether a sent text
    // really arrived.
    size_t keptCount() const { return messages->messages().size(); }
    // Takes the user's path through the field and the button's touch event. It returns without
    // waiting for the answer; callers wait for the button to be enabled again.
    void send(const std::string& text) {
        screen->inputField()->setText(text);
        screen->sendBtn()->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    }
    std::shared_ptr<VXRFeedbackViewController> screen;
};

// One cell serves both sides in turn, so the second pass also shows that nothing of the user's
// layout stays behind when the cell is reused for a reply.
TEST_F(FeedbackScreen, BubblesFollowTheTextSizeOnTheirSide) {
    auto cell = std::make_shared<VXRFeedbackCell>(orv::makeRect(0, 0, 320, 100));
    const double now = orv::Clock::now();
    for (bool mine : {true, false}) {
        SCOPED_TRACE(mine ? "user" : "service");
        auto m = feedbackMessage(feedback(mine ? "1" : "2", "短短一句", std::to_string(static_cast<int64_t>(now)), mine));
        cell->setItemData(m);
        const orv::Size text = VXRFeedbackCell::sizeOfFeedbackText(*m);
        const orv::Rect bubble = cell->bubbleView()->frame();
        // The bubble is cut to whole points but the row height is not: a text of 60.4 by 17.2
        // gives a bubble of 98 by 41 in a row of 84.2.
        EXPECT_DOUBLE_EQ(bubble.size.width, std::trunc(text.width + 38));
        EXPECT_DOUBLE_EQ(bubble.size.height, std::trunc(text.height + 24));
        EXPECT_DOUBLE_EQ(VXRFeedbackCell::cellHeightOfFeedbackMsg(*m), text.height + 67);
        const orv::Rect time = cell->timeLabel()->frame();
        EXPECT_DOUBLE_EQ(time.origin.y, bubble.size.height + 16);
        // The picture is stretched to the bubble, not scaled over a box of its colour: the
        // corners outside its rounded body stay clear, and its middle row is one colour from
        // the body's edge to the tail's side.
        auto picture = cell->bubbleView()->image();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), bubble.size);
        // Letters crossing the middle row would count as colour changes in the scan below, so the
        // label is hidden for the drawing and shown again straight after it.
        cell->messageLabel()->setHidden(true);  // the picture alone
        const auto drawn = orv::renderView(*cell->bubbleView(), 2);
        cell->messageLabel()->setHidden(false);
        ASSERT_TRUE(drawn);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{drawn->width - 1, 0}, std::pair{0, drawn->height - 1},
                            std::pair{drawn->width - 1, drawn->height - 1}})
            EXPECT_EQ(orv::RenderedImage::alphaOf(drawn->pixel(x, y)), 0) << x << "," << y;
        // The scan leaves out 16 pixels at each end, where the rounded edge and the tail are. In a
        // picture 200 pixels wide it covers pixels 16 to 183.
        const int32_t middle = drawn->height / 2, bodyFrom = 16, bodyTo = drawn->width - 16;
        // Beside the body, on the tail's side but below the tail, nothing is drawn: no box of
        // the bubble's colour runs on past the body's rounded edge.
        EXPECT_EQ(orv::RenderedImage::alphaOf(drawn->pixel(mine ? drawn->width - 3 : 2, middle)), 0);
        // The centre pixel is the reference for the whole row. It has to be opaque, or a picture
        // that drew nothing would pass as one even colour.
        const uint32_t body = drawn->pixel(drawn->width / 2, middle);
        EXPECT_EQ(orv::RenderedImage::alphaOf(body), 255);
        // Compares the four 8-bit channels one by one and allows a difference of 3 in each, which
        // absorbs rounding in the stretching. 0x10 against 0x13 still matches, 0x10 against 0x14
        // does not.
        const auto near = [](uint32_t a, uint32_t b) {
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
            return true;
        };
        for (int32_t x = bodyFrom; x < bodyTo; ++x)
            if (!near(drawn->pixel(x, middle), body)) {
                ADD_FAILURE() << "a seam at pixel " << x << " of the middle row: " << std::hex << drawn->pixel(x, middle)
                              << " against " << body;
                // Stops at the first differing pixel, so a seam is reported once and not for every
                // pixel after it.
                break;
            }
        // The two sides mirror each other in the 320-point cell. The bubble keeps 8 points from
        // its edge (320 - 8 = 312) and the time 13 more (312 - 13 = 299, 8 + 13 = 21). The text's
        // left margin is 16 or 22, the larger one on the tail's side; together they are the 38
        // points added to the text's width.
        if (mine) {
            EXPECT_DOUBLE_EQ(bubble.origin.x + bubble.size.width, 312);
            EXPECT_DOUBLE_EQ(time.origin.x + time.size.width, 299);
            EXPECT_DOUBLE_EQ(cell->messageLabel()->frame().origin.x, 16);
        } else {
            EXPECT_DOUBLE_EQ(bubble.origin.x, 8);
            EXPECT_DOUBLE_EQ(time.origin.x, 21);
            EXPECT_DOUBLE_EQ(cell->messageLabel()->frame().origin.x, 22);
        }
    }
    // A long text wraps at 200 points: the bubble is at most 238 wide and starts at 74 or later.
    auto longText = feedbackMessage(feedback("3", std::string(300, 'w') + " 的意见", "1", true));
    // The 300 letters hold no space, so the text has to break inside a word to keep to the width.
    // The right edge stays at 312, hence the smallest left edge: 312 - 238 = 74.
    cell->setItemData(longText);
    EXPECT_LE(cell->bubbleView()->frame().size.width, 238);
    EXPECT_GE(cell->bubbleView()->frame().origin.x, 74);
}

// The present time is passed in, so the result does not depend on when the test runs. The expected
// texts come from the same formatter, which keeps the machine's time zone out of the comparison.
// Two and fourteen days both lie well away from the seven-day limit.
TEST_F(FeedbackScreen, TheTimeShowsTheWeekdayWithinAWeekElseTheDate) {
    const double now = 1700000000;
    EXPECT_EQ(VXRFeedbackCell::timeText(now - 2 * 86400, now),
              orv::app::Utils_Time::convertDate(now - 2 * 86400, "EEEE HH:mm"));
    EXPECT_EQ(VXRFeedbackCell::timeText(now - 14 * 86400, now),
              orv::app::Utils_Time::convertDate(now - 14 * 86400, "yyyy-MM-dd HH:mm"));
    // The comparisons above would also hold if the formatter returned an empty text for both
    // sides; finding the colon rules that out.
    EXPECT_NE(VXRFeedbackCell::timeText(now - 2 * 86400, now).find(':'), std::string::npos);
}

TEST_F(FeedbackScreen, AppearingPullsMarksRepliesReadAndKeepsHeightsOutOfTheRecords) {
    messages->setMessages(Json::array({feedback("1", "我的意见", "1386000000", true),
                                       feedback("2", "感谢反馈", "1386000100", false)}));
    // Replies stored before the visit are marked read when the chat appears.
    bool pulled = false;
    // This pull comes before the screen exists, so the reply is already stored as unread when the
    // chat opens. Without it the test could not tell marking stored replies from marking those
    // that arrive with the chat's own pull.
    orv::sdk::KSVMessageCenter::sharedInstance()->requestMessageMoreListCompletion(
        [&](bool, const auto&, const auto&) { pulled = true; });
    ASSERT_TRUE(spin([&] { return pulled; }));
    // Two messages are stored but the count is 1: the user's own message does not count as unread.
    ASSERT_EQ(orv::sdk::KSVMessageCenter::sharedInstance()->getUnreadMessageCountInMessageCenter(), 1);
    open();
    EXPECT_EQ(screen->title(), "意见反馈");
    ASSERT_EQ(screen->feedbackArray().size(), 2u);
    EXPECT_EQ(screen->collectionView()->numberOfItemsInSection(0), 2);
    screen->collectionView()->layoutIfNeeded();
    settle();
    auto center = orv::sdk::KSVMessageCenter::sharedInstance();
    // The screen still holds both messages, so the empty list comes from their read state and not
    // from missing records.
    EXPECT_TRUE(center->getMessageListByMsgType("feedback", false).empty());
    for (const auto& m : screen->feedbackArray())
        EXPECT_FALSE(m->source()->contains("_feedback_cache_height")) << "the stored list stays the service's";
    const auto first = screen->feedbackArray()[0];
    // The screen works with whole heights: a computed 84.2 becomes 84.
    EXPECT_EQ(screen->cellHeightOf(*first),
              static_cast<int32_t>(VXRFeedbackCell::cellHeightOfFeedbackMsg(*first)));
}

// The blank text is tried first on an empty service, so the single message kept at the end can
// come from the second send alone.
TEST_F(FeedbackScreen, ABlankTextIsNotSentAndASentOneEmptiesTheField) {
    messages->setMessages(Json::array());
    open();
    send(" \n\t ");
    settle();
    EXPECT_EQ(keptCount(), 0u);
    // A send under way disables the button, so an enabled one shows that the blank text started
    // nothing.
    EXPECT_TRUE(screen->sendBtn()->isEnabled());

    send("  地图打不开  ");
    // Checked before the run loop turns again. It proves that the tap began a send; otherwise the
    // wait below would end at once on a button that had never been disabled.
    EXPECT_FALSE(screen->sendBtn()->isEnabled());
    ASSERT_TRUE(spin([&] { return screen->sendBtn()->isEnabled(); }));
    settle();
    ASSERT_EQ(keptCount(), 1u);
    // The spaces around the text are removed before it is sent, while the field held them.
    EXPECT_EQ(messages->messages()[0]["msg_content"], "地图打不开");
    EXPECT_EQ(screen->inputField()->text(), "");
    ASSERT_EQ(screen->feedbackArray().size(), 1u);
    EXPECT_TRUE(screen->feedbackArray()[0]->fromUser());
}

// The tip says the chat's own words, or, when the service refused the user's token, that the
// session has ended.
TEST_F(FeedbackScreen, AFailedSendKeepsTheTextAndEnablesTheButtonAgain) {
    // Both cases run on one open screen, so the second also shows that a failed send leaves the
    // chat able to try again.
    messages->setMessages(Json::array());
    open();
    struct Case {
        const char* what;
        bool refused;  // else the service answers 500
        const char* tip;
    };
    const Case cases[] = {
        {"service failure", false, "发送失败，请稍后再试"},
        {"refused session", true, "登录已失效，请重新登录"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused) {
            // Takes away the status 500 set by the case before, so that the answer now depends on
            // the token. This ties the cases to their order in the table.
            service.clearBehaviours(orv::test::MessageFixtures::kPostPath);
            ASSERT_TRUE(orv::sdk::WZKLoginManager::sharedInstance()->setAccessToken("9001_forgotten", "s", "9001"));
        } else {
            service.setStatus(orv::test::MessageFixtures::kPostPath, 500);
        }
        send("再试一次");
        ASSERT_TRUE(spin([&] { return screen->sendBtn()->isEnabled(); }));
        EXPECT_EQ(screen->inputField()->text(), "再试一次");
        // Looks among the direct subviews for this case's exact words, so a tip left over from the
        // previous case cannot satisfy the check.
        bool tip = false;
        for (const auto& v : screen->view()->subviews())
            if (auto label = std::dynamic_pointer_cast<orv::UILabel>(v); label && label->text() == c.tip) tip = true;
        EXPECT_TRUE(tip);
    }
    // The login manager is a shared instance, so the refused token is replaced here and not left
    // behind for whatever runs next.
    ASSERT_TRUE(orv::sdk::WZKLoginManager::sharedInstance()->setAccessToken("", "", "9001"));
}

}  // namespace

namespace {

// Adds the geometry of the open chat. Positions are compared in the window's coordinates, since
// the keyboard, the bar and the cells lie in different views.
class FeedbackKeyboard : public FeedbackScreen {
protected:
    // Stores messages a minute apart, oldest first: with count 12, message 0 is 100 minutes old
    // and message 11 is 89. Counts up to 100 stay in the past. Even ones are the user's and odd
    // ones replies, so both kinds of bubble are laid out.
    void openWith(size_t count) {
        Json list = Json::array();
        const auto now = static_cast<int64_t>(orv::Clock::now());
        for (size_t i = 0; i < count; ++i)
            list.push_back(feedback(std::to_string(100 + i), "第" + std::to_string(i) + "条反馈", std::to_string(now - 60 * (100 - i)), i % 2 == 0));
        messages->setMessages(list);
        open();
        screen->collectionView()->layoutIfNeeded();
    }
    // A frame in the window's coordinates.
    orv::Rect inWindow(const orv::UIView& v) const { return v.convertRectToView(v.bounds(), nullptr); }
    double barTop() const { return inWindow(*screen->inputBar()).origin.y; }
    // The result can be null when the row has no cell at the moment, so callers check it before
    // use.
    std::shared_ptr<orv::UIView> cellAt(size_t row) const {
        return screen->collectionView()->cellForItemAtIndexPath(orv::NSIndexPath{0, static_cast<int64_t>(row)});
    }
};

TEST_F(FeedbackKeyboard, TheInputBarRidesOnTheKeyboardAndTheLastMessageStaysInSight) {
    openWith(12);
    // The view's lower edge is taken before the keyboard appears and serves again below, to show
    // that the bar returns to exactly where it was.
    const double bottom = screen->view()->convertRectToView(screen->view()->bounds(), nullptr).origin.y +
                          screen->view()->bounds().size.height;
    EXPECT_DOUBLE_EQ(barTop() + VXRFeedbackViewController::kInputBarHeight, bottom);

    ASSERT_TRUE(screen->inputField()->becomeFirstResponder());
    settle();
    const orv::Rect keyboard = orv::UIKeyboard::shownFrame();
    EXPECT_DOUBLE_EQ(barTop() + VXRFeedbackViewController::kInputBarHeight, keyboard.origin.y);
    // The chat ends at the bar, scrolled to its last message.
    const orv::Rect chat = inWindow(*screen->collectionView());
    EXPECT_DOUBLE_EQ(chat.origin.y + chat.size.height, barTop());
    screen->collectionView()->layoutIfNeeded();
    auto last = cellAt(11);
    ASSERT_TRUE(last);
    // The small tolerance allows for rounding in the added coordinates. Together with the next
    // check it requires the last row to lie wholly between the navigation bar, which ends at 64,
    // and the input bar.
    EXPECT_LE(inWindow(*last).origin.y + inWindow(*last).size.height, barTop() + 1e-6);
    EXPECT_GE(inWindow(*last).origin.y, 64);

    screen->inputField()->resignFirstResponder();
    settle();
    EXPECT_DOUBLE_EQ(barTop() + VXRFeedbackViewController::kInputBarHeight, bottom);

    // Once another screen covers it, the chat no longer follows the keyboard.
    const orv::Rect bar = screen->inputBar()->frame();
    // The field on the covering screen raises the same keyboard. A chat still listening would move
    // its bar, and the frame saved just before would no longer match.
    push(std::make_shared<orv::app::VXRBaseViewController>());
    auto other = std::make_shared<orv::UITextField>(orv::makeRect(0, 100, 200, 30));
    top()->view()->addSubview(other);
    ASSERT_TRUE(other->becomeFirstResponder());
    settle();
    EXPECT_EQ(screen->inputBar()->frame(), bar);
    other->resignFirstResponder();
}

TEST_F(FeedbackKeyboard, AShortChatStartsBelowTheNavigationBar) {
    // Opened as a person does: pushed with its animation, the stored messages shown at once and
    // the newer ones after the pull.
    messages->setMessages(Json::array({feedback("1", "第一条", "1386000000", true), feedback("2", "回复", "1386000060", false)}));
    // Brings the first two messages into the message centre before the service learns of the
    // third. The chat therefore opens with two stored rows and grows to three after its pull,
    // which is the change of content that could shift the first row.
    orv::sdk::KSVMessageCenter::sharedInstance()->requestMessageMoreListCompletion([](bool, const auto&, const auto&) {});
    settle();
    messages->setMessages(Json::array({feedback("1", "第一条", "1386000000", true), feedback("2", "回复", "1386000060", false),
                                       feedback("3", "第三条", "1386000120", true)}));
    screen = std::make_shared<VXRFeedbackViewController>();
    // Pushes with the animation on, so the first layout and the pull happen while the screen is
    // still moving in.
    nav->pushViewControllerWithTrigger(home->triggerAtPoint(std::nullopt, nullptr), screen, true);
    ASSERT_TRUE(spin([&] { return !screen->curRequest(); }));
    settle();
    // Gives -1 when the first row has no cell, so a row scrolled out of sight fails the comparison
    // with 64 and a null cell is not dereferenced.
    auto firstTop = [&] {
        screen->collectionView()->layoutIfNeeded();
        auto first = cellAt(0);
        return first ? inWindow(*first).origin.y : -1.0;
    };
    EXPECT_GE(firstTop(), 64) << "under the navigation bar";
    send("第四条");
    ASSERT_TRUE(spin([&] { return screen->sendBtn()->isEnabled(); }));
    settle();
    EXPECT_GE(firstTop(), 64) << "under the navigation bar after sending";
    // Raising and dismissing the keyboard resizes the chat twice; the first row must be back below
    // the bar afterwards.
    ASSERT_TRUE(screen->inputField()->becomeFirstResponder());
    settle();
    screen->inputField()->resignFirstResponder();
    settle();
    EXPECT_GE(firstTop(), 64) << "under the navigation bar after the keyboard";
}

}  // namespace
