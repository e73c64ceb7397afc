// What the shared list views needed of the UI layer: colours from integers, labels placed at
// the top or bottom, image contexts, the platform spinner, key-frame animations, cells a data
// source keeps itself, and a scroll view's velocity.
#include <gtest/gtest.h>

#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UiTestSupport.h"

using namespace orv;

namespace {

class ListSupport : public orv::testing::UiTest {};

// colorWithRGB supplies alpha 1 itself, while colorWithARGB takes the top byte as it comes: 0x80
// gives 128, not 0.5. The red, green and blue channels are divided by 255, the alpha is not.
TEST_F(ListSupport, ColoursFromIntegersKeepTheirAlphaAsGiven) {
    EXPECT_EQ(UIColor::colorWithRGB(0xF39C11).rgb(), 0xF39C11u);
    EXPECT_EQ(UIColor::colorWithRGB(0xF39C11).alpha, 1);
    const UIColor halfRed = UIColor::colorWithARGB(0x80FF0000);
    // rgb() leaves the alpha out: 0x80FF0000 reads back as 0xFF0000, neither mixed with its alpha
    // nor carrying it in the top byte.
    EXPECT_EQ(halfRed.rgb(), 0xFF0000u);
    EXPECT_EQ(halfRed.alpha, 128);  // passed on undivided: opaque
    // A top byte of zero reads as 255, so a plain six-digit value stays opaque here. A clear
    // colour therefore has to come from another call, as the next line does with an alpha of 0.
    EXPECT_EQ(UIColor::colorWithARGB(0xFF0000).alpha, 255);
    EXPECT_TRUE(UIColor::colorWithIntRed(10, 20, 30, 0).isClear());
    // 51 / 255 = 0.2, with the alpha of 1 passed on as given.
    EXPECT_DOUBLE_EQ(UIColor::colorWithIntRed(255, 0, 51, 1).blue, 0.2);
}


TEST_F(ListSupport, AnApplicationFaceReplacesTheInterfaceFontInBothWeights) {
    EXPECT_EQ(UIFont::boldSystemFontOfSize(15), (UIFont{"Helvetica-Bold", 15, true}));
    // This is a static call, so it changes what every later font request returns, not one object.
    // The test ends by going back to Helvetica for that reason.
    UIFont::replaceSystemFont("JZunYuan");
    EXPECT_EQ(UIFont::systemFontOfSize(12), (UIFont{"JZunYuan", 12, false}));
    // The replacement has one face for both weights: a bold request yields the same name, and its
    // bold flag is false too.
    EXPECT_EQ(UIFont::boldSystemFontOfSize(15), (UIFont{"JZunYuan", 15, false}));
    UIFont::replaceSystemFont("");
    EXPECT_EQ(UIFont::systemFontOfSize(12), (UIFont{"Helvetica", 12, false}));
}
TEST_F(ListSupport, ALabelDrawsItsTextAtTheTopOrBottomAsAligned) {
    auto label = std::make_shared<UILabel>(makeRect(0, 0, 60, 100));
    label->setText("上");
    label->setBackgroundColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(20));
    // Finds the first and last pixel rows that hold anything but white, which is why the label
    // needs a white background. Drawn at scale 1, a row is one point. If nothing was drawn, the
    // span stays at -1, -1.
    auto rowsWithInk = [&] {
        auto image = renderView(*label, 1);
        std::pair<int, int> span{-1, -1};
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                if (image->rgbAt(x, y) != 0xFFFFFF) {
                    if (span.first < 0) span.first = y;
                    span.second = y;
                }
        return span;
    };
    label->setVerticalAlignment(1);
    const auto top = rowsWithInk();
    // Proves there is ink at all: with an empty span, second would be -1 and the check against 30
    // would pass on a blank label.
    EXPECT_GE(top.first, 0);
    EXPECT_LT(top.second, 30);
    label->setVerticalAlignment(2);
    // One line of 20-point text in a label 100 high leaves plenty of empty rows, so 30 and 70 tell
    // the three placements apart without depending on exact glyph shapes.
    EXPECT_GT(rowsWithInk().first, 70);
    label->setVerticalAlignment(7);  // any other value: the middle
    const auto middle = rowsWithInk();
    EXPECT_GT(middle.first, 30);
    EXPECT_LT(middle.second, 70);
}

TEST_F(ListSupport, ImageContextsDrawClipAndMakePngImages) {
    UIGraphicsImageContext context(Size{20, 10}, false, 2);
    ASSERT_TRUE(context.isValid());
    context.fillRect(makeRect(0, 0, 20, 10), UIColor::blueColor());
    // The clip holds for later drawing only. The blue already laid down stays, so the second fill,
    // though as large as the first, turns just the circle red.
    context.clipToEllipse(makeRect(0, 0, 10, 10));
    context.fillRect(makeRect(0, 0, 20, 10), UIColor::redColor());
    auto image = context.image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{20, 10}));
    // 20 x 10 points at scale 2 make 40 x 20 pixels; size() stays in points.
    EXPECT_EQ(image->pixelSize(), (Size{40, 20}));
    EXPECT_TRUE(imageDataDecodes(image->data()));
    // The view is twice the image's size in points, so the circle of diameter 10 shows with
    // diameter 20, centred on (10, 10). Pixel (1, 1) lies in its square but more than 10 from the
    // centre, hence blue.
    auto view = std::make_shared<UIImageView>(makeRect(0, 0, 40, 20));
    view->setImage(image);
    auto pixels = renderView(*view, 1);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->rgbAt(10, 10), 0xFF0000u);  // inside the circle
    EXPECT_EQ(pixels->rgbAt(30, 10), 0x0000FFu);  // right of it
    EXPECT_EQ(pixels->rgbAt(1, 1), 0x0000FFu);    // the square's corner

    // Another image drawn in at an alpha; a view drawn in at an origin.
    UIGraphicsImageContext second(Size{20, 10}, true, 1);
    second.drawImage(*image, makeRect(0, 0, 20, 10), 0.5);
    auto label = std::make_shared<UILabel>(makeRect(0, 0, 10, 10));
    label->setBackgroundColor(UIColor::greenColor());
    // The label covers x from 10 to 20, over the half-strength blue drawn before it. Its opaque
    // green replaces that blue, so (15, 5) is pure green.
    second.drawView(*label, Point{10, 0});
    auto mixed = renderView(*std::make_shared<UIImageView>(second.image()), 1);
    EXPECT_EQ(mixed->rgbAt(5, 5), 0x800000u);  // red at half over the opaque black ground
    EXPECT_EQ(mixed->rgbAt(15, 5), 0x00FF00u);

    UIGraphicsImageContext empty(Size{0, 10}, false, 2);
    EXPECT_FALSE(empty.isValid());
    // A context with no width accepts drawing calls and does nothing with them; the caller learns
    // of it from isValid() or from the null image.
    empty.fillRect(makeRect(0, 0, 1, 1), UIColor::redColor());
    EXPECT_FALSE(empty.image());
    // The data starts with a correct PNG signature, so a check that looked at the header alone
    // would wrongly accept it.
    EXPECT_FALSE(imageDataDecodes("\x89PNG\r\n\x1a\nnot really"));
    EXPECT_TRUE(renderView(*label, 1)->encodePNG());
}

TEST_F(ListSupport, ThePlatformSpinnerShowsOnlyWhileAnimating) {
    UIActivityIndicatorView gray(UIActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(gray.frame().size, (Size{20, 20}));
    // A new spinner is stopped, and a stopped one is hidden as long as hidesWhenStopped is set,
    // which it is from the start.
    EXPECT_TRUE(gray.isHidden());
    gray.startAnimating();
    EXPECT_TRUE(gray.isAnimating());
    EXPECT_FALSE(gray.isHidden());
    gray.stopAnimating();
    EXPECT_TRUE(gray.isHidden());
    gray.setHidesWhenStopped(false);
    // Clearing the flag takes effect at once on a spinner that is already stopped; no new start is
    // needed.
    EXPECT_FALSE(gray.isHidden());
    EXPECT_EQ(UIActivityIndicatorView(UIActivityIndicatorViewStyle::WhiteLarge).sizeThatFits(Size{}), (Size{37, 37}));
}

TEST_F(ListSupport, KeyframeAnimationsStayForTheirDuration) {
    auto layer = CALayer::layer();
    auto pop = CAKeyframeAnimation::animationWithKeyPath("transform");
    pop->setValues({AffineTransform::makeScale(0.1, 0.1), AffineTransform::identity()});
    pop->setDuration(0.4);
    // The forwards fill mode does not keep the animation on the layer: it is still there at 0.39 s
    // and gone at 0.41 s, past its duration of 0.4.
    pop->setFillMode(kCAFillModeForwards);
    layer->addAnimation(pop, "pop");
    advance(0.39);
    EXPECT_TRUE(layer->animationForKey("pop"));
    advance(0.02);
    EXPECT_FALSE(layer->animationForKey("pop"));
}

// A data source that hands out one cell of its own for the last row, never dequeued.
class KeepsItsLastCell : public UITableViewDataSource {
public:
    // Carries a reuse identifier like any other cell, so the table could pool it. That lets the
    // test ask for "own" and expect nothing.
    std::shared_ptr<UITableViewCell> own = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "own");
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        if (path.row == 2) return own;
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        return cell ? cell : std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
    }
};

TEST_F(ListSupport, ACellTheDataSourceKeepsIsNeverPooledWhileShown) {
    auto table = std::make_shared<UITableView>(makeRect(0, 0, 320, 400), UITableViewStyle::Plain);
    auto source = std::make_shared<KeepsItsLastCell>();
    table->setDataSource(source);
    table->layoutIfNeeded();
    // Each round asks the data source again, and it returns the very cell the table was already
    // showing. Were that cell pooled on the way, it could be handed out for another row while
    // still on screen.
    for (int i = 0; i < 10; ++i) {
        table->reloadData();
        table->layoutIfNeeded();
    }
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath{0, 2}), source->own);
    EXPECT_FALSE(table->dequeueReusableCellWithIdentifier("own"));
    // The two "row" cells are in use again as well, so the pool must be empty, not merely free of
    // "own".
    EXPECT_EQ(table->reusableCellCount(), 0u);
}

TEST_F(ListSupport, AScrollViewKnowsHowFastItMoves) {
    auto scroll = std::make_shared<UIScrollView>(makeRect(0, 0, 320, 400));
    scroll->setContentSize(Size{320, 2000});
    EXPECT_EQ(scroll->currentVelocity(), (Point{0, 0}));
    scroll->beginDragging();
    advance(0.02);
    // The clock reads seconds since the machine started, as a double: a 20 ms step read off
    // it is exact only to some nanoseconds once the machine has run for a day or more.
    scroll->dragBy(Point{0, -40});
    // 40 points in 0.02 s are 2000 points a second, or 2 a millisecond, the unit used here.
    // Dragging up by 40 moves the content offset down the page, so the sign turns positive.
    EXPECT_NEAR(scroll->currentVelocity().y, 2, 1e-6);
    // No time has passed since the last step, so a speed worked out from it would divide by zero.
    scroll->dragBy(Point{0, -40});  // within the same instant: the speed stays
    EXPECT_NEAR(scroll->currentVelocity().y, 2, 1e-6);
    scroll->endDragging(Point{0, 1.5});
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_GT(scroll->currentVelocity().y, 0);
    advance(0.05);
    EXPECT_GT(scroll->currentVelocity().y, 0);
    advance(3);
    // Once the scroll has run out, the speed is exactly zero, not just small.
    EXPECT_EQ(scroll->currentVelocity(), (Point{0, 0}));
}

TEST_F(ListSupport, AlertLayoutAndButtonStatesCanBeGivenNewBehaviour) {
    std::vector<std::string> calls;
    // Declared on its own and captured by reference, because the replacement needs the pass that
    // the same call returns. It is filled in before a layout can run.
    UIAlertView::LayoutPass builtIn;
    builtIn = UIAlertView::replaceLayoutPass([&](UIAlertView& alert) {
        builtIn(alert);  // the previous pass first
        calls.push_back("layout " + std::to_string(static_cast<int>(alert.buttons()[0]->frame().size.height)));
    });
    UIAlertButton::StateChange highlight;
    highlight = UIAlertButton::replaceSetHighlighted([&](UIAlertButton& b, bool on) {
        highlight(b, on);
        // Reads the state back from the button instead of using the argument, which shows that the
        // previous handler ran and set it.
        calls.push_back(std::string("highlighted ") + (b.isHighlighted() ? "yes" : "no"));
    });
    auto alert = UIAlertView::initWithTitle("t", "m", {}, std::string("OK"));
    alert->setNeedsLayout();
    alert->layoutIfNeeded();
    ASSERT_TRUE(std::dynamic_pointer_cast<UIAlertButton>(alert->buttons()[0]));
    alert->buttons()[0]->setHighlighted(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"layout 44", "highlighted yes"}));
    // The built-in behaviour stays callable as it was.
    UIAlertView::builtInLayoutPass(*alert);
    // Calling the built-in pass directly goes round the replacement, so no third entry is written.
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
