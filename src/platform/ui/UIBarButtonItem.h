#pragma once
// The items that bars show: bar button items (a custom view, or a title or image with a
// target-action), the navigation item of a screen (title, title view, left and right items,
// back item) and the tab bar item of a screen (title, images, badge). Items tell the bar
// that shows them when they change, so the bar's views follow.
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/WeakReference.h"

namespace orv {

class UIView;
class UIImage;
class UINavigationBar;
class UITabBar;

enum class UIBarButtonItemStyle : int32_t { Plain = 0, Bordered = 1, Done = 2 };

class UIBarItem : public Object {
    ORV_CLASS(UIBarItem, Object)
public:
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title) { title_ = std::move(title); changed(); }
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); changed(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; changed(); }
    int32_t tag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }

    // The bar that shows the item hears of changes through this.
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

protected:
    void changed() {
        if (onChange_) onChange_();
    }

private:
    std::string title_;
    std::shared_ptr<UIImage> image_;
    bool enabled_ = true;
    int32_t tag_ = 0;
    std::function<void()> onChange_;
};

class UIBarButtonItem : public UIBarItem {
    ORV_CLASS(UIBarButtonItem, UIBarItem)
public:
    using Action = std::function<void(const std::shared_ptr<UIBarButtonItem>& sender)>;

    UIBarButtonItem() = default;
    // The bar shows the view as it is; touches reach the view itself (its own target-action).
    static std::shared_ptr<UIBarButtonItem> initWithCustomView(std::shared_ptr<UIView> view);
    // The bar makes a button with the title (or image) that runs the action on a tap while
    // the target lives (a null target: always).
    static std::shared_ptr<UIBarButtonItem> initWithTitle(std::string title, UIBarButtonItemStyle style,
                                                          const WeakReference& target, Action action);
    static std::shared_ptr<UIBarButtonItem> initWithImage(std::shared_ptr<UIImage> image,
                                                          UIBarButtonItemStyle style,
                                                          const WeakReference& target, Action action);

    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view) { customView_ = std::move(view); changed(); }
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle s) { style_ = s; }
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; changed(); }
    void setTarget(const WeakReference& target, Action action);
    bool hasAction() const { return static_cast<bool>(action_); }
    // What a tap on the item's button does.
    void performAction();

private:
    std::shared_ptr<UIView> customView_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    double width_ = 0;
    WeakReference target_;
    bool hasTarget_ = false;
    Action action_;
};

class UINavigationItem : public Object {
    ORV_CLASS(UINavigationItem, Object)
public:
    UINavigationItem() = default;
    explicit UINavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); changed(); }
    // Shown in place of the title when set.
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view) { titleView_ = std::move(view); changed(); }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); changed(); }

    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    // The item that the screen above this one shows as its back button (the title when none).
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { back_ = std::move(item); changed(); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool on, bool animated = false) { hidesBackButton_ = on; changed(); }

    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    void changed() {
        if (onChange_) onChange_();
    }
    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::string prompt_;
    std::vector<std::shared_ptr<UIBarButtonItem>> left_, right_;
    std::shared_ptr<UIBarButtonItem> back_;
    bool hidesBackButton_ = false;
    std::function<void()> onChange_;
};

enum class UITabBarSystemItem : int32_t { More = 0, Favorites = 1, Featured = 2, TopRated = 3, Recents = 4,
                                          Contacts = 5, History = 6, Bookmarks = 7, Search = 8,
                                          Downloads = 9, MostRecent = 10, MostViewed = 11 };

class UITabBarItem : public UIBarItem {
    ORV_CLASS(UITabBarItem, UIBarItem)
public:
    UITabBarItem() = default;
    static std::shared_ptr<UITabBarItem> initWithTitle(std::string title, std::shared_ptr<UIImage> image,
                                                       int32_t tag);
    static std::shared_ptr<UITabBarItem> initWithTitle(std::string title, std::shared_ptr<UIImage> image,
                                                       std::shared_ptr<UIImage> selectedImage);

    const std::shared_ptr<UIImage>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<UIImage> image) { selectedImage_ = std::move(image); changed(); }
    // Nothing: no badge.
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> value) { badge_ = std::move(value); changed(); }

private:
    std::shared_ptr<UIImage> selectedImage_;
    std::optional<std::string> badge_;
};

}  // namespace orv
