/*
 * Restyles alerts by putting its own functions in place of the alert's layout pass and of three
 * methods of the alert button class. Each replacement first runs the function it displaced, except
 * where it drops a foreign subview, and then applies the flat look. The layout pass sorts the
 * alert's subviews and hands the buttons to restyleButton, which builds three panels and keeps
 * them with the button as associated values. The replaced button methods look those values up on
 * each call, and a button without them keeps the built-in behaviour. loadAlertRestyling starts it
 * all; the button methods are replaced when the first button is restyled.
 */
#include "views/UIAlertViewVXRSTYLE.h"

#include <mutex>
#include <vector>

#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "views/UIViewSetFrame.h"

namespace orv::views {

namespace {

// The keys the values are kept under with the alert and its buttons.
const char kHighlightButtonTitle = 0;   // "UIAlertViewHighlightButtonTitle"
// The address of each constant is the key, not its value, so each kept value needs a constant of
// its own; sharing one would let one value take another's place.
const char kButtonAlwaysHightLight = 0;  // "UIAlertViewButtonAlwaysHightLight"
const char kButtonShowView = 0;          // "UIAlertViewButtonShowView"
const char kButtonTitleLable = 0;        // "UIAlertViewButtonTitleLable"
const char kButtonHighLightView = 0;     // "UIAlertViewButtonHighLightView"

constexpr uint32_t kDark = 0x333333;
constexpr uint32_t kMessage = 0x696969;
constexpr uint32_t kPanel = 0xF3F3F3;
constexpr uint32_t kAccent = 0xF39C11;
// The overlay of a pressed panel.
constexpr double kPressedAlpha = 0.05;

// Holds the displaced setter. It is empty until installButtonBehaviour fills it, so callers test
// it before the call. The object is made on first use and not destroyed at exit.
orv::UIAlertButton::StateChange& builtInHighlighted() {
    static auto* previous = new orv::UIAlertButton::StateChange();
    return *previous;
}
orv::UIAlertButton::StateChange& builtInSelected() {
    static auto* previous = new orv::UIAlertButton::StateChange();
    return *previous;
}
orv::UIAlertButton::AddSubview& builtInAddSubview() {
    static auto* previous = new orv::UIAlertButton::AddSubview();
    return *previous;
}
// Filled by loadAlertRestyling and called at the start of restyledLayoutPass.
orv::UIAlertView::LayoutPass& builtInLayout() {
    static auto* previous = new orv::UIAlertView::LayoutPass();
    return *previous;
}

// The new setHighlighted: of the alert button class: the built-in one, then the panel's look.
void paintHighlight(orv::UIAlertButton& button, bool on) {
    // The built-in setter goes first, so that the colours set below are the ones that remain.
    if (builtInHighlighted()) builtInHighlighted()(button, on);
    auto show = buttonShowView(button);
    auto title = buttonTitleLable(button);
    // No panels means the button was never restyled, so it keeps just what the built-in setter
    // did.
    if (!show || !title) return;
    const bool always = alwaysHightLight(button);
    // The panel and title colours depend on the stored mark alone, not on the press. A press shows
    // through the overlay, which follows the button's own state after the built-in setter has run.
    show->setBackgroundColor(orv::UIColor::colorWithRGB(always ? kAccent : kPanel));
    title->setTextColor(always ? orv::UIColor::whiteColor() : orv::UIColor::colorWithRGB(kDark));
    if (auto pressed = buttonHighLightView(button)) pressed->setHidden(!button.isHighlighted());
}

// The new setSelected: the built-in one; the system's button picture never shows.
void paintSelection(orv::UIAlertButton& button, bool on) {
    if (builtInSelected()) builtInSelected()(button, on);
    if (buttonShowView(button)) button.imageView()->setAlpha(0);
}

// The new addSubview: a restyled button takes only its own panels (the show view, the title
// label and the pressed overlay); whatever else the system adds to it is dropped. A button
// never restyled (an action sheet's) adds as before.
void addOwnSubviewsOnly(orv::UIAlertButton& button, const std::shared_ptr<orv::UIView>& view) {
    // Panels are told by pointer identity, so they must be stored with the button before they are
    // added. The label is cast because its accessor returns a pointer of another type.
    if (buttonShowView(button) && view != buttonShowView(button) &&
        view != std::static_pointer_cast<orv::UIView>(buttonTitleLable(button)) && view != buttonHighLightView(button))
        return;
    if (builtInAddSubview()) builtInAddSubview()(button, view);
}

// Runs once for the process. A second replacement would store paintHighlight and the others as
// their own predecessors, and each would then call itself without end.
void installButtonBehaviour() {
    static std::once_flag once;
    std::call_once(once, [] {
        builtInHighlighted() = orv::UIAlertButton::replaceSetHighlighted(&paintHighlight);
        builtInSelected() = orv::UIAlertButton::replaceSetSelected(&paintSelection);
        builtInAddSubview() = orv::UIAlertButton::replaceAddSubview(&addOwnSubviewsOnly);
    });
}

// Makes a view the size of the button that follows its later size changes. It takes no touches, so
// that they reach the button underneath.
std::shared_ptr<orv::UIView> coveringView(const orv::UIButton& button) {
    auto view = std::make_shared<orv::UIView>(button.bounds());
    view->setUserInteractionEnabled(false);
    view->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    return view;
}

// Rebuilds the button from nothing. The subviews are taken off from the back of the list, read
// afresh each time, since every removal changes it. Panels of an earlier layout pass go the same
// way, so repeated passes don't pile them up.
void restyleButton(orv::UIButton& button, const std::optional<std::string>& highlightTitle) {
    while (!button.subviews().empty()) button.subviews().back()->removeFromSuperview();
    // With "OK" as the highlight title, a "Cancel" button gives false and an "OK" button true. A
    // missing or empty title marks no button, not even one whose own title is empty.
    const bool always = highlightTitle && !highlightTitle->empty() && *highlightTitle == button.currentTitle();
    // paintHighlight reads this mark back at each change of state; the colours set below are just
    // the starting look.
    button.setRetainNonatomicProperty(std::make_shared<bool>(always), &kButtonAlwaysHightLight);

    auto show = coveringView(button);
    show->setBackgroundColor(orv::UIColor::colorWithRGB(kPanel));
    auto title = std::make_shared<orv::UILabel>(button.bounds());
    title->setBackgroundColor(orv::UIColor::clearColor());
    title->setTextColor(orv::UIColor::colorWithRGB(kDark));
    title->setTextAlignment(orv::NSTextAlignment::Center);
    title->setFont(orv::UIFont::boldSystemFontOfSize(15));
    title->setText(button.currentTitle());
    title->setUserInteractionEnabled(false);
    title->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    auto pressed = coveringView(button);
    // The one overlay of every pressed panel, the accent one's too.
    pressed->setBackgroundColor(orv::UIColor::colorWithWhite(0, kPressedAlpha));
    pressed->setHidden(true);
    // Kept with the button before they are added: a button restyled before takes only these.
    button.setRetainNonatomicProperty(show, &kButtonShowView);
    button.setRetainNonatomicProperty(title, &kButtonTitleLable);
    button.setRetainNonatomicProperty(pressed, &kButtonHighLightView);
    // The order of adding is the order of stacking: the overlay comes last so that it darkens both
    // panel and title.
    button.addSubview(show);
    button.addSubview(title);
    button.addSubview(pressed);

    // Must come before the repaint below, which reaches the built-in setters through the holders
    // filled here.
    installButtonBehaviour();
    // Setting the states again paints the panel.
    if (auto alertButton = dynamic_cast<orv::UIAlertButton*>(&button)) {
        paintHighlight(*alertButton, button.isHighlighted());
        paintSelection(*alertButton, button.isSelected());
    }
}

// The built-in pass runs first, so the restyling works on the subviews as that pass left them.
// They are collected into lists before anything changes, and their order among the alert's
// subviews decides which is background, title or message.
void restyledLayoutPass(orv::UIAlertView& alert) {
    if (builtInLayout()) builtInLayout()(alert);
    std::vector<std::shared_ptr<orv::UIImageView>> images;
    std::vector<std::shared_ptr<orv::UILabel>> labels;
    std::vector<std::shared_ptr<orv::UIButton>> buttons;
    for (const auto& view : alert.subviews()) {
        // Image views and labels must be of exactly that class, so subclasses are left alone;
        // buttons are matched with their subclasses, the alert's own button class among them.
        if (view->isMemberOfClass("UIImageView")) images.push_back(std::static_pointer_cast<orv::UIImageView>(view));
        else if (view->isMemberOfClass("UILabel")) labels.push_back(std::static_pointer_cast<orv::UILabel>(view));
        else if (auto button = std::dynamic_pointer_cast<orv::UIButton>(view)) buttons.push_back(button);
    }
    if (!images.empty()) {
        auto& background = *images[0];
        // The background ends 5 points above the alert's lower edge: an alert 140 high gets one of
        // 135.
        background.setFrame(orv::makeRect(0, 0, boundsWidth(alert), boundsHeight(alert) - 5));
        background.setImage(nullptr);
        // The panel's pattern: the picture "all_view_bg" where the application ships it.
        if (auto pattern = orv::UIImage::imageNamed("all_view_bg")) background.setImage(pattern);
        else background.setBackgroundColor(orv::UIColor::whiteColor());
        // Just the second image view is hidden; further ones stay as they are.
        if (images.size() > 1) images[1]->setAlpha(0);
    }
    // The first label counts as the title and the second as the message; labels after them keep
    // their look.
    for (size_t i = 0; i < labels.size() && i < 2; ++i) {
        labels[i]->setTextColor(orv::UIColor::colorWithRGB(i == 0 ? kDark : kMessage));
        labels[i]->setShadowColor(orv::UIColor::clearColor());
        labels[i]->setShadowOffset(orv::Size{0, 0});
    }
    // Has to happen before the title is read below. It overwrites a title set earlier by
    // setHighLightTitle.
    if (buttons.size() == 1) setHighLightTitle(alert, buttons[0]->currentTitle());
    const auto title = highLightTitle(alert);
    for (const auto& button : buttons) restyleButton(*button, title);
}

}  // namespace

// Stores a copy of the string, so later changes to the caller's string have no effect. Nothing is
// stored as null, which highLightTitle turns back into nothing.
void setHighLightTitle(orv::UIAlertView& alert, const std::optional<std::string>& title) {
    alert.setCopyNonatomicProperty(title ? std::make_shared<std::string>(*title) : nullptr, &kHighlightButtonTitle);
}

std::optional<std::string> highLightTitle(const orv::UIAlertView& alert) {
    auto title = alert.getAssociativeValue<std::string>(&kHighlightButtonTitle);
    return title ? std::optional<std::string>(*title) : std::nullopt;
}

// Guarded because a second installation would make restyledLayoutPass its own predecessor.
void loadAlertRestyling() {
    static std::once_flag once;
    std::call_once(once, [] { builtInLayout() = orv::UIAlertView::replaceLayoutPass(&restyledLayoutPass); });
}

// A button that carries no mark counts as not highlighted.
bool alwaysHightLight(const orv::UIButton& button) {
    auto value = button.getAssociativeValue<bool>(&kButtonAlwaysHightLight);
    return value && *value;
}
std::shared_ptr<orv::UIView> buttonShowView(const orv::UIButton& button) {
    return button.getAssociativeValue<orv::UIView>(&kButtonShowView);
}
std::shared_ptr<orv::UILabel> buttonTitleLable(const orv::UIButton& button) {
    return button.getAssociativeValue<orv::UILabel>(&kButtonTitleLable);
}
std::shared_ptr<orv::UIView> buttonHighLightView(const orv::UIButton& button) {
    return button.getAssociativeValue<orv::UIView>(&kButtonHighLightView);
}

}  // namespace orv::views
