/*
 * Checks one tab bar item of 80 by 49 points by itself: how its badge is coloured, placed, sized
 * and hidden as the badge string and the selection change, that a touch does not highlight it, and
 * how a new background colour fades in. Badge results are read straight after the call that sets
 * them, while the fade test puts the main run loop on its virtual clock and moves time itself.
 */
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"
#include "views/VXRTabBarItemView.h"

using namespace orv::views;

namespace {

const orv::UIColor kOrange = orv::UIColor::colorWithRGB(0xF39C11, 1);

TEST(TabBarItemView, BadgeColoursFollowTheSelectionInTheSamePlace) {
    auto item = std::make_shared<VXRTabBarItemView>(orv::makeRect(0, 0, 80, 49));
    EXPECT_EQ(item->subviews().front(), item->backgroundView());
    EXPECT_FALSE(item->backgroundView()->isUserInteractionEnabled());
    const auto& badge = item->badgeLabel();
    EXPECT_TRUE(badge->isHidden());

    item->setBadgeString(std::string("3"));
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->textColor(), orv::UIColor::whiteColor());
    EXPECT_EQ(badge->backgroundColor(), kOrange);
    EXPECT_EQ(badge->layer()->borderWidth(), 0);
    const orv::Rect place = badge->frame();
    // Bottom-left corner at 5 points right of and above the centre.
    EXPECT_DOUBLE_EQ(place.origin.x, 45);
    // The centre of 80 by 49 is (40, 24.5), so the left edge is 40 + 5 = 45 and the bottom edge
    // 24.5 - 5 = 19.5.
    EXPECT_DOUBLE_EQ(place.origin.y + place.size.height, 24.5 - 5);
    const orv::Size text = badge->sizeThatFits({0, 0});
    EXPECT_DOUBLE_EQ(place.size.width, text.width + 10);
    EXPECT_DOUBLE_EQ(place.size.height, text.height + 4);

    item->setSelected(true);
    EXPECT_EQ(badge->textColor(), kOrange);
    EXPECT_EQ(badge->backgroundColor(), orv::UIColor::whiteColor());
    EXPECT_EQ(badge->layer()->borderWidth(), 1);
    EXPECT_EQ(badge->layer()->borderColor(), kOrange);
    // Selecting swaps the colours and adds a border without moving or resizing the badge.
    EXPECT_EQ(badge->frame(), place);
    EXPECT_EQ(item->subviews().back(), badge);
}

TEST(TabBarItemView, EmptyBadgesHideAndTheButtonIsNeverDimmed) {
    auto item = std::make_shared<VXRTabBarItemView>(orv::makeRect(0, 0, 80, 49));
    item->setBadgeString(std::string("1"));
    const double narrow = item->badgeLabel()->frame().size.width;
    item->setBadgeString(std::nullopt);
    EXPECT_TRUE(item->badgeLabel()->isHidden());
    item->setBadgeString(std::string(""));
    EXPECT_TRUE(item->badgeLabel()->isHidden());
    item->setBadgeString(std::string("128"));
    EXPECT_FALSE(item->badgeLabel()->isHidden());
    EXPECT_GT(item->badgeLabel()->frame().size.width, narrow);

    // The point lies inside the bounds, where a plain button would highlight.
    item->trackTouchBegan({10, 10});
    EXPECT_FALSE(item->isHighlighted());
    item->trackTouchEnded({10, 10});
}

TEST(TabBarItemView, BackgroundFadesToTheNewColour) {
    orv::RunLoop::main().setVirtualClock(true);
    auto item = std::make_shared<VXRTabBarItemView>(orv::makeRect(0, 0, 80, 49));
    item->backgroundView()->setBackgroundColor(orv::UIColor::redColor());
    item->_setBgColorWithAnimation(orv::UIColor::blueColor());
    EXPECT_EQ(item->backgroundView()->backgroundColor(), orv::UIColor::blueColor());
    ASSERT_EQ(item->backgroundView()->subviews().size(), 1u);
    // The new colour is set at once beneath, and a temporary subview carries the old one until the
    // fade ends.
    EXPECT_EQ(item->backgroundView()->subviews()[0]->backgroundColor(), orv::UIColor::redColor());
    orv::RunLoop::main().advance(0.25);
    orv::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(item->backgroundView()->subviews().empty());
    EXPECT_EQ(item->backgroundView()->alpha(), 1);
}

}  // namespace
