/*
 * Runs a search laid over a screen. Begin, cancel and dimming taps go to setActive(), typing goes
 * to searchBarTextDidChange(), and both use updateCover() to derive from active_ and the bar's
 * text what lies over the content: the dimming, the results table or neither. showResults() tells
 * the delegate of the table's coming and going, while place() adds, sizes and removes the views.
 * initWithSearchBar() must run before the other methods, as it builds the views they use.
 */
#include "platform/ui/UISearchDisplayController.h"

#include <algorithm>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace orv {

namespace {
// The results table says "无结果" whenever it lays out without rows, so the words follow every
// reload, also those the delegate makes when its answers arrive later.
class ResultsTableView final : public UITableView {
public:
    using UITableView::UITableView;
    // Set by initWithSearchBar() after construction; a layout before that finds it null and shows
    // no words.
    std::shared_ptr<UILabel> noResultsLabel;

    void layoutSubviews() override {
        UITableView::layoutSubviews();
        if (!noResultsLabel) return;
        int64_t rows = 0;
        // Summed over the sections, so one filled section is enough to hide the words: 0 + 3 rows
        // hides them, 0 + 0 shows them.
        for (int64_t section = 0; section < numberOfSections(); ++section) rows += numberOfRowsInSection(section);
        noResultsLabel->setFrame(makeRect(0, 80, bounds().size.width, 30));
        noResultsLabel->setHidden(rows > 0);
        bringSubviewToFront(noResultsLabel.get());
    }
};
}  // namespace

std::shared_ptr<UISearchDisplayController> UISearchDisplayController::make(
    std::shared_ptr<UISearchBar> searchBar, const std::shared_ptr<UIViewController>& contentsController) {
    auto controller = std::make_shared<UISearchDisplayController>();
    controller->initWithSearchBar(std::move(searchBar), contentsController);
    return controller;
}

void UISearchDisplayController::initWithSearchBar(std::shared_ptr<UISearchBar> searchBar,
                                                  const std::shared_ptr<UIViewController>& contentsController) {
    ORV_DCHECK_MAIN_THREAD();
    searchBar_ = std::move(searchBar);
    contents_ = contentsController;
    auto results = std::make_shared<ResultsTableView>(Rect{}, UITableViewStyle::Plain);
    resultsTable_ = results;
    resultsTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    resultsTable_->setBackgroundColor(UIColor::whiteColor());
    resultsTable_->setAccessibilityLabel("搜索结果");
    noResultsLabel_ = std::make_shared<UILabel>(makeRect(0, 80, 320, 30));
    noResultsLabel_->setText("无结果");
    noResultsLabel_->setFont(UIFont::boldSystemFontOfSize(18));
    noResultsLabel_->setTextColor(UIColor::colorWithWhite(0.6, 1));
    noResultsLabel_->setTextAlignment(NSTextAlignment::Center);
    noResultsLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    noResultsLabel_->setHidden(true);
    resultsTable_->addSubview(noResultsLabel_);
    results->noResultsLabel = noResultsLabel_;
    dimmingView_ = std::make_shared<UIControl>(Rect{});
    dimmingView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    dimmingView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    // Weak, since the controller owns dimmingView_ and the view holds this action; a strong
    // capture would be a cycle keeping both alive. shared_from_this() needs a shared_ptr that
    // already owns the controller, so this can't move into the constructor.
    std::weak_ptr<UISearchDisplayController> weak =
        std::static_pointer_cast<UISearchDisplayController>(shared_from_this());
    dimmingView_->addTarget({}, [weak](const std::shared_ptr<UIControl>&, UIControlEvents) {
        if (auto me = weak.lock()) me->setActive(false, true);
    }, UIControlEventTouchUpInside);
    if (searchBar_) searchBar_->displayController_ = weak;
}

UISearchDisplayController::~UISearchDisplayController() {
    // Dropping the controller's own pointers would not take the views out of the content, so they
    // are removed here.
    if (resultsTable_) resultsTable_->removeFromSuperview();
    if (dimmingView_) dimmingView_->removeFromSuperview();
}

void UISearchDisplayController::setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    ORV_DCHECK_MAIN_THREAD();
    resultsTable_->setDataSource(std::move(dataSource));
}

void UISearchDisplayController::setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
    ORV_DCHECK_MAIN_THREAD();
    resultsTable_->setDelegate(std::move(delegate));
}

void UISearchDisplayController::setActive(bool active, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    // Editing can begin again within a running search, for instance after the return key hid the
    // keyboard; that call ends here and the delegate hears no second start.
    if (active == active_) return;
    // Holds the controller through the calls below, as a delegate may drop the last outside
    // reference to it.
    auto keep = shared_from_this();
    auto contents = contents_.lock();
    auto nav = contents ? contents->navigationController() : nullptr;
    if (active) {
        // isActive() is still false in this call and true in the did-begin call; ending mirrors
        // that.
        if (auto d = delegate()) d->searchDisplayControllerWillBeginSearch(*this);
        active_ = true;
        if (nav) {
            nav->setNavigationBarHidden(true, animated);
            // The content moves up under the status bar now, so that what lies below the
            // search bar lines up with where the bar ends.
            nav->view()->layoutIfNeeded();
            moveBarToTopGuide(*contents);
        }
        if (searchBar_) searchBar_->setShowsCancelButton(true);
        // Comes after the bar has moved, because the cover is placed from the bar's bottom edge.
        updateCover();
        if (auto d = delegate()) d->searchDisplayControllerDidBeginSearch(*this);
        return;
    }
    if (auto d = delegate()) d->searchDisplayControllerWillEndSearch(*this);
    // Cleared before the bar is touched: should emptying its text come back as
    // searchBarTextDidChange(), that returns at once and the delegate is not asked about it.
    active_ = false;
    if (searchBar_) {
        // Ending the search must end the editing even when the bar's delegate would keep it.
        endEditing(*searchBar_, true);
        searchBar_->setText("");
        searchBar_->setShowsCancelButton(false);
    }
    updateCover();
    if (nav) nav->setNavigationBarHidden(false, animated);
    // Only y is put back, so a width changed during the search stays. barRestY_ is empty when the
    // bar was not moved, and its frame is then left alone.
    if (searchBar_ && barRestY_) {
        Rect f = searchBar_->frame();
        f.origin.y = *barRestY_;
        searchBar_->setFrame(f);
    }
    barRestY_.reset();
    if (auto d = delegate()) d->searchDisplayControllerDidEndSearch(*this);
}

void UISearchDisplayController::moveBarToTopGuide(UIViewController& contents) {
    // A bar placed below the navigation bar would otherwise leave the bar's height blank above
    // it; a bar in a table scrolls with the table's insets instead.
    if (!searchBar_ || !contents.isViewLoaded() || searchBar_->superview() != contents.view()) return;
    Rect f = searchBar_->frame();
    // Saved before the overwrite so that ending the search can undo the move. With the bar at y 64
    // and a guide length of 20, 64 is kept here and the bar goes to 20.
    barRestY_ = f.origin.y;
    f.origin.y = contents.topLayoutGuide().length;
    searchBar_->setFrame(f);
}

bool UISearchDisplayController::isShowingResults() const {
    ORV_DCHECK_MAIN_THREAD();
    return resultsTable_ && resultsTable_->superview() != nullptr;
}

void UISearchDisplayController::searchBarTextDidBeginEditing(UISearchBar&) {
    ORV_DCHECK_MAIN_THREAD();
    setActive(true, true);
}

void UISearchDisplayController::searchBarTextDidChange(UISearchBar&, const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    if (!active_) return;
    auto keep = shared_from_this();
    auto d = delegate();
    // Without a delegate each change reloads. An answer of NO skips only this reload; if the table
    // is about to appear, showResults() still reloads it.
    if (!d || d->searchDisplayControllerShouldReloadTableForSearchString(*this, text)) resultsTable_->reloadData();
    updateCover();
}

void UISearchDisplayController::searchBarSearchButtonClicked(UISearchBar&) {
    ORV_DCHECK_MAIN_THREAD();
    if (searchBar_) searchBar_->resignFirstResponder();
}

void UISearchDisplayController::searchBarCancelButtonClicked(UISearchBar&) {
    ORV_DCHECK_MAIN_THREAD();
    setActive(false, true);
}

void UISearchDisplayController::updateCover() {
    const bool hasText = searchBar_ && !searchBar_->text().empty();
    place(dimmingView_, active_ && !hasText);
    showResults(active_ && hasText);
    // Lays the table out now, so that the empty-result words match the rows before this returns.
    if (resultsTable_->superview()) resultsTable_->layoutIfNeeded();
}

void UISearchDisplayController::showResults(bool show) {
    const bool shown = isShowingResults();
    if (show == shown) {
        // Already up: only the frame and the stacking order are renewed, without a delegate call
        // or a reload.
        if (show) place(resultsTable_, true);
        return;
    }
    auto d = delegate();
    if (!show) {
        if (d) d->searchDisplayControllerWillHideSearchResultsTableView(*this, *resultsTable_);
        place(resultsTable_, false);
        return;
    }
    if (d) d->searchDisplayControllerWillShowSearchResultsTableView(*this, *resultsTable_);
    place(resultsTable_, true);
    // What the delegate prepared while it heard of the table shows now.
    resultsTable_->reloadData();
}

void UISearchDisplayController::place(const std::shared_ptr<UIView>& view, bool show) {
    auto contents = contents_.lock();
    if (!show || !contents || !contents->isViewLoaded()) {
        view->removeFromSuperview();
        return;
    }
    const auto& root = contents->view();
    // Everything of the contents below the bar; without a bar in the view, all of it.
    double top = 0;
    // Converted to the coordinates of the contents' view, since the bar may sit deeper in the
    // tree. A bar ending at y 64 in a view 568 high leaves a cover 504 high; the max below keeps
    // that height from going negative.
    if (searchBar_ && searchBar_->isDescendantOfView(root.get()))
        top = rectGetMaxY(searchBar_->convertRectToView(searchBar_->bounds(), root.get()));
    const Size size = root->bounds().size;
    view->setFrame(makeRect(0, top, size.width, std::max(0.0, size.height - top)));
    if (view->superview() != root) root->addSubview(view);
    else root->bringSubviewToFront(view.get());
}

}  // namespace orv
