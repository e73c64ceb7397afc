/*
 * Drives alerts and action sheets as an application and a finger would, then checks what their
 * delegate hears and where the panels stand. A recording delegate turns callbacks into lines of
 * text, so a single comparison covers both the order of the calls and the button index in them.
 * Taps go in through DeviceInput, by title, by view or by point. The click and the start of the
 * dismissal are reported inside the tap, while its end needs time, so the tests move the clock
 * with advance before they look for it.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

using namespace orv;
using orv::testing::ControllerTest;
using orv::testing::Journal;

namespace {

// One object listens to both kinds of panel, so the entries of a sheet start with the word sheet.
// The second button of an alert is logged as "clicked 1".
struct AlertJournal : UIAlertViewDelegate, UIActionSheetDelegate {
    Journal log;
    void alertViewClickedButtonAtIndex(UIAlertView&, int64_t i) override { log.push_back("clicked " + std::to_string(i)); }
    void willPresentAlertView(UIAlertView&) override { log.push_back("willPresent"); }
    void didPresentAlertView(UIAlertView&) override { log.push_back("didPresent"); }
    void alertViewWillDismissWithButtonIndex(UIAlertView&, int64_t i) override {
        log.push_back("willDismiss " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, int64_t i) override {
        log.push_back("didDismiss " + std::to_string(i));
    }
    void actionSheetClickedButtonAtIndex(UIActionSheet&, int64_t i) override {
        log.push_back("sheet clicked " + std::to_string(i));
    }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, int64_t i) override {
        log.push_back("sheet didDismiss " + std::to_string(i));
    }
};

}  // namespace

class AlertTest : public ControllerTest {
protected:
    std::shared_ptr<AlertJournal> delegate = std::make_shared<AlertJournal>();
};

TEST_F(AlertTest, TappedButtonAnswersTheDelegateThenDismissesOnTheClock) {
    auto alert = UIAlertView::initWithTitle("我的妈妈是谁？", "页面因未设置触发点", delegate, std::string("不告诉你！"),
                                            {"马上告诉你"});
    // The cancel title takes index 0 and the other titles follow, so the one other button here is
    // number 1.
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "马上告诉你");
    EXPECT_EQ(alert->buttonTitleAtIndex(5), "");
    // Watches the lifetime without prolonging it: after the reset below, the alert itself is what
    // keeps it alive, and at the end it must have let go.
    std::weak_ptr<UIAlertView> weak = alert;
    alert->show();
    alert.reset();  // the shown alert keeps itself
    ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->title(), "我的妈妈是谁？");

    EXPECT_TRUE(DeviceInput::tap("马上告诉你"));
    // No didDismiss yet, although the alert has already left the visible list: the last call waits
    // for the clock.
    EXPECT_EQ(delegate->log, (Journal{"willPresent", "didPresent", "clicked 1", "willDismiss 1"}));
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    advance(0.2);
    EXPECT_EQ(delegate->log.back(), "didDismiss 1");
    EXPECT_TRUE(weak.expired());
}

TEST_F(AlertTest, DismissInCodeSkipsTheClickAndTheBlockFormRuns) {
    auto alert = UIAlertView::initWithTitle("t", "m", delegate, std::nullopt, {"a", "b"});
    // Without a cancel title there is no cancel index, hence -1, and the other buttons count from
    // 0.
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 0);
    int64_t blockIndex = -1;
    alert->setClickedHandler([&](UIAlertView&, int64_t i) { blockIndex = i; });
    alert->show();
    // Not animated, so didDismiss arrives within the call and the clock need not move. No clicked
    // entry appears and the handler stays silent, since no button was pressed.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(delegate->log, (Journal{"willPresent", "didPresent", "willDismiss 0", "didDismiss 0"}));
    EXPECT_EQ(blockIndex, -1);

    // The same alert can be shown again. A click made in code takes the path of a press, so the
    // handler runs and gets 1.
    alert->show();
    alert->clickButtonAtIndex(1);
    EXPECT_EQ(blockIndex, 1);
    // Lets the dismissal run out while blockIndex, which the handler holds by reference, still
    // exists.
    advance(1);
}

TEST_F(AlertTest, AlertsShowAboveTheAppWindowAndTakeTheTaps) {
    // Fills the area under the alert, so a tap that slipped past the alert window would be counted
    // here.
    auto below = std::make_shared<UIButton>(makeRect(0, 0, 320, 568));
    int belowTaps = 0;
    below->addTarget(WeakReference(), [&](const auto&, auto) { ++belowTaps; }, UIControlEventTouchUpInside);
    window->addSubview(below);
    auto alert = UIAlertView::initWithTitle("t", "", delegate, std::string("OK"));
    alert->show();
    EXPECT_NE(alert->window(), window);
    EXPECT_FALSE(DeviceInput::tapView(below));  // the alert window is in front
    EXPECT_EQ(belowTaps, 0);
    EXPECT_TRUE(DeviceInput::tap("OK"));
    advance(0.2);
    EXPECT_TRUE(DeviceInput::tapView(below));
    EXPECT_EQ(belowTaps, 1);
}

// A text of about 4 KB in the title or the message: the alert still fits the screen, the
// cut text ends in an ellipsis, and its buttons take taps.
TEST_F(AlertTest, LongTextsAreCutSoThatTheAlertFitsTheScreenAndItsButtonsTakeTaps) {
    std::string chinese;
    for (int i = 0; i < 1300; ++i) chinese += "长";
    const struct {
        const char* shape;
        std::string text;
    } shapes[] = {{"letters", std::string(4000, 'a')}, {"chinese", chinese}, {"line breaks", "换行" + std::string(2000, '\n') + "末尾"}};
    const Rect screen = UIScreen::mainScreen().bounds();
    for (const auto& shape : shapes) {
        for (bool inTitle : {true, false}) {
            SCOPED_TRACE(std::string(shape.shape) + (inTitle ? " in the title" : " in the message"));
            auto answers = std::make_shared<AlertJournal>();
            auto alert = UIAlertView::initWithTitle(inTitle ? shape.text : "通知", inTitle ? "正文" : shape.text,
                                                    answers, std::string("取消"), {"确定"});
            alert->show();
            const Rect frame = alert->frame();  // in the alert window, which covers the screen
            EXPECT_GE(frame.origin.y, screen.origin.y);
            EXPECT_LE(frame.origin.y + frame.size.height, screen.origin.y + screen.size.height);
            // Frames of the buttons are relative to the alert, so they are held against its bounds
            // and not the screen: text that grew unchecked would push them past the bottom edge.
            for (const auto& button : alert->buttons()) {
                const Rect b = button->frame();
                EXPECT_LE(b.origin.y + b.size.height, alert->bounds().size.height);
            }
            // Relies on the title label being the first subview and the message label the second.
            auto label = std::dynamic_pointer_cast<UILabel>(alert->subviews()[inTitle ? 0 : 1]);
            ASSERT_TRUE(label);
            EXPECT_TRUE(label->measuredText().truncated);

            EXPECT_TRUE(DeviceInput::tapView(alert->buttons()[1]));
            EXPECT_EQ(answers->log, (Journal{"willPresent", "didPresent", "clicked 1", "willDismiss 1"}));
            advance(0.2);
            EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
        }
    }
}

// A button set apart (a page's way to stop its dialogs) stands above the title, and every
// other button keeps the place it has in the same alert without it: one button, a pair, and
// texts that fill the screen. A tap meant for them answers them; the one set apart answers
// with its own index.
TEST_F(AlertTest, AButtonSetApartMovesNoOtherButton) {
    std::string filling;
    for (int i = 0; i < 1300; ++i) filling += "长";
    const struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> others;
    } cases[] = {{"one button", "你好", {}},
                 {"a pair", "确定吗？", {"确定"}},
                 {"a text nearly as tall as the screen", std::string(22, '\n') + "末尾", {}},
                 {"a text filling the screen", filling, {}},
                 {"a pair under a text filling the screen", filling, {"确定"}}};
    const Rect screen = UIScreen::mainScreen().bounds();
    // A button's frame is relative to its panel, which may stand elsewhere or be taller once a
    // button is added, so places are compared in window coordinates, which a null target view asks
    // for.
    const auto onScreen = [](const UIView& v) { return v.convertRectToView(v.bounds(), nullptr); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cancel = c.others.empty() ? "确定" : "取消";
        auto plain = UIAlertView::initWithTitle("127.0.0.1:8080", c.message, {}, cancel, c.others);
        plain->show();
        std::vector<Rect> places;
        for (const auto& button : plain->buttons()) places.push_back(onScreen(*button));
        // Not animated, so this alert is gone before the second one is shown.
        plain->dismissWithClickedButtonIndex(0, false);

        auto answers = std::make_shared<AlertJournal>();
        auto alert = UIAlertView::initWithTitle("127.0.0.1:8080", c.message, answers, cancel, c.others);
        const int64_t apart = alert->addButtonApartWithTitle("不再显示此页的对话框");
        // The button set apart is numbered after the others although it stands on top: 1 beside a
        // single button, 2 beside a pair.
        EXPECT_EQ(apart, static_cast<int64_t>(places.size()));
        alert->show();
        for (size_t i = 0; i < places.size(); ++i) EXPECT_EQ(onScreen(*alert->buttons()[i]), places[i]) << i;
        const Rect stop = onScreen(*alert->buttons()[size_t(apart)]);
        const Rect title = onScreen(*alert->subviews()[0]);
        EXPECT_LE(stop.origin.y + stop.size.height, title.origin.y);
        // An empty rectangle could pass the check above, so a height is asked for as well.
        EXPECT_GT(stop.size.height, 0);
        const Rect panel = alert->frame();
        EXPECT_GE(panel.origin.y, screen.origin.y);
        EXPECT_LE(panel.origin.y + panel.size.height, screen.origin.y + screen.size.height);

        // Aims at the middle of the place measured in the plain alert, not at the button's present
        // frame, so a finger going where the button stood before must still press number 0.
        ASSERT_TRUE(DeviceInput::tapAt(Point{places[0].origin.x + places[0].size.width / 2,
                                             places[0].origin.y + places[0].size.height / 2}));
        EXPECT_EQ(answers->log, (Journal{"willPresent", "didPresent", "clicked 0", "willDismiss 0"}));
        advance(0.2);
        alert->show();
        ASSERT_TRUE(DeviceInput::tap("不再显示此页的对话框"));
        EXPECT_EQ(answers->log.back(), "willDismiss " + std::to_string(apart));
        advance(0.2);
        EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    }
}

TEST_F(AlertTest, ActionSheetNumbersDestructiveFirstAndCancelLast) {
    auto sheet = UIActionSheet::initWithTitle("分享", delegate, std::string("取消"), std::string("删除"),
                                              {"微信", "微博"});
    // Numbers run destructive, others, cancel: 删除 is 0, 微信 1, 微博 2 and 取消 3.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "微博");
    sheet->showInView(window);
    ASSERT_EQ(UIActionSheet::visibleActionSheets().size(), 1u);
    EXPECT_TRUE(DeviceInput::tap("微博"));
    advance(0.2);
    EXPECT_EQ(delegate->log, (Journal{"sheet clicked 2", "sheet didDismiss 2"}));
    EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
}
