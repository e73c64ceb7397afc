#include "platform/ui/UISearchDisplayController.h"

#include <algorithm>

#include "platform/ui/UILabel.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

namespace orv {

std::shared_ptr<UISearchDisplayController> UISearchDisplayController::make(
    std::shared_ptr<UISearchBar> searchBar, const std::shared_ptr<UIViewController>& contentsController) {
    std::shared_ptr<UISearchDisplayController> controller(new UISearchDisplayController());
    controller->searchBar_ = std::move(searchBar);
    controller->contents_ = contentsController;
    controller->resultsTable_ = std::make_shared<UITableView>(Rect{}, UITableViewStyle::Plain);
    controller->resultsTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    controller->resultsTable_->setBackgroundColor(UIColor::whiteColor());
    controller->noResultsLabel_ = std::make_shared<UILabel>(makeRect(0, 80, 320, 30));
    controller->noResultsLabel_->setText("无结果");
    controller->noResultsLabel_->setFont(UIFont::boldSystemFontOfSize(18));
    controller->noResultsLabel_->setTextColor(UIColor::colorWithWhite(0.6, 1));
    controller->noResultsLabel_->setTextAlignment(NSTextAlignment::Center);
    controller->noResultsLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    controller->noResultsLabel_->setHidden(true);
    controller->resultsTable_->addSubview(controller->noResultsLabel_);
    controller->dimmingView_ = std::make_shared<UIControl>(Rect{});
    controller->dimmingView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    controller->dimmingView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    std::weak_ptr<UISearchDisplayController> weak = controller;
    controller->dimmingView_->addTarget({}, [weak](const std::shared_ptr<UIControl>&, UIControlEvents) {
        if (auto me = weak.lock()) me->setActive(false, true);
    }, UIControlEventTouchUpInside);
    if (controller->searchBar_) controller->searchBar_->displayController_ = controller;
    return controller;
}

UISearchDisplayController::~UISearchDisplayController() {
    if (resultsTable_) resultsTable_->removeFromSuperview();
    if (dimmingView_) dimmingView_->removeFromSuperview();
}

void UISearchDisplayController::setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    resultsTable_->setDataSource(std::move(dataSource));
}

void UISearchDisplayController::setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
    resultsTable_->setDelegate(std::move(delegate));
}

void UISearchDisplayController::setActive(bool active, bool) {
    if (active == active_) return;
    auto keep = shared_from_this();
    if (active) {
        if (auto d = delegate()) d->searchDisplayControllerWillBeginSearch(*this);
        active_ = true;
        if (searchBar_) searchBar_->setShowsCancelButton(true);
        updateCover();
        if (auto d = delegate()) d->searchDisplayControllerDidBeginSearch(*this);
        return;
    }
    if (auto d = delegate()) d->searchDisplayControllerWillEndSearch(*this);
    active_ = false;
    if (searchBar_) {
        // Ending the search must end the editing even when the bar's delegate would keep it.
        endEditing(*searchBar_, true);
        searchBar_->setText("");
        searchBar_->setShowsCancelButton(false);
    }
    updateCover();
    if (auto d = delegate()) d->searchDisplayControllerDidEndSearch(*this);
}

void UISearchDisplayController::searchBarDidBeginEditing() { setActive(true, true); }

void UISearchDisplayController::searchBarTextDidChange(const std::string& text) {
    if (!active_) return;
    auto keep = shared_from_this();
    auto d = delegate();
    if (!d || d->searchDisplayControllerShouldReloadTableForSearchString(*this, text)) resultsTable_->reloadData();
    updateCover();
}

void UISearchDisplayController::searchBarSearchButtonClicked() {
    if (searchBar_) searchBar_->resignFirstResponder();
}

void UISearchDisplayController::searchBarCancelButtonClicked() { setActive(false, true); }

void UISearchDisplayController::updateCover() {
    const bool hasText = searchBar_ && !searchBar_->text().empty();
    place(dimmingView_, active_ && !hasText);
    place(resultsTable_, active_ && hasText);
    if (!resultsTable_->superview()) return;
    int64_t rows = 0;
    for (int64_t section = 0; section < resultsTable_->numberOfSections(); ++section)
        rows += resultsTable_->numberOfRowsInSection(section);
    noResultsLabel_->setFrame(makeRect(0, 80, resultsTable_->bounds().size.width, 30));
    noResultsLabel_->setHidden(rows > 0);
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
    if (searchBar_ && searchBar_->isDescendantOfView(root.get()))
        top = rectGetMaxY(searchBar_->convertRectToView(searchBar_->bounds(), root.get()));
    const Size size = root->bounds().size;
    view->setFrame(makeRect(0, top, size.width, std::max(0.0, size.height - top)));
    if (view->superview() != root) root->addSubview(view);
    else root->bringSubviewToFront(view.get());
}

}  // namespace orv
