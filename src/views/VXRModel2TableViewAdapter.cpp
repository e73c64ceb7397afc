/*
 * Feeds a table from a model and runs the model's refresh and "more" requests. Binding copies the
 * model's items into listData_, registers the adapter as the table's delegate and data source and
 * as an observer of the model's class, and queues the first scroll or refresh. Pulls, taps and
 * scrolling to the end start requests, with currentOperationTask_ holding the one that runs.
 * Answers arrive in requestFinishedForTask, which settles the loading and error flags before the
 * handlers rebuild the list and reload, because row counts and cells are worked out from those
 * flags. Subclasses supply the request parameters and the item rows.
 */
#include "views/VXRModel2TableViewAdapter.h"

#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIViewController.h"
#include "sdk/engine/KSVHttpTask.h"
#include "store/models/VXRBaseModel.h"
#include "views/UIViewAdditions.h"
#include "views/VXRTableStateCells.h"

namespace orv::views {

namespace {

constexpr const char* kMoreText = "查看更多";
constexpr const char* kMoreLoadingText = "正在加载更多...";
constexpr const char* kMoreFailedText = "加载更多失败，点击查看更多";
// What an empty answer says under the list's picture, unless the list names its own words.
constexpr const char* kEmptyListText = "暂无内容";
// How far triggerRefresh pulls the table: past the header's trigger point.
constexpr double kTriggerPull = 65;
// The share of the more row that must be in view when the table comes to rest.
constexpr double kGetMoreVisibleShare = 0.8;

}  // namespace

// ---- VXRModelOperation ----------------------------------------------------------------------

std::shared_ptr<VXRModelOperation> VXRModelOperation::modelOperationType(int32_t type, const std::string& uuid) {
    return std::make_shared<VXRModelOperation>(type, uuid);
}
std::shared_ptr<VXRModelOperation> VXRModelOperation::refreshOperationRequest(const std::string& uuid) {
    return modelOperationType(0, uuid);
}
std::shared_ptr<VXRModelOperation> VXRModelOperation::getMoreOperationRequest(const std::string& uuid) {
    return modelOperationType(1, uuid);
}

// ---- Life ----------------------------------------------------------------------------------

VXRModel2TableViewAdapter::VXRModel2TableViewAdapter()
    : getMoreCell_(std::make_shared<VXRTableMoreCell>(orv::UITableViewCellStyle::Default, "VXRTableMoreCell")),
      emptyCell_(std::make_shared<VXRTableEmptyCell>(orv::UITableViewCellStyle::Default, "VXRTableEmptyCell")) {
    // The empty and "more" cells are made once and belong to the adapter, not to the table's reuse
    // queue; taps are recognised by comparing against these very objects.
    emptyCell_->setEmptyImage(orv::UIImage::imageNamed("re_load"));
    // An empty answer says so: a bare picture cannot be told from a list still on its way.
    emptyCell_->setEmptyText(std::string(kEmptyListText));
}

VXRModel2TableViewAdapter::~VXRModel2TableViewAdapter() {
    // The table and the header hold this adapter weakly: their references lapse by themselves.
    if (!observedCategory_.empty())
        orv::sdk::KSVDataModel::removeDataObserverForCategory(this, observedCategory_);
    if (currentOperationTask_) currentOperationTask_->cancel();
}

// Needs the adapter to be owned by a shared_ptr, so it cannot be used in the constructor or the
// destructor.
std::shared_ptr<VXRModel2TableViewAdapter> VXRModel2TableViewAdapter::self() {
    return std::static_pointer_cast<VXRModel2TableViewAdapter>(shared_from_this());
}

// ---- Binding --------------------------------------------------------------------------------

void VXRModel2TableViewAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& tableView,
                                              const std::shared_ptr<orv::store::VXRBaseModel>& model,
                                              const std::string& dataId, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    hasBinded_ = true;
    tableView_ = tableView;
    model_ = model;
    dataId_ = dataId;
    initOffsetY_ = offsetY;
    auto me = self();
    if (model_) {
        // The engine keeps one registration per observer and category, so a second bind is
        // not heard twice.
        if (!observedCategory_.empty() && observedCategory_ != model_->className())
            orv::sdk::KSVDataModel::removeDataObserverForCategory(this, observedCategory_);
        // Answers are observed by the model's class name, so they also come for other data ids;
        // requestFinishedForTask sorts those out.
        observedCategory_ = model_->className();
        orv::sdk::KSVDataModel::addDataObserverForCategory(me, observedCategory_);
    }
    // Without a table the bind ends here: the model is observed, but no list is built and no first
    // refresh is queued.
    if (!tableView_) return;
    while (auto old = tableView_->viewWithTag(kRefreshHeaderTag)) {
        // viewWithTag also looks at the receiver itself; without this exit a table carrying the
        // same tag would be found again and again. The loop clears headers that an earlier adapter
        // left on the table.
        if (old.get() == tableView_.get()) break;
        old->removeFromSuperview();
    }
    // The list must be ready before the table gets its data source and reloads, since every row
    // count comes from it.
    buildListData();
    tableView_->setDelegate(me);
    tableView_->setDataSource(me);
    if (supportPullRefreshHeader()) {
        // The header is made at the first bind and used again by later ones. If the registry knows
        // no class of the chosen name, the plain header stands in.
        if (!refreshHeaderView_) {
            const orv::Size size = tableView_->bounds().size;
            refreshHeaderView_ = orv::ClassRegistry::create<ZPRRefreshTableHeaderView>(classOfRefershTableHeaderView());
            if (!refreshHeaderView_) refreshHeaderView_ = std::make_shared<ZPRRefreshTableHeaderView>();
            // Sits directly above the content, as large as the table: for 320 x 480 it starts at y
            // -480 and comes into view only when pulled.
            refreshHeaderView_->initWithFrame(orv::makeRect(0, -size.height, size.width, size.height));
            refreshHeaderView_->setTag(kRefreshHeaderTag);
        }
        refreshHeaderView_->setDelegate(me);
        tableView_->addSubview(refreshHeaderView_);
    }
    // Weak, so that a queued task does not keep the adapter alive or run on one that has gone.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    orv::RunLoop::main().post([weak] {
        if (auto adapter = std::static_pointer_cast<VXRModel2TableViewAdapter>(weak.lock())) adapter->afterBind();
    });
    tableView_->reloadData();
}

void VXRModel2TableViewAdapter::afterBind() {
    if (!tableView_) return;
    // First match wins: an offset handed to the bind, then a refresh if the model asks for one,
    // then the top of the list. A restored offset therefore skips the initial refresh.
    if (initOffsetY_ != kNoOffset) {
        tableView_->setContentOffset(orv::Point{0, static_cast<double>(initOffsetY_)}, false);
    } else if (shouldModelInitRefresh()) {
        triggerRefresh();
    } else {
        auto context = contextViewController();
        const double top = context ? context->topLayoutGuide().length : 0;
        // Starts the content below the bars: a guide of 64 gives offset -64, and without a view
        // controller it is 0.
        tableView_->setContentOffset(orv::Point{0, -top}, false);
    }
}

int32_t VXRModel2TableViewAdapter::markedContentOffsetYOfTableView() const {
    ORV_DCHECK_MAIN_THREAD();
    // During a refresh the table may be held in its pulled position. The "no offset" value makes a
    // later bind choose by itself instead of restoring that.
    if (refreshLoading_) return kNoOffset;
    return tableView_ ? static_cast<int32_t>(tableView_->contentOffset().y) : 0;
}

std::string VXRModel2TableViewAdapter::classOfRefershTableHeaderView() {
    ORV_DCHECK_MAIN_THREAD();
    return shouldUseFestalRefreshHeader() ? "VXRFestivalRefreshHeaderView" : "ZPRRefreshTableHeaderView";
}

// ---- Requests -------------------------------------------------------------------------------

void VXRModel2TableViewAdapter::triggerRefresh() {
    ORV_DCHECK_MAIN_THREAD();
    if (refreshHeaderView_ && tableView_ && supportPullRefreshHeader()) {
        const double top = refreshHeaderView_->scrollViewInset().top;
        // Imitates a pull and its release: with a top inset of 64 the table goes to -129, then the
        // header is told that dragging ended, so that the request starts through
        // zprRefreshTableHeaderDidTriggerRefresh as after a real pull.
        tableView_->setContentOffset(orv::Point{0, -kTriggerPull - top}, false);
        refreshHeaderView_->zprRefreshScrollViewDidEndDragging(*tableView_);
        return;
    }
    requestRefresh();
}

void VXRModel2TableViewAdapter::requestRefresh() {
    ORV_DCHECK_MAIN_THREAD();
    // A refresh displaces whatever runs, a "more" request included; requestGetMore, by contrast,
    // gives way.
    if (currentOperationTask_) currentOperationTask_->cancel();
    currentOperationTask_ = startRefreshRequest();
    // No task, for instance without a model, means no answer to wait for, so the delegate is not
    // told and the table not reloaded.
    if (!currentOperationTask_) return;
    refreshLoading_ = true;
    refreshError_ = false;
    // Holds the adapter through the delegate call, in which its owner may let go of it.
    auto keep = self();
    if (auto d = delegate()) d->adapterDidRefresh(*this);
    // Comes after the flags, as the empty row is counted and drawn from them.
    if (tableView_) tableView_->reloadData();
}

void VXRModel2TableViewAdapter::requestGetMore() {
    ORV_DCHECK_MAIN_THREAD();
    // One request at a time: repeated taps, or the table coming to rest again, do nothing while
    // one runs.
    if (currentOperationTask_) return;
    currentOperationTask_ = startGetMoreRequest();
    if (currentOperationTask_) getMoreCell_->setInfoText(kMoreLoadingText, 0);
}

orv::Json VXRModel2TableViewAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    // Thrown by both default start methods, so a subclass overrides either this or those methods.
    throw orv::store::VXRNotImplemented("[" + className() + "]argParamsForRequestModelData:");
}

std::shared_ptr<orv::sdk::KSVHttpTask> VXRModel2TableViewAdapter::startRefreshRequest() {
    ORV_DCHECK_MAIN_THREAD();
    // Asked for before the model is checked, so a subclass must be able to answer even when no
    // model is bound.
    orv::Json params = argParamsForRequestModelData(orv::sdk::KSVDataRequestRefresh);
    return model_ ? model_->requestRefresh(params) : nullptr;
}

std::shared_ptr<orv::sdk::KSVHttpTask> VXRModel2TableViewAdapter::startGetMoreRequest() {
    ORV_DCHECK_MAIN_THREAD();
    orv::Json params = argParamsForRequestModelData(orv::sdk::KSVDataRequestGetMore);
    return model_ ? model_->requestGetMore(params) : nullptr;
}

// ---- Hooks ----------------------------------------------------------------------------------

void VXRModel2TableViewAdapter::buildListData() {
    ORV_DCHECK_MAIN_THREAD();
    // Cleared first, so that no model means an empty list. Whoever calls this must reload the
    // table afterwards, or its row count no longer matches listData_.
    listData_.clear();
    if (!model_) return;
    for (const auto& item : model_->listModelItemForDataId(dataId_)) listData_.push_back(item);
}

bool VXRModel2TableViewAdapter::shouldModelInitRefresh() {
    ORV_DCHECK_MAIN_THREAD();
    return model_ && model_->needRefreshForDataId(dataId_);
}

bool VXRModel2TableViewAdapter::hasMoreData() {
    ORV_DCHECK_MAIN_THREAD();
    return model_ && model_->canGetMoreForDataId(dataId_);
}

bool VXRModel2TableViewAdapter::showsGetMoreRow() { return supportGetMoreFooter() && hasMoreData(); }

void VXRModel2TableViewAdapter::onRequestFinishedReloadModelData() {
    ORV_DCHECK_MAIN_THREAD();
    if (tableView_) tableView_->reloadData();
}

void VXRModel2TableViewAdapter::onRefreshFinished(const orv::ErrorPtr& error, const orv::sdk::KSVItemArray&) {
    ORV_DCHECK_MAIN_THREAD();
    // A failure keeps the old rows and the old refresh date. The reload below still happens, so an
    // empty list can change from loading to its failure text.
    if (!error) {
        if (refreshHeaderView_) refreshHeaderView_->setLastRefreshDate(orv::Clock::now());
        buildListData();
    }
    onRequestFinishedReloadModelData();
}

void VXRModel2TableViewAdapter::onGetMoreFinished(const orv::ErrorPtr& error, const orv::sdk::KSVItemArray&) {
    ORV_DCHECK_MAIN_THREAD();
    // Only success changes the rows and needs a reload; a failure just rewrites the text of the
    // "more" cell, which serves as the retry button.
    if (!error) {
        buildListData();
        getMoreCell_->setInfoText(kMoreText, 1);
        onRequestFinishedReloadModelData();
    } else {
        getMoreCell_->setInfoText(failureTipOf(error, kMoreFailedText), 1);
    }
}

std::shared_ptr<orv::UITableViewCell> VXRModel2TableViewAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView&, const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    return nullptr;
}

double VXRModel2TableViewAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&,
                                                                           const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    return 0;
}

bool VXRModel2TableViewAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView&,
                                                                         const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    return false;
}

// ---- Table ----------------------------------------------------------------------------------

int64_t VXRModel2TableViewAdapter::tableViewNumberOfRowsInSection(orv::UITableView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    const auto n = static_cast<int64_t>(listData_.size());
    // With no items, a refresh that the pull header already shows needs no row. Otherwise one row
    // tells whether the list is loading, empty or failed.
    if (n == 0) return refreshLoading_ && refreshHeaderView_ ? 0 : 1;
    // With 20 items and more to come there are 21 rows, and row 20 is the "more" row.
    return showsGetMoreRow() ? n + 1 : n;
}

std::shared_ptr<orv::UITableViewCell> VXRModel2TableViewAdapter::tableViewCellForRowAtIndexPath(
    orv::UITableView& tableView, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    const auto n = static_cast<int64_t>(listData_.size());
    if (n == 0) {
        // 2 is a failed refresh, 1 an empty answer, 0 a refresh still running, which gets a row
        // only when there is no header.
        const int32_t state = !refreshLoading_ ? (refreshError_ ? 2 : 1) : 0;
        emptyCell_->setState(state);
        // A list that could not be had says so under its retry picture, as the search lists
        // do; the empty and loading states keep, or get back, whatever text the list gave them.
        if (state == 2) {
            // Saved only on entering the failure state; a second pass would otherwise save the
            // failure text as the list's own.
            if (!emptyRowSaysFailure_) listEmptyText_ = emptyCell_->emptyText();
            emptyRowSaysFailure_ = true;
            emptyCell_->setEmptyText(refreshFailureTip_);
        } else if (emptyRowSaysFailure_) {
            emptyRowSaysFailure_ = false;
            emptyCell_->setEmptyText(listEmptyText_);
        }
        emptyCell_->setNeedsLayout();
        return emptyCell_;
    }
    // Row n lies past the end of listData_ and must not reach the subclass. hasMoreData is not
    // asked again, since its answer may have changed after the rows were counted.
    if (supportGetMoreFooter() && indexPath.row == n) {
        // Whenever the row shows again while no "more" request runs, a spinner or a failure
        // text left from an earlier request gives way to the plain text.
        if (!currentOperationTask_ || currentOperationTask_->dataRequestType() != orv::sdk::KSVDataRequestGetMore)
            getMoreCell_->setInfoText(kMoreText, 1);
        return getMoreCell_;
    }
    auto cell = model2UITableViewCellForRowAtIndexPath(tableView, indexPath);
    // The table needs a cell for every row it counts; a subclass that gave none gets a blank
    // one rather than a crash.
    return cell ? cell : std::make_shared<orv::UITableViewCell>();
}

double VXRModel2TableViewAdapter::tableViewHeightForRowAtIndexPath(orv::UITableView& tableView,
                                                                   const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    const auto n = static_cast<int64_t>(listData_.size());
    if (n == 0) {
        if (refreshLoading_ && refreshHeaderView_) return model2UITableViewHeightForRowAtIndexPath(tableView, indexPath);
        const double header = tableView.tableHeaderView() ? tableView.tableHeaderView()->frame().size.height : 0;
        // Fills the table below its header view: bounds 480.5 and header 100 give 480 - 100 = 380.
        // A header taller than the table gives 0, not a negative height.
        return std::max(0.0, std::trunc(std::trunc(tableView.bounds().size.height) - header));
    }
    if (supportGetMoreFooter() && indexPath.row == n) return kGetMoreRowHeight;
    return model2UITableViewHeightForRowAtIndexPath(tableView, indexPath);
}

void VXRModel2TableViewAdapter::tableViewDidSelectRowAtIndexPath(orv::UITableView& tableView,
                                                                 const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    auto keep = self();
    // Told apart by cell, not by index. A null cell, as for a row out of view, goes to the
    // subclass.
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    if (cell && cell == getMoreCell_) requestGetMore();
    else if (cell && cell == emptyCell_) triggerRefresh();
    else model2UITableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

void VXRModel2TableViewAdapter::scrollViewDidScroll(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    // The header does not watch the table itself; without these two forwards a pull would have no
    // effect.
    if (refreshHeaderView_) refreshHeaderView_->zprRefreshScrollViewDidScroll(scrollView);
}

void VXRModel2TableViewAdapter::scrollViewDidEndDragging(orv::UIScrollView& scrollView, bool) {
    ORV_DCHECK_MAIN_THREAD();
    if (refreshHeaderView_) refreshHeaderView_->zprRefreshScrollViewDidEndDragging(scrollView);
}

void VXRModel2TableViewAdapter::scrollViewDidEndDecelerating(orv::UIScrollView& scrollView) {
    ORV_DCHECK_MAIN_THREAD();
    if (!showsGetMoreRow() || !tableView_) return;
    const auto n = static_cast<int64_t>(listData_.size());
    // Row 0 is then the empty row, not a "more" row.
    if (n == 0) return;
    // The row's place in the table, not the cell's last frame: a row scrolled out of view
    // keeps the frame it had before a reload moved the end of the list.
    const orv::Rect row = tableView_->rectForRowAtIndexPath(orv::NSIndexPath{0, n});
    // How much of the row shows above the table's lower edge. For offset 700, height 480 and a
    // 50-point row at 1135 it is 45, more than the 40 required, so a request follows.
    const double visible = scrollView.contentOffset().y + scrollView.frame().size.height - row.origin.y;
    if (!(visible > kGetMoreVisibleShare * row.size.height)) return;
    // Queued rather than called from the scroll callback; if a request has started by then,
    // requestGetMore ignores this one.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    orv::RunLoop::main().postDelayed(0, [weak] {
        if (auto adapter = std::static_pointer_cast<VXRModel2TableViewAdapter>(weak.lock())) adapter->requestGetMore();
    }, this);
}

// ---- Pull header ----------------------------------------------------------------------------

void VXRModel2TableViewAdapter::zprRefreshTableHeaderDidTriggerRefresh(ZPRRefreshTableHeaderView&) {
    ORV_DCHECK_MAIN_THREAD();
    requestRefresh();
}

bool VXRModel2TableViewAdapter::zprRefreshTableHeaderDataSourceIsLoading(ZPRRefreshTableHeaderView&) {
    ORV_DCHECK_MAIN_THREAD();
    return refreshLoading_;
}

orv::EdgeInsets VXRModel2TableViewAdapter::zprRefreshTableHeaderContentInset(ZPRRefreshTableHeaderView& header) {
    ORV_DCHECK_MAIN_THREAD();
    // The delegate's answer comes first, then the screen's guides: 64 above and 49 below give
    // insets 64, 0, 49, 0. With neither, all are zero.
    if (auto d = delegate())
        if (auto inset = d->adapterZprRefreshTableHeaderContentInset(*this, header)) return *inset;
    auto context = contextViewController();
    if (!context) return orv::EdgeInsets{};
    return orv::EdgeInsets{context->topLayoutGuide().length, 0, context->bottomLayoutGuide().length, 0};
}

// ---- Results --------------------------------------------------------------------------------

void VXRModel2TableViewAdapter::requestFinishedForTask(const std::shared_ptr<orv::sdk::KSVHttpTask>&,
                                                       const std::shared_ptr<orv::sdk::KSVDataModel>&,
                                                       const std::string& dataId, int32_t requestType,
                                                       const orv::sdk::KSVItemArray& itemArray, bool,
                                                       const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // An answer for another list of the same model class.
    if (dataId != dataId_) return;
    auto keep = self();
    // The delegate hears first, while refreshLoading_ and listData_ are still as before the
    // answer.
    if (auto d = delegate()) d->adapterDidFinishRequest(*this, requestType, error);
    if (requestType != orv::sdk::KSVDataRequestRefresh) {
        // Cleared before the handler, so that its reload no longer sees a "more" request running.
        currentOperationTask_ = nullptr;
        onGetMoreFinished(error, itemArray);
        return;
    }
    // The flags are settled before the header and the table are told: the header can ask whether
    // loading goes on, and the reload draws the empty row from the error and its text.
    setRefreshFailure(error);
    refreshLoading_ = false;
    currentOperationTask_ = nullptr;
    if (refreshHeaderView_ && tableView_) refreshHeaderView_->zprRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
    onRefreshFinished(error, itemArray);
    // The kept rows would pass for a list that is up to date: the failure is said over them
    // (an empty list says it in its empty row).
    if (error && !listData_.empty()) showTipOverList(refreshFailureTip_);
}

void VXRModel2TableViewAdapter::setRefreshFailure(const orv::ErrorPtr& error) {
    refreshError_ = error != nullptr;
    refreshFailureTip_ = error ? failureTipOf(error) : std::string();
}

void VXRModel2TableViewAdapter::showTipOverList(const std::string& text) {
    // No tip when the table is not on screen.
    if (!tableView_ || !tableView_->window()) return;
    auto screen = contextViewController();
    std::shared_ptr<orv::UIView> over = tableView_;
    // Prefers the whole screen's view, without forcing one to load; otherwise the tip goes over
    // the table.
    if (screen && screen->viewIfLoaded()) over = screen->viewIfLoaded();
    showTip(*over, text);
}

}  // namespace orv::views
