#pragma once
// Action sheets: a title and buttons shown along the bottom of the alert window. The buttons
// are numbered as the platform numbers them: the destructive button first (when there is
// one), then the others in order, the cancel button last. Taps, dismissal and delegate calls
// follow the alerts' (UIAlertView.h).
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertPanel.h"
#include "platform/ui/UIView.h"

namespace orv {

class UIActionSheet;
class UIButton;
class UIImage;
class UITabBar;

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, int64_t buttonIndex) {}
    virtual void actionSheetCancel(UIActionSheet& sheet) {}
    virtual void willPresentActionSheet(UIActionSheet& sheet) {}
    virtual void didPresentActionSheet(UIActionSheet& sheet) {}
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet& sheet, int64_t buttonIndex) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet& sheet, int64_t buttonIndex) {}
};

enum class UIActionSheetStyle : int32_t { Automatic = -1, Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

class UIActionSheet : public UIView {
    ORV_CLASS(UIActionSheet, UIView)
public:
    UIActionSheet();
    ~UIActionSheet() override;

    static std::shared_ptr<UIActionSheet> initWithTitle(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate,
                                                        std::optional<std::string> cancelButtonTitle,
                                                        std::optional<std::string> destructiveButtonTitle,
                                                        std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIActionSheetDelegate> d) { delegate_ = std::move(d); }
    void setClickedHandler(std::function<void(UIActionSheet&, int64_t)> handler) { clicked_ = std::move(handler); }
    UIActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(UIActionSheetStyle s) { style_ = s; }

    int64_t addButtonWithTitle(const std::string& title);
    int64_t numberOfButtons() const { return static_cast<int64_t>(core_.titles.size()); }
    std::string buttonTitleAtIndex(int64_t index) const { return core_.titleAt(index); }
    int64_t cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int64_t index) { cancelIndex_ = index; }
    int64_t destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int64_t index) { destructiveIndex_ = index; }
    int64_t firstOtherButtonIndex() const;
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return core_.buttons; }
    // A picture over the button's title; a sheet whose buttons have pictures shows them as a
    // grid of four across, its cancel button apart below.
    void setButtonImage(int64_t index, std::shared_ptr<UIImage> image);

    bool isVisible() const { return core_.visible; }
    // Every form shows the sheet along the bottom of the screen.
    void showInView(const std::shared_ptr<UIView>& view);
    void showFromTabBar(const std::shared_ptr<UITabBar>& tabBar);
    void clickButtonAtIndex(int64_t index);
    void dismissWithClickedButtonIndex(int64_t index, bool animated);

    static std::vector<std::shared_ptr<UIActionSheet>> visibleActionSheets();

    void layoutSubviews() override;

private:
    void show();
    std::string title_;
    std::weak_ptr<UIActionSheetDelegate> delegate_;
    std::function<void(UIActionSheet&, int64_t)> clicked_;
    UIActionSheetStyle style_ = UIActionSheetStyle::Automatic;
    int64_t cancelIndex_ = -1;
    int64_t destructiveIndex_ = -1;
    detail::AlertPanelCore core_;
};

}  // namespace orv
