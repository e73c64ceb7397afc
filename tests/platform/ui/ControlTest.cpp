/*
 * Checks controls, buttons and images through the values they report back. Touches are fed
 * straight to a control's tracking calls, and its actions write into a log or an event list that
 * is compared whole, so a missing, extra or reordered event fails. Pictures are built in memory by
 * two helpers that write just enough header bytes for a size to be read. The last case also needs
 * the environment variable ORVIANTA_HOME and a process in which the main bundle has not been made
 * yet.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "UiTestSupport.h"

using namespace orv;
using orv::testing::UiTest;

namespace {

// The smallest headers that carry a size: a PNG signature with its IHDR chunk, and a JPEG
// with an APP0 segment before its start-of-frame.
std::string pngOf(uint32_t w, uint32_t h) {
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end. The 16 bytes are the 8-byte signature, the 4-byte chunk length (13) and the 4-byte
    // type.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores width and then height as four bytes each, high byte first: 640 is 0x280 and goes
    // in as 00 00 02 80.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(char((v >> shift) & 0xFF));
    b.append("\x08\x06\0\0\0", 5);
    return b;
}
std::string jpegOf(uint16_t w, uint16_t h) {
    // 20 bytes: the start marker, then APP0, whose length 0x10 counts its own two bytes and the 14
    // that follow. A reader has to skip by that length to reach the size.
    std::string b("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
    b.append("\xFF\xC0\x00\x11\x08", 5);
    // In a start-of-frame segment the height comes before the width, the reverse of PNG. For
    // jpegOf(300, 200) the four bytes are 00 C8 01 2C.
    b.push_back(char(h >> 8)); b.push_back(char(h & 0xFF));
    b.push_back(char(w >> 8)); b.push_back(char(w & 0xFF));
    b.append(std::string(12, '\0'));
    return b;
}

// A target with both member action shapes: one without arguments and one that gets the sender.
// changed() reads the selection when it runs, so the log shows the state at the moment of sending.
class Receiver : public Object {
public:
    std::vector<std::string> log;
    void tapped() { log.push_back("tapped"); }
    void changed(const std::shared_ptr<UIControl>& sender) {
        log.push_back(std::string("changed:") + (sender->isSelected() ? "on" : "off"));
    }
};

}  // namespace

TEST_F(UiTest, ButtonTargetActionFollowsTheTouch) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(makeRect(0, 0, 100, 40));
    auto receiver = std::make_shared<Receiver>();
    std::vector<UIControlEvents> events;
    button->addTarget(receiver, &Receiver::tapped, UIControlEventTouchUpInside);
    // An empty reference registers a plain function with no target object. The mask covers all
    // touch events, so this list records the whole order, while tapped() hears touch-up-inside
    // alone.
    button->addTarget(WeakReference(), [&](const std::shared_ptr<UIControl>& sender, UIControlEvents e) {
        EXPECT_EQ(sender, button);
        events.push_back(e);
    }, UIControlEventAllTouchEvents);

    button->trackTouchBegan(Point{10, 10});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->state(), UIControlStateHighlighted);
    button->trackTouchMoved(Point{200, 10});  // 100 points out: outside the 70-point slop
    EXPECT_FALSE(button->isHighlighted());
    button->trackTouchMoved(Point{150, 10});  // within the slop counts as inside again
    EXPECT_TRUE(button->isHighlighted());
    button->trackTouchEnded(Point{150, 10});
    EXPECT_FALSE(button->isHighlighted());
    // Crossing the slop edge sends two events, the exit or enter first and the drag event second.
    // x = 200 lies 100 past the right edge at 100, x = 150 just 50 past it.
    EXPECT_EQ(events, (std::vector<UIControlEvents>{
                          UIControlEventTouchDown, UIControlEventTouchDragExit, UIControlEventTouchDragOutside,
                          UIControlEventTouchDragEnter, UIControlEventTouchDragInside,
                          UIControlEventTouchUpInside}));
    EXPECT_EQ(receiver->log, (std::vector<std::string>{"tapped"}));

    events.clear();
    button->trackTouchBegan(Point{10, 10});
    button->trackTouchEnded(Point{300, 10});
    EXPECT_EQ(events, (std::vector<UIControlEvents>{UIControlEventTouchDown, UIControlEventTouchUpOutside}));
    EXPECT_EQ(receiver->log.size(), 1u);

    // Disabled controls take no touches.
    button->setEnabled(false);
    EXPECT_EQ(button->state(), UIControlStateDisabled);
    button->simulateTap();
    EXPECT_EQ(receiver->log.size(), 1u);
    button->setEnabled(true);

    // A target that has gone is skipped; removing a target stops its actions.
    receiver.reset();
    button->simulateTap();
    // The count of 1 is the function without a target, which hears touch-up-inside through its
    // mask. The dead receiver no longer counts, which also shows that the button did not keep it
    // alive.
    EXPECT_EQ(button->actionCount(UIControlEventTouchUpInside), 1u);
    button->removeTarget(WeakReference(), UIControlEventAllEvents);
    EXPECT_EQ(button->allControlEvents(), 0u);
}

TEST_F(UiTest, ValueChangedAndMemberActions) {
    auto control = std::make_shared<UIControl>(makeRect(0, 0, 50, 30));
    auto receiver = std::make_shared<Receiver>();
    control->addTarget(receiver, &Receiver::changed, UIControlEventValueChanged);
    control->setSelected(true);
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    control->setSelected(false);
    control->sendActionsForControlEvents(UIControlEventValueChanged | UIControlEventTouchUpInside);
    EXPECT_EQ(receiver->log, (std::vector<std::string>{"changed:on", "changed:off"}));
    control->removeTarget(receiver, UIControlEventValueChanged);
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(receiver->log.size(), 2u);
}

TEST_F(UiTest, ButtonStatesFallBackToNormal) {
    auto image = UIImage::imageWithData(pngOf(40, 20), 2);
    auto background = UIImage::imageWithData(pngOf(200, 88), 2);
    auto button = std::make_shared<UIButton>(makeRect(0, 0, 10, 10));
    button->setTitle("收藏", UIControlStateNormal);
    button->setTitle("已收藏", UIControlStateSelected);
    button->setTitleColor(UIColor::colorWithRGB(0x606060), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRGB(0xF39C11), UIControlStateHighlighted);
    button->setImage(image, UIControlStateNormal);
    button->setBackgroundImage(background, UIControlStateNormal);

    EXPECT_EQ(button->currentTitle(), "收藏");
    EXPECT_EQ(button->titleLabel()->text(), "收藏");
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "收藏");  // no highlighted title: the normal one
    EXPECT_EQ(button->currentTitleColor().rgb(), 0xF39C11u);
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->titleLabel()->text(), "已收藏");
    EXPECT_EQ(button->currentTitleColor().rgb(), 0x606060u);
    button->setHighlighted(true);  // selected + highlighted falls back to selected's title
    EXPECT_EQ(button->currentTitle(), "已收藏");
    EXPECT_EQ(button->currentImage(), image);
    button->setHighlighted(false);
    button->setSelected(false);

    // Image (20 x 10 points) beside the title (two characters of 15 points: 30 x 18), at least
    // the background (100 x 44).
    button->setContentEdgeInsets(edgeInsetsMake(0, 0, 0, 0));
    button->sizeToFit();
    EXPECT_EQ(button->frame().size, (Size{100, 44}));
    button->setBackgroundImage(nullptr, UIControlStateNormal);
    button->setContentEdgeInsets(edgeInsetsMake(2, 5, 2, 5));
    button->sizeToFit();
    // Without a background the contents decide: 5 + 20 + 30 + 5 = 60 wide and 2 + 18 + 2 = 22
    // high. The image is then centred against the taller title, at y = 2 + (18 - 10) / 2 = 6.
    EXPECT_EQ(button->frame().size, (Size{60, 22}));
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), makeRect(5, 6, 20, 10));
    EXPECT_EQ(button->titleLabel()->frame(), makeRect(25, 2, 30, 18));

    // An image larger than the button is drawn smaller to fit, keeping its shape, and centred.
    auto picture = std::make_shared<UIButton>(makeRect(0, 10, 147, 147));
    // The 300 x 150 picture shrinks by 147 / 300 = 0.49 to 147 x 73.5 and sits at y = (147 - 73.5)
    // / 2 = 36.75. The 40 x 20 one fits already and is centred without being enlarged.
    for (const auto& [pixels, drawn] : {std::pair{Size{300, 300}, makeRect(0, 0, 147, 147)},
                                        std::pair{Size{300, 150}, makeRect(0, 36.75, 147, 73.5)},
                                        std::pair{Size{40, 20}, makeRect(53.5, 63.5, 40, 20)}}) {
        picture->setImage(UIImage::imageWithData(pngOf(static_cast<uint32_t>(pixels.width),
                                                       static_cast<uint32_t>(pixels.height))),
                          UIControlStateNormal);
        picture->layoutIfNeeded();
        EXPECT_EQ(picture->imageView()->frame(), drawn) << pixels.width << " x " << pixels.height;
    }
}

TEST_F(UiTest, ImagesReadTheirSizeFromTheirHeader) {
    auto png = UIImage::imageWithData(pngOf(640, 96));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->size(), (Size{640, 96}));
    auto jpeg = UIImage::imageWithData(jpegOf(300, 200), 2);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->pixelSize(), (Size{300, 200}));
    EXPECT_EQ(jpeg->size(), (Size{150, 100}));
    EXPECT_EQ(UIImage::imageWithData("not an image"), nullptr);
    // 20 bytes end right after the width, so the height is missing.
    EXPECT_EQ(UIImage::imageWithData(pngOf(1, 1).substr(0, 20)), nullptr);  // cut short
    EXPECT_EQ(UIImage::imageWithData(std::string("\xFF\xD8\xFF\xE0", 4)), nullptr);

    auto view = std::make_shared<UIImageView>(jpeg);
    EXPECT_EQ(view->frame(), makeRect(0, 0, 150, 100));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setAnimationImages({png, jpeg});
    view->setAnimationDuration(1.0);
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), png);
    advance(0.5);
    EXPECT_EQ(view->displayedImage(), jpeg);
    view->stopAnimating();
    EXPECT_EQ(view->displayedImage(), jpeg);  // the still image again
}

TEST(UIImageNamedTest, NamedImagesComeFromTheResourcesOnce) {
    // A resources folder of this test's own (set before the bundle is first made).
    namespace fs = std::filesystem;
    fs::path dir = fs::path(std::getenv("ORVIANTA_HOME")) / "res";
    fs::create_directories(dir);
    std::ofstream(dir / "re_load@2x.png", std::ios::binary) << pngOf(120, 80);
    std::ofstream(dir / "re_load.png", std::ios::binary) << pngOf(60, 40);
    std::ofstream(dir / "line_bg.png", std::ios::binary) << pngOf(1, 1);
    std::ofstream(dir / "photo.jpg", std::ios::binary) << jpegOf(64, 48);
    std::ofstream(dir / "broken.png", std::ios::binary) << "nope";
    setenv("ORVIANTA_RESOURCES", dir.c_str(), 1);
    ASSERT_EQ(Bundle::mainBundle().resourcePath(), dir.string()) << "the bundle was made earlier";

    auto a = UIImage::imageNamed("re_load");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, UIImage::imageNamed("re_load"));  // the same object per name
    EXPECT_EQ(a->scale(), 2);                       // the @2x file is preferred
    EXPECT_EQ(a->size(), (Size{60, 40}));
    EXPECT_EQ(UIImage::imageNamed("line_bg.png")->size(), (Size{1, 1}));
    EXPECT_EQ(UIImage::imageNamed("photo")->size(), (Size{64, 48}));
    EXPECT_EQ(UIImage::imageNamed("missing"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("broken"), nullptr);
    // The path does lead to an existing file, because the folder is itself named res, so the null
    // comes from refusing the path and not from a missing file.
    EXPECT_EQ(UIImage::imageNamed("../res/line_bg"), nullptr);  // never out of the folder
    UIImage::clearNamedImageCache();
    // The old image is still held in a, so the new one cannot land at the same address and fail
    // the comparison by chance.
    EXPECT_NE(UIImage::imageNamed("re_load"), a);
}
