// Alerts in the application's flat look: panels by highlight title, the single-button rule,
// the pressed overlay, the buttons' closed subviews, and the same look after another layout
// pass.
#include <gtest/gtest.h>

#include "ViewsTestSupport.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "views/UIAlertViewVXRSTYLE.h"

using namespace orv::views;

namespace {

class AlertStyle : public viewstest::VirtualClockTest {};

orv::UIColor panelOf(const orv::UIButton& button) { return buttonShowView(button)->backgroundColor().value(); }

TEST_F(AlertStyle, TheHighlightTitleMakesOneOrangePanel) {
    auto alert = orv::UIAlertView::initWithTitle("提示", "确定要清除缓存吗？", {}, std::string("取消"), {"确定"});
    setHighLightTitle(*alert, std::string("确定"));
    alert->setNeedsLayout();
    alert->layoutIfNeeded();
    const auto& cancel = *alert->buttons()[0];
    const auto& ok = *alert->buttons()[1];
    EXPECT_EQ(panelOf(ok), orv::UIColor::colorWithRGB(0xF39C11));
    EXPECT_EQ(buttonTitleLable(ok)->textColor(), orv::UIColor::whiteColor());
    EXPECT_EQ(buttonTitleLable(ok)->text(), "确定");
    EXPECT_EQ(buttonTitleLable(ok)->font(), orv::UIFont::boldSystemFontOfSize(15));
    EXPECT_EQ(panelOf(cancel), orv::UIColor::colorWithRGB(0xF3F3F3));
    EXPECT_EQ(buttonTitleLable(cancel)->textColor(), orv::UIColor::colorWithRGB(0x333333));
    EXPECT_EQ(ok.subviews().size(), 3u);
    EXPECT_EQ(buttonShowView(ok)->frame(), ok.bounds());

    // The labels lose their shadows and take the dark greys.
    auto title = std::static_pointer_cast<orv::UILabel>(alert->subviews()[0]);
    auto message = std::static_pointer_cast<orv::UILabel>(alert->subviews()[1]);
    EXPECT_EQ(title->textColor(), orv::UIColor::colorWithRGB(0x333333));
    EXPECT_EQ(message->textColor(), orv::UIColor::colorWithRGB(0x696969));
    EXPECT_EQ(title->shadowOffset(), (orv::Size{0, 0}));

    // Pressing darkens a panel by a 5 % black overlay, only while pressed.
    auto& button = *alert->buttons()[0];
    EXPECT_TRUE(buttonHighLightView(button)->isHidden());
    button.setHighlighted(true);
    EXPECT_FALSE(buttonHighLightView(button)->isHidden());
    EXPECT_EQ(buttonHighLightView(button)->backgroundColor(), orv::UIColor::colorWithWhite(0, 0.05));
    {
        auto picture = orv::renderView(*alert, 1);
        ASSERT_TRUE(picture);
        const orv::Rect f = button.frame();
        // 0xF3 darkened by 5 % is 0xE7 (by 10 % it would be 0xDB), within the blending's rounding.
        const uint32_t pressed = picture->rgbAt(static_cast<int>(f.origin.x + 4), static_cast<int>(f.origin.y + 4));
        EXPECT_NEAR(orv::RenderedImage::redOf(pressed), 0xE7, 1);
        EXPECT_EQ(orv::RenderedImage::redOf(pressed), orv::RenderedImage::blueOf(pressed));
    }
    button.setHighlighted(false);
    EXPECT_TRUE(buttonHighLightView(button)->isHidden());

    // A restyled button takes no view but its own panels.
    auto stray = std::make_shared<orv::UIImageView>();
    button.addSubview(stray);
    EXPECT_EQ(stray->superview(), nullptr);
    EXPECT_EQ(button.subviews().size(), 3u);

    // Laid out again: new panels, the same look.
    auto before = buttonShowView(ok);
    alert->setNeedsLayout();
    alert->layoutIfNeeded();
    EXPECT_NE(buttonShowView(ok), before);
    EXPECT_EQ(ok.subviews().size(), 3u);
    EXPECT_EQ(panelOf(ok), orv::UIColor::colorWithRGB(0xF39C11));

    // A title that matches no button leaves every panel light.
    setHighLightTitle(*alert, std::string("好的"));
    alert->setNeedsLayout();
    alert->layoutIfNeeded();
    EXPECT_EQ(panelOf(ok), orv::UIColor::colorWithRGB(0xF3F3F3));
    EXPECT_FALSE(alwaysHightLight(ok));
}

TEST_F(AlertStyle, ASingleButtonIsHighlightedByItselfAndDrawsOrange) {
    auto alert = orv::UIAlertView::initWithTitle("雪后的故宫开放了", "", {}, std::string("知道了"));
    alert->show();
    alert->layoutIfNeeded();
    const auto& only = *alert->buttons()[0];
    EXPECT_TRUE(alwaysHightLight(only));
    EXPECT_EQ(highLightTitle(*alert), "知道了");
    auto picture = orv::renderView(*alert, 1);
    ASSERT_TRUE(picture);
    const orv::Rect f = only.frame();
    EXPECT_EQ(picture->rgbAt(static_cast<int>(f.origin.x + 4), static_cast<int>(f.origin.y + 4)), 0xF39C11u);
    alert->dismissWithClickedButtonIndex(0, false);
}

}  // namespace
