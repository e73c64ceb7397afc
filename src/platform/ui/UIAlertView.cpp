/*
 * Builds the alert panel and turns taps into delegate calls. The labels, buttons and layout live
 * in core_; the text setters and button additions change it and then call relayout, which refits
 * the frame. A tap enters at clickButtonAtIndex, which passes on to the dismissal. Layout passes
 * and button behaviour go through process-wide slots read at each call, so a replacement also
 * reaches alerts that already exist.
 */
#include "platform/ui/UIAlertView.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace orv {

namespace {
constexpr double kAlertWidth = 270;
}

UIAlertView::UIAlertView() : UIView(makeRect(0, 0, kAlertWidth, 100)) {
    setBackgroundColor(UIColor::whiteColor());
    layer()->setCornerRadius(7);
    // The buttons' grounds reach the panel's edges: clipped, every corner shows round.
    setClipsToBounds(true);
    core_.titleLabel = std::make_shared<UILabel>();
    core_.titleLabel->setFont(UIFont::boldSystemFontOfSize(17));
    core_.titleLabel->setTextAlignment(NSTextAlignment::Center);
    core_.titleLabel->setNumberOfLines(0);
    core_.messageLabel = std::make_shared<UILabel>();
    core_.messageLabel->setFont(UIFont::systemFontOfSize(14));
    core_.messageLabel->setTextAlignment(NSTextAlignment::Center);
    core_.messageLabel->setNumberOfLines(0);
    addSubview(core_.titleLabel);
    addSubview(core_.messageLabel);
}

UIAlertView::~UIAlertView() = default;

// The cancel button goes in first, so cancel "No" with others "Yes" and "Later" gives indexes 0, 1
// and 2. Without a cancel title, cancelIndex_ stays -1 and the others start at 0.
std::shared_ptr<UIAlertView> UIAlertView::initWithTitle(std::string title, std::string message,
                                                        std::weak_ptr<UIAlertViewDelegate> delegate,
                                                        std::optional<std::string> cancelButtonTitle,
                                                        std::vector<std::string> otherButtonTitles) {
    auto alert = std::make_shared<UIAlertView>();
    alert->setTitle(std::move(title));
    alert->setMessage(std::move(message));
    alert->delegate_ = std::move(delegate);
    if (cancelButtonTitle) alert->cancelIndex_ = alert->addButtonWithTitle(*cancelButtonTitle);
    for (const auto& t : otherButtonTitles) alert->addButtonWithTitle(t);
    return alert;
}

void UIAlertView::setTitle(std::string title) {
    ORV_DCHECK_MAIN_THREAD();
    title_ = std::move(title);
    core_.titleLabel->setText(title_);
    relayout();
}

void UIAlertView::setMessage(std::string message) {
    ORV_DCHECK_MAIN_THREAD();
    message_ = std::move(message);
    core_.messageLabel->setText(message_);
    relayout();
}

int64_t UIAlertView::addButtonWithTitle(const std::string& title) { return addButton(title, false); }

int64_t UIAlertView::addButtonApartWithTitle(const std::string& title) { return addButton(title, true); }

int64_t UIAlertView::addButton(const std::string& title, bool apart) {
    ORV_DCHECK_MAIN_THREAD();
    UIView* self = this;
    // Captures a plain pointer because core_ is part of the alert: a shared one stored there would
    // make the alert keep itself alive for good.
    int64_t index = core_.addButton(*this, title, [self](int64_t i) {
        static_cast<UIAlertView*>(self)->clickButtonAtIndex(i);
    }, apart);
    relayout();
    return index;
}

// A cancelIndex_ of -1 matches no button, so an alert without a cancel button answers 0 once it
// has a button.
int64_t UIAlertView::firstOtherButtonIndex() const {
    ORV_DCHECK_MAIN_THREAD();
    for (int64_t i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

// Refits the height while holding the centre, since setFrame alone keeps the top edge. At centre y
// 240, growing from 100 to 140 would move the centre to 260; setCenter brings it back to 240, plus
// any change in centreShift. That is read before the layout because the layout may alter it.
// Without a superview the origin stays.
void UIAlertView::relayout() {
    const double shiftBefore = core_.centreShift;
    const double h = core_.layout(*this, kAlertWidth, true);
    Rect f = frame();
    const Point c = center();
    f.size = Size{kAlertWidth, h};
    setFrame(f);
    if (superview()) setCenter(Point{c.x, c.y + core_.centreShift - shiftBefore});
}

namespace {

// Made on first use and never deleted, so the slot is still there for calls made while the program
// exits.
UIAlertView::LayoutPass& layoutPass() {
    static auto* pass = new UIAlertView::LayoutPass(&UIAlertView::builtInLayoutPass);
    return *pass;
}
// A replacement reaches the button's own behaviour through the function it replaced; calling
// setHighlighted on the same button from inside it would come back to this slot.
UIAlertButton::StateChange& highlightChange() {
    static auto* change = new UIAlertButton::StateChange(
        [](UIAlertButton& b, bool on) { b.builtInSetHighlighted(on); });
    return *change;
}
UIAlertButton::StateChange& selectionChange() {
    static auto* change = new UIAlertButton::StateChange(
        [](UIAlertButton& b, bool on) { b.builtInSetSelected(on); });
    return *change;
}
UIAlertButton::AddSubview& subviewAdding() {
    static auto* adding = new UIAlertButton::AddSubview(
        [](UIAlertButton& b, const std::shared_ptr<UIView>& view) { b.builtInAddSubview(view); });
    return *adding;
}

// An empty implementation leaves the slot as it was, so passing one only reads the function in
// force.
template <class F>
F replaced(F& slot, F implementation) {
    F previous = slot;
    if (implementation) slot = std::move(implementation);
    return previous;
}

}  // namespace

UIAlertView::LayoutPass UIAlertView::replaceLayoutPass(LayoutPass pass) { return replaced(layoutPass(), std::move(pass)); }

// Drops the height that layout returns: resizing the frame is left to relayout.
void UIAlertView::builtInLayoutPass(UIAlertView& alert) { alert.core_.layout(alert, kAlertWidth, true); }

void UIAlertView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // Runs a copy, so a pass that installs another pass does not destroy the function it is
    // running in.
    const LayoutPass pass = layoutPass();
    pass(*this);
}

UIAlertButton::StateChange UIAlertButton::replaceSetHighlighted(StateChange implementation) {
    return replaced(highlightChange(), std::move(implementation));
}

UIAlertButton::StateChange UIAlertButton::replaceSetSelected(StateChange implementation) {
    return replaced(selectionChange(), std::move(implementation));
}

UIAlertButton::AddSubview UIAlertButton::replaceAddSubview(AddSubview implementation) {
    return replaced(subviewAdding(), std::move(implementation));
}

void UIAlertButton::builtInSetHighlighted(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    // Names the base class because a plain setHighlighted call is virtual and would lead through
    // the slot back here.
    UIButton::setHighlighted(on);
    setBackgroundColor(on ? pressedColor() : UIColor::clearColor());
}

UIColor UIAlertButton::pressedColor() { return UIColor::colorWithWhite(0, 0.1); }

void UIAlertButton::setHighlighted(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    const StateChange change = highlightChange();
    change(*this, on);
}

void UIAlertButton::setSelected(bool on) {
    ORV_DCHECK_MAIN_THREAD();
    const StateChange change = selectionChange();
    change(*this, on);
}

void UIAlertButton::addSubview(const std::shared_ptr<UIView>& view) {
    ORV_DCHECK_MAIN_THREAD();
    const AddSubview adding = subviewAdding();
    adding(*this, view);
}

void UIAlertView::show() {
    ORV_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<UIAlertView>(shared_from_this());
    // Both callbacks hold the alert but look the delegate up only when they run, so a delegate
    // that has gone by then is skipped.
    core_.present(
        self, false, [self] { if (auto d = self->delegate()) d->willPresentAlertView(*self); },
        [self] { if (auto d = self->delegate()) d->didPresentAlertView(*self); });
}

void UIAlertView::clickButtonAtIndex(int64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (!core_.visible) return;
    // Keeps the alert alive through the calls below, as the delegate or the handler may let go of
    // the last other reference.
    auto self = std::static_pointer_cast<UIAlertView>(shared_from_this());
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
    if (auto handler = clicked_) handler(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(int64_t index, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<UIAlertView>(shared_from_this());
    core_.dismiss(
        self, animated, [self, index] { if (auto d = self->delegate()) d->alertViewWillDismissWithButtonIndex(*self, index); },
        [self, index] { if (auto d = self->delegate()) d->alertViewDidDismissWithButtonIndex(*self, index); });
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlertViews() {
    return detail::AlertPanelCore::visiblePanels<UIAlertView>();
}

}  // namespace orv
