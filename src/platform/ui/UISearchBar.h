#pragma once
// A search bar: a text field on a background picture, with a cancel button that shows at the
// right while the owner wants it. A tap on the field starts editing; the keyboard's return key
// is the search button. The bar tells its delegate what the user does (begin and end of
// editing, each change of the text, search and cancel); setText in code tells nobody.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITextField.h"

namespace orv {

class UISearchBar;

class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar& searchBar) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar& searchBar) {}
    virtual void searchBarTextDidEndEditing(UISearchBar& searchBar) {}
    virtual void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) {}
    virtual void searchBarSearchButtonClicked(UISearchBar& searchBar) {}
    virtual void searchBarCancelButtonClicked(UISearchBar& searchBar) {}
};

class UISearchBar : public UIView {
    ORV_CLASS(UISearchBar, UIView)
public:
    static constexpr double kCancelButtonWidth = 52;

    UISearchBar() : UISearchBar(Rect{}) {}
    explicit UISearchBar(const Rect& frame);
    ~UISearchBar() override;

    const std::string& text() const { return field_->text(); }
    void setText(std::string text) { field_->setText(std::move(text)); }
    // Also the field's accessibility label, so that a person driving the device finds the bar.
    const std::string& placeholder() const { return field_->placeholder(); }
    void setPlaceholder(std::string placeholder);
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundView_->image(); }
    void setBackgroundImage(std::shared_ptr<UIImage> image) { backgroundView_->setImage(std::move(image)); }

    bool showsCancelButton() const { return !cancelButton_->isHidden(); }
    void setShowsCancelButton(bool shows, bool animated);

    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    bool becomeFirstResponder() { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() { return field_->resignFirstResponder(); }
    bool isFirstResponder() const { return field_->isFirstResponder(); }

    const std::shared_ptr<UIImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<UITextField>& searchField() const { return field_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }

    void layoutSubviews() override;

private:
    class FieldWatcher;
    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<FieldWatcher> watcher_;
    std::weak_ptr<UISearchBarDelegate> delegate_;
};

}  // namespace orv
