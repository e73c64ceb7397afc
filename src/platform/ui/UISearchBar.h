#pragma once
// A search bar: one text field with a placeholder and, while showsCancelButton, a "取消"
// button at its right end. What the person does in the field reaches the bar's delegate as
// search-bar events: the field starts editing only when searchBarShouldBeginEditing agrees,
// each change of the text is textDidChange, the return key is searchButtonClicked and the
// cancel button cancelButtonClicked. setText in code tells nobody, as on the platform.
// The placeholder is also the field's accessibility label unless the owner gives it another,
// so that a person driving the device finds the bar by what it shows.
//
// A search display controller attached to the bar hears the same events after the delegate
// (see UISearchDisplayController.h); the delegate stays the bar's own.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "platform/ui/UIView.h"

namespace orv {

class UIButton;
class UIImage;
class UIImageView;
class UISearchBar;
class UISearchDisplayController;
class UITextField;

class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar& searchBar) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar& searchBar) {}
    virtual bool searchBarShouldEndEditing(UISearchBar& searchBar) { return true; }
    virtual void searchBarTextDidEndEditing(UISearchBar& searchBar) {}
    virtual void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) {}
    virtual void searchBarSearchButtonClicked(UISearchBar& searchBar) {}
    virtual void searchBarCancelButtonClicked(UISearchBar& searchBar) {}
};

class UISearchBar : public UIView {
    ORV_CLASS(UISearchBar, UIView)
public:
    static constexpr double kDefaultHeight = 44;
    static constexpr double kCancelButtonWidth = 52;

    UISearchBar() : UISearchBar(Rect{{0, 0}, {320, kDefaultHeight}}) {}
    explicit UISearchBar(const Rect& frame);
    ~UISearchBar() override;

    const std::string& text() const;
    void setText(std::string text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);
    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows, bool animated = false);

    // Editing is the field's: false when the delegate refuses.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // The rounded ground the field's text sits on (white by default).
    void setSearchFieldBackgroundColor(const UIColor& color);
    // A picture drawn over that ground, filling it (stretched as its caps say): a frame or a
    // texture in place of the plain rounded ground. None by default.
    std::shared_ptr<UIImage> searchFieldBackgroundImage() const;
    void setSearchFieldBackgroundImage(std::shared_ptr<UIImage> image);
    // A picture stretched over the whole bar, behind the field (none by default: the bar's
    // own colour shows).
    std::shared_ptr<UIImage> backgroundImage() const;
    void setBackgroundImage(std::shared_ptr<UIImage> image);

    // The parts, for styling and tests (the field is also an ordinary subview).
    const std::shared_ptr<UITextField>& searchField() const { return field_; }
    const std::shared_ptr<UIImageView>& searchFieldBackgroundView() const { return fieldBackground_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIImageView>& backgroundView() const { return backgroundView_; }

private:
    friend class UISearchDisplayController;
    class FieldDelegate;

    void layoutParts();
    void cancelTapped();

    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UIImageView> fieldBackground_;
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::weak_ptr<UISearchBarDelegate> delegate_;
    // The display controller attached to the bar, told after the delegate.
    std::weak_ptr<UISearchDisplayController> displayController_;
    bool showsCancelButton_ = false;
};

}  // namespace orv
