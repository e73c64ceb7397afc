/*
 * Checks how a title view lays out one or two centred lines and sizes itself to them. A single
 * text, title or subtitle, goes into the title label; the subtitle label exists once there are
 * both, and the fonts then shrink. The view starts from an empty frame, so its size comes from the
 * text.
 */
#include <gtest/gtest.h>

#include "views/VXRTitleView.h"

using namespace orv::views;

namespace {

TEST(TitleView, OneLineTitleIs17PointsAndASubtitleMakesTwoLines) {
    auto view = std::make_shared<VXRTitleView>(orv::Rect{});
    view->setCenter({160, 22});
    view->setTitle("成都");
    ASSERT_TRUE(view->titleLable());
    EXPECT_EQ(view->subTitleLable(), nullptr);
    EXPECT_EQ(view->titleLable()->font().pointSize, 17);
    EXPECT_EQ(view->titleLable()->textColor(), orv::UIColor::colorWithRGB(0x606060));
    const orv::Size one = view->bounds().size;
    EXPECT_GT(one.width, 0);
    EXPECT_EQ(view->titleLable()->frame(), view->bounds());
    // The size grew from nothing around a centre that must stay where it was put.
    EXPECT_EQ(view->center(), (orv::Point{160, 22}));

    view->setSubTitle("四川");
    ASSERT_TRUE(view->subTitleLable());
    EXPECT_EQ(view->titleLable()->font().pointSize, 16);
    EXPECT_EQ(view->subTitleLable()->font().pointSize, 9);
    EXPECT_EQ(view->subTitleLable()->textColor(), orv::UIColor::colorWithRGB(0xA4A4A4));
    const orv::Rect title = view->titleLable()->frame(), sub = view->subTitleLable()->frame();
    EXPECT_DOUBLE_EQ(view->bounds().size.height, title.size.height + sub.size.height + 3);
    EXPECT_DOUBLE_EQ(sub.origin.y - (title.origin.y + title.size.height), 3);
    EXPECT_DOUBLE_EQ(orv::rectGetMidX(title), view->bounds().size.width / 2);
    EXPECT_DOUBLE_EQ(orv::rectGetMidX(sub), view->bounds().size.width / 2);
}

TEST(TitleView, ASubtitleAloneStandsInTheTitlesPlace) {
    auto view = std::make_shared<VXRTitleView>(orv::Rect{});
    view->setSubTitle("副标题");
    ASSERT_TRUE(view->titleLable());
    EXPECT_EQ(view->titleLable()->text(), "副标题");
    EXPECT_EQ(view->titleLable()->font().pointSize, 17);
    EXPECT_EQ(view->titleLable()->textColor(), orv::UIColor::colorWithRGB(0x606060));
}

TEST(TitleView, AnEqualTitleChangesNothingAndALaterLongSubtitleIsCutToTheTitlesWidth) {
    auto view = std::make_shared<VXRTitleView>(orv::Rect{});
    view->setTitle("短");
    const double titleWidth = view->bounds().size.width;
    // This odd frame is a marker: a second layout for the same title would overwrite it.
    view->titleLable()->setFrame(orv::makeRect(1, 2, 3, 4));
    view->setTitle("短");
    EXPECT_EQ(view->titleLable()->frame(), orv::makeRect(1, 2, 3, 4));

    view->setSubTitle("a much longer subtitle than the title");
    // The limit is the width measured at 17 points, before the title drops to 16 to make room for
    // a second line.
    EXPECT_DOUBLE_EQ(view->subTitleLable()->frame().size.width, titleWidth);
    EXPECT_LE(view->bounds().size.width, titleWidth);
}

}  // namespace
