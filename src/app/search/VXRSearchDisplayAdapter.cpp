/*
 * One object serves here as search controller, search delegate, data source and delegate of two
 * tables, and observer of two list models. Nearly every table callback branches first on
 * searchStatus_, so changing that field and reloading is what switches the screen between history,
 * suggestions and results. Model answers arrive in requestFinishedForTask, collect in mddArray_
 * and noteArray_, and reach the screen only once updateTableDataForRefresh has copied them into
 * tableData_. Suggestions take a shorter path, from doSuggestForText to searchRequestComplete and
 * suggestArray_. Row counts, cells, heights and taps are worked out separately from the same
 * state, so a change to one of them has to be matched in the others. An instance has to come from
 * initWithSearchBar, which runs setUp once a shared pointer owns it.
 */
#include "app/search/VXRSearchDisplayAdapter.h"

#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "sdk/engine/KSVDataIdentifier.h"
#include "sdk/engine/KSVHttpRequest.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/utils/KSVJson.h"
#include "store/db/CacheDB.h"
#include "store/items/MddItem.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/InstantModels.h"
#include "store/models/ListModels.h"
#include "views/UIViewAdditions.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRSearchMddCell.h"
#include "views/VXRTableStateCells.h"
#include "views/VXRUIStyleConfig.h"
#include "views/ValueAdditions.h"

namespace orv::app {

namespace {

constexpr const char* kMddCellId = "VXRSearchBookCell";
constexpr const char* kNoteCellId = "VXRMDDNotesCell";
constexpr const char* kSuggestCellId = "suggest_cell";
constexpr const char* kNoResultsText = "没有找到相关结果";
constexpr const char* kHistoryCellId = "history_cell";
constexpr const char* kHistoryClearCellId = "history_clear_cell";

// A negative row becomes SIZE_MAX, so the callers' single test "row < size" rejects it along with
// rows past the end.
size_t rowOf(const orv::NSIndexPath& path) { return path.row < 0 ? SIZE_MAX : static_cast<size_t>(path.row); }

// Makes a new cell both when the table has none to reuse and when the reused one is of another
// class, since the cast gives null in either case. The result is therefore never null.
std::shared_ptr<VXRSearchSuggestCell> dequeueSuggestCell(orv::UITableView& table, const std::string& identifier) {
    auto cell = std::dynamic_pointer_cast<VXRSearchSuggestCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = std::make_shared<VXRSearchSuggestCell>(orv::UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    }
    return cell;
}

}  // namespace

// ---- Companion views ---------------------------------------------------------------------------

VXRSearchSuggestCell::VXRSearchSuggestCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
    : orv::UITableViewCell(style, std::move(reuseIdentifier)) {
    titleLabel_ = std::make_shared<orv::UILabel>(orv::Rect{});
    titleLabel_->setFont(orv::UIFont::systemFontOfSize(16));
    // As tall as a line of the font, so that descenders ("g", "y") are not cut; centred where
    // a 17-point line at y 15 was.
    const double lineHeight = std::ceil(orv::TextLayout::sizeWithFont("Ag", titleLabel_->font()).height);
    // With a line height of 19 the top is 15 + (17 - 19) / 2 = 14, so the label covers 14 to 33,
    // one point more on each side than the 15 to 32 of a 17-point line.
    titleLabel_->setFrame(orv::makeRect(38, std::round(15 + (17 - lineHeight) / 2), 269, lineHeight));
    titleLabel_->setBackgroundColor(orv::UIColor::clearColor());
    titleLabel_->setTextColor(orv::UIColor::colorWithRGB(0x696969));
    contentView()->addSubview(titleLabel_);
    const double contentHeight = contentView()->bounds().size.height;
    sepLine_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("sep_line_horizontal.png"));
    // The line starts under the text at 38 and ends at 38 + 282 = 320. Its y comes from the
    // content height at construction and is not worked out again here when the cell is resized.
    sepLine_->setFrame(orv::makeRect(38, contentHeight - 1, 282, 1));
    contentView()->addSubview(sepLine_);
}

VXRSearchTableSectionHeaderView::VXRSearchTableSectionHeaderView(const orv::Rect& frame) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::whiteColor());
    sectionTitle_ = std::make_shared<orv::UILabel>(orv::makeRect(21, 19, 37, 20));
    sectionTitle_->setFont(orv::UIFont::systemFontOfSize(15));
    // Without a configured accent colour the label keeps its default text colour.
    if (auto accent = views::VXRUIStyleConfig::sharedInstance().colorFA9F00()) sectionTitle_->setTextColor(*accent);
    totalNumLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(65, 22, 200, 14));
    totalNumLabel_->setFont(orv::UIFont::systemFontOfSize(11));
    totalNumLabel_->setTextColor(orv::UIColor::colorWithRGB(0xC1C1C1));
    auto line = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("sep_line_horizontal"));
    line->setFrame(orv::makeRect(0, frame.size.height - 1, 320, 1));
    // The line is placed on the last point of the initial height, y 43 for a height of 44. The
    // flexible top margin keeps it at the bottom edge if the view's height changes later.
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(sectionTitle_);
    addSubview(totalNumLabel_);
    addSubview(line);
}

void VXRSearchTableSectionHeaderView::setTotalNum(int32_t total) {
    ORV_DCHECK_MAIN_THREAD();
    totalNum_ = total;
    totalNumLabel_->setText(std::to_string(total));
}

// ---- Creation and destruction -----------------------------------------------------------------

std::shared_ptr<VXRSearchDisplayAdapter> VXRSearchDisplayAdapter::initWithSearchBar(
    const std::shared_ptr<orv::UISearchBar>& searchBar, const std::shared_ptr<orv::UIViewController>& contents) {
    // The order matters: setUp calls shared_from_this, which needs an owning shared pointer and so
    // cannot run in the constructor, and it uses the results table, so the base class is
    // initialised first.
    auto adapter = std::make_shared<VXRSearchDisplayAdapter>();
    adapter->orv::UISearchDisplayController::initWithSearchBar(searchBar, contents);
    adapter->setUp();
    return adapter;
}

void VXRSearchDisplayAdapter::setUp() {
    auto self = std::static_pointer_cast<VXRSearchDisplayAdapter>(shared_from_this());
    // The adapter owns the history table and hands itself out as weak pointers here and below, so
    // these registrations do not form an ownership cycle that would keep it alive.
    setDelegate(std::weak_ptr<orv::UISearchDisplayDelegate>(self));
    setSearchResultsDataSource(std::weak_ptr<orv::UITableViewDataSource>(self));
    setSearchResultsDelegate(std::weak_ptr<orv::UITableViewDelegate>(self));
    searchStatus_ = kHistory;
    searchResultsTableView()->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);

    historyTableview_ = std::make_shared<orv::UITableView>(orv::Rect{}, orv::UITableViewStyle::Plain);
    historyTableview_->setBackgroundColor(orv::UIColor::whiteColor());
    historyTableview_->setDelegate(std::weak_ptr<orv::UITableViewDelegate>(self));
    historyTableview_->setDataSource(std::weak_ptr<orv::UITableViewDataSource>(self));
    // Hidden and without a parent view until showHistory gives it a frame and a container.
    historyTableview_->setHidden(true);
    historyTableview_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    historyTableview_->setAccessibilityLabel("历史记录");

    using views::VXRFloatSectioinHeaderView;
    historySectionView_ = VXRFloatSectioinHeaderView::initWithIcon("icon_search_history.png", "历史记录");
    mddSectionView_ = VXRFloatSectioinHeaderView::initWithIcon("icon_search_mdd.png", "目的地");
    noteSectionView_ = VXRFloatSectioinHeaderView::initWithIcon("icon_search_vote.png", "游记");
    suggestSectionView_ = VXRFloatSectioinHeaderView::initWithIcon("icon_search_suggest.png", "猜你想搜");

    searchMddModel_ = store::ListMddModel::managedModelInstance();
    searchNoteModel_ = store::ListTravelNoteModel::managedModelInstance();
    // The more cell and the empty cell are single instances kept by the adapter, not taken from a
    // reuse queue. scrollViewDidEndDecelerating depends on this, as it asks this very cell where
    // it is, and the empty cell serves both the search and the suggestion modes.
    getMoreCell_ = std::make_shared<views::VXRTableMoreCell>(orv::UITableViewCellStyle::Default, "VXRTableMoreCell");
    emptyCell_ = std::make_shared<views::VXRTableEmptyCell>(orv::UITableViewCellStyle::Default, "VXRTableEmptyCell");
    emptyCell_->setEmptyImage(orv::UIImage::imageNamed("empty_search"));

    // Both models report to the same observer method, which tells them apart by the category name
    // of the task.
    auto observer = std::static_pointer_cast<sdk::KSVDataObserver>(self);
    store::ListMddModel::addDataObserverForCategory(observer, store::ListMddModel::categoryName());
    store::ListTravelNoteModel::addDataObserverForCategory(observer, store::ListTravelNoteModel::categoryName());
    mddArray_.clear();
    noteArray_.clear();
}

VXRSearchDisplayAdapter::~VXRSearchDisplayAdapter() {
    // Scheduled steps and observer entries are keyed by this raw pointer, so both are removed
    // before the object goes.
    orv::RunLoop::main().cancelTarget(this);
    sdk::KSVDataModel::removeDataObserver(this);
    if (curSuggestionRequest_) curSuggestionRequest_->cancel();
}

// The step holds only a weak pointer, so it does not prolong the adapter's life while waiting;
// once locked, the adapter stays alive until the step returns. Passing this as the target is what
// lets cancelScheduledSteps find the step.
void VXRSearchDisplayAdapter::schedule(std::function<void(VXRSearchDisplayAdapter&)> step) {
    std::weak_ptr<VXRSearchDisplayAdapter> weak = std::static_pointer_cast<VXRSearchDisplayAdapter>(shared_from_this());
    orv::RunLoop::main().postDelayed(
        0,
        [weak, step = std::move(step)] {
            if (auto self = weak.lock()) step(*self);
        },
        this);
}

// Cancels by target, so it drops whatever is still waiting: a suggestion step, but also a request
// for more notes scheduled by scrollViewDidEndDecelerating.
void VXRSearchDisplayAdapter::cancelScheduledSteps() { orv::RunLoop::main().cancelTarget(this); }

// ---- Steps -------------------------------------------------------------------------------------

void VXRSearchDisplayAdapter::doSuggestForText(const std::string& text) {
    // Also serves as the retry after a failure. suggestArray_ is left alone, so the suggestions of
    // the previous text stay in the table until the new answer replaces them.
    ORV_DCHECK_MAIN_THREAD();
    cancelScheduledSteps();
    const std::string keyword = views::trimString(text);
    searchStatus_ = kSuggest;
    // Has to come before suggestLoading_ is set below, because it clears that flag.
    cancelAllRequest();
    suggestKey_ = keyword;
    suggestFailed_ = false;
    // The flags are settled before the reload, as showsSuggestStateRow reads them to choose
    // between the state row and the list. A blank keyword starts no request, so nothing is marked
    // as loading.
    suggestLoading_ = !keyword.empty();
    searchResultsTableView()->reloadData();
    if (keyword.empty()) return;
    // The request may outlive the adapter, so its callback takes a weak pointer and does nothing
    // once the adapter is gone.
    std::weak_ptr<VXRSearchDisplayAdapter> weak = std::static_pointer_cast<VXRSearchDisplayAdapter>(shared_from_this());
    auto request = store::InstantBookModel::requestSearchBookSuggestion(
        keyword, [weak](const std::shared_ptr<sdk::KSVJson>&, const std::optional<std::vector<std::string>>& suggestions,
                        const orv::ErrorPtr& error) {
            if (auto self = weak.lock()) self->searchRequestComplete(error, suggestions);
        });
    // A request refused at once has answered already.
    if (suggestLoading_) curSuggestionRequest_ = std::move(request);
}

void VXRSearchDisplayAdapter::searchRequestComplete(const orv::ErrorPtr& error,
                                                    const std::optional<std::vector<std::string>>& resultData) {
    ORV_DCHECK_MAIN_THREAD();
    curSuggestionRequest_ = nullptr;
    suggestLoading_ = false;
    if (error) {
        // The suggestions of an earlier answer stay; without any the failure says so.
        suggestFailed_ = true;
        suggestFailureTip_ = orv::views::failureTipOf(error);
    } else {
        // A missing list without an error counts as an empty answer. suggestArray_ then holds an
        // empty vector, which together with both flags being false gives a table of no rows.
        suggestArray_ = resultData.value_or(std::vector<std::string>{});
    }
    searchResultsTableView()->reloadData();
}

bool VXRSearchDisplayAdapter::showsSuggestStateRow() const {
    // The row count, cell, height and tap handler all ask this method, which keeps them in
    // agreement. Three older suggestions with a request running give false and three rows; no
    // suggestions with a request running give true and one row; an empty answer gives false and no
    // rows.
    return (!suggestArray_ || suggestArray_->empty()) && (suggestLoading_ || suggestFailed_);
}

void VXRSearchDisplayAdapter::doSearchForText(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    // A suggestion step still waiting would set searchStatus_ back to kSuggest after the search
    // had begun, so it is dropped first, even when the text turns out to be empty.
    cancelScheduledSteps();
    if (text.empty()) return;
    if (auto window = searchBar() ? searchBar()->window() : nullptr) orv::endEditing(*window, true);
    VXRClickHelper::event_search_at_trigger(clickTrigger_, text);
    store::VXRUserDefaults::saveHistoryKeyword(text);
    // The key is set before any request, since the arguments of both requests and the check on
    // their answers are built from it. The old results are emptied before the reload so that they
    // do not stand under the new keyword.
    searchKey_ = text;
    searchStatus_ = kSearch;
    cleanSearchState();
    updateTableDataForRefresh(true);
    startSearchMdds();
}

void VXRSearchDisplayAdapter::startSearchMdds() {
    ORV_DCHECK_MAIN_THREAD();
    currentSearchTask_ = searchMddModel_->requestRefresh(searchMddModel_->argParamsOfSearch(searchKey_));
    // Stays true across both requests of a search: startSearchNotes does not touch it, and it is
    // cleared when the notes of the current keyword answer. Without a task there is nothing to
    // wait for.
    searchRequestLoading_ = currentSearchTask_ != nullptr;
}

void VXRSearchDisplayAdapter::startSearchNotes() {
    ORV_DCHECK_MAIN_THREAD();
    // Uses the searchKey_ of this moment, which is the keyword whose destinations have just been
    // accepted.
    currentSearchTask_ = searchNoteModel_->requestRefresh(searchNoteModel_->argParamsOfSearch(searchKey_));
}

void VXRSearchDisplayAdapter::startSearchMoreNotes() {
    ORV_DCHECK_MAIN_THREAD();
    // Asks for the next page under the same search arguments; its answer is not a refresh, so
    // requestFinishedForTask appends it to noteArray_.
    currentSearchTask_ = searchNoteModel_->requestGetMore(searchNoteModel_->argParamsOfSearch(searchKey_));
}

void VXRSearchDisplayAdapter::cleanSearchState() {
    ORV_DCHECK_MAIN_THREAD();
    // searchKey_ is kept, which lets the retry in selectSearchRow search the same words again.
    // With noteTotalNum_ at 0, hasMoreNote is false until a new total arrives.
    searchFailed_ = false;
    mddArray_.clear();
    noteArray_.clear();
    tableData_.clear();
    noteTotalNum_ = 0;
}

bool VXRSearchDisplayAdapter::hasMoreNote() const {
    ORV_DCHECK_MAIN_THREAD();
    // With 20 notes loaded of a total of 45 there are more; at 45 of 45, or with a total of 0,
    // there are none. The cast keeps the comparison signed: against an unsigned size a negative
    // total would turn into a huge number and read as more.
    return static_cast<int64_t>(noteArray_.size()) < noteTotalNum_;
}

void VXRSearchDisplayAdapter::updateTableDataForRefresh(bool scrollToTop) {
    ORV_DCHECK_MAIN_THREAD();
    // Empty groups get no section, so a section's index does not tell its kind: with no
    // destinations the notes are section 0 with type 1. The sections hold copies of the arrays, so
    // a change to mddArray_ or noteArray_ stays invisible until this method runs again.
    tableData_.clear();
    if (!mddArray_.empty()) tableData_.push_back(Section{0, mddArray_});
    if (!noteArray_.empty()) tableData_.push_back(Section{1, noteArray_});
    const auto& table = searchResultsTableView();
    table->reloadData();
    // The top of the list lies at minus the inset: with a top inset of 64 the offset is -64, where
    // 0 would leave the first 64 points of content under the inset.
    if (scrollToTop) table->setContentOffset(orv::Point{0, -table->contentInset().top});
}

std::shared_ptr<orv::UIView> VXRSearchDisplayAdapter::findSuperView() const {
    ORV_DCHECK_MAIN_THREAD();
    // Gives the parent of the bar's parent, or null when the bar or either level is absent.
    auto parent = searchBar() ? searchBar()->superview() : nullptr;
    return parent ? parent->superview() : nullptr;
}

void VXRSearchDisplayAdapter::showHistory() {
    ORV_DCHECK_MAIN_THREAD();
    auto container = findSuperView();
    // A container also proves that there is a bar, since findSuperView gives null without one; the
    // next line relies on that.
    if (!container) return;
    const orv::Rect bar = searchBar()->convertRectToView(searchBar()->bounds(), container.get());
    // The table fills the container from the bar's lower edge down. A bar at y 20 and 44 high
    // gives y 64, and in a container 568 high the table is 504 high.
    const double y = std::trunc(bar.origin.y + bar.size.height);
    historyTableview_->setFrame(orv::makeRect(0, y, 320, container->bounds().size.height - y));
    container->addSubview(historyTableview_);
    historyTableview_->setHidden(false);
    // Read afresh at each showing, so that keywords saved by doSearchForText since the last one
    // are listed.
    historyArray_ = store::VXRUserDefaults::listHistoryKeyword();
    historyTableview_->reloadData();
}

void VXRSearchDisplayAdapter::hideHistory() {
    ORV_DCHECK_MAIN_THREAD();
    historyTableview_->setHidden(true);
    historyTableview_->removeFromSuperview();
}

void VXRSearchDisplayAdapter::cancelAllRequest() {
    ORV_DCHECK_MAIN_THREAD();
    // Despite the name, only the suggestion request is cancelled. Search requests run on, and
    // requestFinishedForTask decides by data identifier whether their answers still count.
    if (curSuggestionRequest_) curSuggestionRequest_->cancel();
    curSuggestionRequest_ = nullptr;
    suggestLoading_ = false;
}

void VXRSearchDisplayAdapter::clearHistoryClick() {
    ORV_DCHECK_MAIN_THREAD();
    // Reported before the clearing, while the array still has the number of keywords being
    // removed.
    VXRClickHelper::event_clear_search_history_at_trigger(clickTrigger_,
                                                               static_cast<int32_t>(historyArray_.size()));
    store::VXRUserDefaults::clearHistoryKeyword();
    historyArray_.clear();
    historyTableview_->reloadData();
}

void VXRSearchDisplayAdapter::searchPicked(const std::string& keyword) {
    if (const auto& bar = searchBar()) {
        bar->setText(keyword);
        // As typing would: the platform hears of the new text (and shows its table).
        searchBarTextDidChange(*bar, keyword);
    }
    // Has to follow the text change: a suggestion step scheduled by that change is cancelled at
    // the start of doSearchForText and so cannot replace the results.
    doSearchForText(keyword);
}

// ---- Results ------------------------------------------------------------------------------------

void VXRSearchDisplayAdapter::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                                     const std::shared_ptr<sdk::KSVDataModel>&,
                                                     const std::string& dataId, int32_t,
                                                     const sdk::KSVItemArray& itemArray, bool success,
                                                     const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // Holds the adapter until the method returns, even if something called from here lets go of
    // the last outside reference.
    auto keep = shared_from_this();
    const auto identifier = task ? task->dataIdentifier() : nullptr;
    // Without a task or an identifier the category is empty, so neither branch below is taken.
    const std::string category = identifier ? identifier->dataCategoryName() : std::string();
    // Request type 0 is a refresh, the first page of a search; other types are treated as further
    // pages.
    const bool refresh = task && task->dataRequestType() == 0;
    if (category == store::ListTravelNoteModel::categoryName()) {
        // Only the current keyword's notes: an older search answering late is dropped here.
        if (dataId == searchNoteModel_->dataIdOfSearch(searchKey_)) {
            // Only a failed first page counts as a failed search. When a further page fails, the
            // notes already loaded and the total stay as they are.
            if (!success && refresh) {
                searchFailed_ = true;
                searchFailureTip_ = orv::views::failureTipOf(error);
            }
            if (success) {
                if (refresh) {
                    auto json = searchNoteModel_->jsonDataForDataId(dataId);
                    // The total comes from the model's stored answer, as itemArray holds just one
                    // page. A missing answer counts as 0, which also removes the more row.
                    noteTotalNum_ = json ? json->intValueForKey("total") : 0;
                    noteArray_ = itemArray;
                } else {
                    noteArray_.insert(noteArray_.end(), itemArray.begin(), itemArray.end());
                    // A further page keeps the scroll position, so the new notes appear below the
                    // ones being read.
                    updateTableDataForRefresh(false);
                }
            }
            // Runs on failure too, because this is also what brings the destinations on screen. If
            // destinations were found and the notes failed, tableData_ is not empty, so the list
            // shows and not the failure row.
            if (refresh) updateTableDataForRefresh(true);
            searchRequestLoading_ = false;
        }
    } else if (category == store::ListMddModel::categoryName()) {
        if (dataId == searchMddModel_->dataIdOfSearch(searchKey_)) {
            // A refresh is the whole first page: it replaces, so that a second answer for the
            // same keyword (another screen searching it too) does not show it twice.
            if (success) {
                if (refresh) mddArray_.clear();
                mddArray_.insert(mddArray_.end(), itemArray.begin(), itemArray.end());
            } else if (refresh) {
                // The search goes on after this failure. If the notes then bring results, the list
                // is shown; if they bring none, the empty row reports the failure kept here.
                searchFailed_ = true;
                searchFailureTip_ = orv::views::failureTipOf(error);
            }
            // Asked for whether or not the destinations succeeded. The table is not rebuilt at
            // this point; the destinations just stored wait for the notes' answer.
            startSearchNotes();
        }
    }
    currentSearchTask_ = nullptr;
}

// ---- Tables -------------------------------------------------------------------------------------

int64_t VXRSearchDisplayAdapter::numberOfSectionsInTableView(orv::UITableView& tableView) {
    ORV_DCHECK_MAIN_THREAD();
    (void)tableView;
    // At least one section even without results, so that the loading, empty or failure row has a
    // place.
    if (searchStatus_ == kSearch) return std::max<int64_t>(1, static_cast<int64_t>(tableData_.size()));
    return 1;
}

int64_t VXRSearchDisplayAdapter::tableViewNumberOfRowsInSection(orv::UITableView& tableView, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    switch (searchStatus_) {
    case kSearch: {
        if (tableData_.empty()) return 1;
        if (section < 0 || static_cast<size_t>(section) >= tableData_.size()) return 0;
        const auto& s = tableData_[static_cast<size_t>(section)];
        // The notes section gets one extra row while more can be loaded: 20 notes of 45 give 21
        // rows. Cell, height and tap code recognise that row by its index being equal to the
        // number of notes.
        return static_cast<int64_t>(s.data.size()) + (s.type == 1 && hasMoreNote() ? 1 : 0);
    }
    case kSuggest:
        if (showsSuggestStateRow()) return 1;
        return suggestArray_ ? static_cast<int64_t>(suggestArray_->size()) : 0;
    default:
        // In history mode the results table may ask as well; it is given no rows.
        if (!isHistoryTable(tableView)) return 0;
        // The clearing row comes after the keywords, so three keywords make four rows, and an
        // empty history has no such row.
        return static_cast<int64_t>(historyArray_.size()) + (historyArray_.empty() ? 0 : 1);
    }
}

std::shared_ptr<orv::UITableViewCell> VXRSearchDisplayAdapter::tableViewCellForRowAtIndexPath(
    orv::UITableView& tableView, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    switch (searchStatus_) {
    case kSearch: return searchCell(tableView, indexPath);
    case kSuggest: return suggestCell(tableView, indexPath);
    default:
        // The platform asks for a cell of every row it counts; a stray table counts none.
        return isHistoryTable(tableView) ? historyCell(tableView, indexPath)
                                         : std::make_shared<orv::UITableViewCell>();
    }
}

std::shared_ptr<orv::UITableViewCell> VXRSearchDisplayAdapter::searchCell(orv::UITableView& tableView,
                                                                          const orv::NSIndexPath& path) {
    if (tableData_.empty()) {
        const bool failed = !searchRequestLoading_ && searchFailed_;
        // State 0 stands for loading, 2 for failure and 1 for an answer without results. Loading
        // wins over a failure, so a failure of the destinations does not show while the notes are
        // still awaited.
        emptyCell_->setState(searchRequestLoading_ ? 0 : (failed ? 2 : 1));
        // An answer without results says so; a failure says its own words.
        emptyCell_->setEmptyText(failed ? searchFailureTip_ : std::string(kNoResultsText));
        emptyCell_->setNeedsLayout();
        return emptyCell_;
    }
    // The checked access throws for a section outside tableData_, so paths have to match the
    // counts last given to the table.
    const auto& section = tableData_.at(static_cast<size_t>(path.section));
    const size_t row = rowOf(path);
    if (section.type == 0) {
        auto cell = std::dynamic_pointer_cast<views::VXRSearchMddCell>(tableView.dequeueReusableCellWithIdentifier(kMddCellId));
        if (!cell) cell = std::make_shared<views::VXRSearchMddCell>(orv::UITableViewCellStyle::Default, kMddCellId);
        cell->setMddItem(std::dynamic_pointer_cast<store::MddItem>(section.data.at(row)));
        cell->sepLineView()->setHidden(row + 1 == section.data.size());
        return cell;
    }
    // Destinations have returned above, so only the notes section gets here, and a row past its
    // data is the more row.
    if (row >= section.data.size()) {
        getMoreCell_->setInfoText("查看更多", 1);
        return getMoreCell_;
    }
    auto cell = std::dynamic_pointer_cast<views::VXRMDDNotesCell>(tableView.dequeueReusableCellWithIdentifier(kNoteCellId));
    if (!cell) {
        cell = std::make_shared<views::VXRMDDNotesCell>(orv::UITableViewCellStyle::Default, kNoteCellId);
        // Set once, when the cell is made: a reused cell comes from this same table's queue.
        cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(tableView.shared_from_this()));
    }
    cell->setItem(std::dynamic_pointer_cast<store::TravelNoteItem>(section.data.at(row)));
    return cell;
}

std::shared_ptr<orv::UITableViewCell> VXRSearchDisplayAdapter::suggestCell(orv::UITableView& tableView,
                                                                           const orv::NSIndexPath& path) {
    // The same cell instance as in searchCell, so state and text are both set again whatever the
    // other mode left in it.
    if (showsSuggestStateRow()) {
        emptyCell_->setState(suggestLoading_ ? 0 : 2);
        emptyCell_->setEmptyText(suggestLoading_ ? std::nullopt : std::optional<std::string>(suggestFailureTip_));
        emptyCell_->setNeedsLayout();
        return emptyCell_;
    }
    auto cell = dequeueSuggestCell(tableView, kSuggestCellId);
    const size_t row = rowOf(path);
    const size_t count = suggestArray_ ? suggestArray_->size() : 0;
    // The check covers a table asking for a row that the current suggestions no longer have; it
    // gets an empty title.
    cell->titleLabel()->setText(row < count ? (*suggestArray_)[row] : "");
    cell->sepLine()->setHidden(row + 1 == count);
    return cell;
}

std::shared_ptr<orv::UITableViewCell> VXRSearchDisplayAdapter::historyCell(orv::UITableView& tableView,
                                                                           const orv::NSIndexPath& path) {
    const size_t row = rowOf(path);
    // Rows below the number of keywords are keywords; the one after them is the clearing row built
    // further down.
    if (row < historyArray_.size()) {
        auto cell = dequeueSuggestCell(tableView, kHistoryCellId);
        cell->titleLabel()->setText(historyArray_[row]);
        cell->sepLine()->setHidden(row + 1 == historyArray_.size());
        return cell;
    }
    // A reused clearing cell already has its button and target, so returning it as it is avoids
    // adding a second button.
    if (auto cell = tableView.dequeueReusableCellWithIdentifier(kHistoryClearCellId)) return cell;
    auto cell = std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, kHistoryClearCellId);
    cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    // Centred in a row 320 wide: 52 + 216 + 52.
    auto button = std::make_shared<orv::UIButton>(orv::makeRect(52, 23, 216, 30));
    button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(15));
    button->setTitle("清除历史记录", orv::UIControlStateNormal);
    button->setTitleColor(orv::UIColor::colorWithRGB(0xA4A4A4), orv::UIControlStateNormal);
    button->setBackgroundColor(orv::UIColor::colorWithRGB(0xE5E5E5));
    button->layer()->setCornerRadius(4);
    auto self = std::static_pointer_cast<VXRSearchDisplayAdapter>(shared_from_this());
    button->addTarget(self, &VXRSearchDisplayAdapter::clearHistoryClick, orv::UIControlEventTouchUpInside);
    cell->contentView()->addSubview(button);
    return cell;
}

double VXRSearchDisplayAdapter::tableViewHeightForRowAtIndexPath(orv::UITableView& tableView,
                                                                 const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    switch (searchStatus_) {
    case kSearch: {
        // The single loading, empty or failure row takes the whole height of the table.
        if (tableData_.empty()) return tableView.frame().size.height;
        const auto& section = tableData_.at(static_cast<size_t>(indexPath.section));
        if (section.type == 0) return kMddRowHeight;
        // Follows the row count: an index past the notes is the more row, which is lower than a
        // note row.
        return rowOf(indexPath) < section.data.size() ? kNoteRowHeight : kMoreRowHeight;
    }
    case kSuggest: return showsSuggestStateRow() ? kSuggestStateRowHeight : kSuggestRowHeight;
    default:
        if (!isHistoryTable(tableView)) return 10;
        return rowOf(indexPath) < historyArray_.size() ? kSuggestRowHeight : kClearRowHeight;
    }
}

double VXRSearchDisplayAdapter::tableViewHeightForHeaderInSection(orv::UITableView& tableView, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    switch (searchStatus_) {
    case kSearch: return tableData_.empty() ? 0 : kHeaderHeight;
    // No header above the loading or failure row, which appears only when there are no
    // suggestions.
    case kSuggest: return suggestArray_ && !suggestArray_->empty() ? kHeaderHeight : 0;
    default: return isHistoryTable(tableView) ? kHeaderHeight : 10;
    }
}

std::shared_ptr<orv::UIView> VXRSearchDisplayAdapter::tableViewViewForHeaderInSection(orv::UITableView& tableView,
                                                                                    int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    switch (searchStatus_) {
    case kSearch:
        // Also covers a search without results: section 0 is then out of range, and the null view
        // agrees with the height of 0.
        if (section < 0 || static_cast<size_t>(section) >= tableData_.size()) return nullptr;
        return tableData_[static_cast<size_t>(section)].type == 0 ? mddSectionView_ : noteSectionView_;
    case kSuggest: return suggestSectionView_;
    default: return isHistoryTable(tableView) ? historySectionView_ : nullptr;
    }
}

void VXRSearchDisplayAdapter::tableViewDidSelectRowAtIndexPath(orv::UITableView& tableView,
                                                               const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    const size_t row = rowOf(indexPath);
    switch (searchStatus_) {
    case kSearch:
        tableView.deselectRowAtIndexPath(indexPath, true);
        selectSearchRow(indexPath);
        return;
    case kSuggest:
        if (showsSuggestStateRow()) {
            // The failure row asks again for the same words.
            if (suggestFailed_) doSuggestForText(suggestKey_);
            return;
        }
        if (suggestArray_ && row < suggestArray_->size()) searchPicked((*suggestArray_)[row]);
        return;
    default:
        // The clearing row fails this check, so a tap beside its button does nothing.
        if (isHistoryTable(tableView) && row < historyArray_.size()) searchPicked(historyArray_[row]);
    }
}

void VXRSearchDisplayAdapter::selectSearchRow(const orv::NSIndexPath& path) {
    if (tableData_.empty() && searchFailed_ && !searchRequestLoading_) {
        // The failure row asks again for the same words.
        cleanSearchState();
        // Set before the reload so that the emptied table shows its loading row; startSearchMdds
        // then sets it again according to whether a task was made. This path goes round
        // doSearchForText, so a retry is neither counted as a new search nor saved to the history
        // again.
        searchRequestLoading_ = true;
        updateTableDataForRefresh(true);
        startSearchMdds();
        return;
    }
    // A tap on the loading row or the no-results row ends here.
    if (tableData_.empty() || path.section < 0 || static_cast<size_t>(path.section) >= tableData_.size()) return;
    const auto& section = tableData_[static_cast<size_t>(path.section)];
    const size_t row = rowOf(path);
    if (row >= section.data.size()) return;  // the more row: more notes come by scrolling
    // Locked once and held, so the screen cannot go away between the check and the call.
    auto delegate = innerDelegate();
    if (!delegate) return;
    if (section.type == 0)
        delegate->searchDisplayControllerDidSelectedMddItem(*this, std::dynamic_pointer_cast<store::MddItem>(section.data[row]));
    else
        delegate->searchDisplayControllerDidSelectedNoteItem(
            *this, std::dynamic_pointer_cast<store::TravelNoteItem>(section.data[row]));
}

void VXRSearchDisplayAdapter::scrollViewDidScroll(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    // The adapter is the delegate of both tables; scrolling the history puts the keyboard away,
    // while scrolling the results leaves it alone.
    if (&scrollView == historyTableview_.get() && searchBar()) searchBar()->resignFirstResponder();
}

void VXRSearchDisplayAdapter::scrollViewDidEndDecelerating(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    // The more cell has a parent only after a table has put it on screen; without one its frame
    // says nothing about the scroll position.
    if (!getMoreCell_->superview()) return;
    const orv::Rect more = getMoreCell_->frame();
    // The height of the more row that has come above the table's lower edge. With offset 500,
    // table height 460 and the row at 920, 40 points show; that exceeds 0.8 * 45 = 36, so the next
    // page is asked for.
    const double shown = scrollView.contentOffset().y + scrollView.frame().size.height - more.origin.y;
    if (shown > 0.8 * more.size.height) schedule([](VXRSearchDisplayAdapter& self) { self.startSearchMoreNotes(); });
}

// ---- The platform controller's hooks -------------------------------------------------------------

void VXRSearchDisplayAdapter::searchDisplayControllerWillBeginSearch(orv::UISearchDisplayController&) {
    ORV_DCHECK_MAIN_THREAD();
    // The screen is told before the state is reset, so in this hook it can still read the mode and
    // suggestions from before.
    if (auto d = innerDelegate()) d->searchDisplayControllerWillBeginSearch(*this);
    searchStatus_ = kHistory;
    suggestArray_.reset();
    suggestFailed_ = false;
}

void VXRSearchDisplayAdapter::searchDisplayControllerDidBeginSearch(orv::UISearchDisplayController&) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = innerDelegate()) d->searchDisplayControllerDidBeginSearch(*this);
    // Comes after the screen's own hook, so the table is placed by wherever the bar stands once
    // that hook has run.
    showHistory();
}

void VXRSearchDisplayAdapter::searchDisplayControllerWillEndSearch(orv::UISearchDisplayController&) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = innerDelegate()) d->searchDisplayControllerWillEndSearch(*this);
    hideHistory();
    cancelAllRequest();
}

void VXRSearchDisplayAdapter::searchDisplayControllerDidEndSearch(orv::UISearchDisplayController&) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = innerDelegate()) d->searchDisplayControllerDidEndSearch(*this);
    searchStatus_ = kHistory;
    suggestArray_.reset();
    suggestFailed_ = false;
}

bool VXRSearchDisplayAdapter::searchDisplayControllerShouldReloadTableForSearchString(
    orv::UISearchDisplayController&, const std::string& searchString) {
    ORV_DCHECK_MAIN_THREAD();
    if (!views::trimString(searchString).empty()) {
        // Only the latest text's step runs: a step still scheduled for the text before it
        // would ask for a keyword no longer in the bar.
        cancelScheduledSteps();
        // The text is copied into the step, since the reference belongs to the caller and may be
        // gone by the time the step runs.
        schedule([text = searchString](VXRSearchDisplayAdapter& self) { self.doSuggestForText(text); });
        return true;
    }
    // A step still scheduled for text typed in this same pass would bring the suggestions of a
    // text no longer in the bar back over the history.
    cancelScheduledSteps();
    searchStatus_ = kHistory;
    historyTableview_->reloadData();
    suggestArray_.reset();
    suggestFailed_ = false;
    return false;
}

void VXRSearchDisplayAdapter::searchDisplayControllerWillShowSearchResultsTableView(orv::UISearchDisplayController&,
                                                                                   orv::UITableView&) {
    ORV_DCHECK_MAIN_THREAD();
    hideHistory();
}

void VXRSearchDisplayAdapter::searchDisplayControllerWillHideSearchResultsTableView(orv::UISearchDisplayController&,
                                                                                   orv::UITableView&) {
    ORV_DCHECK_MAIN_THREAD();
    // The results table can also be hidden because the search is over; the history comes back only
    // while the search is active.
    if (isActive()) showHistory();
}

void VXRSearchDisplayAdapter::searchBarSearchButtonClicked(orv::UISearchBar& searchBar) {
    ORV_DCHECK_MAIN_THREAD();
    // A bar with only blanks gives an empty string, for which doSearchForText cancels waiting
    // steps and starts no search.
    doSearchForText(views::trimString(searchBar.text()));
}

void VXRSearchDisplayAdapter::searchBarCancelButtonClicked(orv::UISearchBar&) {
    ORV_DCHECK_MAIN_THREAD();
    hideHistory();
    bool animated = true;
    if (auto d = innerDelegate())
        if (auto answer = d->shouldSearchDisplayControllerCancelAnimated(*this)) animated = *answer;
    setActive(false, animated);
}

}  // namespace orv::app
