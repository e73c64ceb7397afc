#pragma once
// The navigation bar: shows the top navigation item (its title view, or its title in a label,
// its left and right bar button items) and, for a screen that is not the first and has no
// left item of its own, a back button titled after the item below (its back item's title, its
// title, or "Back"). Behind them is the bar's background (the background image, when set) with
// the hairline shadow image view along its bottom edge. While no background image is set, the
// background view shows the platform's own light bar colour (#F7F7F7, opaque), so a bar the
// application leaves alone is still visible; the title label is dark, bold 17 points, centred.
//
// Layout, in the bar's space (44 points high): left items from x 5 rightwards, right items
// from the right edge minus 5 leftwards, each centred vertically; a title-only item shows as a
// button sized to fit its title. The title view keeps its height and its own width where that
// fits between the buttons (8 points from each), centred on the bar or, where the buttons
// leave the centre no room, as near it as they let it; a wider one is cut to the room between
// them (a title view lays its text out in the width it is given, the title label ends in
// "…"), and takes its own width again when the room grows.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

namespace orv {

class UIImage;
class UIImageView;
class UILabel;
class UIButton;

enum class UIBarStyle : int32_t { Default = 0, Black = 1 };
enum class UIBarMetrics : int32_t { Default = 0, LandscapePhone = 1, DefaultPrompt = 101 };
enum class UIBarPosition : int32_t { Any = 0, Bottom = 1, Top = 2, TopAttached = 3 };

class UINavigationBar;

// New implementations of a bar's background and shadow calls for every bar of the process, as
// the platform lets an application replace a class's methods at start. Each one that is set
// runs in place of the built-in call; the built-in ones stay reachable (builtIn...). didInit
// runs at the end of every bar's construction.
struct UINavigationBarLook {
    std::function<void(UINavigationBar&)> didInit;
    std::function<void(UINavigationBar&, std::shared_ptr<UIImage>, UIBarPosition, UIBarMetrics)> setBackgroundImage;
    std::function<std::shared_ptr<UIImage>(const UINavigationBar&, UIBarPosition, UIBarMetrics)> backgroundImage;
    std::function<void(UINavigationBar&, std::shared_ptr<UIImage>)> setShadowImage;
    std::function<std::shared_ptr<UIImage>(const UINavigationBar&)> shadowImage;
};

class UINavigationBar : public UIView {
    ORV_CLASS(UINavigationBar, UIView)
public:
    // Replaces the look of every bar made afterwards (and the calls of existing ones).
    static void setLook(UINavigationBarLook look);
    static const UINavigationBarLook& look();

    UINavigationBar();
    explicit UINavigationBar(const Rect& frame);

    // ---- Items ----------------------------------------------------------------------------------
    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
    std::shared_ptr<UINavigationItem> topItem() const;
    // The item below the top one.
    std::shared_ptr<UINavigationItem> backItem() const;
    // What a tap on the back button does (the navigation controller pops).
    void setBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
    // The back button shown now, or null.
    std::shared_ptr<UIButton> backButton() const;
    // The title label shown when the top item has no title view (null otherwise).
    std::shared_ptr<UILabel> titleLabel() const;
    // The views shown for the top item's left and right items, in item order.
    std::vector<std::shared_ptr<UIView>> leftItemViews() const { return leftViews_; }
    std::vector<std::shared_ptr<UIView>> rightItemViews() const { return rightViews_; }

    // ---- Look ----------------------------------------------------------------------------------
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style) { barStyle_ = style; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on) { translucent_ = on; }
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> c) { tintColor_ = c; }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> c) { barTintColor_ = c; }
    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics);
    std::shared_ptr<UIImage> backgroundImageForBarPosition(UIBarPosition position, UIBarMetrics metrics) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarPosition position, UIBarMetrics metrics);
    std::shared_ptr<UIImage> shadowImage() const;
    void setShadowImage(std::shared_ptr<UIImage> image);
    // How the title label is drawn: each attribute left unset keeps the default (bold system
    // font of 17 points, black, no shadow).
    struct TitleTextAttributes {
        std::optional<UIFont> font;
        std::optional<UIColor> textColor;
        std::optional<UIColor> shadowColor;
    };
    const TitleTextAttributes& titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(TitleTextAttributes attributes);
    // The platform's own implementations, whatever look is installed.
    std::shared_ptr<UIImage> builtInBackgroundImage(UIBarPosition position, UIBarMetrics metrics) const;
    void builtInSetBackgroundImage(std::shared_ptr<UIImage> image, UIBarPosition position, UIBarMetrics metrics);
    // The view behind the items (it holds the background image view and the hairline); it has
    // the default bar colour while no background image is set, and no colour once one is.
    const std::shared_ptr<UIView>& backgroundView() const { return background_; }
    // The hairline along the bottom edge: an image view, 0.5 points high.
    const std::shared_ptr<UIImageView>& shadowImageView() const { return hairline_; }

    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;

private:
    void build();
    void showBackground();
    void rebuildItemViews();
    std::shared_ptr<UIView> viewForItem(const std::shared_ptr<UIBarButtonItem>& item);
    // Puts the title view between the buttons, which leave it from `left` to `right`.
    void placeTitle(double left, double right);

    std::vector<std::shared_ptr<UINavigationItem>> items_;
    std::function<void()> backHandler_;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    bool translucent_ = true;
    std::optional<UIColor> tintColor_, barTintColor_;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<UIImage>> backgrounds_;
    std::shared_ptr<UIImage> shadowImage_;
    TitleTextAttributes titleAttributes_;
    std::shared_ptr<UIView> background_;
    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<UIImageView> hairline_;
    std::shared_ptr<UIView> titleView_;  // the item's title view or our label
    double titleWidth_ = 0;              // its own width, before the bar cut it to fit
    double titleWidthGiven_ = -1;        // the width it took when the bar last placed it
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> backButton_;
    std::vector<std::shared_ptr<UIView>> leftViews_, rightViews_;
};

}  // namespace orv
