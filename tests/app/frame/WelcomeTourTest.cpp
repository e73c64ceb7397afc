// The welcome tour: shown once per tour version, its opening sequence on the virtual clock, the
// icons that grow and shrink as it scrolls, and the start button that closes it.
#include <gtest/gtest.h>


#include "FrameFixture.h"
#include "app/WelcomeIcons.h"
#include "app/WelcomeView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UILabel.h"

namespace {

class WelcomeTour : public frametest::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        orv::UIScreen::mainScreen().setBounds(orv::makeRect(0, 0, 320, 480));
        defaults().removeObject(kWelcomeFirstRunKey);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        if (auto tour = WelcomeView::showingWelcome()) tour->hideWelcome();
        FrameFixture::TearDown();
    }
    static orv::UserDefaults& defaults() { return orv::UserDefaults::standardUserDefaults(); }
    static std::optional<std::string> marker() { return defaults().stringForKey(kWelcomeFirstRunKey); }
    static void advance(double s) { orv::RunLoop::main().advance(s); }
};

}  // namespace

TEST_F(WelcomeTour, ShowsOncePerVersionAndAForcedTourKeepsTheMarker) {
    struct Row {
        const char* name;
        std::optional<std::string> before;
        bool force;
        bool shows;
        std::optional<std::string> after;
    } rows[] = {
        {"first run", std::nullopt, false, true, "1.0"},
        {"seen", "1.0", false, false, "1.0"},
        {"an older tour", "0.9", false, true, "1.0"},
        {"forced", "0.9", true, true, "0.9"},
        {"forced, never seen", std::nullopt, true, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (auto tour = WelcomeView::showingWelcome()) tour->hideWelcome();
        if (row.before) defaults().setString(*row.before, kWelcomeFirstRunKey);
        else defaults().removeObject(kWelcomeFirstRunKey);
        WelcomeView::showWelcome(row.force);
        EXPECT_EQ(WelcomeView::showingWelcome() != nullptr, row.shows);
        EXPECT_EQ(marker(), row.after);
    }
    // A second forced tour replaces the first.
    auto first = WelcomeView::showingWelcome();
    WelcomeView::showWelcome(true);
    EXPECT_NE(WelcomeView::showingWelcome(), first);
    EXPECT_TRUE(first->isHidden());
}

TEST_F(WelcomeTour, OpeningSequenceFadesTheIconsInViewOneByOneThenScrollsBack) {
    WelcomeView::showWelcome();
    auto tour = WelcomeView::showingWelcome();
    ASSERT_NE(tour, nullptr);
    EXPECT_EQ(tour->windowLevel(), orv::UIWindowLevelAlert);
    ASSERT_EQ(tour->icons().size(), 29u);
    EXPECT_TRUE(tour->icons()[3]->isMemberOfClass("WelcomeEarthIcon"));
    EXPECT_TRUE(tour->icons()[22]->isMemberOfClass("WelcomeUserIcon"));
    EXPECT_TRUE(tour->icons()[28]->isMemberOfClass("WelcomeCoverIcon"));
    // The content starts 160 points down (what shows until the scroll back).
    EXPECT_EQ(tour->scrollView()->layer()->presentation().bounds.origin.y, -160);

    // Icons 0 to 4 lie in the shifted view and fade in at 1.0, 1.08 ... 1.32 s; the others are
    // opaque at once.
    for (int i = 0; i < 5; ++i) {
        auto fade = std::dynamic_pointer_cast<orv::CABasicAnimation>(tour->icons()[i]->layer()->animationForKey("opacity"));
        ASSERT_NE(fade, nullptr) << i;
        EXPECT_NEAR(fade->beginTime(), 1.0 + 0.08 * i, 1e-9) << i;
        EXPECT_NEAR(fade->duration(), 0.2, 1e-9);
    }
    EXPECT_EQ(tour->icons()[5]->layer()->animationForKey("opacity"), nullptr);
    EXPECT_EQ(tour->icons()[5]->alpha(), 1);
    auto scrollBack = std::dynamic_pointer_cast<orv::CABasicAnimation>(tour->scrollView()->layer()->animationForKey("bounds"));
    ASSERT_NE(scrollBack, nullptr);
    EXPECT_NEAR(scrollBack->beginTime(), 1.40, 1e-9);

    // Scrolling before the sequence ends changes no icon and does not move the title.
    tour->scrollViewDidScroll(*tour->scrollView());
    EXPECT_FALSE(tour->isShow());
    EXPECT_EQ(tour->titleView()->frame().origin.y, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<WelComeViewDelegate>(tour->icons()[3])->isThumb());
    advance(1.2);
    EXPECT_NEAR(tour->scrollView()->layer()->presentation().bounds.origin.y, -160, 1e-9);
    advance(0.45);  // halfway through the scroll back
    const double halfway = tour->scrollView()->layer()->presentation().bounds.origin.y;
    EXPECT_GT(halfway, -160);
    EXPECT_LT(halfway, 0);

    advance(0.25);
    EXPECT_TRUE(tour->isShow());
    EXPECT_EQ(tour->scrollView()->contentOffset().y, 0);
    // At the top, an icon whose grown picture ends more than 60 points above the bottom is grown.
    auto earth = std::dynamic_pointer_cast<WelcomeEarthIcon>(tour->icons()[3]);
    EXPECT_FALSE(earth->isThumb());  // centre 265 + 70 < 480 - 60
    EXPECT_TRUE(std::dynamic_pointer_cast<WelComeViewDelegate>(tour->icons()[8])->isThumb());

    // Scrolled down, the title sticks 60 points above the top with its lower part in sight;
    // the steps at rest stay drawn behind the grown pictures; scrolled back, icons shrink.
    tour->scrollView()->setContentOffset(orv::Point{0, 400});
    EXPECT_EQ(tour->titleView()->frame().origin.y, 340);
    EXPECT_FALSE(std::dynamic_pointer_cast<WelComeViewDelegate>(tour->icons()[8])->isThumb());
    advance(0.5);
    for (const auto& step : tour->icons()) {
        if (step->isMemberOfClass("WelcomeBaseIcon")) {
            EXPECT_FALSE(step->isHidden());
        }
    }
    EXPECT_TRUE(earth->isFlashing());
    tour->scrollView()->setContentOffset(orv::Point{0, 0});
    EXPECT_TRUE(std::dynamic_pointer_cast<WelComeViewDelegate>(tour->icons()[8])->isThumb());
}

TEST_F(WelcomeTour, StartButtonClosesTheTourAndItIgnoresTouchesMeanwhile) {
    WelcomeView::showWelcome();
    auto tour = WelcomeView::showingWelcome();
    advance(2);
    tour->scrollView()->setContentOffset(orv::Point{0, 1600 - 480});
    ASSERT_TRUE(orv::DeviceInput::tap(kWelcomeStartTitle));
    EXPECT_FALSE(tour->scrollView()->isUserInteractionEnabled());
    advance(0.4 + 0.15);
    // Halfway through the closing the tour is half faded and grown.
    EXPECT_NEAR(tour->layer()->presentation().opacity, 0.5, 0.25);
    EXPECT_NE(WelcomeView::showingWelcome(), nullptr);
    advance(0.15);
    EXPECT_EQ(WelcomeView::showingWelcome(), nullptr);
    EXPECT_TRUE(tour->isHidden());
}

// A timed text put up under the tour (the launch's line of a link that opens nothing, on a
// first launch) counts its time only once the tour has gone, with frames and without: drawn
// under the tour or under its fading, it is not yet read.
TEST_F(WelcomeTour, ATimedTextUnderTheTourCountsItsTimeOnceTheTourHasGone) {
    struct Frames {
        ~Frames() { orv::FirstShown::setFrameSource(false); }
    } restore;
    for (bool frames : {true, false}) {
        SCOPED_TRACE(frames ? "with frames" : "without frames");
        orv::FirstShown::setFrameSource(frames);
        WelcomeView::showWelcome(true);
        auto tour = WelcomeView::showingWelcome();
        ASSERT_TRUE(tour);
        auto line = std::make_shared<orv::UILabel>(orv::makeRect(10, 380, 300, 44));
        line->setBackgroundColor(orv::UIColor::colorWithWhite(0, 0.75));
        window->addSubview(line);
        bool shown = false, underTheTour = false;
        orv::FirstShown::whenShown(line, [&] {
            shown = true;
            underTheTour = WelcomeView::showingWelcome() != nullptr;
        });
        advance(20);  // the opening, and a person looking at the tour
        if (frames) orv::FirstShown::framePresented();
        EXPECT_FALSE(shown) << "under the tour";
        tour->btnClick();
        advance(0.5);
        if (frames) orv::FirstShown::framePresented();
        EXPECT_FALSE(shown) << "under the tour fading out";
        advance(0.3);
        ASSERT_FALSE(WelcomeView::showingWelcome());
        if (frames) {
            EXPECT_FALSE(shown) << "before a frame without the tour";
            orv::FirstShown::framePresented();
        }
        EXPECT_TRUE(shown);
        EXPECT_FALSE(underTheTour);
        line->removeFromSuperview();
    }
}

TEST(WelcomeIcons, ThumbScaleGrowingOnceAndFlashPoints) {
    registerMissingScreenStandIns();
    orv_app_frame_registerAll();
    orv::RunLoop::main().setVirtualClock(true);
    // A picture of 100 x 50 points shows as a 10 x 10 dot.
    orv::UIGraphicsImageContext context(orv::Size{100, 50}, true, 1);
    WelcomeBaseIcon icon(context.image(), nullptr);
    EXPECT_EQ(icon.thumbScale(), (orv::Size{0.1, 0.2}));
    EXPECT_EQ(icon.contentView()->layer()->transform(), orv::CATransform3DMakeScale(0.1, 0.2, 1));
    EXPECT_EQ(icon.fullSize(), (orv::Size{100, 50}));
    EXPECT_TRUE(icon.isThumb());

    // NO twice plays the growing animation once.
    auto grown = std::make_shared<WelcomeBaseIcon>(context.image(), nullptr);
    grown->setIsThumb(false);
    auto first = grown->contentView()->layer()->animationForKey("showIt");
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->duration(), 0.4, 1e-9);
    grown->setIsThumb(false);
    EXPECT_EQ(grown->contentView()->layer()->animationForKey("showIt"), first);
    orv::RunLoop::main().advance(0.4);
    EXPECT_EQ(grown->contentView()->layer()->animationForKey("showIt"), nullptr);

    // flashIndex 23 flashes the point at index 3.
    auto earth = std::make_shared<WelcomeEarthIcon>();
    earth->flashIndex(23);
    ASSERT_FALSE(earth->contentView()->subviews().empty());
    EXPECT_EQ(earth->contentView()->subviews().back()->center(), (orv::Point{77, 63}));

    // The eat icon's caption ends right aligned, 8 points left of the picture, after sliding 5.
    auto eat = std::make_shared<WelcomeEatIcon>();
    eat->setIsThumb(false);
    orv::RunLoop::main().advance(0.4);
    const orv::Rect text = eat->textView()->frame();
    EXPECT_NEAR(text.origin.x + text.size.width, -8, 1e-9);
    orv::RunLoop::main().advance(0.3);
    orv::RunLoop::main().resetForTesting();
}
