/*
 * Drives simulated finger input through a view with gesture recognizers and compares what the two
 * sides receive, in order. The view's raw touches and the recognizers' state changes go into one
 * shared journal, so an expected list also fixes how they interleave, for example a recognition
 * before the cancellation it causes. Taking the journal between steps lets the next expectation
 * start from an empty one. Touches start at a point in the view's own space but move to points in
 * the window's, which differ by 100 vertically here.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"

using namespace orv;
using orv::testing::ControllerTest;
using orv::testing::Journal;

namespace {

// A view that writes the raw touches it gets.
class TouchView : public UIView, public UITouchHandler {
public:
    TouchView(const Rect& frame, Journal* j) : UIView(frame), journal(j) {}
    void touchesBegan(const UITouchSet& t, const UIEvent&) override { note("began", t); }
    void touchesMoved(const UITouchSet& t, const UIEvent&) override { note("moved", t); }
    void touchesEnded(const UITouchSet& t, const UIEvent&) override { note("ended", t); }
    void touchesCancelled(const UITouchSet& t, const UIEvent&) override { note("cancelled", t); }
    Journal* journal;

private:
    // Writes one entry per callback, from the first touch of the set, which must not be empty.
    // Coordinates are cut to whole numbers, so a fraction of a point does not show in the journal.
    void note(const char* what, const UITouchSet& touches) {
        Point p = touches.front()->locationInView(this);
        journal->push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
};

// Creates a recognizer, makes it log entries such as "tap Ended", and attaches it to the view. The
// handler holds the raw journal pointer, so the journal must outlive the recognizer.
template <class R>
std::shared_ptr<R> recognizerOn(UIView& view, Journal* journal, const std::string& name) {
    auto r = std::make_shared<R>();
    r->addTarget(WeakReference(), [journal, name](UIGestureRecognizer& g) {
        journal->push_back(name + " " + toString(g.state()));
    });
    addGestureRecognizer(view, r);
    return r;
}

struct Refuser : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return false; }
};

}  // namespace

class GestureTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // The top edge at 100 makes a mix-up of view and window coordinates visible; the centre is
        // 160,150 in the view's space.
        view = std::make_shared<TouchView>(makeRect(0, 100, 320, 300), &journal);
        window->addSubview(view);
    }
    std::shared_ptr<TouchView> view;
};

TEST_F(GestureTest, RawTouchesReachTheHandlerInItsOwnSpace) {
    auto touch = DeviceInput::touchDown(view, Point{10, 20});
    // Window y 130 less the view's top of 100 gives the 30 expected below. Lifting takes no point,
    // so the end repeats the last position.
    DeviceInput::touchMove(touch, Point{15, 130});
    DeviceInput::touchUp(touch);
    EXPECT_EQ(takeJournal(), (Journal{"began 10,20", "moved 15,30", "ended 15,30"}));
    EXPECT_EQ(touch->view(), view);
}

TEST_F(GestureTest, TapRecognizerTakesTheTouchFromTheView) {
    auto tap = recognizerOn<UITapGestureRecognizer>(*view, &journal, "tap");
    EXPECT_EQ(tap->view(), view);
    EXPECT_TRUE(DeviceInput::tapView(view));
    EXPECT_EQ(takeJournal(), (Journal{"began 160,150", "tap Ended", "cancelled 160,150"}));

    // A moved finger is no tap; a double tap asks for a tap count of two.
    auto touch = DeviceInput::touchDown(view, Point{10, 10});
    DeviceInput::touchMove(touch, Point{60, 110});
    DeviceInput::touchUp(touch);
    EXPECT_EQ(takeJournal(), (Journal{"began 10,10", "moved 60,10", "ended 60,10"}));
    tap->setNumberOfTapsRequired(2);
    // The second argument is the tap count: the touch with count 1 must not fire and the one with
    // count 2 must, hence a single "tap Ended".
    DeviceInput::tapView(view, 1);
    DeviceInput::tapView(view, 2);
    auto j = takeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "tap Ended"), 1);
}

TEST_F(GestureTest, AButtonKeepsItsTapUnderATapRecognizerOfItsSuperview) {
    recognizerOn<UITapGestureRecognizer>(*view, &journal, "tap");
    auto button = std::make_shared<UIButton>(makeRect(10, 10, 80, 40));
    button->setTitle("Go", UIControlStateNormal);
    int taps = 0;
    button->addTarget(WeakReference(), [&](const auto&, auto) { ++taps; }, UIControlEventTouchUpInside);
    view->addSubview(button);
    EXPECT_TRUE(DeviceInput::tap("Go"));
    EXPECT_EQ(taps, 1);
    // An empty journal shows both that the recognizer stayed silent and that the superview got no
    // raw touches.
    EXPECT_TRUE(takeJournal().empty());
}

TEST_F(GestureTest, SwipeRecognizesItsDirectionOnly) {
    auto swipe = recognizerOn<UISwipeGestureRecognizer>(*view, &journal, "swipe");
    swipe->setCancelsTouchesInView(false);
    // Leftward, against the direction the recognizer accepts without being configured.
    DeviceInput::swipeView(view, Point{-120, 0});
    auto j = takeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "swipe Ended"), 0);
    // From the centre, 160+120 and 150+10 give the end at 280,160; the drift of 10 still counts as
    // a swipe to the right.
    DeviceInput::swipeView(view, Point{120, 10});
    j = takeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "swipe Ended"), 1);
    EXPECT_EQ(j.back(), "ended 280,160");  // touches not cancelled: the view sees the end
}

TEST_F(GestureTest, PanReportsItsStatesAndTranslation) {
    auto pan = recognizerOn<UIPanGestureRecognizer>(*view, &journal, "pan");
    std::vector<Point> translations;
    pan->addTarget(WeakReference(), [&](UIGestureRecognizer& g) {
        translations.push_back(static_cast<UIPanGestureRecognizer&>(g).translationInView(view.get()));
    });
    auto touch = DeviceInput::touchDown(view, Point{100, 100});
    DeviceInput::touchMove(touch, Point{104, 200});  // below the threshold
    // The finger went down at window y 200, so this is 30 down: the pan begins, and the view gets
    // a cancellation at 100,130 in place of a move.
    DeviceInput::touchMove(touch, Point{100, 230});
    DeviceInput::touchMove(touch, Point{100, 260});
    DeviceInput::touchUp(touch);
    EXPECT_EQ(takeJournal(), (Journal{"began 100,100", "moved 104,100", "pan Began", "cancelled 100,130",
                                      "pan Changed", "pan Ended"}));
    ASSERT_EQ(translations.size(), 3u);
    EXPECT_EQ(translations[0], (Point{0, 30}));
    // The lift adds no movement, so the translation at the end is still 260-200.
    EXPECT_EQ(translations[2], (Point{0, 60}));
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationOnTheClock) {
    auto press = recognizerOn<UILongPressGestureRecognizer>(*view, &journal, "press");
    auto touch = DeviceInput::touchDown(view, Point{50, 50});
    advance(0.4);
    EXPECT_EQ(takeJournal(), (Journal{"began 50,50"}));
    // Brings the total to 0.5 seconds, when the press begins with the finger still down.
    advance(0.1);
    EXPECT_EQ(takeJournal(), (Journal{"press Began", "cancelled 50,50"}));
    DeviceInput::touchUp(touch);
    // The view's touch was already cancelled, so the lift reaches the recognizer alone.
    EXPECT_EQ(takeJournal(), (Journal{"press Ended"}));

    // Lifted too early: no press.
    DeviceInput::longPressView(view, 0.3);
    EXPECT_EQ(takeJournal(), (Journal{"began 160,150", "ended 160,150"}));
    EXPECT_EQ(press->state(), UIGestureRecognizerState::Possible);
}

TEST_F(GestureTest, DelegateRefusalFailsTheRecognizerAndLeavesTheTouches) {
    auto swipe = recognizerOn<UISwipeGestureRecognizer>(*view, &journal, "swipe");
    auto refuser = std::make_shared<Refuser>();
    swipe->setDelegate(refuser);
    // Two steps of 60 take the finger from 160 to 220 and 280, and the view sees the whole
    // sequence.
    DeviceInput::swipeView(view, Point{120, 0}, 2);
    EXPECT_EQ(takeJournal(), (Journal{"began 160,150", "moved 220,150", "moved 280,150", "ended 280,150"}));

    // A disabled recogniser sees nothing; a removed one leaves the view's list.
    swipe->setDelegate({});
    swipe->setEnabled(false);
    DeviceInput::swipeView(view, Point{120, 0}, 2);
    // One began, two moved and one ended, with no entry from the recognizer.
    EXPECT_EQ(takeJournal().size(), 4u);
    removeGestureRecognizer(*view, swipe.get());
    EXPECT_TRUE(gestureRecognizers(*view).empty());
    EXPECT_EQ(swipe->view(), nullptr);
}

TEST_F(GestureTest, TouchesAreDroppedWhileInteractionIsIgnored) {
    auto app = UIApplication::sharedApplication();
    // The calls nest: after two begins, one end still leaves touches dropped, and the second lets
    // them through.
    app->beginIgnoringInteractionEvents();
    app->beginIgnoringInteractionEvents();
    EXPECT_FALSE(DeviceInput::tapView(view));
    app->endIgnoringInteractionEvents();
    EXPECT_FALSE(DeviceInput::tapView(view));
    app->endIgnoringInteractionEvents();
    // Checked before the accepted tap, which writes to the journal itself.
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(DeviceInput::tapView(view));

    // An end without a begin is refused and logged; the count stays at zero.
    app->endIgnoringInteractionEvents();
    EXPECT_EQ(app->ignoringInteractionEventsCount(), 0);
    ASSERT_EQ(warnings.size(), 1u);
    warnings.clear();
}
