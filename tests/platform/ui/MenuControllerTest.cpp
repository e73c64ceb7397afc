// The edit menu and the pasteboard: which items show, where the bubble sits, what a tap on
// an item or beside the bubble does.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIPasteboard.h"

using namespace orv;
using orv::testing::ControllerTest;
using orv::testing::Journal;

namespace {

// A view that performs the actions it is given, and writes down each one it performs.
class ActingView : public UIView {
public:
    // The log is a plain pointer and must outlive the view; the tests pass the fixture's journal.
    // Actions are matched as whole strings, colon included.
    ActingView(const Rect& frame, std::vector<std::string> actions, Journal* log)
        : UIView(frame), actions_(std::move(actions)), log_(log) {}
    bool canPerformAction(const std::string& action, const std::shared_ptr<Object>&) override {
        return std::find(actions_.begin(), actions_.end(), action) != actions_.end();
    }
    void performAction(const std::string& action, const std::shared_ptr<Object>&) override {
        // Writes the entry without checking the list, so the journal shows exactly which view the
        // menu picked.
        log_->push_back(name + " " + action);
    }
    std::string name = "view";

private:
    std::vector<std::string> actions_;
    Journal* log_;
};

// Reads the titles off the buttons in the bubble, not off the items that were set, so items left
// out for want of a performer do not appear.
std::vector<std::string> titlesShown() {
    std::vector<std::string> titles;
    for (const auto& b : UIMenuController::sharedMenuController()->itemButtons()) titles.push_back(DeviceInput::textOfView(*b));
    return titles;
}

}  // namespace

// Gives each test the same three items on the shared menu controller. No view here lists
// "nobody:", so that item checks that the menu filters what it shows.
class MenuControllerTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        menu->setMenuItems({UIMenuItem::initWithTitle("复制", "copy:"), UIMenuItem::initWithTitle("无人", "nobody:"),
                            UIMenuItem::initWithTitle("分享", "share:")});
    }
    void TearDown() override {
        // The menu controller is shared and outlives the test, so the bubble is taken down before
        // the base fixture clears up.
        menu->setMenuVisible(false);
        ControllerTest::TearDown();
    }
    std::shared_ptr<UIMenuController> menu = UIMenuController::sharedMenuController();
};

TEST_F(MenuControllerTest, ShowsWhatTheChainPerformsAndATapSendsItToTheFirstThatCan) {
    // The outer view performs "share:", the inner one "copy:" and "share:" as well.
    auto outer = std::make_shared<ActingView>(makeRect(0, 100, 320, 300), std::vector<std::string>{"share:"}, &journal);
    outer->name = "outer";
    // The inner view lists "copy:" alone. "share:" therefore has to go up the chain to the outer
    // view, and the journal reads "outer share:".
    auto inner = std::make_shared<ActingView>(makeRect(10, 10, 200, 200), std::vector<std::string>{"copy:"}, &journal);
    inner->name = "inner";
    window->addSubview(outer);
    outer->addSubview(inner);

    menu->setTargetRect(makeRect(20, 100, 100, 20), inner);
    menu->setMenuVisible(true);
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"复制", "分享"})) << "no one performs nobody:";
    EXPECT_TRUE(DeviceInput::tap("分享"));
    // Choosing an item both performs it and closes the bubble; nobody calls setMenuVisible(false)
    // here.
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(DeviceInput::findView("分享"), nullptr);
    EXPECT_EQ(journal, (Journal{"outer share:"}));

    // Hiding the menu forgets neither its items nor its target, so showing it again needs no new
    // setup.
    menu->setMenuVisible(true);
    EXPECT_TRUE(DeviceInput::tap("复制"));
    EXPECT_EQ(journal.back(), "inner copy:");

    // Nothing to perform, or no window: nothing shows.
    menu->setTargetRect(makeRect(0, 0, 10, 10), std::make_shared<ActingView>(makeRect(0, 0, 50, 50),
                                                                             std::vector<std::string>{"copy:"}, &journal));
    // This target lists "copy:" but was never added to a window. The request to show is ignored
    // without an error, so callers must ask isMenuVisible() to know.
    menu->setMenuVisible(true);
    EXPECT_FALSE(menu->isMenuVisible());
    auto silent = std::make_shared<ActingView>(makeRect(0, 0, 50, 50), std::vector<std::string>{}, &journal);
    window->addSubview(silent);
    menu->setTargetRect(makeRect(0, 0, 10, 10), silent);
    // Here the view is in the window, but neither it nor anything above it performs one of the
    // items, and an empty bubble is not shown.
    menu->setMenuVisible(true);
    EXPECT_FALSE(menu->isMenuVisible());
}

TEST_F(MenuControllerTest, TheBubbleSitsAboveTheTargetOrBelowItAndStaysOnTheScreen) {
    // The page fills the window from its origin, so the target rectangles below can be read as
    // screen positions too.
    auto page = std::make_shared<ActingView>(window->bounds(), std::vector<std::string>{"copy:", "share:"}, &journal);
    window->addSubview(page);
    const Rect screen = window->bounds();
    const double h = UIMenuController::kItemHeight;
    struct Case {
        const char* name;
        Rect target;
        bool above;  // the bubble ends above the target's top
    } cases[] = {
        {"room above", makeRect(100, 200, 120, 30), true},
        {"under the status bar: below", makeRect(100, 30, 120, 30), false},
        {"at the right edge", makeRect(300, 200, 20, 20), true},
        {"at the left edge", makeRect(0, 300, 4, 20), true},
    };
    // The menu is not hidden between cases, so a new target followed by setMenuVisible(true) has
    // to move a bubble that is already showing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menu->setTargetRect(c.target, page);
        menu->setMenuVisible(true);
        const Rect f = menu->menuFrame();
        EXPECT_DOUBLE_EQ(f.size.height, h);
        // The edge cases test these two limits: targets at x 300 to 320 and x 0 to 4 leave no room
        // for a bubble to spread evenly on both sides, so it has to shift inwards.
        EXPECT_GE(f.origin.x, UIMenuController::kScreenMargin);
        EXPECT_LE(f.origin.x + f.size.width, screen.size.width - UIMenuController::kScreenMargin);
        if (c.above) EXPECT_LT(f.origin.y + f.size.height, c.target.origin.y);
        else EXPECT_GT(f.origin.y, c.target.origin.y + c.target.size.height);
        // The top 20 points belong to the status bar. A target starting at y 30 leaves only 10
        // points between the two, so its bubble goes below, past y 60.
        EXPECT_GE(f.origin.y, 20.0);
    }
    // A target taller than the screen: the bubble still shows, inside it.
    menu->setTargetRect(makeRect(0, -100, 320, 2000), page);
    // The target runs from y -100 to 1900, so there is no room above or below it. Only staying on
    // the screen is asked for here, not keeping clear of the status bar.
    menu->setMenuVisible(true);
    EXPECT_GE(menu->menuFrame().origin.y, 0.0);
    EXPECT_LE(menu->menuFrame().origin.y + h, screen.size.height);
}

TEST_F(MenuControllerTest, ATouchBesideTheBubbleHidesItAndReachesWhatLiesBelow) {
    auto page = std::make_shared<ActingView>(makeRect(0, 0, 320, 300), std::vector<std::string>{"copy:"}, &journal);
    window->addSubview(page);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // The button starts at y 400, clear of the page, which ends at 300, and of the bubble around
    // the target at y 200 to 220. The tap therefore lands beside the bubble.
    button->setFrame(makeRect(0, 400, 320, 44));
    button->setTitle(std::string("下面"), UIControlStateNormal);
    int tapped = 0;
    button->addTarget(WeakReference(button), [&](const auto&, auto) { ++tapped; }, UIControlEventTouchUpInside);
    window->addSubview(button);
    menu->setTargetRect(makeRect(100, 200, 50, 20), page);
    menu->setMenuVisible(true);
    ASSERT_TRUE(menu->isMenuVisible());

    EXPECT_TRUE(DeviceInput::tap("下面"));
    // Runs whatever the tap left queued, so the count is read after all its effects.
    RunLoop::main().runUntilIdle();
    // One touch does both jobs: it closes the bubble and still presses the button. The empty
    // journal shows that closing this way performs no item.
    EXPECT_EQ(tapped, 1);
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_TRUE(journal.empty());
}

TEST_F(MenuControllerTest, ThePasteboardKeepsTheLastTextAndCountsEveryChange) {
    const auto& board = UIPasteboard::generalPasteboard();
    EXPECT_EQ(board->string(), std::nullopt);
    std::vector<std::string> heard;
    board->setChangeObserver([&](const UIPasteboard& b) { heard.push_back(b.string().value_or("(none)")); });
    // The pasteboard is shared, so its count is compared with a reading taken here and not with a
    // fixed number.
    const int64_t start = board->changeCount();
    board->setString(std::string("故宫 开放时间"));
    board->setString(std::string("故宫 开放时间"));
    board->setString(std::nullopt);
    // Setting the same text again counts as a change, and so does clearing it: three calls, three
    // steps, and the observer hears each one.
    EXPECT_EQ(board->changeCount(), start + 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"故宫 开放时间", "故宫 开放时间", "(none)"}));
    // The observer writes to a local list, while the pasteboard lives on. It must be removed
    // before the test returns, or the next change would write to a list that is gone.
    board->setChangeObserver(nullptr);
}
