// When a view first shows: at the frame source's first frame that has it on the screen, or,
// with no frame source, on the run loop's next turn.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/FirstShown.h"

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
    // A screen over it (one going away): opaque, it hides the view; a dimming one does not.
    auto dim = std::make_shared<UIView>(window->bounds());
    dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    window->addSubview(dim);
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

}  // namespace
}  // namespace orv::testing
