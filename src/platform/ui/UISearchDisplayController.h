#pragma once
// Runs a search over a screen's content: a search bar, the screen that shows the content
// (contentsController) and a results table the controller owns. The search is active from
// the moment the bar starts editing (or setActive(true)) until its cancel button, a tap on
// the dimmed content or setActive(false) ends it.
//
// While active the bar shows its cancel button; below the bar the content is dimmed while
// the search text is empty and covered by the results table once there is text. Each change
// of the text asks the delegate searchDisplayControllerShouldReloadTableForSearchString and
// reloads the results table when it answers YES; a results table without rows says "无结果". The return key only hides the keyboard; the
// search stays. Ending the search empties the text, hides the keyboard, the cancel button,
// the dimming and the results table.
//
// The controller holds its bar and results table, and its contents controller, delegate and
// the results table's data source and delegate weakly. Make it with make() (it attaches
// itself to the bar).
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace orv {

class UIControl;
class UILabel;
class UISearchBar;
class UISearchDisplayController;
class UITableView;
class UITableViewDataSource;
class UITableViewDelegate;
class UIView;
class UIViewController;

class UISearchDisplayDelegate {
public:
    virtual ~UISearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController& controller) {}
    virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController& controller) {}
    virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController& controller) {}
    virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController& controller) {}
    // YES reloads the results table.
    virtual bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController& controller,
                                                                         const std::string& searchString) {
        return true;
    }
};

class UISearchDisplayController : public Object {
    ORV_CLASS(UISearchDisplayController, Object)
public:
    static std::shared_ptr<UISearchDisplayController> make(std::shared_ptr<UISearchBar> searchBar,
                                                           const std::shared_ptr<UIViewController>& contentsController);
    ~UISearchDisplayController() override;

    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    std::shared_ptr<UIViewController> searchContentsController() const { return contents_.lock(); }
    const std::shared_ptr<UITableView>& searchResultsTableView() const { return resultsTable_; }
    std::shared_ptr<UISearchDisplayDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    void setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    void setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    bool isActive() const { return active_; }
    void setActive(bool active, bool animated = false);

    // The dimming over the content (shown while active with no text) and the words of an
    // empty result (tests).
    const std::shared_ptr<UIControl>& dimmingView() const { return dimmingView_; }
    const std::shared_ptr<UILabel>& noResultsLabel() const { return noResultsLabel_; }

private:
    friend class UISearchBar;
    UISearchDisplayController() = default;

    // From the bar, after its delegate.
    void searchBarDidBeginEditing();
    void searchBarTextDidChange(const std::string& text);
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();

    // Puts the dimming or the results below the bar, as the state asks.
    void updateCover();
    void place(const std::shared_ptr<UIView>& view, bool show);

    std::shared_ptr<UISearchBar> searchBar_;
    std::weak_ptr<UIViewController> contents_;
    std::weak_ptr<UISearchDisplayDelegate> delegate_;
    std::shared_ptr<UITableView> resultsTable_;
    std::shared_ptr<UIControl> dimmingView_;
    std::shared_ptr<UILabel> noResultsLabel_;
    bool active_ = false;
};

}  // namespace orv
