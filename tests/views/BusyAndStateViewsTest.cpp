// The spinner, the overlays, the tap-to-refresh button and the list state rows.
#include <gtest/gtest.h>

#include "ViewsTestSupport.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRLoadingView.h"
#include "views/VXRTableStateCells.h"

using namespace orv::views;
using viewstest::VirtualClockTest;

namespace {

// The alphas come in the order of indicatorViewsArray, so comparing two lists checks which square
// is bright as well as the four levels.
std::vector<double> alphasOf(const VXRActivityIndicatorView& spinner) {
    std::vector<double> out;
    for (const auto& square : spinner.indicatorViewsArray()) out.push_back(square->alpha());
    return out;
}

using Alphas = std::vector<double>;

// The virtual clock moves only when a test calls advance, so ticks, fades and timers land at
// exact, repeatable moments.
class Spinner : public VirtualClockTest {};

TEST_F(Spinner, TicksMoveTheBrightSquareClockwiseAndStoppingRestores) {
    auto spinner = VXRActivityIndicatorView::defaultActivityIndicatorView();
    EXPECT_EQ(spinner->frame(), orv::makeRect(0, 0, 12, 12));
    EXPECT_EQ(spinner->sizeThatFits(orv::Size{100, 100}), (orv::Size{12, 12}));
    ASSERT_EQ(spinner->indicatorViewsArray().size(), 4u);
    // Each square is 5 points wide with a 2-point gap, 5 + 2 + 5 = 12, so the third square starts
    // at 7 on both axes.
    EXPECT_EQ(spinner->indicatorViewsArray()[2]->frame(), orv::makeRect(7, 7, 5, 5));
    EXPECT_EQ(spinner->indicatorViewsArray()[0]->backgroundColor(), orv::UIColor::colorWithRGB(0xF39C11));
    EXPECT_EQ(alphasOf(*spinner), (Alphas{1, 0.75, 0.5, 0.25}));

    // Made outside a window, it waits; in a window it runs by itself.
    EXPECT_FALSE(spinner->isAnimating());
    auto window = viewstest::makeWindow();
    window->addSubview(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    advance(0.4);
    EXPECT_EQ(spinner->animatingTickIndex(), 1u);
    // One tick moves each level on to the next square and wraps the last round to the first: 1,
    // 0.75, 0.5, 0.25 becomes 0.25, 1, 0.75, 0.5.
    EXPECT_EQ(alphasOf(*spinner), (Alphas{0.25, 1, 0.75, 0.5}));

    // Starting again keeps the one timer: one more tick in the next 0.4 s.
    spinner->startAnimating();
    // Comparing the timer itself catches a replacement that the tick count would miss: a new timer
    // started at this moment would also tick once in the next 0.4 s.
    const auto timer = spinner->timer();
    spinner->startAnimating();
    EXPECT_EQ(spinner->timer(), timer);
    advance(0.4);
    EXPECT_EQ(spinner->animatingTickIndex(), 2u);

    // Stopping also hides the spinner and puts squares and tick index back to their starting
    // values.
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(alphasOf(*spinner), (Alphas{1, 0.75, 0.5, 0.25}));
    // Two seconds is several steps long, so an index still at 0 shows that the timer has really
    // ended.
    advance(2);
    EXPECT_EQ(spinner->animatingTickIndex(), 0u);
}

// Leaving the window is only a pause, which returning undoes. An explicit stop is remembered, so
// adding the view to a window again must not start it.
TEST_F(Spinner, LeavingTheWindowStopsAndReturningRestartsUnlessStopped) {
    auto window = viewstest::makeWindow();
    auto spinner = VXRActivityIndicatorView::defaultActivityIndicatorView();
    window->addSubview(spinner);
    ASSERT_TRUE(spinner->isAnimating());
    spinner->removeFromSuperview();
    EXPECT_FALSE(spinner->isAnimating());
    window->addSubview(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    spinner->stopAnimating();
    spinner->removeFromSuperview();
    window->addSubview(spinner);
    EXPECT_FALSE(spinner->isAnimating());
    spinner->setColor(orv::UIColor::redColor());
    // The last square is checked because a new colour has to reach squares that already exist, not
    // only those made later.
    EXPECT_EQ(spinner->indicatorViewsArray()[3]->backgroundColor(), orv::UIColor::redColor());
}

// Compares the compositor's damage rectangles with the spinner's own area, so a tick that made the
// whole window redraw would fail here.
TEST_F(Spinner, AStepRedrawsOnlyItsOwnSquaresOnTheScreen) {
    orv::UIScreen::mainScreen().setBounds(orv::makeRect(0, 0, 320, 480));
    auto window = std::make_shared<orv::UIWindow>();
    window->setBackgroundColor(orv::UIColor::whiteColor());
    // At 2x this label covers rows 200 to 280, well above the spinner's limit of 464, so damage
    // that touched the text would break the bound on r.y.
    auto text = std::make_shared<orv::UILabel>(orv::makeRect(20, 100, 280, 40));
    text->setText("正在加载更多...");
    window->addSubview(text);
    auto spinner = VXRActivityIndicatorView::defaultActivityIndicatorView();
    spinner->setCenter(orv::Point{160, 240});
    window->addSubview(spinner);
    window->makeKeyAndVisible();
    orv::ScreenCompositor screen(2.0);
    // The first update takes the damage of the whole window's first drawing; without it the loop's
    // first frame would report everything.
    ASSERT_FALSE(screen.update().empty());
    // Each step fades the squares over 0.2 s: frames while they fade, each of the 12-point
    // spinner at 2x (with a few pixels of antialiasing) and none of the text.
    size_t frames = 0;
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        advance(0.1);
        const std::vector<orv::PixelRect> damage = screen.update();
        // Adds 0 or 1, so this counts frames with any damage, not rectangles.
        frames += !damage.empty();
        for (const orv::PixelRect& r : damage) {
            // The spinner is 12 points wide around (160, 240), so it spans 154 to 166 across and
            // 234 to 246 down. At 2x that is pixels 308 to 332 and 468 to 492, with 4 more allowed
            // on each side.
            EXPECT_GE(r.x, 2 * 154 - 4);
            EXPECT_GE(r.y, 2 * 234 - 4);
            EXPECT_LE(r.x + r.width, 2 * 166 + 4);
            EXPECT_LE(r.y + r.height, 2 * 246 + 4);
        }
    }
    // The loop covers 12 x 0.1 = 1.2 s, time for three steps of 0.4 s. Without this check the
    // bounds above would pass even if nothing was ever redrawn.
    EXPECT_GE(frames, 3u);
    window->setHidden(true);
}

// Both helpers keep at most one view of their kind on a parent: a new overlay replaces the old
// one, while a second error button call reuses the button and changes its block and title.
TEST_F(Spinner, OverlaysAndTheRetryButtonAreOneAtATime) {
    // A small view is dimmed as a whole; a large one gets the 70-point box.
    auto strip = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 80));
    addSubLoadingView(*strip);
    auto overlay = loadingView(*strip);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->frame(), strip->bounds());
    EXPECT_EQ(overlay->backgroundColor(), orv::UIColor::colorWithWhite(0, 0.4));
    // Only the spinner: the dimming is the overlay's own background, so there is no box view here.
    EXPECT_EQ(overlay->subviews().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<orv::UIActivityIndicatorView>(overlay->loadingView()));

    auto page = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 480));
    addSubLoadingView(*page);
    auto boxed = loadingView(*page);
    ASSERT_EQ(boxed->subviews().size(), 2u);
    // The box is centred in the page, (320 - 70) / 2 = 125 and (480 - 70) / 2 = 205, and comes
    // first in the subviews so that the spinner is drawn over it.
    EXPECT_EQ(boxed->subviews()[0]->frame(), orv::makeRect(125, 205, 70, 70));
    EXPECT_TRUE(boxed->backgroundColor()->isClear());

    // A second overlay replaces the first; the application's style stays transparent.
    addSubLoadingViewUseVXRStyle(*page);
    EXPECT_EQ(page->subviews().size(), 1u);
    auto vxr = loadingView(*page);
    EXPECT_NE(vxr, boxed);
    EXPECT_TRUE(std::dynamic_pointer_cast<VXRActivityIndicatorView>(vxr->loadingView()));
    EXPECT_EQ(vxr->loadingView()->center(), (orv::Point{160, 240}));
    removeSubLoadinView(*page);
    EXPECT_TRUE(page->subviews().empty());
    // Removal must also clear what loadingView returns, not just take the view off the page.
    EXPECT_FALSE(loadingView(*page));

    int first = 0, second = 0;
    addSubErrorButtonWithBlock(*page, [&] { ++first; });
    auto button = errReloadButton(*page);
    // The retry says what failed beside its arrow: the network, unless told otherwise.
    EXPECT_EQ(button->currentTitle(), "失败了,网络不给力啊!");
    addSubErrorButtonWithBlock(*page, [&] { ++second; }, "没有找到");
    EXPECT_EQ(errReloadButton(*page), button);
    EXPECT_EQ(button->currentTitle(), "没有找到");
    EXPECT_EQ(page->subviews().size(), 1u);
    EXPECT_EQ(button->frame(), page->bounds());
    EXPECT_EQ(button->imageForState(orv::UIControlStateNormal), orv::UIImage::imageNamed("re_load"));
    // The arrow and title frames read below are settled by layout, so it has to run first.
    button->layoutIfNeeded();
    EXPECT_FALSE(button->titleLabel()->isHidden());
    // The words beside the arrow, 8 points off it, the pair centred in the page.
    const orv::Rect arrow = button->imageView()->frame(), words = button->titleLabel()->frame();
    EXPECT_EQ(words.origin.x - (arrow.origin.x + arrow.size.width), 8);
    EXPECT_DOUBLE_EQ((arrow.origin.x + words.origin.x + words.size.width) / 2, page->bounds().size.width / 2);
    // Rules out an empty title, which could meet the gap and centring checks with no words shown.
    EXPECT_GT(words.size.width, 0);
    button->sendActionsForControlEvents(orv::UIControlEventTouchUpInside);
    // The second block took the place of the first; had the blocks piled up, one touch would have
    // run both.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(errReloadButton(*page), button);  // stays until taken down
    removeSubErrorButton(*page);
    EXPECT_TRUE(page->subviews().empty());
}

// The button takes its size from its contents: the picture on top, the text 5 points under it, and
// the button's height ending at the text's bottom edge.
TEST_F(Spinner, TheRefreshButtonIsAsWideAsItsText) {
    auto button = VXRRefreshButton::button();
    ASSERT_TRUE(button->pictureView()->image());
    EXPECT_EQ(button->textView()->text(), "点击刷新");
    EXPECT_EQ(button->frame().size.width, button->textView()->frame().size.width);
    EXPECT_EQ(button->frame().size.height, frameYAndHeight(button->textView()));
    EXPECT_EQ(button->textView()->frame().origin.y, frameYAndHeight(button->pictureView()) + 5);
    EXPECT_DOUBLE_EQ(button->pictureView()->center().x, button->bounds().size.width / 2);
}

class StateRows : public VirtualClockTest {};

// State 0 shows the spinner, 1 the empty picture and text, 2 the retry picture. The row is reused
// through all three, so each state must also undo what the one before it showed.
TEST_F(StateRows, TheEmptyRowShowsSpinnerPictureOrRetryByState) {
    auto holder = std::make_shared<VXRTableEmptyCell>(orv::UITableViewCellStyle::Default, "VXRTableEmptyCell");
    auto& cell = *holder;
    cell.setFrame(orv::makeRect(0, 0, 320, 400));

    cell.setState(1);
    cell.layoutIfNeeded();
    EXPECT_FALSE(cell.tipsImageView()->image());  // no picture, no text: nothing shows
    EXPECT_EQ(cell.tipsLabelView()->text(), "");
    EXPECT_FALSE(cell.activityView()->isAnimating());

    // A 100-point picture and a one-line text of 16 points in a 400-point row.
    auto picture = std::make_shared<orv::UIImage>("", orv::Size{100, 100}, 1);
    cell.setEmptyImage(picture);
    cell.setEmptyText(std::string("暂无游记"));
    // layoutIfNeeded does nothing unless a layout is pending, so each change is marked before the
    // frames are read.
    cell.setNeedsLayout();
    cell.layoutIfNeeded();
    // The frames below depend on this text height, so a different font stops the test here instead
    // of failing as a puzzling offset.
    ASSERT_EQ(orv::TextLayout::sizeWithFont("暂无游记", cell.tipsLabelView()->font()).height, 16);
    EXPECT_EQ(cell.tipsImageView()->image(), picture);
    // Centred across, (320 - 100) / 2 = 110. The text starts 5 points under the picture: 137 + 100
    // + 5 = 242.
    EXPECT_EQ(cell.tipsImageView()->frame(), orv::makeRect(110, 137, 100, 100));
    EXPECT_EQ(cell.tipsLabelView()->frame(), orv::makeRect(0, 242, 320, 13));
    EXPECT_EQ(cell.tipsLabelView()->text(), "暂无游记");

    cell.setState(2);
    cell.setNeedsLayout();
    cell.layoutIfNeeded();
    // The retry picture wins although the empty picture set earlier is still in place.
    EXPECT_EQ(cell.tipsImageView()->image(), orv::UIImage::imageNamed("re_load"));

    cell.setState(0);
    cell.setNeedsLayout();
    cell.layoutIfNeeded();
    EXPECT_TRUE(cell.tipsImageView()->isHidden());
    EXPECT_TRUE(cell.tipsLabelView()->isHidden());
    EXPECT_EQ(cell.activityView()->center(), (orv::Point{160, 200}));
    EXPECT_FALSE(cell.activityView()->isHidden());
}

// State 1 shows the text and state 0 the spinner; setInfoText sets the state and the text in one
// call.
TEST_F(StateRows, TheMoreRowShowsTextOrSpinner) {
    auto holder = std::make_shared<VXRTableMoreCell>(orv::UITableViewCellStyle::Default, "VXRTableMoreCell");
    auto& cell = *holder;
    cell.setFrame(orv::makeRect(0, 0, 320, 45));
    cell.setInfoText("查看更多", 1);
    cell.layoutIfNeeded();
    EXPECT_EQ(cell.infoLabel()->text(), "查看更多");
    EXPECT_FALSE(cell.infoLabel()->isHidden());
    EXPECT_TRUE(cell.activityIndicatorView()->isHidden());
    EXPECT_EQ(cell.infoLabel()->frame(), orv::makeRect(57.5, 13, 205, 14));  // centred across

    cell.setInfoText("不会显示", 0);
    // These checks run before layout: setInfoText itself switches which view is visible, and with
    // state 0 it leaves the label's old text alone. Only the spinner's centre waits for
    // layoutIfNeeded.
    EXPECT_EQ(cell.state(), 0);
    EXPECT_TRUE(cell.infoLabel()->isHidden());
    EXPECT_FALSE(cell.activityIndicatorView()->isHidden());
    EXPECT_EQ(cell.infoLabel()->text(), "查看更多");
    cell.layoutIfNeeded();
    EXPECT_EQ(cell.activityIndicatorView()->center(), (orv::Point{160, 22.5}));
}

}  // namespace
