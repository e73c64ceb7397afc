// The renderer is checked by its pixels: colours where the view tree puts them, images
// decoded and placed by their content mode, and texts drawn with the pinned font where the
// measuring puts them.
#include "platform/ui/ScreenRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/ImageSurfaces.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UiTestSupport.h"

using namespace orv;

namespace {

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kWhiteRGB = 0xFFFFFFFF;
constexpr uint32_t kRedRGB = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;

// Channel by channel within `tolerance` (JPEG and scaled images are not exact).
bool near(uint32_t actual, uint32_t expected, int tolerance = 2) {
    for (int shift : {24, 16, 8, 0})
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string hexOf(uint32_t p) {
    std::ostringstream out;
    out << std::hex << p;
    return out.str();
}

#define EXPECT_PIXEL(image, x, y, expected, tolerance)                                            \
    EXPECT_TRUE(near((image).pixel(x, y), expected, tolerance))                                   \
        << "pixel (" << (x) << ", " << (y) << ") is " << hexOf((image).pixel(x, y)) << ", expected " \
        << hexOf(expected)

RenderedImage draw(const UIView& view, double scale = 1) {
    std::string error;
    auto image = renderView(view, scale, &error);
    EXPECT_TRUE(image) << error;
    return image ? *image : RenderedImage{};
}

// The smallest pixel rectangle holding every pixel that is not `background`; empty: none.
struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // right/bottom inclusive
    int count = 0;
    bool empty() const { return count == 0; }
};
Ink inkOf(const RenderedImage& image, uint32_t background = kClear) {
    Ink ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

std::shared_ptr<UIView> coloured(const Rect& frame, const UIColor& colour) {
    auto v = std::make_shared<UIView>(frame);
    v->setBackgroundColor(colour);
    return v;
}

std::string tempPath(const std::string& name) {
    return (std::filesystem::path(std::getenv("ORVIANTA_HOME")) / name).string();
}

// A 4 x 2 point PNG at scale 1: red left half, blue right half (made by the renderer itself).
std::shared_ptr<UIImage> redBluePng() {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 4, 2));
    v->addSubview(coloured(makeRect(0, 0, 2, 2), UIColor::redColor()));
    v->addSubview(coloured(makeRect(2, 0, 2, 2), UIColor::blueColor()));
    const std::string path = tempPath("red blue #1.png");
    std::string error;
    EXPECT_TRUE(renderViewToPNG(*v, path, 1, &error)) << error;
    return UIImage::imageWithContentsOfFile(path);
}

const std::string kDataDir = ORV_UI_TEST_DATA_DIR;

class ScreenRendererTest : public orv::testing::UiTest {};

}  // namespace

// A faded view that does not clip is drawn as one group no bigger than what it and its
// subviews cover: subviews outside its bounds, moved or scaled by their transforms, still show.
TEST_F(ScreenRendererTest, AFadedViewsGroupReachesEverySubviewOutsideItsBounds) {
    auto root = coloured(makeRect(0, 0, 100, 100), UIColor::whiteColor());
    auto faded = std::make_shared<UIView>(makeRect(10, 10, 20, 20));
    faded->setAlpha(0.5);
    faded->addSubview(coloured(makeRect(30, 30, 10, 10), UIColor::redColor()));
    auto moved = coloured(makeRect(0, 0, 10, 10), UIColor::redColor());
    moved->setTransform(AffineTransform::makeTranslation(40, 0));
    faded->addSubview(moved);
    auto scaled = coloured(makeRect(0, 40, 10, 10), UIColor::redColor());
    scaled->setTransform(AffineTransform::makeScale(2, 2));
    faded->addSubview(scaled);
    // A grandchild outside its own parent's bounds too.
    auto inner = std::make_shared<UIView>(makeRect(60, 60, 5, 5));
    inner->addSubview(coloured(makeRect(10, 10, 10, 10), UIColor::redColor()));
    faded->addSubview(inner);
    root->addSubview(faded);

    const RenderedImage image = draw(*root, 1);
    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    } probes[] = {
        {"child below right", 45, 45, 0xFFFF8080},
        {"moved child", 55, 15, 0xFFFF8080},
        {"scaled child's far corner", 7, 62, 0xFFFF8080},
        {"grandchild", 85, 85, 0xFFFF8080},
        {"between them", 30, 80, kWhiteRGB},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_PIXEL(image, p.x, p.y, p.colour, 2);
    }
}

TEST_F(ScreenRendererTest, ColoursCornersBordersAlphaAndPlacement) {
    auto root = coloured(makeRect(0, 0, 100, 100), UIColor::whiteColor());
    root->addSubview(coloured(makeRect(0, 0, 20, 20), UIColor::redColor()));

    // A rounded clipping view: its subview fills it, yet the corners stay the root's white.
    auto rounded = coloured(makeRect(40, 0, 40, 40), UIColor::blueColor());
    rounded->layer()->setCornerRadius(20);
    rounded->setClipsToBounds(true);
    rounded->addSubview(coloured(makeRect(0, 0, 40, 40), UIColor::greenColor()));
    root->addSubview(rounded);

    auto bordered = coloured(makeRect(0, 50, 40, 40), UIColor::redColor());
    bordered->layer()->setBorderWidth(4);
    bordered->layer()->setBorderColor(UIColor::blueColor());
    root->addSubview(bordered);

    auto hidden = coloured(makeRect(0, 0, 100, 100), UIColor::blackColor());
    hidden->setHidden(true);
    root->addSubview(hidden);

    auto faded = coloured(makeRect(50, 50, 10, 10), UIColor::redColor());
    faded->setAlpha(0.5);
    root->addSubview(faded);

    // Moved 20 points right by its transform.
    auto moved = coloured(makeRect(50, 70, 10, 10), UIColor::greenColor());
    moved->setTransform(AffineTransform::makeTranslation(20, 0));
    root->addSubview(moved);

    // Scrolled: the bounds origin shifts what the view shows.
    auto scrolled = std::make_shared<UIView>(makeRect(85, 50, 15, 50));
    scrolled->setClipsToBounds(true);
    scrolled->setBounds(makeRect(0, 30, 15, 50));
    scrolled->addSubview(coloured(makeRect(0, 30, 15, 10), UIColor::blueColor()));
    root->addSubview(scrolled);

    // A drawing-only layer of the root.
    auto sublayer = CALayer::layer();
    sublayer->setFrame(makeRect(22, 22, 8, 8));
    sublayer->setBackgroundColor(UIColor::greenColor());
    root->layer()->addSublayer(sublayer);

    const RenderedImage image = draw(*root, 2);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 200);
    struct Probe {
        const char* what;
        int x, y;  // pixels
        uint32_t colour;
        int tolerance;
    } probes[] = {
        {"red view", 20, 20, kRedRGB, 0},
        {"next to the red view", 45, 20, kWhiteRGB, 0},
        {"rounded view's middle", 120, 40, kGreen, 0},
        {"rounded view's corner", 81, 1, kWhiteRGB, 0},
        {"rounded view's edge middle", 81, 40, kGreen, 40},
        {"border", 2, 140, kBlue, 0},
        {"inside the border", 20, 140, kRedRGB, 0},
        {"faded red over white", 110, 110, 0xFFFF8080, 2},
        {"moved view's old place", 110, 150, kWhiteRGB, 0},
        {"moved view's new place", 150, 150, kGreen, 0},
        {"scrolled content", 180, 110, kBlue, 0},
        {"sublayer", 52, 52, kGreen, 0},
        {"below scrolled content", 180, 130, kWhiteRGB, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_PIXEL(image, p.x, p.y, p.colour, p.tolerance);
    }

    // The root itself hidden: nothing drawn.
    root->setHidden(true);
    EXPECT_TRUE(inkOf(draw(*root)).empty());
}

TEST_F(ScreenRendererTest, PngImagesFollowTheContentMode) {
    auto png = redBluePng();
    ASSERT_TRUE(png);
    ASSERT_EQ(png->pixelSize().width, 4);
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        const char* what;
        UIViewContentMode mode;
        Size size;
        std::vector<Probe> probes;
    } cases[] = {
        {"fill", UIViewContentMode::ScaleToFill, {40, 20}, {{5, 5, kRedRGB}, {35, 15, kBlue}}},
        // 40 x 20 centred in 40 x 40.
        {"aspect fit", UIViewContentMode::ScaleAspectFit, {40, 40},
         {{5, 5, kClear}, {5, 15, kRedRGB}, {35, 25, kBlue}, {35, 35, kClear}}},
        // 80 x 40 centred: only the middle 40 points show, half red, half blue.
        {"aspect fill", UIViewContentMode::ScaleAspectFill, {40, 40}, {{5, 2, kRedRGB}, {35, 38, kBlue}}},
        // Natural size (4 x 2) in the middle.
        {"centre", UIViewContentMode::Center, {40, 40},
         {{19, 20, kRedRGB}, {20, 20, kBlue}, {17, 20, kClear}, {22, 20, kClear}, {19, 22, kClear}}},
        {"top left", UIViewContentMode::TopLeft, {40, 40}, {{0, 0, kRedRGB}, {3, 1, kBlue}, {5, 5, kClear}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<UIImageView>(makeRect(0, 0, c.size.width, c.size.height));
        view->setImage(png);
        view->setContentMode(c.mode);
        view->setClipsToBounds(true);
        const RenderedImage image = draw(*view);
        for (const Probe& p : c.probes) EXPECT_PIXEL(image, p.x, p.y, p.colour, 0);
    }
}

// A picture with caps keeps its corners and edge bands at their size and stretches between
// them; without caps the frame would grow with the box.
TEST_F(ScreenRendererTest, APictureWithCapsStretchesOnlyBetweenThem) {
    // 6 x 6 points: a red frame 2 points wide round a blue middle.
    auto framed = std::make_shared<UIView>(makeRect(0, 0, 6, 6));
    framed->setBackgroundColor(UIColor::redColor());
    framed->addSubview(coloured(makeRect(2, 2, 2, 2), UIColor::blueColor()));
    const std::string path = tempPath("framed.png");
    std::string error;
    ASSERT_TRUE(renderViewToPNG(*framed, path, 1, &error)) << error;
    auto picture = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->hasCapInsets());
    auto capped = picture->resizableImageWithCapInsets(edgeInsetsMake(2, 2, 2, 2));
    EXPECT_EQ(capped->size(), picture->size());
    EXPECT_FALSE(picture->hasCapInsets()) << "the copy has the caps, not the picture";
    // The older form: the right and bottom caps are what is left but one point.
    EXPECT_EQ(picture->stretchableImageWithLeftCapWidth(2, 2)->capInsets(), edgeInsetsMake(2, 2, 3, 3));
    EXPECT_EQ(picture->stretchableImageWithLeftCapWidth(0, 2)->capInsets(), edgeInsetsMake(2, 0, 3, 0));

    auto view = std::make_shared<UIImageView>(makeRect(0, 0, 40, 20));
    view->setImage(capped);
    const RenderedImage image = draw(*view);
    const std::pair<int, int> frameProbes[] = {{1, 10}, {38, 10}, {20, 1}, {20, 18}, {0, 0}, {39, 19}};
    for (auto [x, y] : frameProbes) EXPECT_PIXEL(image, x, y, kRedRGB, 0);
    const std::pair<int, int> middleProbes[] = {{3, 10}, {36, 10}, {20, 3}, {20, 16}, {3, 3}};
    for (auto [x, y] : middleProbes) EXPECT_PIXEL(image, x, y, kBlue, 0);
    // A box smaller than the caps shrinks them: only the frame shows, no middle.
    view->setFrame(makeRect(0, 0, 2, 2));
    const RenderedImage small = draw(*view);
    EXPECT_PIXEL(small, 0, 0, kRedRGB, 0);
    EXPECT_PIXEL(small, 1, 1, kRedRGB, 0);
}

// Caps that meet leave the picture no middle: the box's middle stretches the pixel where they
// meet (a price badge's right cap is the picture but its left 2 points), so no gap shows.
// A repeating picture is laid at its own size across the box instead of being stretched.
TEST_F(ScreenRendererTest, CapsThatMeetLeaveNoGapAndAPatternRepeats) {
    auto picture = redBluePng();  // 4 x 2: red left half, blue right half
    ASSERT_TRUE(picture);
    auto view = std::make_shared<UIImageView>(makeRect(0, 0, 40, 2));
    view->setImage(picture->resizableImageWithCapInsets(edgeInsetsMake(0, 2, 0, 2)));
    const RenderedImage badge = draw(*view);
    for (int x : {0, 1, 2, 19, 37}) EXPECT_EQ(RenderedImage::alphaOf(badge.pixel(x, 1)), 0xFF) << x;
    EXPECT_PIXEL(badge, 0, 1, kRedRGB, 0);
    EXPECT_PIXEL(badge, 39, 1, kBlue, 0);

    view->setImage(picture);
    view->setImageRepeats(true);
    const RenderedImage tiled = draw(*view);
    for (int x : {0, 1, 4, 5, 36, 37}) EXPECT_PIXEL(tiled, x, 0, kRedRGB, 0);
    for (int x : {2, 3, 6, 7, 38, 39}) EXPECT_PIXEL(tiled, x, 1, kBlue, 0);
    view->setImageRepeats(false);  // stretched: one red half, one blue half
    const RenderedImage stretched = draw(*view);
    EXPECT_PIXEL(stretched, 5, 0, kRedRGB, 0);
    EXPECT_PIXEL(stretched, 34, 0, kBlue, 0);
}

// A text's shadow with a blur spreads softly around the glyphs: beyond the sharp shadow's ink
// and lighter at its heart; without one it is a sharp copy.
TEST_F(ScreenRendererTest, ATextShadowWithABlurIsSoft) {
    auto label = std::make_shared<UILabel>(makeRect(0, 0, 60, 40));
    label->setText("I");
    label->setFont(UIFont::boldSystemFontOfSize(30));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setTextColor(UIColor::clearColor());  // the shadow alone
    label->setShadowColor(UIColor::blackColor());
    label->setShadowOffset(Size{0, 0});
    const RenderedImage sharp = draw(*label, 2);
    const Ink sharpInk = inkOf(sharp);
    ASSERT_FALSE(sharpInk.empty());
    label->setShadowBlur(3);
    const RenderedImage soft = draw(*label, 2);
    const Ink softInk = inkOf(soft);
    // 3 points at 2x: the blur reaches several pixels past the glyph on either side.
    EXPECT_LE(softInk.left, sharpInk.left - 4);
    EXPECT_GE(softInk.right, sharpInk.right + 4);
    const int middleX = (sharpInk.left + sharpInk.right) / 2, middleY = (sharpInk.top + sharpInk.bottom) / 2;
    EXPECT_EQ(RenderedImage::alphaOf(sharp.pixel(middleX, middleY)), 0xFF);
    EXPECT_LT(RenderedImage::alphaOf(soft.pixel(middleX, middleY)), 0xF0);
    EXPECT_GT(RenderedImage::alphaOf(soft.pixel(middleX, middleY)), 0x40);
    EXPECT_EQ(RenderedImage::alphaOf(soft.pixel(sharpInk.left - 12, middleY)), 0);
}

// A paragraph's line spacing is added between its lines, in the measure and on the screen.
TEST_F(ScreenRendererTest, LineSpacingSeparatesTheLines) {
    AttributedString two("第一行\n第二行");
    const UIFont font = UIFont::systemFontOfSize(14);
    const double plain = TextLayout::measure(two, font, 100).size.height;
    two.setLineSpacing(3);
    EXPECT_EQ(TextLayout::measure(two, font, 100).size.height, plain + 3);
    EXPECT_EQ(TextLayout::measure(AttributedString("一行").setLineSpacing(3), font, 100).size.height,
              TextLayout::measure(AttributedString("一行"), font, 100).size.height);
    auto label = std::make_shared<UILabel>(makeRect(0, 0, 100, 60));
    label->setNumberOfLines(0);
    label->setAttributedText(AttributedString("第一行\n第二行"));
    const Ink tight = inkOf(draw(*label, 2));
    label->setAttributedText(two);
    const Ink spaced = inkOf(draw(*label, 2));
    EXPECT_EQ(spaced.bottom - spaced.top, tight.bottom - tight.top + 6);
}

TEST_F(ScreenRendererTest, JpegImagesDecodeAndBrokenOnesDrawNothing) {
    auto jpeg = UIImage::imageWithContentsOfFile(kDataDir + "/red left, blue right.jpg");
    ASSERT_TRUE(jpeg);
    auto view = std::make_shared<UIImageView>(jpeg);
    ASSERT_EQ(view->bounds().size.width, 32);
    const RenderedImage image = draw(*view);
    EXPECT_PIXEL(image, 4, 8, kRedRGB, 12);
    EXPECT_PIXEL(image, 28, 8, kBlue, 12);

    // A header that promises a 32 x 16 image and then ends: libjpeg gives up, nothing shows.
    const std::string broken("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x20\x03\x01\x11\x00", 15);
    auto bad = UIImage::imageWithData(broken);
    ASSERT_TRUE(bad);
    view->setImage(bad);
    EXPECT_TRUE(inkOf(draw(*view)).empty());
    // As does a PNG header over garbage.
    std::string png = redBluePng()->data();
    png.resize(40);
    view->setImage(UIImage::imageWithData(png));
    ASSERT_TRUE(view->image());
    EXPECT_TRUE(inkOf(draw(*view)).empty());
}

// A JPEG picture decodes at the smallest reduction that still covers what it is drawn at (a
// large photo in a thumbnail costs a fraction of its pixels), and still draws its colours so;
// a picture whose header claims more pixels than the renderer decodes draws nothing.
TEST_F(ScreenRendererTest, PicturesDecodeAtTheSizeTheyAreDrawnAt) {
    auto jpeg = UIImage::imageWithContentsOfFile(kDataDir + "/red left, blue right.jpg");  // 32 x 16
    ASSERT_TRUE(jpeg);
    struct Case {
        double drawnWidth, drawnHeight;
        int reduction;
    } cases[] = {{0, 0, 1}, {32, 16, 1}, {20, 4, 1}, {16, 8, 2}, {9, 2, 2}, {8, 4, 4}, {4, 2, 8}, {1, 1, 8}, {4, 3, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(detail::decodeReduction(*jpeg, c.drawnWidth, c.drawnHeight), c.reduction)
            << c.drawnWidth << " x " << c.drawnHeight;
    EXPECT_EQ(detail::decodeReduction(*redBluePng(), 1, 1), 8);  // a PNG read row by row too

    // Decoded at 1/4 for 8 x 4 pixels (4 x 2 points at 2x), it still shows its two halves.
    auto view = std::make_shared<UIImageView>(jpeg);
    view->setFrame(makeRect(0, 0, 4, 2));
    const RenderedImage image = draw(*view, 2);
    EXPECT_PIXEL(image, 1, 2, kRedRGB, 40);
    EXPECT_PIXEL(image, 6, 2, kBlue, 40);

    // A header that claims 8192 x 8192 pixels: not decoded whole, nothing drawn.
    const std::string huge("\xFF\xD8\xFF\xC0\x00\x11\x08\x20\x00\x20\x00\x03\x01\x11\x00", 15);
    auto claimed = UIImage::imageWithData(huge);
    ASSERT_TRUE(claimed);
    EXPECT_FALSE(imageDataDecodes(huge));
    view->setImage(claimed);
    EXPECT_TRUE(inkOf(draw(*view, 2)).empty());
}

TEST_F(ScreenRendererTest, ChineseTextDrawsGlyphsWhereItIsMeasured) {
    auto glyph = [](const std::string& text) {
        auto label = std::make_shared<UILabel>(makeRect(0, 0, 40, 40));
        label->setFont(UIFont::systemFontOfSize(30));
        label->setText(text);
        return draw(*label, 2);
    };
    // "一" is one horizontal stroke: its ink is wide and flat, which no missing-glyph box is.
    const Ink one = inkOf(glyph("一"));
    ASSERT_FALSE(one.empty());
    EXPECT_GT(one.right - one.left, 40);
    EXPECT_LT(one.bottom - one.top, 12);
    // Two characters draw two different shapes, both tall.
    const RenderedImage north = glyph("北"), capital = glyph("京");
    EXPECT_NE(north.pixels, capital.pixels);
    EXPECT_GT(inkOf(north).bottom - inkOf(north).top, 30);

    // A wrapped label draws its kept lines inside its measured text rectangle, top to bottom.
    auto label = std::make_shared<UILabel>(makeRect(0, 0, 200, 100));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setNumberOfLines(2);
    label->setText("北京是中华人民共和国的首都，也是全国的政治、文化和国际交往中心。故宫、天坛和长城都在这里。");
    const Rect rect = label->textRectForBounds(label->bounds(), 2);
    ASSERT_EQ(rect.size.height, 36);
    const Ink lines = inkOf(draw(*label));
    EXPECT_GE(lines.top, rect.origin.y - 1);
    EXPECT_LE(lines.bottom, rectGetMaxY(rect) + 1);
    EXPECT_GT(lines.bottom - lines.top, 25);  // two lines, not one
}

TEST_F(ScreenRendererTest, TextTakesAlignmentAndColours) {
    auto label = std::make_shared<UILabel>(makeRect(0, 0, 100, 20));
    label->setText("中文");
    label->setTextColor(UIColor::redColor());
    Ink left = inkOf(draw(*label));
    label->setTextAlignment(NSTextAlignment::Right);
    Ink right = inkOf(draw(*label));
    EXPECT_LT(left.left, 3);
    EXPECT_GT(right.right, 96);
    EXPECT_GT(right.left, 50);

    // Runs in their own colours: red then blue, left to right.
    label->setTextAlignment(NSTextAlignment::Left);
    label->setAttributedText(AttributedString().append("红红", std::nullopt, UIColor::redColor())
                                 .append("蓝蓝", std::nullopt, UIColor::blueColor()));
    const RenderedImage runs = draw(*label);
    int redLeftmost = INT32_MAX, blueLeftmost = INT32_MAX;
    for (int y = 0; y < runs.height; ++y)
        for (int x = 0; x < runs.width; ++x) {
            uint32_t p = runs.pixel(x, y);
            if (RenderedImage::alphaOf(p) < 200) continue;
            if (RenderedImage::redOf(p) > 200 && RenderedImage::blueOf(p) < 50) redLeftmost = std::min(redLeftmost, x);
            if (RenderedImage::blueOf(p) > 200 && RenderedImage::redOf(p) < 50) blueLeftmost = std::min(blueLeftmost, x);
        }
    EXPECT_LT(redLeftmost, 5);
    EXPECT_GT(blueLeftmost, 30);
    EXPECT_LT(blueLeftmost, 50);

    // A field shows its placeholder until it has text.
    auto field = std::make_shared<UITextField>(makeRect(0, 0, 100, 30));
    EXPECT_TRUE(inkOf(draw(*field)).empty());
    field->setPlaceholder("搜索目的地");
    const Ink placeholder = inkOf(draw(*field));
    EXPECT_FALSE(placeholder.empty());
}

// While editing, a text wider than the field slides left so that the end being typed shows
// beside the caret; not editing, it is cut with an ellipsis as before, so a character added at
// the end changes nothing drawn.
TEST_F(ScreenRendererTest, AnEditingFieldKeepsTheCaretAndTheTypedEndInView) {
    auto window = std::make_shared<UIWindow>(makeRect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto field = std::make_shared<UITextField>(makeRect(0, 0, 120, 30));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    window->addSubview(field);
    const std::string text = "beijing-shanghai-guangzhou";
    field->setText(text);
    const RenderedImage cut = draw(*field);
    field->setText(text + "W");
    EXPECT_EQ(draw(*field).pixels, cut.pixels);

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_GT(field->editingTextOffset(), 0);
    const Rect caret = field->caretRect();
    const Rect box = field->textRectForBounds(field->bounds());
    EXPECT_LE(caret.origin.x + caret.size.width, box.origin.x + box.size.width + 1e-9);
    EXPECT_GE(caret.origin.x, box.origin.x + box.size.width / 2);
    const RenderedImage withW = draw(*field);
    // The caret shows, in the tint, with the text's last strokes right before it.
    const int cx = int(caret.origin.x + 1), cy = int(caret.origin.y + caret.size.height / 2);
    EXPECT_PIXEL(withW, cx, cy, 0xFF1E7CF2, 2);
    int inkNearCaret = 0;
    for (int y = int(caret.origin.y); y < int(caret.origin.y + caret.size.height); ++y)
        for (int x = cx - 12; x < cx - 1; ++x) inkNearCaret += withW.pixel(x, y) != kWhiteRGB;
    EXPECT_GT(inkNearCaret, 10);
    // The typed end changes what is drawn.
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_NE(draw(*field).pixels, withW.pixels);
    // A short text stays where its alignment puts it, the caret right after it.
    field->setText("ab");
    EXPECT_EQ(field->editingTextOffset(), 0);
    EXPECT_LT(field->caretRect().origin.x, box.origin.x + 30);
    // With no text the caret stands at the start and the placeholder beside it, not under it.
    field->setText("");
    field->setPlaceholder("搜索目的地");
    const Rect start = field->caretRect();
    EXPECT_EQ(start.origin.x, box.origin.x);
    const RenderedImage empty = draw(*field, 2);
    int leftmostGrey = empty.width;
    // Along the caret's rows, inside the border.
    for (int y = int(start.origin.y * 2); y < int((start.origin.y + start.size.height) * 2); ++y)
        for (int x = 6; x < empty.width - 6; ++x) {
            const uint32_t p = empty.pixel(x, y);
            if (p != kWhiteRGB && !near(p, 0xFF1E7CF2, 8)) leftmostGrey = std::min(leftmostGrey, x);
        }
    EXPECT_GE(leftmostGrey, int((start.origin.x + start.size.width + 1) * 2));
    EXPECT_LT(leftmostGrey, int((start.origin.x + start.size.width) * 2) + 20);
    window->setHidden(true);
}

// A multi-line field (a text view) wraps its placeholder and its text from the top instead of
// cutting them; the return key starts a new line with the caret at its start, and a text
// taller than the field rises while editing so that the caret's line stays in view.
TEST_F(ScreenRendererTest, AMultiLineFieldWrapsFromTheTopAndKeepsTheCaretsLineInView) {
    auto window = std::make_shared<UIWindow>(makeRect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto field = std::make_shared<UITextField>(makeRect(0, 0, 120, 80));
    field->setMultiline(true);
    field->setFont(UIFont::systemFontOfSize(15));
    window->addSubview(field);
    const double line = std::ceil(TextLayout::lineHeight(field->font()));
    const Rect box = field->textRectForBounds(field->bounds());
    field->setPlaceholder("发现攻略有误或有更好的推荐？赶快告诉我们吧");
    const Ink placeholder = inkOf(draw(*field));
    ASSERT_FALSE(placeholder.empty());
    EXPECT_GE(placeholder.top, int(box.origin.y)) << "from the top of the box";
    EXPECT_LT(placeholder.top, int(box.origin.y + line / 2));
    EXPECT_GT(placeholder.bottom, int(box.origin.y + line * 1.5)) << "on more than one line";

    int ended = 0;
    field->addTarget(WeakReference(), [&ended](const std::shared_ptr<UIControl>&, UIControlEvents) { ++ended; },
                     UIControlEventEditingDidEndOnExit);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(field->insertText("ab"));
    const Rect first = field->caretRect();
    ASSERT_TRUE(field->returnKey());
    EXPECT_EQ(field->text(), "ab\n");
    EXPECT_EQ(ended, 0) << "the return key stays in the field";
    const Rect second = field->caretRect();
    EXPECT_EQ(second.origin.x, box.origin.x);
    EXPECT_NEAR(second.origin.y, first.origin.y + line, 2);

    // Six lines in a field of three: the text rises, the caret stays on the last line shown.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(field->insertText(i < 4 ? "cd\n" : "ef"));
    EXPECT_GT(field->editingTextOffset(), 0);
    const Rect caret = field->caretRect();
    EXPECT_GE(caret.origin.y, box.origin.y);
    EXPECT_LE(caret.origin.y + caret.size.height, box.origin.y + box.size.height + 1e-9);
    const RenderedImage tall = draw(*field);
    EXPECT_PIXEL(tall, int(caret.origin.x + 1), int(caret.origin.y + caret.size.height / 2), 0xFF1E7CF2, 2);
    window->setHidden(true);
}

// A left view pushes the text right while its mode shows it, and a tap on it edits the field.
TEST_F(ScreenRendererTest, AFieldsLeftViewPushesItsTextAndPassesTapsOn) {
    auto window = std::make_shared<UIWindow>(makeRect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto field = std::make_shared<UITextField>(makeRect(20, 20, 200, 40));
    field->setPlaceholder("邮箱");
    window->addSubview(field);
    const int plainLeft = inkOf(draw(*field)).left;
    EXPECT_LT(plainLeft, 3);
    field->setLeftView(std::make_shared<UIView>(makeRect(0, 0, 10, 40)));
    field->setLeftViewMode(UITextFieldViewMode::WhileEditing);
    field->layoutIfNeeded();
    EXPECT_EQ(field->textRectForBounds(field->bounds()).origin.x, 0) << "not editing: not shown";
    field->setLeftViewMode(UITextFieldViewMode::Always);
    field->layoutIfNeeded();
    EXPECT_EQ(field->textRectForBounds(field->bounds()).origin.x, 10);
    EXPECT_GE(inkOf(draw(*field)).left, plainLeft + 10);
    ASSERT_TRUE(DeviceInput::tapAt(Point{25, 40}));
    EXPECT_TRUE(field->isEditing());
    field->resignFirstResponder();
    window->setHidden(true);
}

TEST_F(ScreenRendererTest, ButtonsDrawBackgroundImageAndTitle) {
    auto button = std::make_shared<UIButton>(makeRect(0, 0, 80, 30));
    button->setBackgroundImage(redBluePng(), UIControlStateNormal);
    button->setTitle("确定", UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->layoutIfNeeded();
    const RenderedImage image = draw(*button, 2);
    EXPECT_PIXEL(image, 4, 4, kRedRGB, 0);
    EXPECT_PIXEL(image, 156, 56, kBlue, 0);
    // The title's strokes, white over the image, in the middle of the button.
    Ink title;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (near(image.pixel(x, y), kWhiteRGB, 40)) {
                title.left = std::min(title.left, x);
                title.right = std::max(title.right, x);
                ++title.count;
            }
    EXPECT_GT(title.count, 50);
    EXPECT_NEAR((title.left + title.right) / 2.0, 80, 4);
}

// A disabled button must not look like one that works: without a look of its own for the
// disabled state it draws faint (its colour, image and title alike); with one it draws that.
TEST_F(ScreenRendererTest, DisabledButtonsDrawFaintUnlessTheyHaveTheirOwnDisabledLook) {
    auto button = std::make_shared<UIButton>(makeRect(0, 0, 80, 30));
    button->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    button->setBackgroundImage(redBluePng(), UIControlStateNormal);
    button->layoutIfNeeded();
    const uint32_t enabledCorner = draw(*button).pixel(2, 2);
    EXPECT_PIXEL(draw(*button), 78, 28, kBlue, 0);

    button->setEnabled(false);
    const RenderedImage faint = draw(*button);
    EXPECT_LT(RenderedImage::alphaOf(faint.pixel(2, 2)), 128) << "drawn as enabled";
    EXPECT_LT(RenderedImage::alphaOf(faint.pixel(78, 28)), 128);
    EXPECT_GT(RenderedImage::alphaOf(faint.pixel(78, 28)), 0) << "still shown";

    button->setEnabled(true);
    EXPECT_EQ(draw(*button).pixel(2, 2), enabledCorner);

    // Its own disabled image: drawn as it is.
    button->setBackgroundImage(redBluePng(), UIControlStateDisabled);
    button->setEnabled(false);
    button->layoutIfNeeded();
    EXPECT_PIXEL(draw(*button), 78, 28, kBlue, 0);
}

TEST_F(ScreenRendererTest, ScreenshotIsTheKeyWindowAtTwiceThePoints) {
    // Work waiting for the first whole screen (the network library's loading) runs once it is
    // drawn, not for a screen that could not be. (Another test of this process may have drawn
    // one already: then it runs at once.)
    bool drawnBefore = false;
    afterFirstScreenDrawn([&drawnBefore] { drawnBefore = true; });
    int waited = 0;
    afterFirstScreenDrawn([&waited] { ++waited; });
    std::string error;
    EXPECT_FALSE(saveKeyWindowScreenshot(tempPath("none.png"), 2, &error));
    EXPECT_EQ(error, "no key window");
    EXPECT_EQ(waited, drawnBefore ? 1 : 0);

    auto window = std::make_shared<UIWindow>();
    window->addSubview(coloured(makeRect(0, 0, 320, 64), UIColor::redColor()));
    window->makeKeyAndVisible();
    // A smaller window shown above it.
    auto alert = std::make_shared<UIWindow>(makeRect(60, 200, 200, 100));
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setBackgroundColor(UIColor::blueColor());
    alert->setHidden(false);

    const std::string path = tempPath("screen 屏幕.png");
    ASSERT_TRUE(saveKeyWindowScreenshot(path, 2, &error)) << error;
    EXPECT_EQ(waited, 1);
    afterFirstScreenDrawn([&waited] { waited += 10; });  // after it: at once
    EXPECT_EQ(waited, 11);
    ASSERT_TRUE(saveKeyWindowScreenshot(path, 2, &error)) << error;
    EXPECT_EQ(waited, 11);
    auto written = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pixelSize().width, 640);
    EXPECT_EQ(written->pixelSize().height, 1136);

    // Read back through the decoder: the file holds what was drawn.
    auto view = std::make_shared<UIImageView>(written);
    const RenderedImage back = draw(*view);
    EXPECT_PIXEL(back, 10, 10, kRedRGB, 0);
    EXPECT_PIXEL(back, 10, 300, kWhiteRGB, 0);
    EXPECT_PIXEL(back, 320, 500, kBlue, 0);
    alert->setHidden(true);
}

// A frame's pixels may come from a block kept from an earlier frame or made ahead by a worker:
// either way the frame starts clear, so nothing of what was there before shows.
TEST_F(ScreenRendererTest, AFrameInAKeptOrPreparedBlockStartsClear) {
    // 400 x 400 points at scale 2: a block of megabytes, which frames keep and workers prepare.
    const Rect box = makeRect(0, 0, 400, 400);
    auto red = coloured(box, UIColor::redColor());
    auto empty = std::make_shared<UIView>(box);
    empty->addSubview(coloured(makeRect(10, 10, 20, 20), UIColor::blueColor()));
    auto checkEmpty = [&](const char* what) {
        SCOPED_TRACE(what);
        const RenderedImage image = draw(*empty, 2);
        const Ink ink = inkOf(image);
        EXPECT_EQ(ink.count, 40 * 40);
        EXPECT_EQ(ink.left, 20);
        EXPECT_EQ(ink.bottom, 59);
    };
    EXPECT_PIXEL(draw(*red, 2), 700, 700, kRedRGB, 0);
    checkEmpty("after a red frame");
    // Held, this frame takes the kept block: the next one gets the block a worker prepares.
    const RenderedImage held = draw(*red, 2);
    EXPECT_PIXEL(held, 700, 700, kRedRGB, 0);
    prepareFramePixelsInBackground(400, 400, 2);
    ASSERT_TRUE(waitForBackgroundWork(30));
    checkEmpty("in a prepared block");
}

// A picture wholly outside what a frame shows is not decoded; one brought into view, or a
// label partly inside, draws as before.
TEST_F(ScreenRendererTest, PicturesOutsideWhatShowsAreNotDecoded) {
    const std::string file = kDataDir + "/red left, blue right.jpg";  // 32 x 16
    auto container = std::make_shared<UIView>(makeRect(0, 0, 64, 32));
    container->setClipsToBounds(true);
    auto shown = std::make_shared<UIImageView>(makeRect(0, 0, 32, 16));
    shown->setImage(UIImage::imageWithContentsOfFile(file));
    auto aside = std::make_shared<UIImageView>(makeRect(64, 0, 32, 16));  // just past the right edge
    aside->setImage(UIImage::imageWithContentsOfFile(file));
    auto below = std::make_shared<UIImageView>(makeRect(0, 40, 32, 16));
    below->setImage(UIImage::imageWithContentsOfFile(file));
    for (const auto& view : {shown, aside, below}) container->addSubview(view);
    // Half inside the right edge: what shows of it is drawn.
    auto label = std::make_shared<UILabel>(makeRect(48, 0, 32, 16));
    label->setText("\xE5\x8C\x97\xE4\xBA\xAC");  // "北京"
    container->addSubview(label);

    unsigned long before = detail::picturesDecoded();
    RenderedImage image = draw(*container);
    EXPECT_EQ(detail::picturesDecoded() - before, 1u);
    EXPECT_PIXEL(image, 4, 8, kRedRGB, 40);
    const Ink ink = inkOf(image);
    EXPECT_GE(ink.right, 48);  // the label's first character
    int beside = 0;  // ink between the picture and the label: none of the others drew there
    for (int y = 0; y < image.height; ++y)
        for (int x = 32; x < 48; ++x) beside += image.pixel(x, y) != kClear;
    EXPECT_EQ(beside, 0);

    aside->setFrame(makeRect(32, 16, 32, 16));
    before = detail::picturesDecoded();
    image = draw(*container);
    EXPECT_EQ(detail::picturesDecoded() - before, 1u);  // the first is kept from the last frame
    EXPECT_PIXEL(image, 36, 24, kRedRGB, 40);
    EXPECT_PIXEL(image, 60, 24, kBlue, 40);
}

// Nine 2048 x 2048 PNG pictures in a list: each on the screen is decoded once, at the size it
// is drawn at, and kept for the next frame; those below it are not decoded until scrolled into
// view. Checking a downloaded picture reads every row without decoding it for the screen; one
// cut short fails.
TEST_F(ScreenRendererTest, LargePngPicturesDecodeSmallOnlyOnceShown) {
    const std::string path = tempPath("large red blue.png");
    {
        auto v = std::make_shared<UIView>(makeRect(0, 0, 2048, 2048));
        v->addSubview(coloured(makeRect(0, 0, 1024, 2048), UIColor::redColor()));
        v->addSubview(coloured(makeRect(1024, 0, 1024, 2048), UIColor::blueColor()));
        std::string error;
        ASSERT_TRUE(renderViewToPNG(*v, path, 1, &error)) << error;
    }
    const std::string bytes = orv::readFile(path).value_or("");
    auto png = UIImage::imageWithData(bytes);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->pixelSize().width, 2048);
    EXPECT_EQ(detail::decodeReduction(*png, 600, 400), 2);
    EXPECT_EQ(detail::decodeReduction(*png, 2048, 1), 1);

    unsigned long before = detail::picturesDecoded();
    EXPECT_TRUE(imageDataDecodes(bytes));
    EXPECT_FALSE(imageDataDecodes(bytes.substr(0, bytes.size() / 2)));
    EXPECT_EQ(detail::picturesDecoded(), before) << "a check decodes nothing for the screen";

    auto list = std::make_shared<UIView>(makeRect(0, 0, 320, 480));
    list->setClipsToBounds(true);
    for (int i = 0; i < 9; ++i) {  // 300 x 200 each, 220 apart: three meet the first screen
        auto view = std::make_shared<UIImageView>(makeRect(10, 220 * i, 300, 200));
        view->setImage(UIImage::imageWithData(bytes));
        list->addSubview(view);
    }
    before = detail::picturesDecoded();
    RenderedImage image = draw(*list, 2);
    EXPECT_EQ(detail::picturesDecoded() - before, 3u);
    EXPECT_PIXEL(image, 40, 40, kRedRGB, 8);
    EXPECT_PIXEL(image, 580, 40, kBlue, 8);
    EXPECT_PIXEL(image, 40, 480, kRedRGB, 8);
    before = detail::picturesDecoded();
    image = draw(*list, 2);
    EXPECT_EQ(detail::picturesDecoded(), before) << "the next frame finds them kept";
    EXPECT_PIXEL(image, 580, 480, kBlue, 8);

    // Scrolled to the end: the last three are decoded, the middle ones not before they show.
    list->setBounds(makeRect(0, 220 * 6, 320, 480));
    before = detail::picturesDecoded();
    image = draw(*list, 2);
    EXPECT_EQ(detail::picturesDecoded() - before, 3u);
    EXPECT_PIXEL(image, 40, 40, kRedRGB, 8);
    EXPECT_PIXEL(image, 580, 40, kBlue, 8);
}

// The key window's frame has its pictures decoded on a worker while it draws the rest, and
// takes each as it comes: each picture on the screen is decoded once, none below it; with
// every worker busy, the frame decodes what no worker has begun itself rather than wait.
TEST_F(ScreenRendererTest, TheScreensPicturesDecodeBesideTheFrameOnceEach) {
    const std::string file = kDataDir + "/red left, blue right.jpg";  // 32 x 16
    auto window = std::make_shared<UIWindow>();
    std::vector<std::shared_ptr<UIImageView>> views;
    for (int i = 0; i < 5; ++i) {  // four in a row on the screen, the fifth far below it
        auto view = std::make_shared<UIImageView>(makeRect(10 + 40 * (i % 4), i < 4 ? 100 : 2000, 32, 16));
        window->addSubview(view);
        views.push_back(view);
    }
    window->makeKeyAndVisible();
    auto drawScreen = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& view : views) view->setImage(UIImage::imageWithContentsOfFile(file));
        const unsigned long before = detail::picturesDecoded();
        std::string error;
        std::optional<RenderedImage> screen = renderKeyWindowScreen(2, &error);
        EXPECT_TRUE(screen) << error;
        const unsigned long drawn = detail::picturesDecoded() - before;
        if (!screen) return drawn;
        for (int i = 0; i < 4; ++i) {
            EXPECT_PIXEL(*screen, (14 + 40 * i) * 2, 108 * 2, kRedRGB, 40);
            EXPECT_PIXEL(*screen, (38 + 40 * i) * 2, 108 * 2, kBlue, 40);
        }
        return drawn;
    };

    unsigned long before = detail::picturesDecoded();
    drawScreen("workers free");
    EXPECT_TRUE(waitForBackgroundWork(30));
    EXPECT_EQ(detail::picturesDecoded() - before, 4u);

    // Every worker held: the decodings wait in the pool's queue, and the frame takes them back.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<unsigned> holding{0};
    const unsigned workers = std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < workers; ++i)
        dispatchGlobal([&] {
            ++holding;
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return holding.load() == workers; }, 30));
    before = detail::picturesDecoded();
    EXPECT_EQ(drawScreen("workers busy"), 4u);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_TRUE(waitForBackgroundWork(30));
    EXPECT_EQ(detail::picturesDecoded() - before, 4u);  // the held decodings found theirs taken
}
