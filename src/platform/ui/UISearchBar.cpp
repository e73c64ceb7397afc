/*
 * Builds a search bar out of a background picture, a rounded ground, a text field and a cancel
 * button, and passes on what happens in them. The field reports to a FieldDelegate, which calls
 * the bar's delegate and, for most events, the attached display controller after it. Cancel taps
 * take the same route through cancelTapped. The bar owns its parts and the FieldDelegate, while
 * the delegate and display controller are held weakly and looked up anew for each event. Text,
 * placeholder and first-responder state live in the field, so the bar's own methods forward to it.
 */
#include "platform/ui/UISearchBar.h"

#include <algorithm>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITextField.h"

namespace orv {

namespace {
constexpr double kFieldMarginX = 8;
constexpr double kFieldHeight = 28;
// The text keeps this far from the rounded ends of its ground.
constexpr double kTextInsetX = 8;
constexpr double kCancelWidth = UISearchBar::kCancelButtonWidth;
}  // namespace

// Turns the field's events into the bar's. It lives exactly as long as the bar that owns it,
// and the field holds it weakly, so the back pointer never outlives the bar.
class UISearchBar::FieldDelegate : public UITextFieldDelegate {
public:
    explicit FieldDelegate(UISearchBar& bar) : bar_(bar) {}

    bool textFieldShouldBeginEditing(UITextField&) override {
        // Without a delegate the answer is yes, here and in textFieldShouldEndEditing.
        auto d = bar_.delegate();
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(UITextField&) override {
        // The delegate may release the bar while it runs, and displayController_ is still read
        // afterwards. shared_from_this throws when no shared_ptr owns the bar, so a bar that takes
        // events must be held by one.
        auto keep = bar_.shared_from_this();
        if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
        if (auto c = bar_.displayController_.lock()) c->searchBarTextDidBeginEditing(bar_);
    }
    bool textFieldShouldEndEditing(UITextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldEndEditing(bar_);
    }
    void textFieldDidEndEditing(UITextField&) override {
        // Only the delegate hears of the end of editing. The display controller is told of the
        // beginning, text changes, the return key and cancel.
        if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
    }
    bool textFieldShouldReturn(UITextField&) override {
        auto keep = bar_.shared_from_this();
        if (auto d = bar_.delegate()) d->searchBarSearchButtonClicked(bar_);
        if (auto c = bar_.displayController_.lock()) c->searchBarSearchButtonClicked(bar_);
        return true;
    }
    void textDidChange() {
        auto keep = bar_.shared_from_this();
        // A copy, so that a delegate which calls setText in its handler does not alter the text
        // the display controller is then given.
        const std::string text = bar_.text();
        if (auto d = bar_.delegate()) d->searchBarTextDidChange(bar_, text);
        if (auto c = bar_.displayController_.lock()) c->searchBarTextDidChange(bar_, text);
    }

private:
    UISearchBar& bar_;
};

UISearchBar::UISearchBar(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::colorWithRGB(0xC9C9CE));
    // No shared_ptr owns the bar yet during construction, so the FieldDelegate takes a plain
    // reference and calls shared_from_this only when an event arrives.
    fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
    backgroundView_ = std::make_shared<UIImageView>(bounds());
    backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    backgroundView_->setUserInteractionEnabled(false);
    // Stays hidden until setBackgroundImage supplies a picture, and the bar's own colour shows
    // meanwhile.
    backgroundView_->setHidden(true);
    addSubview(backgroundView_);
    fieldBackground_ = std::make_shared<UIImageView>(Rect{});
    fieldBackground_->setBackgroundColor(UIColor::whiteColor());
    fieldBackground_->layer()->setCornerRadius(5);
    fieldBackground_->setUserInteractionEnabled(false);
    fieldBackground_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
                                          UIViewAutoresizingFlexibleBottomMargin);
    addSubview(fieldBackground_);
    field_ = std::make_shared<UITextField>(Rect{});
    field_->setBackgroundColor(UIColor::clearColor());
    field_->setFont(UIFont::systemFontOfSize(14));
    field_->setReturnKeyType(UIReturnKeyType::Search);
    field_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
                                UIViewAutoresizingFlexibleBottomMargin);
    field_->setDelegate(fieldDelegate_);
    // searchField() hands out a shared pointer, so the field can outlive the bar. Once the bar and
    // its FieldDelegate are gone the lock fails and a late change of text does nothing.
    std::weak_ptr<FieldDelegate> weak = fieldDelegate_;
    field_->addTarget({}, [weak](const std::shared_ptr<UIControl>&, UIControlEvents) {
        if (auto d = weak.lock()) d->textDidChange();
    }, UIControlEventEditingChanged);
    addSubview(field_);

    cancelButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    cancelButton_->setTitle("取消", UIControlStateNormal);
    cancelButton_->setTitleColor(UIColor::colorWithRGB(0x007AFF), UIControlStateNormal);
    cancelButton_->setTitleColor(UIColor::colorWithRGB(0x7FBCFF), UIControlStateHighlighted);
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    cancelButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                                       UIViewAutoresizingFlexibleBottomMargin);
    cancelButton_->setHidden(true);
    // Guards the raw this below in the same way: the bar holds the only lasting strong reference
    // to the FieldDelegate, so a successful lock means the bar still exists.
    std::weak_ptr<FieldDelegate> alive = fieldDelegate_;
    cancelButton_->addTarget({}, [this, alive](const std::shared_ptr<UIControl>&, UIControlEvents) {
        if (alive.lock()) cancelTapped();
    }, UIControlEventTouchUpInside);
    addSubview(cancelButton_);
    // The parts get their first real frames here. layoutParts runs again only when the cancel
    // button is shown or hidden; for a change of the bar's size the autoresizing masks are what
    // adjusts the parts.
    layoutParts();
}

UISearchBar::~UISearchBar() = default;

const std::string& UISearchBar::text() const {
    ORV_DCHECK_MAIN_THREAD();
    return field_->text();
}
void UISearchBar::setText(std::string text) {
    ORV_DCHECK_MAIN_THREAD();
    field_->setText(std::move(text));
}
const std::string& UISearchBar::placeholder() const {
    ORV_DCHECK_MAIN_THREAD();
    return field_->placeholder();
}

void UISearchBar::setPlaceholder(std::string placeholder) {
    ORV_DCHECK_MAIN_THREAD();
    // Must run before setPlaceholder, because it compares the label with the old placeholder and
    // the string is moved away below. If both are "Search", a new placeholder "Find" also becomes
    // the label; a label "Contacts" set by the owner stays.
    if (field_->accessibilityLabel().empty() || field_->accessibilityLabel() == field_->placeholder())
        field_->setAccessibilityLabel(placeholder);
    field_->setPlaceholder(std::move(placeholder));
    setNeedsDisplay();
}

// The animated flag is ignored: the button appears or goes at once, and the field's width changes
// with it.
void UISearchBar::setShowsCancelButton(bool shows, bool) {
    ORV_DCHECK_MAIN_THREAD();
    if (shows == showsCancelButton_) return;
    showsCancelButton_ = shows;
    layoutParts();
}

void UISearchBar::setSearchFieldBackgroundColor(const UIColor& color) {
    ORV_DCHECK_MAIN_THREAD();
    fieldBackground_->setBackgroundColor(color);
}

std::shared_ptr<UIImage> UISearchBar::searchFieldBackgroundImage() const {
    ORV_DCHECK_MAIN_THREAD();
    return fieldBackground_->image();
}

void UISearchBar::setSearchFieldBackgroundImage(std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    fieldBackground_->setImage(std::move(image));
}

std::shared_ptr<UIImage> UISearchBar::backgroundImage() const {
    ORV_DCHECK_MAIN_THREAD();
    return backgroundView_->image();
}

void UISearchBar::setBackgroundImage(std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    // Tested before the move on the next line, after which image would be null.
    backgroundView_->setHidden(image == nullptr);
    backgroundView_->setImage(std::move(image));
}

bool UISearchBar::becomeFirstResponder() {
    ORV_DCHECK_MAIN_THREAD();
    // The field takes the keyboard focus in the bar's place, so all three responder methods ask
    // the field.
    return field_->becomeFirstResponder();
}
bool UISearchBar::resignFirstResponder() {
    ORV_DCHECK_MAIN_THREAD();
    return field_->resignFirstResponder();
}
bool UISearchBar::isFirstResponder() const {
    ORV_DCHECK_MAIN_THREAD();
    return field_->isFirstResponder();
}

void UISearchBar::layoutParts() {
    const Size size = bounds().size;
    const double y = (size.height - kFieldHeight) / 2;
    const double cancel = showsCancelButton_ ? kCancelWidth : 0;
    // In a bar of 320 by 44, y is 8 and the ground is 304 wide, or 252 with the cancel button. It
    // then ends at 260, 8 short of the button at 268. In a very narrow bar the width stops at zero
    // and does not turn negative.
    const Rect ground = makeRect(kFieldMarginX, y, std::max(0.0, size.width - 2 * kFieldMarginX - cancel), kFieldHeight);
    fieldBackground_->setFrame(ground);
    field_->setFrame(rectInset(ground, kTextInsetX, 0));
    // Placed even while hidden, so its right-hand position is already set when it is shown.
    cancelButton_->setFrame(makeRect(size.width - kCancelWidth, 0, kCancelWidth, size.height));
    cancelButton_->setHidden(!showsCancelButton_);
}

void UISearchBar::cancelTapped() {
    // Keeps the bar alive between the two calls, as the delegate may let go of it when the search
    // is cancelled. Neither the text nor the editing state is changed here; that is left to the
    // listeners.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
    if (auto c = displayController_.lock()) c->searchBarCancelButtonClicked(*this);
}

}  // namespace orv
