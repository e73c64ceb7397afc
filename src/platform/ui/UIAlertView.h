#pragma once
// Alerts: a title, a message and buttons (the cancel button first, then the others in order)
// shown in the alert window above every other window. A tap on a button (clickButtonAtIndex,
// or a tap through the device input) tells the delegate alertViewClickedButtonAtIndex (and
// the clicked handler, the block form), then dismisses the alert: willDismiss at once,
// didDismiss after 0.2 s on the run loop's clock (at once when not animated).
// dismissWithClickedButtonIndex dismisses in code, without the clicked call. The alert keeps
// itself alive while it shows; visibleAlertViews() lists the alerts that show.
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertPanel.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"

namespace orv {

class UIAlertView;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView& alert, int64_t buttonIndex) {}
    virtual void alertViewCancel(UIAlertView& alert) {}
    virtual void willPresentAlertView(UIAlertView& alert) {}
    virtual void didPresentAlertView(UIAlertView& alert) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView& alert, int64_t buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView& alert, int64_t buttonIndex) {}
};

// The buttons of alerts and action sheets. Like the platform's own button class, it can be
// given new highlight, selection and subview-adding behaviour for the whole process once at
// start: the replace calls install a new implementation and answer the one in force before,
// which the new one calls where it wants the button's own. Without replacements it is a plain
// button.
class UIAlertButton : public UIButton {
    ORV_CLASS(UIAlertButton, UIButton)
public:
    using StateChange = std::function<void(UIAlertButton& button, bool on)>;
    using AddSubview = std::function<void(UIAlertButton& button, const std::shared_ptr<UIView>& view)>;
    UIAlertButton() = default;

    void setHighlighted(bool on) override;
    void setSelected(bool on) override;
    void addSubview(const std::shared_ptr<UIView>& view) override;

    static StateChange replaceSetHighlighted(StateChange implementation);
    static StateChange replaceSetSelected(StateChange implementation);
    static AddSubview replaceAddSubview(AddSubview implementation);
    // The tint over a pressed button of an alert or action sheet.
    static UIColor pressedColor();
    // The built-in behaviour (the button's own): pressed, it shows the panels' one tint.
    void builtInSetHighlighted(bool on);
    void builtInSetSelected(bool on) { UIButton::setSelected(on); }
    void builtInAddSubview(const std::shared_ptr<UIView>& view) { UIButton::addSubview(view); }
};

class UIAlertView : public UIView {
    ORV_CLASS(UIAlertView, UIView)
public:
    // The layout pass of every alert, replaceable once at start for the whole process (as the
    // platform's method replacement does): replaceLayoutPass installs a new pass and answers
    // the one in force before, which the new pass may call; builtInLayoutPass is the alert's
    // own (labels and buttons in a column).
    using LayoutPass = std::function<void(UIAlertView& alert)>;
    static LayoutPass replaceLayoutPass(LayoutPass pass);
    static void builtInLayoutPass(UIAlertView& alert);

    UIAlertView();
    ~UIAlertView() override;

    static std::shared_ptr<UIAlertView> initWithTitle(std::string title, std::string message,
                                                      std::weak_ptr<UIAlertViewDelegate> delegate,
                                                      std::optional<std::string> cancelButtonTitle,
                                                      std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> d) { delegate_ = std::move(d); }
    // The block form: runs after the delegate's clicked call.
    void setClickedHandler(std::function<void(UIAlertView&, int64_t)> handler) { clicked_ = std::move(handler); }

    int64_t addButtonWithTitle(const std::string& title);
    // A button for a choice that a tap meant for another button must never make (a page's way
    // to stop its dialogs): it stands apart, in a row above the title in smaller grey words,
    // and moves none of the others, the alert growing upwards for it. Its index follows those
    // added before it, as any button's; an alert has one (a second is added as a plain button).
    int64_t addButtonApartWithTitle(const std::string& title);
    int64_t numberOfButtons() const { return static_cast<int64_t>(core_.titles.size()); }
    // "" out of range.
    std::string buttonTitleAtIndex(int64_t index) const { return core_.titleAt(index); }
    // -1: none.
    int64_t cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int64_t index) { cancelIndex_ = index; }
    // The first button that is not the cancel button; -1 when none.
    int64_t firstOtherButtonIndex() const;
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return core_.buttons; }

    bool isVisible() const { return core_.visible; }
    void show();
    // What a tap on the button does.
    void clickButtonAtIndex(int64_t index);
    void dismissWithClickedButtonIndex(int64_t index, bool animated);

    // The alerts that show now, oldest first.
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlertViews();

    void layoutSubviews() override;

private:
    int64_t addButton(const std::string& title, bool apart);
    void relayout();
    std::string title_, message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::function<void(UIAlertView&, int64_t)> clicked_;
    int64_t cancelIndex_ = -1;
    detail::AlertPanelCore core_;
};

}  // namespace orv
