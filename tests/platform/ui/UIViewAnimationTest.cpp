// The spinning view: quarter turns of 0.3 s, eased in, linear while the block says go on, then
// on to rest upright with an eased-out last step; a step cut short ends the spin without them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/CALayer.h"
#include "platform/ui/UIViewAnimation.h"
#include "UiTestSupport.h"

using namespace orv;
using orv::testing::UiTest;

namespace {

// The curves of the steps that ran, read off the transform animation each time it changes.
class SpinRecorder {
public:
    explicit SpinRecorder(std::shared_ptr<UIView> view) : view_(std::move(view)) {}
    // Advances the clock in small steps and notes every new step's curve.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            note();
            RunLoop::main().advance(0.05);
        }
        note();
    }
    std::vector<std::string> curves;

private:
    void note() {
        auto animation = std::dynamic_pointer_cast<CABasicAnimation>(view_->layer()->animationForKey("transform"));
        if (!animation || animation == last_) return;
        last_ = animation;
        EXPECT_DOUBLE_EQ(animation->duration(), 0.3);
        curves.push_back(animation->timingFunction());
    }
    std::shared_ptr<UIView> view_;
    std::shared_ptr<CABasicAnimation> last_;
};

double turnOf(const UIView& view) {
    const AffineTransform& t = view.transform();
    double angle = std::atan2(t.b, t.a);
    return angle < -1e-9 ? angle + 2 * M_PI : angle;
}

TEST_F(UiTest, SpinsInQuarterTurnsUntilTheBlockSaysStop) {
    struct Case {
        int noes;  // answers "go on" before the first "stop"; -1: no block at all
        std::vector<std::string> curves;
        double turn;
    };
    const std::string in = kCAMediaTimingFunctionEaseIn, lin = kCAMediaTimingFunctionLinear,
                      out = kCAMediaTimingFunctionEaseOut;
    // Told to stop, the view turns on to rest upright: a half-turned refresh arrow would
    // look stuck.
    const Case cases[] = {
        {-1, {in, lin, lin, out}, 0},
        {0, {in, lin, lin, out}, 0},
        {2, {in, lin, lin, out}, 0},
        {3, {in, lin, lin, lin, lin, lin, lin, out}, 0},  // upright when told: one more turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noes);
        auto view = std::make_shared<UIView>(makeRect(0, 0, 36, 36));
        int asked = 0;
        std::function<bool()> needStop;
        if (c.noes >= 0) needStop = [&asked, noes = c.noes] { return asked++ >= noes; };
        SpinRecorder recorder(view);
        startSpinWithNeedStopBlock(view, needStop);
        recorder.run(0.3 * (c.curves.size() + 2));
        EXPECT_EQ(recorder.curves, c.curves);
        EXPECT_NEAR(turnOf(*view), c.turn, 1e-9);
        EXPECT_FALSE(view->layer()->hasAnimations());
        if (c.noes >= 0) {
            EXPECT_EQ(asked, c.noes + 1);
        }
    }
}

TEST_F(UiTest, ASpinCutShortMakesNoLastStep) {
    auto view = std::make_shared<UIView>(makeRect(0, 0, 36, 36));
    int asked = 0;
    startSpinWithNeedStopBlock(view, [&] { return ++asked > 10; });
    RunLoop::main().advance(0.45);  // into the second step
    view->layer()->removeAllAnimations();
    RunLoop::main().advance(3);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(view->layer()->hasAnimations());
    EXPECT_NEAR(turnOf(*view), M_PI, 1e-9) << "the model value of the cut step stays";

    // A view let go mid-step ends its spin quietly.
    auto gone = std::make_shared<UIView>(makeRect(0, 0, 36, 36));
    int goneAsked = 0;
    startSpinWithNeedStopBlock(gone, [&] { return ++goneAsked > 10; });
    gone.reset();
    RunLoop::main().advance(3);
    EXPECT_EQ(goneAsked, 0);
}

}  // namespace
