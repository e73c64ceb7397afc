// The bars' own look when the application gives them no background image: a light bar with a
// grey hairline, so that a screen's bars are visible; an image of the application's replaces it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/ui/CALayer.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UiTestSupport.h"

using namespace orv;

namespace {

constexpr uint32_t kBar = 0xF7F7F7;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
// The hairline is black at 30 % over what lies beneath.
constexpr uint32_t kHairlineOverWhite = 0xB3B3B3;
constexpr uint32_t kHairlineOverBar = 0xADADAD;

std::string hex(uint32_t p) {
    std::ostringstream out;
    out << std::hex << p;
    return out.str();
}

::testing::AssertionResult rgbNear(const RenderedImage& image, int x, int y, uint32_t expected) {
    const uint32_t actual = image.rgbAt(x, y);
    for (int shift : {16, 8, 0})
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << hex(actual) << ", expected " << hex(expected);
    return ::testing::AssertionSuccess();
}

// A solid red PNG of 4 x 4 points, made by the renderer itself.
std::shared_ptr<UIImage> redImage() {
    auto v = std::make_shared<UIView>(makeRect(0, 0, 4, 4));
    v->setBackgroundColor(UIColor::redColor());
    const std::string path = (std::filesystem::path(std::getenv("ORVIANTA_HOME")) / "bar #red.png").string();
    std::string error;
    EXPECT_TRUE(renderViewToPNG(*v, path, 1, &error)) << error;
    return UIImage::imageWithContentsOfFile(path);
}

// The bar on a white 320 x 100 point screen, drawn at 2x after layout.
RenderedImage drawOnScreen(const std::shared_ptr<UIView>& bar) {
    auto screen = std::make_shared<UIView>(makeRect(0, 0, 320, 100));
    screen->setBackgroundColor(UIColor::whiteColor());
    bar->removeFromSuperview();
    screen->addSubview(bar);
    screen->layoutIfNeeded();
    std::string error;
    auto image = renderView(*screen, 2, &error);
    EXPECT_TRUE(image) << error;
    return image ? *image : RenderedImage{};
}

class BarLookTest : public orv::testing::UiTest {};

}  // namespace

TEST_F(BarLookTest, NavigationBarIsLightWithAHairlineUntilAnImageReplacesIt) {
    auto bar = std::make_shared<UINavigationBar>(makeRect(0, 20, 320, 44));
    bar->setItems({std::make_shared<UINavigationItem>("北京")});

    auto image = drawOnScreen(bar);
    EXPECT_TRUE(rgbNear(image, 20, 10, kBar));  // under the status bar too
    EXPECT_TRUE(rgbNear(image, 20, 100, kBar));
    EXPECT_TRUE(rgbNear(image, 20, 128, kHairlineOverWhite));  // just below the bar, 1 px at 2x
    EXPECT_TRUE(rgbNear(image, 20, 129, kWhite));

    // The title: dark, bold 17, centred over the bar's middle.
    const auto& title = bar->titleLabel();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->textColor(), UIColor::blackColor());
    EXPECT_TRUE(title->font().bold);
    EXPECT_EQ(title->font().pointSize, 17);
    EXPECT_NEAR(title->center().x, 160, 0.5);
    int dark = 0, left = 640, right = 0;
    for (int y = 40; y < 128; ++y)
        for (int x = 0; x < 640; ++x)
            if (RenderedImage::redOf(image.pixel(x, y)) < 0x60) {
                ++dark;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(dark, 20) << "the title draws no dark ink";
    EXPECT_NEAR((left + right) / 2.0, 320, 4);

    bar->setBackgroundImage(redImage(), UIBarMetrics::Default);
    EXPECT_FALSE(bar->backgroundView()->backgroundColor());
    image = drawOnScreen(bar);
    EXPECT_TRUE(rgbNear(image, 20, 10, kRed));
    EXPECT_TRUE(rgbNear(image, 20, 100, kRed));

    // Taking the image away brings the default back.
    bar->setBackgroundImage(nullptr, UIBarMetrics::Default);
    image = drawOnScreen(bar);
    EXPECT_TRUE(rgbNear(image, 20, 100, kBar));
}

TEST_F(BarLookTest, TabBarIsLightWithATopHairlineThatOutlivesItsSubviews) {
    auto bar = std::make_shared<UITabBar>(makeRect(0, 51, 320, 49));
    auto one = UITabBarItem::initWithTitle("", nullptr, 0), two = UITabBarItem::initWithTitle("", nullptr, 1);
    bar->setItems({one, two});

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        auto image = drawOnScreen(bar);
        EXPECT_TRUE(rgbNear(image, 20, 101, kWhite));
        EXPECT_TRUE(rgbNear(image, 20, 102, kHairlineOverBar));  // the bar's top row at 2x
        EXPECT_TRUE(rgbNear(image, 20, 103, kBar));
        EXPECT_TRUE(rgbNear(image, 600, 190, kBar));
    };
    check("with the platform's buttons");
    EXPECT_EQ(bar->subviews().size(), 2u);  // the look adds no subviews

    // An application that clears the bar to draw its own buttons keeps the look.
    for (auto subviews = bar->subviews(); const auto& v : subviews) v->removeFromSuperview();
    check("with every subview removed");

    // After a resize the look still covers the whole bar.
    bar->setFrame(makeRect(0, 41, 320, 59));
    {
        auto image = drawOnScreen(bar);
        EXPECT_TRUE(rgbNear(image, 20, 82, kHairlineOverBar));
        EXPECT_TRUE(rgbNear(image, 600, 198, kBar));
    }
    bar->setFrame(makeRect(0, 51, 320, 49));

    bar->setBackgroundImage(redImage());
    {
        auto image = drawOnScreen(bar);
        EXPECT_TRUE(rgbNear(image, 20, 102, kRed));
        EXPECT_TRUE(rgbNear(image, 600, 190, kRed));
    }
    bar->setBackgroundImage(nullptr);
    check("with the image taken away");
}
