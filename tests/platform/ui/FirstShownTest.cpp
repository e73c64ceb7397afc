// When a view first shows: at the frame source's first frame that has it on the screen, or,
// with no frame source, on the run loop's next turn.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UIWindow.h"

namespace orv::testing {
namespace {

TEST_F(UiTest, AViewCountsAsShownAtTheFirstFrameThatHasItOnTheScreen) {
    FirstShown::setFrameSource(true);
    auto window = std::make_shared<TestWindow>(makeRect(0, 0, 320, 568));
    auto holder = std::make_shared<UIView>(makeRect(0, 0, 100, 100));
    window->addSubview(holder);
    auto tip = std::make_shared<UIView>(makeRect(0, 0, 10, 10));
    int shown = 0;
    FirstShown::whenShown(tip, [&] { ++shown; });
    RunLoop::main().runUntilIdle();
    FirstShown::framePresented();
    EXPECT_EQ(shown, 0) << "in no window";
    holder->setHidden(true);
    holder->addSubview(tip);
    FirstShown::framePresented();
    EXPECT_EQ(shown, 0) << "under a hidden view";
    holder->setHidden(false);
    // A screen over it (one going away) covers it, opaque or dimming.
    auto dim = std::make_shared<UIView>(window->bounds());
    dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    window->addSubview(dim);
    FirstShown::framePresented();
    EXPECT_EQ(shown, 0) << "under a dimming";
    dim->removeFromSuperview();
    auto cover = std::make_shared<UIView>(window->bounds());
    auto page = std::make_shared<UIView>(makeRect(0, 0, 320, 200));
    page->setBackgroundColor(UIColor::whiteColor());
    cover->addSubview(page);
    window->addSubview(cover);
    FirstShown::framePresented();
    EXPECT_EQ(shown, 0) << "under an opaque screen";
    cover->removeFromSuperview();
    advance(5);  // busy: time alone shows nothing
    EXPECT_EQ(shown, 0);
    FirstShown::framePresented();
    EXPECT_EQ(shown, 1);
    FirstShown::framePresented();
    EXPECT_EQ(shown, 1) << "once";

    // A view gone before its frame is dropped; one still waiting when the frames stop counts
    // from the loop's next turn.
    auto gone = std::make_shared<UIView>(Rect{});
    FirstShown::whenShown(gone, [&] { shown += 10; });
    gone.reset();
    auto left = std::make_shared<UIView>(Rect{});
    FirstShown::whenShown(left, [&] { shown += 100; });
    FirstShown::framePresented();
    EXPECT_EQ(FirstShown::waitingCount(), 1u);
    FirstShown::setFrameSource(false);
    EXPECT_EQ(FirstShown::waitingCount(), 0u);
    EXPECT_EQ(shown, 1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(shown, 101);

    // No frame source (scripts, tests): the next turn, in or out of a window.
    FirstShown::afterShownFor(left, 2, [&] { shown += 1000; });
    advance(1.99);
    EXPECT_EQ(shown, 101);
    advance(0.01);
    EXPECT_EQ(shown, 1101);
}

// A window above the view's own covers it as a screen in its window does: the welcome tour
// (opaque), the alert window's dimming under an alert or a sheet. One fading out covers it
// until it has gone. With no frame source the view waits for such a window to hide, then
// counts from the loop's next turn.
TEST_F(UiTest, AWindowAboveCoversAViewUntilItHasGone) {
    auto below = std::make_shared<UIWindow>(makeRect(0, 0, 320, 568));
    below->makeKeyAndVisible();
    auto tip = std::make_shared<UIView>(makeRect(80, 480, 160, 30));
    below->addSubview(tip);
    const struct Over {
        const char* name;
        UIColor ground;
    } overs[] = {{"an opaque window", UIColor::whiteColor()}, {"a dimming window", UIColor::colorWithWhite(0, 0.4)}};
    for (bool frames : {true, false}) {
        FirstShown::setFrameSource(frames);
        for (const Over& over : overs) {
            SCOPED_TRACE(std::string(over.name) + (frames ? ", with frames" : ", without frames"));
            auto above = std::make_shared<UIWindow>(makeRect(0, 0, 320, 568));
            above->setWindowLevel(UIWindowLevelAlert);
            above->setBackgroundColor(over.ground);
            above->setHidden(false);
            int shown = 0;
            FirstShown::whenShown(tip, [&] { ++shown; });
            RunLoop::main().runUntilIdle();
            if (frames) {
                FirstShown::framePresented();
                EXPECT_EQ(shown, 0) << "under the window";
                UIView::animateWithDuration(0.3, [&] { above->setAlpha(0); });
                advance(0.15);
                FirstShown::framePresented();
                EXPECT_EQ(shown, 0) << "under the window fading out";
                advance(0.15);
                above->setHidden(true);
                FirstShown::framePresented();
            } else {
                advance(5);
                EXPECT_EQ(shown, 0) << "under the window";
                EXPECT_EQ(FirstShown::waitingCount(), 1u);
                above->setHidden(true);
                EXPECT_EQ(shown, 0) << "not before the next turn";
                RunLoop::main().runUntilIdle();
            }
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(FirstShown::waitingCount(), 0u);
        }
    }
    FirstShown::setFrameSource(false);
}

}  // namespace
}  // namespace orv::testing
