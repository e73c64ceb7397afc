#include "platform/ui/UISearchBar.h"

#include <algorithm>

namespace orv {

// The field's delegate and the cancel button's target. The bar owns it and the field holds it
// weakly, so it never outlives the bar it points back to.
class UISearchBar::FieldWatcher : public UITextFieldDelegate {
public:
    explicit FieldWatcher(UISearchBar& bar) : bar_(bar) {}
    bool textFieldShouldBeginEditing(UITextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(UITextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
    }
    void textFieldDidEndEditing(UITextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
    }
    bool textFieldShouldReturn(UITextField&) override {
        if (auto d = bar_.delegate()) d->searchBarSearchButtonClicked(bar_);
        return true;
    }
    void textChanged() {
        if (auto d = bar_.delegate()) d->searchBarTextDidChange(bar_, bar_.text());
    }
    void cancelTapped() {
        if (auto d = bar_.delegate()) d->searchBarCancelButtonClicked(bar_);
    }

private:
    UISearchBar& bar_;
};

UISearchBar::UISearchBar(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::colorWithRGB(0xC9C9CE));
    backgroundView_ = std::make_shared<UIImageView>(bounds());
    backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(backgroundView_);
    field_ = std::make_shared<UITextField>();
    field_->setFont(UIFont::systemFontOfSize(14));
    field_->setBackgroundColor(UIColor::whiteColor());
    field_->setReturnKeyType(UIReturnKeyType::Search);
    field_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    addSubview(field_);
    cancelButton_ = std::make_shared<UIButton>();
    cancelButton_->setTitle("取消", UIControlStateNormal);
    cancelButton_->setTitleColor(UIColor::colorWithRGB(0x606060), UIControlStateNormal);
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    cancelButton_->setHidden(true);
    addSubview(cancelButton_);

    watcher_ = std::make_shared<FieldWatcher>(*this);
    field_->setDelegate(std::weak_ptr<UITextFieldDelegate>(watcher_));
    std::weak_ptr<FieldWatcher> weak = watcher_;
    field_->addTarget(WeakReference(watcher_), [weak](const std::shared_ptr<UIControl>&, UIControlEvents) {
        if (auto w = weak.lock()) w->textChanged();
    }, UIControlEventEditingChanged);
    cancelButton_->addTarget(WeakReference(watcher_), [weak](const std::shared_ptr<UIControl>&, UIControlEvents) {
        if (auto w = weak.lock()) w->cancelTapped();
    }, UIControlEventTouchUpInside);
    layoutSubviews();
}

UISearchBar::~UISearchBar() { field_->setDelegate({}); }

void UISearchBar::setPlaceholder(std::string placeholder) {
    field_->setAccessibilityLabel(placeholder);
    field_->setPlaceholder(std::move(placeholder));
}

void UISearchBar::setShowsCancelButton(bool shows, bool) {
    if (shows == showsCancelButton()) return;
    cancelButton_->setHidden(!shows);
    setNeedsLayout();
    layoutIfNeeded();
}

void UISearchBar::layoutSubviews() {
    const Size size = bounds().size;
    const double cancel = showsCancelButton() ? kCancelButtonWidth : 0;
    const double fieldHeight = std::min(28.0, size.height);
    field_->setFrame(makeRect(8, (size.height - fieldHeight) / 2, std::max(0.0, size.width - 16 - cancel), fieldHeight));
    cancelButton_->setFrame(makeRect(size.width - cancel - 4, 0, cancel, size.height));
}

}  // namespace orv
