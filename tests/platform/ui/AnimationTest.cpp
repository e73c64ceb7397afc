// Animations run on the run loop's virtual clock: end values apply at once, completions come
// after delay + duration, not a moment before.
#include <gtest/gtest.h>

#include "platform/ui/UIView.h"
#include "UiTestSupport.h"

using namespace orv;
using orv::testing::UiTest;

TEST_F(UiTest, BlockAnimationAppliesAtOnceAndCompletesAfterDelayPlusDuration) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 100, 100));
    std::vector<std::pair<double, bool>> completions;
    // Completions are timed against this, since the clock need not stand at zero when the test
    // begins.
    const double start = RunLoop::main().now();
    // The count is not tied to one view, so it is compared with its value before the call.
    const size_t runningBefore = UIView::runningAnimationCount();
    UIView::animateWithDuration(0.3, 0.2, UIViewAnimationOptionCurveEaseOut, [&] {
        v->setAlpha(0);
        v->setFrame(makeRect(10, 20, 50, 60));
    }, [&](bool finished) { completions.emplace_back(RunLoop::main().now() - start, finished); });
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->frame(), makeRect(10, 20, 50, 60));
    EXPECT_EQ(UIView::runningAnimationCount(), runningBefore + 1);
    auto keys = v->layer()->animationKeys();
    // The keys come in the order of the changes: the alpha gives opacity, and the frame is split
    // into position and bounds.
    EXPECT_EQ(keys, (std::vector<std::string>{"opacity", "position", "bounds"}));
    auto opacity = std::dynamic_pointer_cast<CABasicAnimation>(v->layer()->animationForKey("opacity"));
    ASSERT_NE(opacity, nullptr);
    // The view already holds the end value, so the animation itself must remember where it
    // started: 1, the alpha of a new view.
    EXPECT_EQ(std::get<double>(opacity->fromValue()), 1);
    EXPECT_EQ(std::get<double>(opacity->toValue()), 0);
    // The delay is not part of it: 0.2 + 0.3 = 0.5 s is when the completion comes, which is why
    // 0.49 s below is still too early.
    EXPECT_EQ(opacity->duration(), 0.3);
    EXPECT_EQ(opacity->timingFunction(), kCAMediaTimingFunctionEaseOut);

    advance(0.49);
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(v->layer()->hasAnimations());
    advance(0.01);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_NEAR(completions[0].first, 0.5, 1e-9);
    EXPECT_TRUE(completions[0].second);
    EXPECT_FALSE(v->layer()->hasAnimations());
    EXPECT_EQ(UIView::runningAnimationCount(), runningBefore);
}

TEST_F(UiTest, ChainedAnimationsRunOneAfterAnother) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 10, 10));
    std::vector<std::string> log;
    // The second animation starts inside the completion of the first, so its 0.45 s count from
    // there and it ends at 0.9 s.
    UIView::animateWithDuration(0.45, [&] { v->setAlpha(1); }, [&](bool) {
        log.push_back("in");
        UIView::animateWithDuration(0.45, [&] { v->setAlpha(0); }, [&](bool) { log.push_back("out"); });
    });
    advance(0.45);
    EXPECT_EQ(log, (std::vector<std::string>{"in"}));
    EXPECT_EQ(v->alpha(), 0);
    advance(0.44);
    EXPECT_EQ(log.size(), 1u);
    advance(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"in", "out"}));
}

TEST_F(UiTest, RemovingTheAnimationsCompletesUnfinished) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 10, 10));
    std::vector<bool> finished;
    UIView::animateWithDuration(1.0, [&] { v->setCenter(Point{50, 50}); },
                                [&](bool f) { finished.push_back(f); });
    v->layer()->removeAllAnimations();
    EXPECT_TRUE(finished.empty());  // reported on the loop, not from inside the removal
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(finished, (std::vector<bool>{false}));
    // Passes the moment at which the animation would have ended by itself, to show that its
    // completion is not run a second time.
    advance(2);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(v->center(), (Point{50, 50}));  // the model value stays

    // A newer animation of the same property takes over and the older one ends unfinished.
    finished.clear();
    UIView::animateWithDuration(1.0, [&] { v->setAlpha(0.5); }, [&](bool f) { finished.push_back(f); });
    // Both change the alpha and so compete for the same property; the older one reports false on
    // the next turn of the loop, while the newer one runs its full second and reports true.
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionBeginFromCurrentState,
                                [&] { v->setAlpha(0.2); }, [&](bool f) { finished.push_back(f); });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(finished, (std::vector<bool>{false}));
    advance(1);
    EXPECT_EQ(finished, (std::vector<bool>{false, true}));
}

TEST_F(UiTest, AnimationEdgeCases) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 10, 10));
    // Each outcome adds its own amount, so the sum names who has finished: 1 for the empty
    // animation, 10 for the zero duration, 100 for one cut short. The 10 below turns into 11 after
    // 0.3 s.
    int done = 0;
    // Nothing animatable changed: still completes after its duration.
    UIView::animateWithDuration(0.3, [] {}, [&](bool f) { done += f ? 1 : 100; });
    // Zero duration completes on the next turn, not inside the call.
    UIView::animateWithDuration(0, [&] { v->setAlpha(0.5); }, [&](bool f) { done += f ? 10 : 100; });
    EXPECT_EQ(done, 0);
    advance(0);
    EXPECT_EQ(done, 10);
    advance(0.3);
    EXPECT_EQ(done, 11);
    // Changes without animation record nothing.
    UIView::performWithoutAnimation([&] {
        // The view's alpha goes from 0.5 to 1, so there is a change to animate, and still the
        // layer gets no animation.
        UIView::animateWithDuration(0.3, [&] { v->setAlpha(1); });
    });
    EXPECT_FALSE(v->layer()->hasAnimations());
    EXPECT_TRUE(UIView::areAnimationsEnabled());
    // Repeating animations do not complete by themselves.
    bool repeated = false;
    UIView::animateWithDuration(0.1, 0, UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse,
                                [&] { v->setAlpha(0.3); }, [&](bool) { repeated = true; });
    // A hundred times the duration, and the animation is still attached and has not reported an
    // end.
    advance(10);
    EXPECT_FALSE(repeated);
    EXPECT_NE(v->layer()->animationForKey("opacity"), nullptr);
    // The begin/commit form names its animation to the stop handler.
    std::string stopped;
    // What is set between begin and commit belongs to this group: its duration, its handler and
    // the change of centre.
    UIView::beginAnimations("slide");
    UIView::setAnimationDuration(0.25);
    UIView::setAnimationDidStopHandler([&](const std::string& id, bool f) { stopped = id + (f ? " done" : " cut"); });
    v->setCenter(Point{100, 0});
    UIView::commitAnimations();
    advance(0.25);
    EXPECT_EQ(stopped, "slide done");
}

TEST_F(UiTest, AnimatingViewsTakeNoTouchesUnlessAllowed) {
    auto root = std::make_shared<UIView>(makeRect(0, 0, 100, 100));
    auto v = std::make_shared<UIView>(makeRect(0, 0, 50, 50));
    root->addSubview(v);
    // The new alpha stays close to opaque, so it is the running animation and not a faded view
    // that leaves the touch to the root.
    UIView::animateWithDuration(0.3, [&] { v->setAlpha(0.9); });
    EXPECT_EQ(root->hitTest(Point{10, 10}), root);
    advance(0.3);
    EXPECT_EQ(root->hitTest(Point{10, 10}), v);
    // Same view, same point, again in mid-animation: the option alone makes the difference.
    UIView::animateWithDuration(0.3, 0, UIViewAnimationOptionAllowUserInteraction,
                                [&] { v->setAlpha(1); });
    EXPECT_EQ(root->hitTest(Point{10, 10}), v);
}

TEST_F(UiTest, KeyedLayerAnimationsTellTheirDelegate) {
    struct Delegate : CAAnimationDelegate {
        std::vector<std::string> log;
        void animationDidStart(CAAnimation&) override { log.push_back("start"); }
        void animationDidStop(CAAnimation&, bool finished) override {
            log.push_back(finished ? "stop finished" : "stop cut");
        }
    };
    auto layer = std::make_shared<UIView>()->layer();  // a layer whose view has gone
    auto delegate = std::make_shared<Delegate>();
    auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setToValue(6.283185307179586);
    spin->setDuration(0.8);
    // Two runs of 0.8 s make 1.6 s, so at 1.5 s the animation is still under way, and 0.1 s later
    // it ends and leaves the layer.
    spin->setRepeatCount(2);
    spin->setDelegate(delegate);
    layer->addAnimation(spin, "spin");
    EXPECT_EQ(layer->animationForKey("spin"), spin);
    advance(1.5);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"start"}));
    advance(0.1);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"start", "stop finished"}));
    EXPECT_EQ(layer->animationForKey("spin"), nullptr);

    auto forever = CABasicAnimation::animationWithKeyPath("opacity");
    // With an endless repeat count it does not end by itself, even after 100 s; here the removal
    // ends it.
    forever->setRepeatCount(HUGE_VALF);
    forever->setDelegate(delegate);
    forever->setRemovedOnCompletion(false);
    layer->addAnimation(forever, "pulse");
    advance(100);
    EXPECT_NE(layer->animationForKey("pulse"), nullptr);
    layer->removeAnimationForKey("pulse");
    // Unlike the completion of a block animation, the delegate's stop call comes from inside the
    // removal, without a turn of the loop.
    EXPECT_EQ(delegate->log.back(), "stop cut");
}

// A delegate whose only owner is its animation may let the animation go in its own calls, as
// a screen's icon does once the screen has gone, and still use itself until they return.
TEST_F(UiTest, ADelegateThatLetsItsAnimationGoLivesThroughItsCall) {
    struct Delegate : CAAnimationDelegate {
        // Shared with the test, so the entries outlive the delegates that wrote them.
        std::shared_ptr<std::vector<std::string>> log;
        bool atStart = false;  // lets the animation go at its start, else at its stop
        // Read after the delegate has given up its last owner, so it can be relied on only if the
        // caller holds the delegate until the call returns.
        std::string name = "icon";
        void animationDidStart(CAAnimation& animation) override {
            if (!atStart) return;
            animation.setDelegate(nullptr);
            log->push_back(name + " started");
        }
        void animationDidStop(CAAnimation& animation, bool finished) override {
            animation.setDelegate(nullptr);
            log->push_back(name + (finished ? " finished" : " cut"));
        }
    };
    auto layer = std::make_shared<UIView>()->layer();
    auto log = std::make_shared<std::vector<std::string>>();
    for (const std::string key : {"started", "finished", "cut"}) {
        auto delegate = std::make_shared<Delegate>();
        delegate->log = log;
        delegate->atStart = key == "started";
        auto fade = CABasicAnimation::animationWithKeyPath("opacity");
        fade->setDuration(0.5);
        fade->setDelegate(std::move(delegate));  // the animation holds it alone
        layer->addAnimation(fade, key);
        // The test lets go of the animation too, so it keeps no hold on the delegate through it.
        fade.reset();
        if (key == "started") advance(0.1);
        if (key == "finished") advance(0.5);
        if (key == "cut") layer->removeAnimationForKey(key);
    }
    // One entry per round: the first animation also runs out during the second round, but by then
    // it has no delegate to tell.
    EXPECT_EQ(*log, (std::vector<std::string>{"icon started", "icon finished", "icon cut"}));
}

TEST_F(UiTest, LayerLooksAreRecorded) {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 40, 40));
    CALayer& layer = *v->layer();
    layer.setCornerRadius(20);
    layer.setBorderWidth(1);
    layer.setBorderColor(UIColor::colorWithRGB(0xF39C11));
    layer.setShadowOpacity(0.5f);
    layer.setShadowOffset(Size{0, 2});
    v->setClipsToBounds(true);
    EXPECT_TRUE(layer.masksToBounds());
    EXPECT_EQ(layer.borderColor().rgb(), 0xF39C11u);
    v->setAlpha(0.25);
    // 0.25 has an exact binary form, so the double given to the view and the layer's float compare
    // equal.
    EXPECT_EQ(layer.opacity(), 0.25f);
    EXPECT_EQ(layer.frame(), v->frame());
    auto sub = CALayer::layer();
    sub->setFrame(makeRect(0, 39, 40, 1));
    layer.addSublayer(sub);
    EXPECT_EQ(layer.sublayers().size(), 1u);
    sub->removeFromSuperlayer();
    EXPECT_TRUE(layer.sublayers().empty());
}
