#pragma once
// VXRTabBarItemView: one button of the application's own tab bar: an icon per state, a
// background view behind everything, and a small badge near the icon that shows a count. It
// never shows a highlighted look.
//
// Badge colours follow the selection: selected, orange text on white with a 1 pt orange
// border; not selected, white text on orange without border.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "views/Namespace.h"
#include "platform/ui/UIButton.h"

namespace orv::views {

// The badge orange.
inline constexpr uint32_t kVXRTabBarBadgeOrange = 0xF39C11;

class VXRTabBarItemView : public orv::UIButton {
    ORV_CLASS(VXRTabBarItemView, orv::UIButton)
public:
    // initWithFrame:.
    explicit VXRTabBarItemView(const orv::Rect& frame = orv::Rect{});

    void willMoveToWindow(orv::UIView* newWindow) override;
    // Does nothing: the button is never dimmed.
    void setHighlighted(bool on) override;
    // Selects, then redraws the badge in the colours of the new state, in front.
    void setSelected(bool on) override;
    // Nothing or "" hides the badge.
    void setBadgeString(const std::optional<std::string>& badge);
    const std::optional<std::string>& badgeString() const { return badgeString_; }
    // Fades the background view to the colour over 0.2 s.
    void _setBgColorWithAnimation(const orv::UIColor& color);

    const std::shared_ptr<orv::UIView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<orv::UILabel>& badgeLabel() const { return badgeLabel_; }
    void setBadgeLabel(std::shared_ptr<orv::UILabel> label) { badgeLabel_ = std::move(label); }
    const std::optional<orv::UIColor>& defaultBGColor() const { return defaultBGColor_; }
    void setDefaultBGColor(std::optional<orv::UIColor> c) { defaultBGColor_ = c; }
    const std::optional<orv::UIColor>& selectedBGColor() const { return selectedBGColor_; }
    void setSelectedBGColor(std::optional<orv::UIColor> c) { selectedBGColor_ = c; }

private:
    std::shared_ptr<orv::UIView> backgroundView_;
    std::shared_ptr<orv::UILabel> badgeLabel_;
    std::optional<orv::UIColor> defaultBGColor_;
    std::optional<orv::UIColor> selectedBGColor_;
    std::optional<std::string> badgeString_;
};

}  // namespace orv::views
