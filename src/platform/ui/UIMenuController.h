#pragma once
// The edit menu: one shared menu controller shows a row of items (UIMenuItem, a title and an
// action name) as a black bubble with white titles, just above a target rectangle of a view
// (below it when there is no room above), its arrow pointing at the rectangle's middle.
//
// An item is shown only when a responder of the target view's chain (the view, its
// controller, its superview ...) can perform its action (UIResponder::canPerformAction); a
// tap on it hides the menu and sends the action to the first responder of that chain that
// can. A touch anywhere outside the bubble hides the menu and goes on to what lies below.
// The menu is drawn in the target view's window, over everything in it. When a shown menu
// goes away (hidden, a tap outside it or on an item: before the item's action), the default
// notification center hears UIMenuControllerDidHideMenuNotification.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"

namespace orv {

class UIView;
class UIButton;
class UIResponder;

inline constexpr const char* UIMenuControllerDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";

class UIMenuItem : public Object {
    ORV_CLASS(UIMenuItem, Object)
public:
    UIMenuItem() = default;
    UIMenuItem(std::string title, std::string action) : title_(std::move(title)), action_(std::move(action)) {}
    static std::shared_ptr<UIMenuItem> initWithTitle(std::string title, std::string action) {
        return std::make_shared<UIMenuItem>(std::move(title), std::move(action));
    }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }

private:
    std::string title_, action_;
};

class UIMenuController : public Object {
    ORV_CLASS(UIMenuController, Object)
public:
    // The bubble's measures (points).
    static constexpr double kItemHeight = 36;
    static constexpr double kItemPadding = 12;
    static constexpr double kArrowSize = 8;
    static constexpr double kScreenMargin = 6;

    static const std::shared_ptr<UIMenuController>& sharedMenuController();
    ~UIMenuController() override;

    const std::vector<std::shared_ptr<UIMenuItem>>& menuItems() const { return menuItems_; }
    void setMenuItems(std::vector<std::shared_ptr<UIMenuItem>> items);

    // The rectangle (in `view`'s coordinates) the menu points at; takes effect at the next show.
    void setTargetRect(const Rect& rect, const std::shared_ptr<UIView>& view);
    bool isMenuVisible() const { return visible_; }
    // Shows the menu at the target (again, when it shows already) or hides it. Showing needs a
    // target view in a window and at least one item that its chain can perform; else it hides.
    void setMenuVisible(bool visible, bool animated = false);
    // The bubble's frame in the window's coordinates (zero while hidden).
    Rect menuFrame() const;
    // The item buttons shown now, in order (each labelled with its title).
    std::vector<std::shared_ptr<UIButton>> itemButtons() const;
    // Sends the action of a shown item as a tap on it does.
    void performItem(const std::shared_ptr<UIMenuItem>& item);

    class MenuView;

private:
    void hide();
    // Posts the hide notification when a menu that was shown is gone.
    void tellHidden(bool wasVisible);
    std::shared_ptr<UIResponder> responderFor(const std::string& action) const;

    std::vector<std::shared_ptr<UIMenuItem>> menuItems_;
    Rect targetRect_;
    std::weak_ptr<UIView> targetView_;
    bool visible_ = false;
    std::shared_ptr<MenuView> menuView_;
};

}  // namespace orv
