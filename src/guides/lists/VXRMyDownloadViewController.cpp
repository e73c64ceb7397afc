/*
 * Lists the downloaded guides, searches them by title, and lets the person open, delete or update
 * them. Each appearance shows the ids the model gives at once, then a background read of the
 * listed versions corrects them and tells which guides need an update. This object serves both the
 * main table and the search results, so row methods first ask which table is calling. When guides
 * need updates the main table has an extra first row, and every step between a row and a guide's
 * index has to allow for it. Local changes restart a check still under way, so its older answer is
 * dropped.
 */
#include "guides/lists/VXRMyDownloadViewController.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRScreenSupport.h"
#include "app/click/VXRClickHelper.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/lists/VXRBookListForMDDViewController.h"
#include "guides/search/SearchCoreManager.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "store/items/BookItem.h"
#include "views/UIViewAdditions.h"

namespace orv::guides {

namespace {
constexpr const char* kBookCellId = "bookcell";
constexpr const char* kUpdateAllCellId = "updateall";
constexpr double kEmptyTipsDelay = 0.4;
// What a removal the download list refused says, with the disk's words when it was the cause.
constexpr const char* kRemoveFailedTip = "删除失败";
}  // namespace

VXRMyDownloadViewController::VXRMyDownloadViewController() : model_(DownloadBookModel::defaultModel()) {}

VXRMyDownloadViewController::~VXRMyDownloadViewController() = default;

// The screen must already be owned by a shared_ptr, since the returned pointer comes from
// shared_from_this.
std::shared_ptr<VXRMyDownloadViewController> VXRMyDownloadViewController::init() {
    ORV_DCHECK_MAIN_THREAD();
    setTitle("我的攻略");
    return std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
}

// Builds the views only; the guides are loaded in viewWillAppear, which also sets the final
// frames. The search bar has to exist before the search display controller that is made from it.
void VXRMyDownloadViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("我的攻略");
    const auto& root = view();
    const auto bounds = root->bounds();
    auto self = std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());

    searchBar_ = std::make_shared<orv::UISearchBar>(orv::makeRect(0, 0, bounds.size.width, kSearchBarHeight));
    searchBar_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    searchBar_->setPlaceholder("搜索攻略");
    searchBar_->setDelegate(std::static_pointer_cast<orv::UISearchBarDelegate>(self));
    app::styleSearchBar(*searchBar_);
    searchBar_->searchField()->setAccessibilityLabel("搜索攻略");
    root->addSubview(searchBar_);

    tableView_ = std::make_shared<orv::UITableView>(
        orv::makeRect(0, kSearchBarHeight, bounds.size.width, bounds.size.height - kSearchBarHeight),
        orv::UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(orv::UIColor::whiteColor());
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityLabel("我的攻略列表");
    tableView_->setDataSource(std::static_pointer_cast<orv::UITableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<orv::UITableViewDelegate>(self));
    root->addSubview(tableView_);

    searchDisplay_ = orv::UISearchDisplayController::make(searchBar_, self);
    searchDisplay_->setDelegate(std::static_pointer_cast<orv::UISearchDisplayDelegate>(self));
    // The results table gets the same data source and delegate as the main one, which is why the
    // table methods tell them apart with isResults.
    searchDisplay_->setSearchResultsDataSource(std::static_pointer_cast<orv::UITableViewDataSource>(self));
    searchDisplay_->setSearchResultsDelegate(std::static_pointer_cast<orv::UITableViewDelegate>(self));
    const auto& results = searchDisplay_->searchResultsTableView();
    results->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    results->setAccessibilityLabel("搜索结果");
}

// Null until viewDidLoad has made the search display controller.
std::shared_ptr<orv::UITableView> VXRMyDownloadViewController::searchResultsTableView() const {
    ORV_DCHECK_MAIN_THREAD();
    return searchDisplay_ ? searchDisplay_->searchResultsTableView() : nullptr;
}

void VXRMyDownloadViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    // The view reaches under the navigation bar: the search bar sits below it.
    const double top = topLayoutGuide().length;
    const auto bounds = view()->bounds();
    if (searchBar_) {
        searchBar_->setFrame(orv::makeRect(0, top, bounds.size.width, kSearchBarHeight));
        // The table fills what the top inset and the search bar leave. With a view 568 high, an
        // inset of 64 and a bar of 44, it starts at 108 and is 460 high.
        tableView_->setFrame(orv::makeRect(0, top + kSearchBarHeight, bounds.size.width,
                                           bounds.size.height - top - kSearchBarHeight));
    }
    bool unread = false;
    auto ids = model_->getListDownloadRowIds(&unread);
    // Set before setMyBooksData, which for an empty list picks its tip by this flag. No updates
    // are passed yet, so the update row waits for the background check.
    listUnread_ = unread;
    setMyBooksData(std::move(ids), {});
    checkListInBackground();
}

void VXRMyDownloadViewController::checkListInBackground() {
    ORV_DCHECK_MAIN_THREAD();
    // Each check takes a new number, and listChecked accepts only the latest, so starting a check
    // also cancels the answer of the one before.
    const uint64_t check = ++updateCheck_;
    updateCheckPending_ = true;
    std::weak_ptr<VXRMyDownloadViewController> weak =
        std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
    // The reading is done off the main thread and only its finished, constant result comes back.
    // The weak pointer is locked on the main thread alone, so the background block never becomes
    // the last owner of the screen.
    orv::dispatchGlobal([weak, check] {
        auto versions = std::make_shared<const store::DownloadBookModelStandIn::ListedVersions>(
            store::DownloadBookModelStandIn::readListedVersions());
        orv::dispatchMain([weak, check, versions] {
            if (auto me = weak.lock()) me->listChecked(check, *versions);
        });
    });
}

// Called after a local change to the list. A check begun before the change could bring back a
// deleted row or an old update count; a new one makes that answer stale. With no check under way
// there is nothing to replace.
void VXRMyDownloadViewController::recheckIfPending() {
    if (updateCheckPending_) checkListInBackground();
}

// Applies a background check with as little redrawing as it can: changed ids replace the whole
// list, an update row that comes or goes reloads the table, a different count only rewrites the
// button, and an equal result does nothing.
void VXRMyDownloadViewController::listChecked(uint64_t check,
                                              const store::DownloadBookModelStandIn::ListedVersions& versions) {
    ORV_DCHECK_MAIN_THREAD();
    if (check != updateCheck_) return;  // the list changed since it was read
    updateCheckPending_ = false;
    if (versions.unread != listUnread_) {
        listUnread_ = versions.unread;
        if (myBooksData_.empty()) addEmputyTips();  // the tip that says which
    }
    auto listed = model_->listedIdsOf(versions);
    if (listed.ids != myBooksData_.ids()) {
        // A row whose record is no guide is left out, as the download list leaves it out.
        setMyBooksData(std::move(listed.ids), std::move(listed.needingUpdate));
        return;
    }
    if (myBooksData_.empty() || listed.needingUpdate == needUpdateBooksData_) return;
    // Read before the new ids are stored, so the two states can be compared. Going from two
    // updates to one keeps the row and changes its count; going from none to one adds a row, so
    // the table must count its rows again.
    const bool hadUpdateRow = hasUpdateRow();
    needUpdateBooksData_ = std::move(listed.needingUpdate);
    if (hadUpdateRow != hasUpdateRow()) {
        if (tableView_) tableView_->reloadData();
    } else {
        fillUpdatingAllBtnText();
    }
}

void VXRMyDownloadViewController::addEmputyTips() {
    ORV_DCHECK_MAIN_THREAD();
    if (!tableView_) return;
    // Both kinds of tip are removed first, so repeated calls do not stack them and a change of the
    // unread flag swaps one for the other.
    for (const auto& sub : tableView_->subviews())
        if (sub->tag() == kEmptyTipsTag || sub->tag() == kUnreadTipsTag) sub->removeFromSuperview();
    if (listUnread_) {
        // Not "no guide yet": the guides are kept, their list does not read.
        const auto table = tableView_->bounds().size;
        auto tips = std::make_shared<orv::UILabel>(orv::makeRect(20, (table.height - 44 - 40) / 2, table.width - 40, 40));
        tips->setTag(kUnreadTipsTag);
        tips->setText(kUnreadTipsText);
        tips->setAccessibilityLabel(kUnreadTipsText);
        tips->setTextAlignment(orv::NSTextAlignment::Center);
        tips->setTextColor(orv::UIColor::colorWithRGB(0x999999));
        tableView_->addSubview(tips);
        return;
    }
    auto image = orv::UIImage::imageNamed("none_down_book");
    auto tips = std::make_shared<orv::UIImageView>(image);
    tips->setTag(kEmptyTipsTag);
    tips->setAccessibilityLabel("还没有下载攻略");
    const auto size = tips->frame().size;
    const auto table = tableView_->bounds().size;
    // Centred across, and 22 points above the middle: a picture 160 high in a table 460 high
    // starts at (460 - 160 - 44) / 2 = 128.
    tips->setFrame(orv::Rect{{(table.width - size.width) / 2, (table.height - size.height - 44) / 2}, size});
    tableView_->addSubview(tips);
}

// Replaces the guides and the ids needing an update together, then reloads. Both must be in place
// before the reload, because the row count depends on them. An empty list drops the given updates
// and shows a tip instead.
void VXRMyDownloadViewController::setMyBooksData(std::vector<std::string> bookIds,
                                                 std::vector<std::string> needingUpdate) {
    ORV_DCHECK_MAIN_THREAD();
    // Read anew each time: a guide listed before may have changed since.
    std::weak_ptr<DownloadBookModel> model = model_;
    // Guides are fetched through this function when asked for, not here. If the model has gone it
    // returns as many nulls as there are ids, so each position still matches its id.
    myBooksData_ = ListedBooks(std::move(bookIds), [model](const std::vector<std::string>& ids) {
        auto held = model.lock();
        return held ? held->getBookItems(ids) : std::vector<std::shared_ptr<store::BookItem>>(ids.size());
    });
    if (!myBooksData_.empty()) {
        if (tableView_)
            for (const auto& sub : tableView_->subviews())
                if (sub->tag() == kEmptyTipsTag || sub->tag() == kUnreadTipsTag) sub->removeFromSuperview();
        needUpdateBooksData_ = std::move(needingUpdate);
    } else {
        needUpdateBooksData_.clear();
        addEmputyTips();
    }
    if (tableView_) tableView_->reloadData();
}

void VXRMyDownloadViewController::buildSearchIndexs() {
    ORV_DCHECK_MAIN_THREAD();
    // The new index is made before the old one goes; the readings they share stay loaded.
    auto fresh = std::make_unique<SearchCoreManager>();
    const auto titles = model_->titlesOf(myBooksData_.ids());
    // Each title is filed under its position in myBooksData_, and bookAt uses the numbers found by
    // a search as indexes into that same list. The titles must therefore come in list order.
    for (size_t i = 0; i < titles.size(); ++i) fresh->AddContact(static_cast<int32_t>(i), titles[i], nullptr);
    searchCoreManager_ = std::move(fresh);
    // The titles sorted by name when the search begins, not at its first keystroke.
    searchCoreManager_->PrepareSearch();
}

bool VXRMyDownloadViewController::searchBarShouldBeginEditing(orv::UISearchBar&) {
    ORV_DCHECK_MAIN_THREAD();
    // An empty list refuses the search. Otherwise the index is rebuilt each time editing begins,
    // so its positions fit the list as it is then.
    if (myBooksData_.empty()) return false;
    buildSearchIndexs();
    return true;
}

bool VXRMyDownloadViewController::searchDisplayControllerShouldReloadTableForSearchString(
    orv::UISearchDisplayController&, const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    // The hits are stored before true is returned, since that answer makes the results table
    // reload and read them.
    if (searchCoreManager_) searchCoreManager_->Search(text, nullptr, searchResultData_, nullptr);
    return true;
}

void VXRMyDownloadViewController::searchDisplayControllerWillBeginSearch(orv::UISearchDisplayController&) {
    ORV_DCHECK_MAIN_THREAD();
    if (!tableView_) return;
    // Closes any delete button left open by a swipe before the search takes over.
    for (const auto& cell : tableView_->visibleCells())
        if (auto swipe = std::dynamic_pointer_cast<orv::UISwipeTableViewCell>(cell)) swipe->hideUtilityButtonsAnimated(true);
}

// ---- Tables -----------------------------------------------------------------------------------

std::shared_ptr<store::BookItem> VXRMyDownloadViewController::bookAt(orv::UITableView& table, int64_t row) const {
    // A results row leads to a guide in two steps: the row gives a hit, and the hit is an index
    // into myBooksData_. Rows out of range and negative hits give null.
    if (isResults(table)) {
        if (row < 0 || static_cast<size_t>(row) >= searchResultData_.size()) return nullptr;
        const int32_t index = searchResultData_[static_cast<size_t>(row)];
        if (index < 0) return nullptr;
        if (!myBooksData_.isRead(static_cast<size_t>(index))) {
            // The guides of this row and of the results after it, not those beside it in the list.
            std::vector<size_t> hits;
            // Reads up to kBatch guides in one go, in the order the results show them. For hits
            // 40, 3, 17 the first row fetches all three if the batch allows, so the next rows find
            // theirs already read.
            for (size_t r = static_cast<size_t>(row); r < searchResultData_.size() && hits.size() < ListedBooks::kBatch; ++r)
                if (searchResultData_[r] >= 0) hits.push_back(static_cast<size_t>(searchResultData_[r]));
            myBooksData_.read(hits);
        }
        return myBooksData_.at(static_cast<size_t>(index));
    }
    // With the update row present, table row 3 is guide 2, and row 0 becomes -1, which gives null.
    const int64_t index = row - (hasUpdateRow() ? 1 : 0);
    return index >= 0 ? myBooksData_.at(static_cast<size_t>(index)) : nullptr;
}

int64_t VXRMyDownloadViewController::tableViewNumberOfRowsInSection(orv::UITableView& table, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    if (isResults(table)) return static_cast<int64_t>(searchResultData_.size());
    // Must count the update row exactly when the cell and height methods treat row 0 as one.
    return static_cast<int64_t>(myBooksData_.size()) + (hasUpdateRow() ? 1 : 0);
}

std::shared_ptr<orv::UITableViewCell> VXRMyDownloadViewController::updateAllCell(orv::UITableView& table) {
    auto cell = table.dequeueReusableCellWithIdentifier(kUpdateAllCellId);
    if (!cell) {
        cell = std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, kUpdateAllCellId);
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
        button->setFrame(orv::makeRect(20, 8, 280, 35));
        button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(15));
        button->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
        // The orange rounded picture, its ends kept and its middle stretched.
        if (auto background = orv::UIImage::imageNamed("btn_bg"))
            button->setBackgroundImage(background->stretchableImageWithLeftCapWidth(5, 5), orv::UIControlStateNormal);
        // The screen holds the table, which holds the cell, its button and this handler; a strong
        // pointer here would close the circle and keep the screen alive.
        std::weak_ptr<VXRMyDownloadViewController> weak =
            std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
        button->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
            if (auto me = weak.lock()) me->updateAllClick();
        }, orv::UIControlEventTouchUpInside);
        cell->contentView()->addSubview(button);
    }
    // A reused cell brings its old button along, so the button is looked up in the cell each time
    // and its title filled in again.
    for (const auto& sub : cell->contentView()->subviews())
        if (auto button = std::dynamic_pointer_cast<orv::UIButton>(sub)) updateAllBtn_ = button;
    fillUpdatingAllBtnText();
    return cell;
}

std::shared_ptr<orv::UITableViewCell> VXRMyDownloadViewController::tableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const bool results = isResults(table);
    // Row 0 of the main table is the update row while there is one; the results table never has
    // it.
    if (!results && hasUpdateRow() && path.row == 0) return updateAllCell(table);
    auto cell = std::dynamic_pointer_cast<VXRBookListCell>(table.dequeueReusableCellWithIdentifier(kBookCellId));
    if (!cell) {
        cell = VXRBookListCell::initWithStyle(orv::UITableViewCellStyle::Default, kBookCellId);
        cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        // Only rows of the main table can be deleted, as the handler looks the cell up in that
        // table. Each table reuses its own cells, so a row with the delete button does not turn up
        // among the results.
        if (!results) cell->setRightUtilityButtons({orv::UISwipeTableViewCell::utilityButton(0xFF3B30, "删除")});
        auto self = std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
        cell->setDelegate(std::static_pointer_cast<orv::UISwipeTableViewCellDelegate>(self));
        cell->setBookDelegate(std::static_pointer_cast<VXRBookListCellDelegate>(self));
        cell->setClickTrigger(triggerAtPoint(std::nullopt, nullptr));
    }
    // Set for new and reused cells alike, while the delegates and buttons above are set once when
    // the cell is made.
    cell->setBookItemData(bookAt(table, path.row));
    cell->setCellHeight(VXRBookListCell::kHeight);
    return cell;
}

double VXRMyDownloadViewController::tableViewHeightForRowAtIndexPath(orv::UITableView& table,
                                                                     const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    if (!isResults(table) && hasUpdateRow() && path.row == 0) return kUpdateAllRowHeight;
    return VXRBookListCell::kHeight;
}

void VXRMyDownloadViewController::tableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                   const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRBookListCell>(table.cellForRowAtIndexPath(path));
    // The update row is not a VXRBookListCell, so a tap beside its button does nothing.
    if (cell) bookInfoCellClickedBook(cell.get());
}

void VXRMyDownloadViewController::bookInfoCellClickedBook(VXRBookListCell* cell) {
    ORV_DCHECK_MAIN_THREAD();
    if (!cell) return;
    // The guide is taken before the search closes, so the reader gets the right one even if the
    // cell is then reused.
    auto book = cell->bookItemData();
    if (searchDisplay_) searchDisplay_->setActive(false, false);
    VXRPushReader(*this, book);
}

// ---- Deleting and updating --------------------------------------------------------------------

void VXRMyDownloadViewController::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(
    orv::UISwipeTableViewCell& swipeCell, int64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // Index 0 is the delete button, the only one the rows are given.
    if (index != 0 || !tableView_) return;
    auto* cell = dynamic_cast<VXRBookListCell*>(&swipeCell);
    if (!cell) return;
    auto path = tableView_->indexPathForCell(cell);
    if (!path) return;
    const bool hadUpdates = hasUpdateRow();
    // Steps over the update row: with it shown, the guide in table row 1 has index 0.
    const int64_t bookIndex = path->row - (hadUpdates ? 1 : 0);
    if (bookIndex < 0 || static_cast<size_t>(bookIndex) >= myBooksData_.size()) return;
    auto book = cell->bookItemData();
    // Sent before the removal is tried, so a refused removal is counted as well.
    app::VXRClickHelper::event_global_book_download_at_trigger(triggerAtPoint(std::string("我的攻略"), nullptr), book,
                                                              std::string("-1"), false);
    if (!book) return;
    orv::ErrorPtr why;
    if (!model_->bookDownloadRemove(book->id(), &why)) {
        // The row stays as the guide does; the person hears why.
        swipeCell.hideUtilityButtonsAnimated(true);
        orv::views::showTip(*view(), orv::views::failureTipOf(why, kRemoveFailedTip));
        return;
    }
    // The guide leaves the data before the table is told, since the table compares its row count
    // with the data source when the update ends. This happens only after the model has accepted
    // the removal.
    myBooksData_.erase(static_cast<size_t>(bookIndex));
    tableView_->beginUpdates();
    tableView_->deleteRowsAtIndexPaths({*path}, orv::UITableViewRowAnimation::Left);
    tableView_->endUpdates();
    if (hadUpdates) {
        // The removed guide needs no update any more and the others are as they were: the
        // count follows at once.
        std::erase(needUpdateBooksData_, book->id());
        // If the deleted guide was the last one to update, this also takes the update row away, as
        // a separate table change after the one above.
        fillUpdatingAllBtnText();
    }
    recheckIfPending();
    std::weak_ptr<VXRMyDownloadViewController> weak =
        std::static_pointer_cast<VXRMyDownloadViewController>(shared_from_this());
    // Gives the last row time to slide out before the tip appears. The list is checked again when
    // the delay ends, as it may have been filled meanwhile.
    orv::RunLoop::main().postDelayed(kEmptyTipsDelay, [weak] {
        auto me = weak.lock();
        if (me && me->myBooksData_.empty()) me->addEmputyTips();
    });
}

void VXRMyDownloadViewController::bookListCellDidClickUpdateWithData(VXRBookListCell& cell,
                                                                     const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    if (!book || book->id().empty()) return;
    app::VXRClickHelper::event_global_book_download_at_trigger(cell.clickTrigger(), book, std::string("0"), false);
    model_->bookDownloadUpdate(book->id());
    const std::string id = book->id();
    // The guide stops counting as soon as its update is asked for: three waiting guides become two
    // in the button's title, and the last one takes the update row with it.
    std::erase(needUpdateBooksData_, id);
    fillUpdatingAllBtnText();
    recheckIfPending();
}

void VXRMyDownloadViewController::bookListCellDidClickOpenWithData(VXRBookListCell&,
                                                                   const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    VXRPushReader(*this, book);
}

void VXRMyDownloadViewController::updateAllClick() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRClickHelper::event_book_update_all_batch_at_trigger(triggerAtPoint(std::string("一键更新"), nullptr));
    model_->bookDownloadUpdateAll();
    // Cleared before the row is removed, because the data source must already count one row less
    // when the table's update ends.
    needUpdateBooksData_.clear();
    removeUpdateAllCell();
    recheckIfPending();
}

void VXRMyDownloadViewController::fillUpdatingAllBtnText() {
    ORV_DCHECK_MAIN_THREAD();
    if (needUpdateBooksData_.empty()) {
        removeUpdateAllCell();
        return;
    }
    // The button is held weakly and may be gone with its cell; updateAllCell writes the current
    // count when the row is next made.
    if (auto button = updateAllBtn_.lock())
        button->setTitle("全部更新 (" + std::to_string(needUpdateBooksData_.size()) + ")", orv::UIControlStateNormal);
}

void VXRMyDownloadViewController::removeUpdateAllCell() {
    ORV_DCHECK_MAIN_THREAD();
    if (!tableView_) return;
    const orv::NSIndexPath first{0, 0};
    auto cell = tableView_->cellForRowAtIndexPath(first);
    // No cell means the first row is scrolled out of sight, so there is nothing to fade and a
    // reload brings the row count up to date.
    if (!cell) {
        tableView_->reloadData();
        return;
    }
    // A guide in the first row shows that the update row has already gone; deleting here would
    // take a guide's row instead.
    if (std::dynamic_pointer_cast<VXRBookListCell>(cell)) return;
    tableView_->beginUpdates();
    tableView_->deleteRowsAtIndexPaths({first}, orv::UITableViewRowAnimation::Fade);
    tableView_->endUpdates();
}

// Makes the screen available through the class registry; its "init" operation ignores the
// arguments passed to it, as this screen needs none.
void VXRMyDownloadViewController::registerScreen() {
    orv::registerClass<VXRMyDownloadViewController>();
    orv::defineInstanceOperation<VXRMyDownloadViewController, app::VXRInitOperation>(
        "init", [](VXRMyDownloadViewController& self, app::VXRInitArguments) -> std::shared_ptr<orv::Object> {
            return self.init();
        });
}

}  // namespace orv::guides
