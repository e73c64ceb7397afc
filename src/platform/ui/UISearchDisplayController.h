#pragma once
// The search display controller: it drives one search bar over a screen's content. A tap on
// the bar activates it (the screen's navigation bar hides and the bar shows its cancel
// button); while the bar holds text, a results table lies over the content below the bar,
// and each change of the text asks the delegate whether the table reloads. The cancel button
// ends the search (the text goes, the table goes, the navigation bar comes back).
//
// The hooks reach the delegate in this order: will begin, did begin, should reload for a
// string, will show / will hide the results table, will end, did end. Subclasses may take the
// search bar's events over (the controller is the bar's delegate).
//
// Make it with std::make_shared, then initWithSearchBar (it hands itself to the bar).
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"

namespace orv {

class UISearchDisplayController;
class UIViewController;

class UISearchDisplayDelegate {
public:
    virtual ~UISearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController& controller) {}
    virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController& controller) {}
    virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController& controller) {}
    virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController& controller) {}
    virtual bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController& controller,
                                                                         const std::string& searchString) {
        return true;
    }
    virtual bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController& controller,
                                                                        int64_t searchOption) {
        return true;
    }
    virtual void searchDisplayControllerWillShowSearchResultsTableView(UISearchDisplayController& controller,
                                                                       UITableView& tableView) {}
    virtual void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController& controller,
                                                                       UITableView& tableView) {}
};

class UISearchDisplayController : public Object, public UISearchBarDelegate {
    ORV_CLASS(UISearchDisplayController, Object)
public:
    UISearchDisplayController() = default;
    ~UISearchDisplayController() override;

    void initWithSearchBar(const std::shared_ptr<UISearchBar>& searchBar,
                           const std::shared_ptr<UIViewController>& contentsController);

    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    std::shared_ptr<UIViewController> searchContentsController() const { return contents_.lock(); }
    const std::shared_ptr<UITableView>& searchResultsTableView() const { return resultsTable_; }
    std::shared_ptr<UISearchDisplayDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    void setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    void setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    bool isActive() const { return active_; }
    virtual void setActive(bool visible, bool animated);
    // True while the results table lies over the content.
    bool isShowingResults() const { return resultsTable_ && resultsTable_->superview() != nullptr; }

    // ---- The search bar's events -----------------------------------------------------------
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    // Ends the search, animated.
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;

private:
    void showResults(bool show);

    std::shared_ptr<UISearchBar> searchBar_;
    std::weak_ptr<UIViewController> contents_;
    std::shared_ptr<UITableView> resultsTable_;
    std::weak_ptr<UISearchDisplayDelegate> delegate_;
    bool active_ = false;
};

}  // namespace orv
