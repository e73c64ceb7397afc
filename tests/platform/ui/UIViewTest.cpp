/*
 * Checks UIView through its public calls: geometry, autoresizing, subview order, tree and window
 * callbacks, layout passes, coordinate conversion, hit testing, the responder chain and class
 * lookup by name. Each case builds a small tree of views, changes it and compares the result with
 * numbers worked out by hand. Where order matters, recording views write to one shared log, which
 * is cleared between steps so that a check sees only the calls of the step before it. The fixture
 * resets the main run loop around each case, so layout left pending by one does not run in the
 * next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UIRegistration.h"
#include "platform/ui/UIView.h"
#include "UiTestSupport.h"

using namespace orv;
using orv::testing::TestWindow;
using orv::testing::UiTest;

namespace {

// Records the tree callbacks it receives, into a log shared by several views.
class RecordingView : public UIView {
public:
    // The log is borrowed, not owned, and callbacks can still arrive while a window is being torn
    // down. The tests therefore declare the vector before the views, so that it is destroyed after
    // them.
    RecordingView(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void willMoveToSuperview(UIView* s) override { log_->push_back(name_ + ".willMoveToSuperview(" + (s ? "view" : "null") + ")"); }
    void didMoveToSuperview() override { log_->push_back(name_ + ".didMoveToSuperview"); }
    void willMoveToWindow(UIView* w) override { log_->push_back(name_ + ".willMoveToWindow(" + (w ? "window" : "null") + ")"); }
    // This reads window() at the moment of the call instead of taking an argument, so the entry
    // also shows that the view's window had already changed when the callback came.
    void didMoveToWindow() override { log_->push_back(name_ + ".didMoveToWindow(" + (window() ? "window" : "null") + ")"); }
    void didAddSubview(UIView*) override { log_->push_back(name_ + ".didAddSubview"); }
    void willRemoveSubview(UIView*) override { log_->push_back(name_ + ".willRemoveSubview"); }
    void layoutSubviews() override { log_->push_back(name_ + ".layoutSubviews"); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

}  // namespace

TEST_F(UiTest, FrameBoundsCentreAndTransform) {
    auto v = std::make_shared<UIView>(makeRect(10, 20, 100, 50));
    // The centre is the origin plus half the size: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    EXPECT_EQ(v->center(), (Point{60, 45}));
    EXPECT_EQ(v->bounds(), makeRect(0, 0, 100, 50));
    v->setCenter(Point{100, 100});
    EXPECT_EQ(v->frame(), makeRect(50, 75, 100, 50));
    // A scale about the centre grows the frame, not the bounds.
    v->setTransform(AffineTransform::makeScale(2, 2));
    // The centre stays at (100, 100) while the drawn size doubles to 200 x 100, so the frame runs
    // from 100 - 100 = 0 across and from 100 - 50 = 50 down.
    EXPECT_EQ(v->frame(), makeRect(0, 50, 200, 100));
    EXPECT_EQ(v->bounds().size, (Size{100, 50}));
    // Setting a transform replaces the earlier one: the quarter turn swaps the 100 x 50 of the
    // bounds to 50 x 100, with no trace of the scale by two. The sine and cosine are not exact,
    // hence the tolerance.
    v->setTransform(AffineTransform::makeRotation(std::numbers::pi / 2));
    Rect rotated = v->frame();
    EXPECT_NEAR(rotated.size.width, 50, 1e-9);
    EXPECT_NEAR(rotated.size.height, 100, 1e-9);
    v->setTransform(AffineTransform::identity());
    v->setFrame(makeRect(0, 0, 30, 40));
    EXPECT_EQ(v->center(), (Point{15, 20}));
    // Moving the bounds' origin scrolls the content, not the view.
    v->setBounds(makeRect(5, 5, 30, 40));
    EXPECT_EQ(v->frame(), makeRect(0, 0, 30, 40));
}

TEST_F(UiTest, AutoresizingMasksSpreadTheChange) {
    // Each case's child starts at (20, 40) with size 100 x 60, which leaves 200 to its right and
    // 380 below. The parent's growth then hands out 80 points across and 20 down to whichever
    // parts the mask makes flexible. With no flexible part the child keeps its place, just as with
    // a flexible right margin.
    auto parent = std::make_shared<UIView>(makeRect(0, 0, 320, 480));
    struct Case {
        const char* name;
        uint32_t mask;
        Rect expected;  // after the parent grows from 320 x 480 to 400 x 500
    } cases[] = {
        {"none", UIViewAutoresizingNone, makeRect(20, 40, 100, 60)},
        {"width", UIViewAutoresizingFlexibleWidth, makeRect(20, 40, 180, 60)},
        {"left margin", UIViewAutoresizingFlexibleLeftMargin, makeRect(100, 40, 100, 60)},
        {"right margin", UIViewAutoresizingFlexibleRightMargin, makeRect(20, 40, 100, 60)},
        {"height", UIViewAutoresizingFlexibleHeight, makeRect(20, 40, 100, 80)},
        {"top margin", UIViewAutoresizingFlexibleTopMargin, makeRect(20, 60, 100, 60)},
        {"width and height", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
         makeRect(20, 40, 180, 80)},
        // Left margin 20 and width 100 share 80 points in proportion: 20:100.
        {"left margin and width", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth,
         makeRect(20 + 80.0 * 20 / 120, 40, 100 + 80.0 * 100 / 120, 60)},
        // Both margins flexible keeps the view centred in proportion to its margins (20 : 200).
        {"both margins", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
         makeRect(20 + 80.0 * 20 / 220, 40, 100, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent goes back to its starting size while it has no child, because the last one
        // was removed at the end of its round. With a child still attached, this step would resize
        // it too.
        parent->setFrame(makeRect(0, 0, 320, 480));
        auto child = std::make_shared<UIView>(makeRect(20, 40, 100, 60));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(makeRect(0, 0, 400, 500));
        Rect f = child->frame();
        // Shares such as 80 * 20 / 120 = 13.33 have no exact binary value, so the frames are
        // compared with a tolerance.
        EXPECT_NEAR(f.origin.x, c.expected.origin.x, 1e-9);
        EXPECT_NEAR(f.origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(f.size.width, c.expected.size.width, 1e-9);
        EXPECT_NEAR(f.size.height, c.expected.size.height, 1e-9);
        child->removeFromSuperview();
    }
}

TEST_F(UiTest, AutoresizingReachesGrandchildrenAndCanBeTurnedOff) {
    auto parent = std::make_shared<UIView>(makeRect(0, 0, 320, 480));
    auto child = std::make_shared<UIView>(makeRect(0, 0, 320, 100));
    auto grandchild = std::make_shared<UIView>(makeRect(10, 10, 300, 80));
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    grandchild->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    child->addSubview(grandchild);
    // The change travels down level by level: the parent widens by 160, so the child goes from 320
    // to 480, and its own resize takes the grandchild from 300 to 460. The parent's lower height
    // leaves both heights alone, as only the widths are flexible.
    parent->setFrame(makeRect(0, 0, 480, 320));
    EXPECT_EQ(child->frame(), makeRect(0, 0, 480, 100));
    EXPECT_EQ(grandchild->frame(), makeRect(10, 10, 460, 80));
    parent->setAutoresizesSubviews(false);
    parent->setFrame(makeRect(0, 0, 320, 480));
    // With autoresizing off, the parent's return to 320 leaves the child at 480.
    EXPECT_EQ(child->frame().size.width, 480);
}

TEST_F(UiTest, SubviewOrderOperations) {
    auto parent = std::make_shared<UIView>();
    std::vector<std::shared_ptr<UIView>> v;
    for (int i = 0; i < 4; ++i) {
        v.push_back(std::make_shared<UIView>());
        v.back()->setTag(i);
    }
    // Lists the tags from back to front, so the first digit is the subview at index 0 and the last
    // is the frontmost.
    auto order = [&] {
        std::string s;
        for (const auto& sub : parent->subviews()) s += std::to_string(sub->tag());
        return s;
    };
    parent->addSubview(v[0]);
    parent->addSubview(v[1]);
    parent->insertSubview(v[2], 0);
    EXPECT_EQ(order(), "201");
    parent->insertSubviewAboveSubview(v[3], v[2].get());
    EXPECT_EQ(order(), "2301");
    parent->bringSubviewToFront(v[2].get());
    EXPECT_EQ(order(), "3012");
    parent->sendSubviewToBack(v[1].get());
    EXPECT_EQ(order(), "1302");
    parent->exchangeSubviewAtIndex(0, 3);
    EXPECT_EQ(order(), "2301");
    parent->exchangeSubviewAtIndex(0, 9);  // out of range: nothing
    EXPECT_EQ(order(), "2301");
    // Inserting a view that is already a subview moves it rather than adding it twice: 2301
    // without the 1 is 230, and placing 1 just below 3 gives 2130.
    parent->insertSubviewBelowSubview(v[1].get() ? v[1] : nullptr, v[3].get());
    EXPECT_EQ(order(), "2130");
    parent->addSubview(v[2]);  // again: to the front
    EXPECT_EQ(order(), "1302");
    // An index past the end means the front. The view leaves its old place first, so 1302 becomes
    // 132 and then 1320.
    parent->insertSubview(v[0], 99);
    EXPECT_EQ(order(), "1320");
    EXPECT_EQ(parent->viewWithTag(3), v[3]);
    EXPECT_EQ(parent->viewWithTag(7), nullptr);
    v[3]->removeFromSuperview();
    EXPECT_EQ(order(), "120");
    EXPECT_EQ(v[3]->superview(), nullptr);
    // A view may not become a subview of its own descendant or of itself, since either would close
    // the tree into a loop.
    EXPECT_THROW(v[0]->addSubview(parent), std::logic_error);
    EXPECT_THROW(parent->addSubview(parent), std::logic_error);
}

TEST_F(UiTest, TreeCallbacksComeInThePlatformsOrder) {
    std::vector<std::string> log;
    auto window = std::make_shared<TestWindow>(makeRect(0, 0, 320, 480));
    auto a = std::make_shared<RecordingView>("a", &log);
    auto b = std::make_shared<RecordingView>("b", &log);
    a->addSubview(b);
    // Neither view is in a window yet, so no window callbacks come, and the new superview hears of
    // the subview last.
    EXPECT_EQ(log, (std::vector<std::string>{"b.willMoveToSuperview(view)", "b.didMoveToSuperview",
                                              "a.didAddSubview"}));
    log.clear();
    window->addSubview(a);
    // The window callbacks fall between the two superview callbacks of the view being added. The
    // whole subtree is told of the coming change, superview first, before any view is told that it
    // happened. Only a changes its superview, so b gets window callbacks alone.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "a.willMoveToSuperview(view)", "a.willMoveToWindow(window)",
                       "b.willMoveToWindow(window)", "a.didMoveToWindow(window)",
                       "b.didMoveToWindow(window)", "a.didMoveToSuperview"}));
    EXPECT_EQ(b->window().get(), window.get());
    EXPECT_EQ(window->window().get(), window.get());
    log.clear();
    a->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "a.willMoveToSuperview(null)", "a.willMoveToWindow(null)",
                       "b.willMoveToWindow(null)", "a.didMoveToWindow(null)",
                       "b.didMoveToWindow(null)", "a.didMoveToSuperview"}));
    EXPECT_EQ(b->window(), nullptr);
    // A window that goes takes its views out of it.
    window->addSubview(a);
    log.clear();
    window.reset();
    EXPECT_EQ(a->window(), nullptr);
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "b.didMoveToWindow(null)"), log.end());
}

TEST_F(UiTest, LayoutRunsOnRequestAndOncePerPassInAWindow) {
    std::vector<std::string> log;
    auto a = std::make_shared<RecordingView>("a", &log);
    auto b = std::make_shared<RecordingView>("b", &log);
    a->addSubview(b);
    log.clear();
    a->layoutIfNeeded();  // b needs its first layout; a was not marked
    EXPECT_EQ(log, (std::vector<std::string>{"b.layoutSubviews"}));
    log.clear();
    a->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
    // The new size and the explicit request add up to one layout. The subview b was laid out above
    // and has not been marked since, so it stays out of the log.
    a->setFrame(makeRect(0, 0, 50, 50));  // a new size asks for layout
    a->setNeedsLayout();
    a->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"a.layoutSubviews"}));

    // In a window, layout comes by itself once per run-loop turn.
    auto window = std::make_shared<TestWindow>(makeRect(0, 0, 320, 480));
    window->addSubview(a);
    // Joining the window logs callbacks of its own, so they are dropped before the layout marks
    // are made.
    log.clear();
    a->setNeedsLayout();
    b->setNeedsLayout();
    a->setNeedsLayout();
    RunLoop::main().runUntilIdle();
    // Three marks on two views give one layout each, and the superview goes first although b was
    // marked before a's second mark.
    EXPECT_EQ(log, (std::vector<std::string>{"a.layoutSubviews", "b.layoutSubviews"}));
}

TEST_F(UiTest, SizeToFitKeepsTheOrigin) {
    class Fixed : public UIView {
    public:
        Size sizeThatFits(const Size&) const override { return Size{70, 30}; }
    };
    auto v = std::make_shared<Fixed>();
    v->setFrame(makeRect(5, 6, 10, 10));
    v->sizeToFit();
    EXPECT_EQ(v->frame(), makeRect(5, 6, 70, 30));
    auto plain = std::make_shared<UIView>(makeRect(1, 2, 3, 4));
    // A plain view answers with its present size, whatever room it is offered.
    EXPECT_EQ(plain->sizeThatFits(Size{100, 100}), (Size{3, 4}));
}

TEST_F(UiTest, ConvertsPointsAndRectsThroughTheTree) {
    auto root = std::make_shared<UIView>(makeRect(0, 0, 320, 480));
    auto scroller = std::make_shared<UIView>(makeRect(10, 100, 300, 300));
    scroller->setBounds(makeRect(0, 50, 300, 300));  // scrolled down by 50
    auto inner = std::make_shared<UIView>(makeRect(20, 60, 100, 40));
    root->addSubview(scroller);
    scroller->addSubview(inner);
    // Each step up subtracts the superview's bounds origin and adds its frame origin: (20, 60)
    // less the scroll of (0, 50) is (20, 10), and the scroller's own (10, 100) makes it (30, 110).
    // A null target, as on the next line, means the top of the tree.
    EXPECT_EQ(inner->convertPointToView(Point{0, 0}, root.get()), (Point{30, 110}));
    EXPECT_EQ(inner->convertPointToView(Point{0, 0}, nullptr), (Point{30, 110}));
    EXPECT_EQ(root->convertPointToView(Point{30, 110}, inner.get()), (Point{0, 0}));
    EXPECT_EQ(inner->convertPointFromView(Point{35, 115}, root.get()), (Point{5, 5}));
    EXPECT_EQ(inner->convertRectToView(makeRect(0, 0, 100, 40), scroller.get()), makeRect(20, 60, 100, 40));
    // A sibling branch.
    auto other = std::make_shared<UIView>(makeRect(200, 0, 50, 50));
    root->addSubview(other);
    // Between branches the point goes up to the shared ancestor and down again: (30, 110) less the
    // sibling's origin (200, 0) is (-170, 110).
    EXPECT_EQ(inner->convertPointToView(Point{0, 0}, other.get()), (Point{-170, 110}));
    // A scaled view converts through its transform about its centre.
    inner->setTransform(AffineTransform::makeScale(2, 2));
    // The centre is (70, 80), so the doubled view covers 200 x 80 from (-30, 40) in the scroller.
    // Converting the bounds has to give that same rectangle.
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), scroller.get()), inner->frame());
    Point there = inner->convertPointToView(Point{10, 10}, root.get());
    EXPECT_EQ(inner->convertPointFromView(there, root.get()), (Point{10, 10}));
}

TEST_F(UiTest, HitTestingFindsTheFrontmostTakingView) {
    auto root = std::make_shared<UIView>(makeRect(0, 0, 320, 480));
    auto back = std::make_shared<UIView>(makeRect(0, 0, 200, 200));
    auto front = std::make_shared<UIView>(makeRect(100, 100, 200, 200));
    auto deep = std::make_shared<UIView>(makeRect(10, 10, 20, 20));
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(deep);
    EXPECT_EQ(root->hitTest(Point{50, 50}), back);
    EXPECT_EQ(root->hitTest(Point{150, 150}), front);        // overlap: the front one
    EXPECT_EQ(root->hitTest(Point{115, 115}), deep);
    EXPECT_EQ(root->hitTest(Point{310, 470}), root);
    EXPECT_EQ(root->hitTest(Point{400, 10}), nullptr);       // outside
    // A subview sticking out of its superview is not hit outside the superview.
    auto outside = std::make_shared<UIView>(makeRect(180, 0, 100, 20));
    back->addSubview(outside);
    // The subview reaches from 180 to 280 across, but its superview ends at 200. The point at 250
    // misses the superview, so the search never gets to the subview and the root answers.
    EXPECT_EQ(root->hitTest(Point{250, 10}), root);
    struct Case {
        const char* name;
        std::function<void()> change, undo;
    } cases[] = {
        {"hidden", [&] { front->setHidden(true); }, [&] { front->setHidden(false); }},
        {"no interaction", [&] { front->setUserInteractionEnabled(false); },
         [&] { front->setUserInteractionEnabled(true); }},
        {"transparent", [&] { front->setAlpha(0.005); }, [&] { front->setAlpha(1); }},
    };
    // Each change is undone before the next, so every case tests one reason alone and the
    // transform checks below start with the front view able to take hits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(root->hitTest(Point{150, 150}), back);
        // This point lies in the deep view, which is itself unchanged: a superview that takes no
        // hits rules out its whole subtree, and the view behind gets the point.
        EXPECT_EQ(root->hitTest(Point{115, 115}), back);
        c.undo();
    }
    // Hit testing follows transforms: scaled to half around its centre, front covers 150..250.
    front->setTransform(AffineTransform::makeScale(0.5, 0.5));
    EXPECT_EQ(root->hitTest(Point{140, 140}), back);
    EXPECT_EQ(root->hitTest(Point{160, 160}), deep);  // deep's 10..30 now lies at 155..165
    EXPECT_EQ(root->hitTest(Point{240, 240}), front);
}

TEST_F(UiTest, ResponderChainGoesThroughTheController) {
    auto parent = std::make_shared<UIView>();
    auto child = std::make_shared<UIView>();
    parent->addSubview(child);
    EXPECT_EQ(child->nextResponder(), parent);
    auto controller = std::make_shared<UIResponder>();
    // The controller steps in between the view and its superview. Any responder will do here, so a
    // plain one stands in for it.
    child->setViewController(controller);
    EXPECT_EQ(child->nextResponder(), controller);
    controller.reset();  // weakly held
    // The view does not keep its controller alive, so once that is gone the chain falls back to
    // the superview instead of ending.
    EXPECT_EQ(child->nextResponder(), parent);
}

TEST_F(UiTest, ClassesAreRegisteredByName) {
    // Registration has to come before the lookup by name, which finds only registered classes.
    orv_ui_registerAll();
    auto made = ClassRegistry::create<UIView>("UITableView");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->className(), "UITableView");
    // The object is held as a UIView, yet it knows its registered class, and the kind check
    // follows the parents by name, past the direct one up to UIResponder.
    EXPECT_TRUE(made->isKindOfClass("UIScrollView"));
    EXPECT_TRUE(made->isKindOfClass("UIResponder"));
    EXPECT_EQ(ClassRegistry::parentOf("UIButton"), "UIControl");
}
