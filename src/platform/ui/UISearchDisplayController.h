#pragma once
// Runs a search over a screen's content: a search bar, the screen that shows the content
// (contentsController) and a results table the controller owns. The search is active from
// the moment the bar starts editing (or setActive(true)) until its cancel button, a tap on
// the dimmed content or setActive(false) ends it.
//
// While active the bar shows its cancel button and the contents' navigation bar is hidden
// (setActive in code leaves the keyboard as it is); below the search bar the content is dimmed while the search text
// is empty and covered by the results table once there is text (the delegate hears before
// the table shows and before it goes). Each change of the text asks the delegate
// searchDisplayControllerShouldReloadTableForSearchString and reloads the results table when
// it answers YES; a results table without rows says "无结果". The return key only hides the
// keyboard; the search stays. Ending the search empties the text, hides the keyboard, the
// cancel button, the dimming and the results table, and brings the navigation bar back.
// A bar that lies in the contents' own view (not in a table) moves up with the navigation bar
// to the contents' top layout guide while the search is active, and back where it was after.
//
// The controller hears the bar's events as a search-bar delegate would, after the bar's own
// delegate; a subclass may override them (calling these to keep the behaviour above).
//
// The controller holds its bar and results table, and its contents controller, delegate and
// the results table's data source and delegate weakly. Make it with make(), or make_shared a
// subclass and call initWithSearchBar (either attaches it to the bar).
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/ui/UISearchBar.h"

namespace orv {

class UIControl;
class UILabel;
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
    virtual void searchDisplayControllerWillShowSearchResultsTableView(UISearchDisplayController& controller,
                                                                       UITableView& tableView) {}
    virtual void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController& controller,
                                                                       UITableView& tableView) {}
};

class UISearchDisplayController : public Object, public UISearchBarDelegate {
    ORV_CLASS(UISearchDisplayController, Object)
public:
    static std::shared_ptr<UISearchDisplayController> make(std::shared_ptr<UISearchBar> searchBar,
                                                           const std::shared_ptr<UIViewController>& contentsController);
    UISearchDisplayController() = default;
    ~UISearchDisplayController() override;
    // Once, on a controller made with make_shared.
    void initWithSearchBar(std::shared_ptr<UISearchBar> searchBar,
                           const std::shared_ptr<UIViewController>& contentsController);

    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    std::shared_ptr<UIViewController> searchContentsController() const { return contents_.lock(); }
    const std::shared_ptr<UITableView>& searchResultsTableView() const { return resultsTable_; }
    std::shared_ptr<UISearchDisplayDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    void setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    void setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    bool isActive() const { return active_; }
    virtual void setActive(bool active, bool animated = false);
    // True while the results table lies over the content.
    bool isShowingResults() const;

    // The dimming over the content (shown while active with no text) and the words of an
    // empty result (tests).
    const std::shared_ptr<UIControl>& dimmingView() const { return dimmingView_; }
    const std::shared_ptr<UILabel>& noResultsLabel() const { return noResultsLabel_; }

    // ---- The bar's events, after the bar's delegate ----------------------------------------
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    // Hides the keyboard.
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    // Ends the search, animated.
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;

private:
    // Puts the dimming or the results below the bar, as the state asks.
    void updateCover();
    void place(const std::shared_ptr<UIView>& view, bool show);
    void showResults(bool show);
    void moveBarToTopGuide(UIViewController& contents);

    std::shared_ptr<UISearchBar> searchBar_;
    std::weak_ptr<UIViewController> contents_;
    std::weak_ptr<UISearchDisplayDelegate> delegate_;
    std::shared_ptr<UITableView> resultsTable_;
    std::shared_ptr<UIControl> dimmingView_;
    std::shared_ptr<UILabel> noResultsLabel_;
    bool active_ = false;
    // Where the bar lay in the contents' view before the search moved it up.
    std::optional<double> barRestY_;
};

}  // namespace orv
