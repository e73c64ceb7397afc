#include "platform/ui/UISearchDisplayController.h"

#include <cmath>

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

namespace orv {

UISearchDisplayController::~UISearchDisplayController() = default;

void UISearchDisplayController::initWithSearchBar(const std::shared_ptr<UISearchBar>& searchBar,
                                                  const std::shared_ptr<UIViewController>& contentsController) {
    searchBar_ = searchBar;
    contents_ = contentsController;
    resultsTable_ = std::make_shared<UITableView>(Rect{}, UITableViewStyle::Plain);
    resultsTable_->setBackgroundColor(UIColor::whiteColor());
    resultsTable_->setAccessibilityLabel("搜索结果");
    auto self = std::dynamic_pointer_cast<UISearchBarDelegate>(shared_from_this());
    if (searchBar_) searchBar_->setDelegate(self);
}

void UISearchDisplayController::setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    resultsTable_->setDataSource(std::move(dataSource));
}

void UISearchDisplayController::setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
    resultsTable_->setDelegate(std::move(delegate));
}

void UISearchDisplayController::setActive(bool visible, bool animated) {
    if (visible == active_) return;
    // Held: a delegate may let the last outside reference go while it hears the change.
    auto keep = shared_from_this();
    auto d = delegate();
    auto contents = searchContentsController();
    auto nav = contents ? contents->navigationController() : nullptr;
    if (visible) {
        if (d) d->searchDisplayControllerWillBeginSearch(*this);
        active_ = true;
        if (nav) {
            nav->setNavigationBarHidden(true, animated);
            // The content takes its place under the status bar now, so that what the delegate
            // puts under the bar lines up with where the bar ends.
            nav->view()->layoutIfNeeded();
        }
        if (searchBar_) {
            searchBar_->setShowsCancelButton(true, animated);
            if (!searchBar_->isFirstResponder()) searchBar_->becomeFirstResponder();
        }
        if (d) d->searchDisplayControllerDidBeginSearch(*this);
        if (searchBar_ && !searchBar_->text().empty()) showResults(true);
        return;
    }
    if (d) d->searchDisplayControllerWillEndSearch(*this);
    active_ = false;
    showResults(false);
    if (searchBar_) {
        searchBar_->resignFirstResponder();
        searchBar_->setText("");
        searchBar_->setShowsCancelButton(false, animated);
    }
    if (nav) nav->setNavigationBarHidden(false, animated);
    if (d) d->searchDisplayControllerDidEndSearch(*this);
}

void UISearchDisplayController::showResults(bool show) {
    if (show == isShowingResults()) return;
    auto d = delegate();
    auto contents = searchContentsController();
    if (!show) {
        if (d) d->searchDisplayControllerWillHideSearchResultsTableView(*this, *resultsTable_);
        resultsTable_->removeFromSuperview();
        return;
    }
    if (!contents || !searchBar_) return;
    const auto& view = contents->view();
    // Below the bar, to the bottom of the screen's view.
    const Rect bar = searchBar_->convertRectToView(searchBar_->bounds(), view.get());
    const double top = std::floor(bar.origin.y + bar.size.height);
    resultsTable_->setFrame(makeRect(0, top, view->bounds().size.width, std::max(0.0, view->bounds().size.height - top)));
    resultsTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (d) d->searchDisplayControllerWillShowSearchResultsTableView(*this, *resultsTable_);
    view->addSubview(resultsTable_);
    resultsTable_->reloadData();
}

void UISearchDisplayController::searchBarTextDidBeginEditing(UISearchBar&) { setActive(true, true); }

void UISearchDisplayController::searchBarTextDidChange(UISearchBar&, const std::string& searchText) {
    if (!active_) return;
    auto d = delegate();
    const bool reload = !d || d->searchDisplayControllerShouldReloadTableForSearchString(*this, searchText);
    if (searchText.empty()) {
        showResults(false);
        return;
    }
    if (!isShowingResults())
        showResults(true);
    else if (reload)
        resultsTable_->reloadData();
}

void UISearchDisplayController::searchBarCancelButtonClicked(UISearchBar&) { setActive(false, true); }

}  // namespace orv
