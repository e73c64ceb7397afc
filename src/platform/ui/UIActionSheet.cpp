/*
 * Builds a sheet from a title and numbered buttons, and carries a tap through to the delegate, the
 * clicked handler and the dismissal. Titles, buttons, visibility and layout live in core_, while
 * this class keeps the cancel and destructive indices and turns core_'s callbacks into delegate
 * calls. Whatever adds a button or picture, or shows a hidden sheet, has core_ lay it out and
 * takes the returned height for the frame. Presenting, clicking and dismissing call
 * shared_from_this, so the sheet must already be owned by a shared_ptr.
 */
#include "platform/ui/UIActionSheet.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UIWindow.h"

namespace orv {

UIActionSheet::UIActionSheet() : UIView(makeRect(0, 0, UIScreen::mainScreen().bounds().size.width, 100)) {
    setBackgroundColor(UIColor::whiteColor());
    core_.titleLabel = std::make_shared<UILabel>();
    core_.titleLabel->setFont(UIFont::systemFontOfSize(13));
    core_.titleLabel->setTextColor(UIColor::colorWithRGB(0x8F8E94));
    core_.titleLabel->setTextAlignment(NSTextAlignment::Center);
    core_.titleLabel->setNumberOfLines(0);
    addSubview(core_.titleLabel);
}

UIActionSheet::~UIActionSheet() = default;

std::shared_ptr<UIActionSheet> UIActionSheet::initWithTitle(std::string title,
                                                            std::weak_ptr<UIActionSheetDelegate> delegate,
                                                            std::optional<std::string> cancelButtonTitle,
                                                            std::optional<std::string> destructiveButtonTitle,
                                                            std::vector<std::string> otherButtonTitles) {
    auto sheet = std::make_shared<UIActionSheet>();
    sheet->setTitle(std::move(title));
    sheet->delegate_ = std::move(delegate);
    // The order of adding fixes the numbering: with a destructive title, two others and a cancel
    // title, the indices are 0, 1 and 2, and 3. A title left out takes no number, and its index
    // stays -1.
    if (destructiveButtonTitle) sheet->destructiveIndex_ = sheet->addButtonWithTitle(*destructiveButtonTitle);
    for (const auto& t : otherButtonTitles) sheet->addButtonWithTitle(t);
    // cancelIndex_ is assigned only after the call has laid the sheet out, so that layout still
    // sees -1; show() lays it out again with the real index.
    if (cancelButtonTitle) sheet->cancelIndex_ = sheet->addButtonWithTitle(*cancelButtonTitle);
    return sheet;
}

void UIActionSheet::setTitle(std::string title) {
    ORV_DCHECK_MAIN_THREAD();
    title_ = std::move(title);
    core_.titleLabel->setText(title_);
    setNeedsLayout();
}

int64_t UIActionSheet::addButtonWithTitle(const std::string& title) {
    ORV_DCHECK_MAIN_THREAD();
    // A raw pointer, so the button's callback does not keep the sheet alive.
    UIView* self = this;
    int64_t index = core_.addButton(*this, title, [self](int64_t i) {
        static_cast<UIActionSheet*>(self)->clickButtonAtIndex(i);
    });
    Rect f = frame();
    f.size.height = core_.layoutSheet(*this, f.size.width, cancelIndex_);
    setFrame(f);
    return index;
}

int64_t UIActionSheet::firstOtherButtonIndex() const {
    ORV_DCHECK_MAIN_THREAD();
    // An unset index is -1 and matches no i, so a sheet with neither special button answers 0, or
    // -1 when it has no buttons.
    for (int64_t i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    return -1;
}

void UIActionSheet::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    // The returned height is dropped here: a layout pass places the contents but leaves the frame
    // alone.
    core_.layoutSheet(*this, bounds().size.width, cancelIndex_);
}

void UIActionSheet::setButtonImage(int64_t index, std::shared_ptr<UIImage> image) {
    ORV_DCHECK_MAIN_THREAD();
    core_.setPicture(*this, index, std::move(image));
    Rect f = frame();
    f.size.height = core_.layoutSheet(*this, f.size.width, cancelIndex_);
    setFrame(f);
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>&) {
    ORV_DCHECK_MAIN_THREAD();
    show();
}

void UIActionSheet::showFromTabBar(const std::shared_ptr<UITabBar>&) {
    ORV_DCHECK_MAIN_THREAD();
    show();
}

void UIActionSheet::show() {
    auto self = std::static_pointer_cast<UIActionSheet>(shared_from_this());
    if (!core_.visible) {
        Rect f = frame();
        f.size.height = core_.layoutSheet(*this, f.size.width, cancelIndex_);
        setFrame(f);
    }
    // The callbacks hold the sheet strongly but look the delegate up when they run, so one that
    // has gone by then is skipped.
    core_.present(
        self, true, [self] { if (auto d = self->delegate()) d->willPresentActionSheet(*self); },
        [self] { if (auto d = self->delegate()) d->didPresentActionSheet(*self); });
}

void UIActionSheet::clickButtonAtIndex(int64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    if (!core_.visible) return;
    // Keeps the sheet alive if the delegate or handler drops the last other reference to it.
    auto self = std::static_pointer_cast<UIActionSheet>(shared_from_this());
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, index);
    // Calls a copy, so a handler that replaces itself through setClickedHandler does not destroy
    // the function being run.
    if (auto handler = clicked_) handler(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(int64_t index, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<UIActionSheet>(shared_from_this());
    core_.dismiss(
        self, animated, [self, index] { if (auto d = self->delegate()) d->actionSheetWillDismissWithButtonIndex(*self, index); },
        [self, index] { if (auto d = self->delegate()) d->actionSheetDidDismissWithButtonIndex(*self, index); });
}

std::vector<std::shared_ptr<UIActionSheet>> UIActionSheet::visibleActionSheets() {
    return detail::AlertPanelCore::visiblePanels<UIActionSheet>();
}

}  // namespace orv
