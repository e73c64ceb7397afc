#pragma once
// A minimal text field: its text and placeholder, a delegate that may refuse edits, and the
// editing events. A field edits while it is the first responder (one field at a time): a tap
// on it or becomeFirstResponder starts editing, resignFirstResponder ends it. Typing goes
// through insertText / deleteBackward / returnKey, which ask the delegate first as the
// keyboard does; setText in code asks nothing and sends nothing.
// Ranges count UTF-16 units, as on the phone.
//
// While editing, the caret stands after the text (typing appends there) and the text slides
// left as far as it must to keep the caret inside the field; selectAll selects the whole text,
// which the next typed text replaces and deleteBackward removes. Not editing, a text wider than
// the field is cut with an ellipsis.
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

namespace orv {

class UITextField;

struct NSRange {
    uint64_t location = 0;
    uint64_t length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField& field) { return true; }
    virtual void textFieldDidBeginEditing(UITextField& field) {}
    virtual bool textFieldShouldEndEditing(UITextField& field) { return true; }
    virtual void textFieldDidEndEditing(UITextField& field) {}
    virtual bool textFieldShouldChangeCharactersInRange(UITextField& field, NSRange range,
                                                        const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField& field) { return true; }
    virtual bool textFieldShouldReturn(UITextField& field) { return true; }
};

enum class UIReturnKeyType : int32_t { Default = 0, Go = 1, Google = 2, Join = 3, Next = 4, Route = 5,
                                       Search = 6, Send = 7, Yahoo = 8, Done = 9, EmergencyCall = 10 };
enum class UIKeyboardType : int32_t { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3,
                                      NumberPad = 4, PhonePad = 5, NamePhonePad = 6, EmailAddress = 7 };
enum class UITextFieldViewMode : int32_t { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
enum class UITextBorderStyle : int32_t { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

class UITextField : public UIControl {
    ORV_CLASS(UITextField, UIControl)
public:
    UITextField() = default;
    explicit UITextField(const Rect& frame) : UIControl(frame) {}
    ~UITextField() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
    const UIFont& font() const { return font_; }
    void setFont(const UIFont& font) { font_ = font; }
    // The placeholder's colour: a light grey unless set.
    const UIColor& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const UIColor& c) { placeholderColor_ = c; setNeedsDisplay(); }
    const UIColor& textColor() const { return textColor_; }
    void setTextColor(const UIColor& c) { textColor_ = c; }
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment a) { alignment_ = a; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on) { secure_ = on; }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
    // A view at the field's left edge (a padding or an icon), shown as its mode says: the
    // text starts after it. The field places it, centred on its height, and takes the
    // touches that land on it.
    const std::shared_ptr<UIView>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode m) { leftViewMode_ = m; setNeedsLayout(); }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode m) { clearButtonMode_ = m; }
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle s) { borderStyle_ = s; }
    // A field of several lines (the phone's text view): the text and the placeholder wrap at
    // the field's width from its top, the return key starts a new line, and while editing the
    // text rises to keep the caret's line in view.
    bool isMultiline() const { return multiline_; }
    void setMultiline(bool on) { multiline_ = on; setNeedsDisplay(); }
    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> d) { delegate_ = std::move(d); }

    // ---- Editing --------------------------------------------------------------------------------
    bool isEditing() const { return editing_; }
    bool isFirstResponder() const { return editing_; }
    // False when the delegate refuses (or a disabled field).
    bool becomeFirstResponder();
    bool resignFirstResponder();
    // The field that edits now, if any.
    static std::shared_ptr<UITextField> currentEditingField();

    // ---- The keyboard (only while editing) --------------------------------------------------
    // Appends at the end; false when not editing or the delegate refused.
    bool insertText(const std::string& text);
    // Removes the last character.
    bool deleteBackward();
    // The clear button.
    bool clear();
    // The return key: asks textFieldShouldReturn, then sends EditingDidEndOnExit; in a
    // multi-line field it inserts a line break instead.
    bool returnKey();
    // Selects the whole text (while editing, with some text); false otherwise.
    bool selectAll();
    // The selection: the whole text after selectAll, else empty at the caret (the text's end).
    NSRange selectedRange() const;
    bool hasSelection() const { return allSelected_; }

    // ---- Layout of the drawn text ------------------------------------------------------------
    // The text's box inside the border.
    Rect textRectForBounds(const Rect& bounds) const;
    // What is drawn: the text, or a bullet for each character of a secure entry.
    std::string displayedText() const;
    // While editing: how far the text slides left to keep the caret in view (0 when it fits;
    // a multi-line field: how far it rises), and where the caret is drawn, in the field's
    // bounds.
    double editingTextOffset() const;
    Rect caretRect() const;
    static constexpr double kCaretWidth = 2;

    void layoutSubviews() override;

    // A tap on the field starts editing.
    void endTracking(const Point& point) override;
    // A field taken off the screen (its screen covered by a pushed one, say) stops editing, so
    // the keyboard does not stay over the screens that follow.
    void didMoveToWindow() override;

private:
    friend bool endEditing(UIView& view, bool force);
    bool resign(bool force);
    bool replace(NSRange range, const std::string& replacement, size_t byteStart, size_t byteLength);
    std::string text_;
    std::string placeholder_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    UIColor placeholderColor_ = UIColor::colorWithWhite(0.7, 1);
    NSTextAlignment alignment_ = NSTextAlignment::Left;
    bool secure_ = false;
    bool multiline_ = false;
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> leftView_;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewMode::Never;
    bool leftViewShown() const;
    // A multi-line field: where its wrapped text ends in `box` (the text rect), and how far
    // the text rises for the line of that end to show.
    Point endOfWrappedText(const Rect& box) const;
    double riseToShow(const Point& end, const Rect& box) const;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    bool editing_ = false;
    bool allSelected_ = false;
};

// Ends editing of the field that edits inside the view (the view itself included); `force`
// ends it even when its delegate would refuse. True when no field edits there any more.
bool endEditing(UIView& view, bool force);

}  // namespace orv
