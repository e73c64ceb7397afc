#include <gtest/gtest.h>

#include "platform/ui/UIScrollView.h"
#include "UiTestSupport.h"

using namespace orv;
using orv::testing::UiTest;

namespace {

class RecordingDelegate : public UIScrollViewDelegate {
public:
    std::vector<std::string> log;
    std::optional<Point> replaceTarget;
    Point velocitySeen, targetSeen;

    // Runs of scrollViewDidScroll collapse into one "didScroll" entry, so that the order reads
    // the same whatever the number of frames.
    void note(const std::string& s) {
        if (s == "didScroll" && !log.empty() && log.back() == s) return;
        log.push_back(s);
    }
    void scrollViewDidScroll(UIScrollView&) override { note("didScroll"); }
    void scrollViewWillBeginDragging(UIScrollView& sv) override {
        EXPECT_TRUE(sv.isDragging());
        note("willBeginDragging");
    }
    void scrollViewWillEndDragging(UIScrollView&, Point velocity, Point* target) override {
        velocitySeen = velocity;
        targetSeen = *target;
        if (replaceTarget) *target = *replaceTarget;
        note("willEndDragging");
    }
    void scrollViewDidEndDragging(UIScrollView& sv, bool decelerate) override {
        EXPECT_TRUE(sv.isDragging());
        EXPECT_FALSE(sv.isTracking());
        note(decelerate ? "didEndDragging(YES)" : "didEndDragging(NO)");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { note("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView& sv) override {
        EXPECT_FALSE(sv.isDecelerating());
        note("didEndDecelerating");
    }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { note("didEndScrollingAnimation"); }
};

struct ScrollFixture : UiTest {
    std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(makeRect(0, 0, 320, 480));
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    void SetUp() override {
        UiTest::SetUp();
        scroll->setContentSize(Size{320, 2000});
        scroll->setDelegate(delegate);
    }
};

}  // namespace

TEST_F(ScrollFixture, DragWithoutDecelerationEndsAtRelease) {
    scroll->beginDragging();
    scroll->dragBy(Point{0, -100});  // the finger moves up: the content scrolls down
    scroll->dragBy(Point{0, -50});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 150}));
    EXPECT_TRUE(scroll->isTracking());
    scroll->endDragging(Point{0, 0});
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging",
                                                        "didEndDragging(NO)"}));
    advance(5);
    EXPECT_EQ(delegate->log.size(), 4u);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 150}));
}

TEST_F(ScrollFixture, DragWithDecelerationCallsTheDelegateInOrder) {
    scroll->drag(Point{0, -100}, Point{0, 0.5});
    // The platform's projection: 100 + 0.5 x 0.998 / 0.002 = 349.5.
    EXPECT_EQ(delegate->velocitySeen, (Point{0, 0.5}));
    EXPECT_NEAR(delegate->targetSeen.y, 349.5, 1e-6);
    EXPECT_TRUE(scroll->isDecelerating());
    advance(0.1);
    double midway = scroll->contentOffset().y;
    EXPECT_GT(midway, 100);
    EXPECT_LT(midway, 349.5);
    advance(3);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_NEAR(scroll->contentOffset().y, 349.5, 1e-6);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging",
                                                        "didEndDragging(YES)", "willBeginDecelerating",
                                                        "didScroll", "didEndDecelerating"}));
}

TEST_F(ScrollFixture, ReleaseTargetsStayWithinTheLimits) {
    scroll->setContentInset(edgeInsetsMake(64, 0, 49, 0));
    EXPECT_EQ(scroll->minimumContentOffset(), (Point{0, -64}));
    EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 2000 + 49 - 480}));
    // A flick far past the end stops at the end.
    scroll->drag(Point{0, -100}, Point{0, 20});
    advance(3);
    EXPECT_EQ(scroll->contentOffset().y, 1569);
    // Pulled down past the top and let go: it bounces back to the top inset, decelerating.
    delegate->log.clear();
    scroll->setContentOffset(Point{0, -64});
    scroll->drag(Point{0, 60});
    EXPECT_EQ(delegate->log[delegate->log.size() - 2], "didEndDragging(YES)");
    advance(1);
    EXPECT_EQ(scroll->contentOffset().y, -64);
    // The delegate may move the target.
    delegate->replaceTarget = Point{0, 500};
    scroll->drag(Point{0, -10}, Point{0, 1});
    advance(3);
    EXPECT_EQ(scroll->contentOffset().y, 500);
    // A scroll view that does not bounce stops at its edge while dragged.
    delegate->replaceTarget.reset();
    scroll->setBounces(false);
    scroll->setContentOffset(Point{0, 0});
    scroll->beginDragging();
    scroll->dragBy(Point{0, 300});
    EXPECT_EQ(scroll->contentOffset().y, -64);
    scroll->endDragging();
    // Short content does not move at all (unless told to bounce always).
    scroll->setContentSize(Size{320, 100});
    scroll->setContentInset(EdgeInsets{});
    scroll->setBounces(true);
    scroll->setContentOffset(Point{0, 0});
    scroll->drag(Point{0, -50});
    EXPECT_EQ(scroll->contentOffset().y, 0);
    scroll->setAlwaysBounceVertical(true);
    scroll->beginDragging();
    scroll->dragBy(Point{0, 50});
    EXPECT_EQ(scroll->contentOffset().y, -50);
    scroll->endDragging();
    advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollFixture, PagingSnapsToPages) {
    auto pager = std::make_shared<UIScrollView>(makeRect(0, 0, 320, 200));
    pager->setContentSize(Size{320 * 5, 200});
    pager->setPagingEnabled(true);
    pager->setDelegate(delegate);
    struct Case {
        double from, drag, velocity, page;
    } cases[] = {
        {0, -100, 0, 0},      // less than half a page, no flick: back
        {0, -200, 0, 1},      // more than half: on
        {0, -40, 0.3, 1},     // a short flick: the next page
        {640, 40, -0.3, 1},   // a flick back
        {1280, -200, 2, 4},   // never past the last page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        pager->setContentOffset(Point{c.from, 0});
        pager->drag(Point{c.drag, 0}, Point{c.velocity, 0});
        advance(1);
        EXPECT_EQ(pager->contentOffset(), (Point{c.page * 320, 0}));
    }
}

TEST_F(ScrollFixture, AnimatedOffsetEndsWithScrollingAnimation) {
    scroll->setContentOffset(Point{0, 300}, true);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    advance(0.15);
    EXPECT_GT(scroll->contentOffset().y, 0);
    advance(0.2);
    EXPECT_EQ(scroll->contentOffset().y, 300);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));
    // Already there: nothing at all.
    delegate->log.clear();
    scroll->setContentOffset(Point{0, 300}, true);
    advance(1);
    EXPECT_TRUE(delegate->log.empty());
    // A finger landing stops the animation without its end callback.
    scroll->setContentOffset(Point{0, 0}, true);
    advance(0.1);
    scroll->beginDragging();
    scroll->endDragging();
    advance(1);
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "didEndScrollingAnimation"), 0);
    // Not animated: one didScroll at once.
    delegate->log.clear();
    scroll->setContentOffset(Point{0, 10});
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"didScroll"}));
    scroll->scrollRectToVisible(makeRect(0, 900, 10, 100), false);
    EXPECT_EQ(scroll->contentOffset().y, 520);
}

TEST_F(ScrollFixture, InsetChangedWhileDeceleratingIsHonoured) {
    // A pull-to-refresh header opens the top inset while the content bounces back.
    scroll->drag(Point{0, 65});
    EXPECT_EQ(scroll->contentOffset().y, -65);
    scroll->setContentInset(edgeInsetsMake(60, 0, 0, 0));
    advance(1);
    EXPECT_EQ(scroll->contentOffset().y, -60);
}
