// The stand-in screens show where a link led (their class, arguments and title), and the tab bar
// screen they sit in draws its bars, its icons and their texts.
#include <gtest/gtest.h>

#include <functional>

#include "../../frame/FrameFixture.h"
#include "app/VXRNavigationController.h"
#include "app/VXRTabBarController.h"
#include "support/screens/ScreenStandIns.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITabBar.h"

using namespace orv::app;

namespace {

using frametest::FrameFixture;
using Text = VXRStubScreenArguments::Text;

// The label a stub adds to its view (null when there is none).
std::shared_ptr<orv::UILabel> stubLabel(VXRBaseViewController& screen) {
    for (const auto& v : screen.view()->subviews())
        if (auto label = std::dynamic_pointer_cast<orv::UILabel>(v)) return label;
    return nullptr;
}

class StubScreens : public FrameFixture {};

}  // namespace

TEST_F(StubScreens, ShowTheirClassArgumentsAndTitle) {
    struct Case {
        std::function<std::shared_ptr<VXRBaseViewController>()> make;
        std::string title;
        std::string text;
    };
    const Case cases[] = {
        {[] { return std::make_shared<VXRDestinationViewController>()->initWithId("10065", "北京"); }, "北京",
         "VXRDestinationViewController\n10065 北京"},
        // Absent and empty arguments are left out; a screen without a title argument has none.
        {[] { return std::make_shared<VXRBookListForMDDViewController>()->initWithMddId("10065", std::nullopt); },
         "", "VXRBookListForMDDViewController\n10065"},
        // An empty title leaves the screen untitled.
        {[] { return std::make_shared<VXRTopicDetailViewController>()->initWithTopicId("77", "", std::nullopt); },
         "", "VXRTopicDetailViewController\n77"},
        {[] { return std::make_shared<VXRTravelNoteBrowserController>()->initWithId("901"); }, "",
         "VXRTravelNoteBrowserController\n901"},
    };
    for (const Case& c : cases) {
        auto screen = c.make();
        ASSERT_TRUE(screen);
        SCOPED_TRACE(screen->className());
        auto label = stubLabel(*screen);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(screen->title(), c.title);
        EXPECT_EQ(label->numberOfLines(), 0);
        EXPECT_EQ(label->textAlignment(), orv::NSTextAlignment::Center);
    }
}

TEST_F(StubScreens, AScreenOpenedInANavigationStackShowsItsTitleInTheBar) {
    auto root = std::make_shared<VXRDiscoveryViewController>();
    auto nav = VXRNavigationController::initWithRootViewController(root);
    ASSERT_TRUE(nav);
    show(nav);
    auto destination = std::make_shared<VXRDestinationViewController>()->initWithId("10065", "北京");
    nav->pushViewControllerWithTrigger(root->triggerAtPoint(std::nullopt, nullptr), destination, true);
    settle();
    ASSERT_EQ(nav->topViewController(), destination);
    // The label fills the screen's view whatever size the stack gave it, so its text stays centred.
    auto label = stubLabel(*destination);
    ASSERT_TRUE(label);
    const orv::Rect view = destination->view()->bounds();
    EXPECT_NEAR(label->center().x, view.size.width / 2, 0.5);
    EXPECT_NEAR(label->center().y, view.size.height / 2, 0.5);
    EXPECT_GT(label->bounds().size.width, 200);
}

TEST_F(StubScreens, TabIconsAreShippedUnderTheNamesTheTabBarUses) {
    for (const char* name : {"nav_icon_mine", "nav_icon_mine_visited", "nav_icon_top", "nav_icon_top_visited",
                             "nav_icon_search", "nav_icon_search_visited.png", "nav_icon_more",
                             "nav_icon_more_visited.png"}) {
        auto image = orv::UIImage::imageNamed(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->scale(), 2) << name;
        EXPECT_EQ(image->size(), (orv::Size{25, 25})) << name;
    }
}

TEST_F(StubScreens, TheTabBarScreenDrawsBarsIconsAndTheRootsName) {
    VXRTabBarController::setUnreadMessageCountSource([] { return 0; });
    auto tab = VXRTabBarController::initWithNibName();
    ASSERT_TRUE(tab);
    show(tab);
    std::string error;
    auto shot = orv::renderKeyWindowScreen(2, &error);
    VXRTabBarController::setUnreadMessageCountSource(nullptr);
    ASSERT_TRUE(shot) << error;
    const orv::RenderedImage& image = *shot;

    // Count the pixels within a point rectangle that a predicate picks.
    auto count = [&](const orv::Rect& points, auto&& pick) {
        int n = 0;
        for (int y = int(points.origin.y * 2); y < int(orv::rectGetMaxY(points) * 2); ++y)
            for (int x = int(points.origin.x * 2); x < int(orv::rectGetMaxX(points) * 2); ++x)
                if (pick(image.rgbAt(x, y))) ++n;
        return n;
    };
    auto channel = [](uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); };
    auto accent = [&](uint32_t rgb) {
        return channel(rgb, 8) > channel(rgb, 16) + 60 && channel(rgb, 8) > channel(rgb, 0) + 30;
    };
    auto grey = [&](uint32_t rgb) {
        const int r = channel(rgb, 16);
        return r < 0xC0 && std::abs(r - channel(rgb, 8)) < 6 && std::abs(r - channel(rgb, 0)) < 6;
    };
    auto barColour = [](uint32_t rgb) { return rgb == 0xF7F7F7; };

    const orv::Rect bar = tab->tabBar()->convertRectToView(tab->tabBar()->bounds(), nullptr);
    const double quarter = bar.size.width / 4;
    auto button = [&](int i) {
        return orv::makeRect(bar.origin.x + quarter * i, bar.origin.y + 1, quarter, bar.size.height - 1);
    };
    // The selected discovery icon in the accent colour, the others grey, all on the bar colour.
    EXPECT_GT(count(button(1), accent), 100);
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(count(button(i), accent), 0) << "tab " << i;
        EXPECT_GT(count(button(i), grey), 50) << "tab " << i;
    }
    EXPECT_GT(count(button(0), barColour), 1000);
    // The navigation bar at the top.
    EXPECT_GT(count(orv::makeRect(0, 20, 320, 44), barColour), 20000);
    // The root's name in grey in the middle of the screen.
    EXPECT_GT(count(orv::makeRect(0, 64, 320, bar.origin.y - 64), grey), 100);
}
