/*
 * Runs the editing life of a text field: who holds the keyboard, how typed text changes the
 * string, and where text and caret are laid out. One shared weak pointer names the field that
 * edits; becomeFirstResponder sets it and resign clears it, each changing the state before telling
 * the delegate, the control events, the notification centre and UIKeyboard, in that order.
 * Keyboard edits pass through replace, which needs an editing field and the delegate's consent,
 * while clear asks a question of its own. The geometry methods build on textRectForBounds and
 * measure displayedText, so a secure entry is measured as its bullets.
 */
#include "platform/ui/UITextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIKeyboard.h"

namespace orv {

namespace {
// Held weakly, so that being edited does not keep a field alive; once the field is gone, lock()
// answers null.
std::weak_ptr<UITextField>& editingField() {
    static std::weak_ptr<UITextField> field;
    return field;
}
}  // namespace

// Resign cannot run here, because shared_from_this throws in a destructor. So the delegate and
// observers hear nothing, and the weak editing pointer has already expired by itself.
UITextField::~UITextField() {
    // A field that goes while it edits takes the keyboard with it.
    if (editing_) UIKeyboard::inputDidEnd();
}

// The select-all mark is dropped because it spoke of the old text; the next typed text is then
// appended instead of replacing what was set here.
void UITextField::setText(std::string text) {
    ORV_DCHECK_MAIN_THREAD();
    text_ = std::move(text);
    allSelected_ = false;
    setNeedsDisplay();
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    // The old view leaves the tree first, or it would stay as a stray subview. Passing null just
    // removes it.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) {
        leftView_->setUserInteractionEnabled(false);  // a touch there is the field's
        addSubview(leftView_);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// The answer depends on editing_ for two of the modes, which is why the start and end of editing
// ask for a new layout when there is a left view.
bool UITextField::leftViewShown() const {
    if (!leftView_) return false;
    switch (leftViewMode_) {
        case UITextFieldViewMode::Never: return false;
        case UITextFieldViewMode::WhileEditing: return editing_;
        case UITextFieldViewMode::UnlessEditing: return !editing_;
        case UITextFieldViewMode::Always: return true;
    }
    return false;
}

void UITextField::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    UIControl::layoutSubviews();
    if (!leftView_) return;
    const Size size = leftView_->frame().size;
    // The view keeps its own size and is centred on the height: 20 points high in a field of 44,
    // it stands at y = 12.
    leftView_->setFrame(makeRect(0, (bounds().size.height - size.height) / 2, size.width, size.height));
    leftView_->setHidden(!leftViewShown());
}

std::shared_ptr<UITextField> UITextField::currentEditingField() { return editingField().lock(); }

// The own delegate is asked before the other field is made to resign, so its refusal leaves the
// other field editing. If the other field refuses to end, this one does not start.
bool UITextField::becomeFirstResponder() {
    ORV_DCHECK_MAIN_THREAD();
    if (editing_) return true;
    if (!isEnabled()) return false;
    auto self = std::static_pointer_cast<UITextField>(shared_from_this());
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (auto other = currentEditingField(); other && other != self) {
        // Lives just as long as the other field's resignation, so the inputDidEnd sent from there
        // falls within the hand-over.
        UIKeyboard::HandOver handOver;
        if (!other->resignFirstResponder()) return false;
    }
    // Set before the callbacks, so that a delegate or observer that asks sees this field as the
    // editing one.
    editing_ = true;
    editingField() = self;
    if (leftView_) setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidBeginEditingNotification, self);
    UIKeyboard::inputDidBegin();
    return true;
}

bool UITextField::resignFirstResponder() {
    ORV_DCHECK_MAIN_THREAD();
    return resign(false);
}

// With force the delegate is still asked, but its refusal is ignored. A field that does not edit
// counts as ended. Because editing_ falls before the callbacks, a second call from inside one of
// them returns at once, and self keeps the field alive until the last of them is done.
bool UITextField::resign(bool force) {
    if (!editing_) return true;
    auto self = std::static_pointer_cast<UITextField>(shared_from_this());
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this) && !force) return false;
    editing_ = false;
    allSelected_ = false;
    if (leftView_) setNeedsLayout();
    if (editingField().lock() == self) editingField().reset();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidEndEditingNotification, self);
    UIKeyboard::inputDidEnd();
    return true;
}

void UITextField::didMoveToWindow() {
    ORV_DCHECK_MAIN_THREAD();
    UIControl::didMoveToWindow();
    // Forced, since a refusing delegate would otherwise leave the keyboard up for a field that is
    // in no window.
    if (editing_ && !window()) resign(true);
}

// Takes the same span twice: range in UTF-16 units for the delegate, byteStart and byteLength for
// the UTF-8 string. Callers must work out both from the same text.
bool UITextField::replace(NSRange range, const std::string& replacement, size_t byteStart, size_t byteLength) {
    if (!editing_) return false;
    auto self = std::static_pointer_cast<UITextField>(shared_from_this());
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRange(*this, range, replacement)) return false;
    text_.replace(byteStart, byteLength, replacement);
    allSelected_ = false;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, self);
    return true;
}

bool UITextField::insertText(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    if (allSelected_) return replace(selectedRange(), text, 0, text_.size());
    // Appending is an empty span at the end. For "a" followed by a two-byte letter that is unit 2
    // but byte 3.
    return replace(NSRange{utf16Length(text_), 0}, text, text_.size(), 0);
}

bool UITextField::deleteBackward() {
    ORV_DCHECK_MAIN_THREAD();
    if (!editing_ || text_.empty()) return false;
    if (allSelected_) return replace(selectedRange(), "", 0, text_.size());
    // The last code point: step back over continuation bytes.
    size_t start = text_.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
    // The removed piece is measured on its own to get its units. With "a" and a four-byte
    // character, start is 1 and the piece counts 2 units, so the delegate hears {1, 2} while bytes
    // 1 to 4 go.
    const std::string last = text_.substr(start);
    const uint64_t units = utf16Length(last);
    return replace(NSRange{utf16Length(text_) - units, units}, "", start, text_.size() - start);
}

// Asks textFieldShouldClear rather than the change question, so it does not go through replace.
// The change events are sent even if the text was already empty.
bool UITextField::clear() {
    ORV_DCHECK_MAIN_THREAD();
    if (!editing_) return false;
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    auto self = std::static_pointer_cast<UITextField>(shared_from_this());
    text_.clear();
    allSelected_ = false;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, self);
    return true;
}

bool UITextField::returnKey() {
    ORV_DCHECK_MAIN_THREAD();
    if (!editing_) return false;
    if (multiline_) return insertText("\n");
    // Keeps the field alive should the delegate or an action drop the last other reference to it.
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return false;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    return true;
}

bool UITextField::selectAll() {
    ORV_DCHECK_MAIN_THREAD();
    if (!editing_ || text_.empty()) return false;
    allSelected_ = true;
    setNeedsDisplay();
    return true;
}

NSRange UITextField::selectedRange() const {
    ORV_DCHECK_MAIN_THREAD();
    const uint64_t length = utf16Length(text_);
    return allSelected_ ? NSRange{0, length} : NSRange{length, 0};
}

Rect UITextField::textRectForBounds(const Rect& b) const {
    ORV_DCHECK_MAIN_THREAD();
    // A text view's text keeps off its edges, as the phone's does.
    if (multiline_) return rectInset(b, 5, 8);
    Rect r = b;
    switch (borderStyle_) {
        case UITextBorderStyle::None: break;
        case UITextBorderStyle::Line:
        case UITextBorderStyle::Bezel: r = rectInset(b, 4, 0); break;
        case UITextBorderStyle::RoundedRect: r = rectInset(b, 7, 0); break;
    }
    if (leftViewShown()) {
        // The text starts after the left view (which stands at the field's own edge).
        const double used = std::max(0.0, leftView_->frame().size.width - (r.origin.x - b.origin.x));
        r.origin.x += used;
        r.size.width = std::max(0.0, r.size.width - used);
    }
    return r;
}

std::string UITextField::displayedText() const {
    ORV_DCHECK_MAIN_THREAD();
    if (!secure_) return text_;
    std::string out;
    // Continuation bytes are skipped, so each code point gives one bullet however many bytes it
    // takes.
    for (unsigned char ch : text_)
        if ((ch & 0xC0) != 0x80) out += "\u2022";
    return out;
}

Point UITextField::endOfWrappedText(const Rect& box) const {
    // Wrapped at the width less the caret, so that the caret still fits after a full line.
    return text_.empty() ? Point{0, 0} : TextLayout::endOfText(displayedText(), font_, box.size.width - kCaretWidth);
}

double UITextField::riseToShow(const Point& end, const Rect& box) const {
    // A last line at y = 60 and 20 high in a box of 50 rises by 30.
    return std::max(0.0, end.y + std::ceil(TextLayout::lineHeight(font_)) - box.size.height);
}

double UITextField::editingTextOffset() const {
    ORV_DCHECK_MAIN_THREAD();
    if (text_.empty()) return 0;
    if (multiline_) {
        const Rect box = textRectForBounds(bounds());
        return riseToShow(endOfWrappedText(box), box);
    }
    // Space is kept for the caret: a box of 100 leaves 98, so text 120 wide slides left by 22.
    const double room = textRectForBounds(bounds()).size.width - kCaretWidth;
    const double width = TextLayout::measure(displayedText(), font_, 0, 1).size.width;
    return std::max(0.0, width - room);
}

Rect UITextField::caretRect() const {
    ORV_DCHECK_MAIN_THREAD();
    const Rect box = textRectForBounds(bounds());
    if (multiline_) {
        // After the last character of the wrapped text, on its line (left aligned).
        const Point end = endOfWrappedText(box);
        const double height = std::min(box.size.height, std::ceil(TextLayout::lineHeight(font_)));
        return makeRect(box.origin.x + std::min(end.x, box.size.width - kCaretWidth),
                        box.origin.y + end.y - riseToShow(end, box), kCaretWidth, height);
    }
    const double room = box.size.width - kCaretWidth;
    const double width = text_.empty() ? 0 : TextLayout::measure(displayedText(), font_, 0, 1).size.width;
    // Text wider than the room pins the caret to the right end, matching the slide from
    // editingTextOffset. Shorter text adds its alignment's shift: with 98 of room and 40 of
    // centred text, x is 40 + 29 = 69 from the box's edge.
    double x = box.origin.x + std::min(width, room);
    if (width < room) {
        // The text's end as its alignment places it in the room left of the caret.
        if (alignment_ == NSTextAlignment::Center) x += (room - width) / 2;
        if (alignment_ == NSTextAlignment::Right) x += room - width;
    }
    const double height = std::min(box.size.height, std::ceil(TextLayout::lineHeight(font_)));
    return makeRect(x, box.origin.y + (box.size.height - height) / 2, kCaretWidth, height);
}

void UITextField::endTracking(const Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    // A touch that slid off the field before lifting does not start editing.
    if (isTouchInside()) becomeFirstResponder();
}

// Answers true as well when no field edits, or when the editing one lies outside the view.
bool endEditing(UIView& view, bool force) {
    auto field = UITextField::currentEditingField();
    if (!field || !field->isDescendantOfView(&view)) return true;
    return field->resign(force);
}

}  // namespace orv
