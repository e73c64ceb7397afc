#pragma once
// VXRModel2TableViewAdapter: binds one paged list (a list model of the content store and one
// data identifier in it) to one table. It is the table's data source and delegate, a weak
// observer of the model's category with the request engine, and the delegate of the pull
// header. Every list screen owns one subclass per list; the subclass describes only its
// request parameters and its rows.
//
// What a subclass supplies (hooks; the base's answer in brackets):
//   argParamsForRequestModelData(type)   the request parameters, refresh (0) and more (1)
//                                        [throws VXRNotImplemented "NotImplemented:"]
//   model2UITableViewCellForRowAtIndexPath / ...HeightForRowAtIndexPath /
//   ...DidSelectRowAtIndexPath           the item rows [none / 0 / NO]; the item of row i is
//                                        listData()[i]
//   supportPullRefreshHeader, supportGetMoreFooter        [NO, NO]
//   buildListData                        [the model's items of the data identifier]; override
//                                        to group or filter (listData holds any objects)
//   shouldModelInitRefresh               [the model's needRefreshForDataId]
//   onRefreshFinished / onGetMoreFinished / onRequestFinishedReloadModelData
//   shouldUseFestalRefreshHeader         [NO]
// and sets the empty row's picture (emptyCell()->setEmptyImage) when it binds.
//
// How a screen calls it: make it, set contextViewController() (its layout guides give the
// header's inset and the first scroll position) and delegate(); on the first appearance
// (while hasBinded() is NO) bind it with the table, the model, the data identifier and the
// offset kept from the last disappearance (kNoOffset the first time); on each disappearance
// keep markedContentOffsetYOfTableView().
//
// What it guarantees:
//   - rows: N items give N rows, plus the "more" row (45 points, "查看更多") while the list
//     has more and the subclass supports it; no item gives one empty row as tall as the
//     table less its header view (spinner while loading without a pull header, the empty
//     picture, or "re_load" over "失败了,网络不给力啊!" after a failed refresh, or over the
//     refused session's words when the service refused the user's token), or no row
//     while a pull header shows the loading;
//   - after a bind, on the main queue: a kept offset is restored and nothing is requested;
//     else a list the model wants refreshed is refreshed as if pulled (offset -65 less the
//     inset, "加载中..."); else the table scrolls to minus the top layout guide;
//   - at most one request runs: a refresh cancels the running one, "more" starts only when
//     none runs; a tap on the more row loads more (also after a failure), a tap on the empty
//     row refreshes, and coming to rest with more than 80 % of the more row in view loads
//     more (a drag that ends without deceleration does not);
//   - results for other data identifiers are ignored; every adapter bound to the same model
//     and identifier applies a result, whichever started it; a failed refresh keeps the
//     rows and, on screen, says "失败了,网络不给力啊!" in a tip over them; a failed "more"
//     shows "加载更多失败，点击查看更多" until the row shows again (each of them the refused
//     session's words instead when the service refused the user's token);
//   - markedContentOffsetYOfTableView() answers kNoOffset while a refresh loads, so that the
//     next bind refreshes instead of restoring a half-pulled offset.
//
// Thread-safety: main thread only. The engine calls back on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "views/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"
#include "platform/ui/UITableView.h"
#include "sdk/engine/KSVDataObserver.h"
#include "views/ZPRRefreshTableHeaderView.h"

namespace orv {
class UIViewController;
}
namespace orv::sdk {
class KSVHttpTask;
class KSVTask;
}  // namespace orv::sdk
namespace orv::store {
class VXRBaseModel;
}

namespace orv::views {

class VXRModel2TableViewAdapter;
class VXRTableEmptyCell;
class VXRTableMoreCell;

// The rows' objects: items, or whatever a subclass groups them into.
using VXRListData = std::vector<std::shared_ptr<orv::Object>>;

// VXRMode2TableViewAdapterDelegate: all optional.
class VXRMode2TableViewAdapterDelegate {
public:
    virtual ~VXRMode2TableViewAdapterDelegate() = default;
    // Declared for subclasses; the adapter never sends it.
    virtual void adapterWillRequestDataWith(VXRModel2TableViewAdapter& adapter,
                                            const std::shared_ptr<orv::Object>& object, int32_t requestType) {}
    // First in the result of a request of the bound identifier, before the adapter changes
    // its own state (request type 0 refresh, 1 more).
    virtual void adapterDidFinishRequest(VXRModel2TableViewAdapter& adapter, int32_t requestType,
                                         const orv::ErrorPtr& error) {}
    // After a refresh started and the refreshing state was set, before the table reloads.
    virtual void adapterDidRefresh(VXRModel2TableViewAdapter& adapter) {}
    // The header's idle inset; nothing means "not answered" (the adapter then takes the
    // context screen's layout guides).
    virtual std::optional<orv::EdgeInsets> adapterZprRefreshTableHeaderContentInset(
        VXRModel2TableViewAdapter& adapter, ZPRRefreshTableHeaderView& header) {
        return std::nullopt;
    }
};

// VXRModelOperation: a value naming one list request; nothing uses it at present.
class VXRModelOperation : public orv::Object {
    ORV_CLASS(VXRModelOperation, orv::Object)
public:
    VXRModelOperation() = default;
    VXRModelOperation(int32_t type, std::string uuid) : type_(type), uuid_(std::move(uuid)) {}
    static std::shared_ptr<VXRModelOperation> modelOperationType(int32_t type, const std::string& uuid);
    static std::shared_ptr<VXRModelOperation> refreshOperationRequest(const std::string& uuid);
    static std::shared_ptr<VXRModelOperation> getMoreOperationRequest(const std::string& uuid);
    int32_t type() const { return type_; }
    const std::string& uuid() const { return uuid_; }
    // Nothing.
    void cancel() {}

private:
    int32_t type_ = 0;
    std::string uuid_;
};

class VXRModel2TableViewAdapter : public orv::Object,
                                  public orv::UITableViewDataSource,
                                  public orv::UITableViewDelegate,
                                  public ZPRRefreshTableHeaderDelegate,
                                  public orv::sdk::KSVDataObserver {
    ORV_CLASS(VXRModel2TableViewAdapter, orv::Object)
public:
    // The largest 32-bit value: no offset to restore.
    static constexpr int32_t kNoOffset = 2147483647;
    // The tag of the pull header among the table's subviews.
    static constexpr int32_t kRefreshHeaderTag = 1111;
    static constexpr double kGetMoreRowHeight = 45;

    VXRModel2TableViewAdapter();
    ~VXRModel2TableViewAdapter() override;

    // ---- Binding ------------------------------------------------------------------------
    virtual void bindTableView(const std::shared_ptr<orv::UITableView>& tableView,
                               const std::shared_ptr<orv::store::VXRBaseModel>& model, const std::string& dataId,
                               int32_t offsetY);
    // An adapter that knows its own list (model, data identifier, empty picture) binds with the
    // table and the offset alone, so that a screen can bind one it made by class name. The base
    // knows no list and binds nothing.
    virtual void bindTableView(const std::shared_ptr<orv::UITableView>& tableView, int32_t offsetY) {}
    // kNoOffset while a refresh loads, else the table's offset y truncated.
    int32_t markedContentOffsetYOfTableView() const;
    bool isRefreshLoading() const { return refreshLoading_; }

    // ---- Requests -------------------------------------------------------------------------
    // A refresh that looks like a pull (without a header: requestRefresh).
    void triggerRefresh();
    // Cancels the running request and refreshes; a model that takes no request changes
    // nothing (no flag, no reload). Lists that are not a list model's (the message centre's)
    // pull their own way and mark the loading with setRefreshLoading.
    virtual void requestRefresh();
    // The next page, unless a request runs.
    void requestGetMore();
    virtual orv::Json argParamsForRequestModelData(int32_t requestType);
    virtual std::shared_ptr<orv::sdk::KSVHttpTask> startRefreshRequest();
    virtual std::shared_ptr<orv::sdk::KSVHttpTask> startGetMoreRequest();

    // ---- Hooks --------------------------------------------------------------------------
    virtual void buildListData();
    virtual bool shouldUseFestalRefreshHeader() { return false; }
    // "VXRFestivalRefreshHeaderView" or "ZPRRefreshTableHeaderView": the header class's
    // registered name.
    std::string classOfRefershTableHeaderView();
    virtual bool supportPullRefreshHeader() { return false; }
    virtual bool supportGetMoreFooter() { return false; }
    virtual bool shouldModelInitRefresh();
    bool hasMoreData();
    virtual void onRequestFinishedReloadModelData();
    virtual void onRefreshFinished(const orv::ErrorPtr& error, const orv::sdk::KSVItemArray& data);
    virtual void onGetMoreFinished(const orv::ErrorPtr& error, const orv::sdk::KSVItemArray& data);
    virtual std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(
        orv::UITableView& tableView, const orv::NSIndexPath& indexPath);
    virtual double model2UITableViewHeightForRowAtIndexPath(orv::UITableView& tableView,
                                                            const orv::NSIndexPath& indexPath);
    virtual bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& tableView,
                                                          const orv::NSIndexPath& indexPath);

    // ---- Table ----------------------------------------------------------------------------
    int64_t tableViewNumberOfRowsInSection(orv::UITableView& tableView, int64_t section) override;
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& tableView,
                                                                         const orv::NSIndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(orv::UITableView& tableView, const orv::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(orv::UITableView& tableView, const orv::NSIndexPath& indexPath) override;
    void scrollViewDidScroll(orv::UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(orv::UIScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(orv::UIScrollView& scrollView) override;

    // ---- Pull header ----------------------------------------------------------------------
    void zprRefreshTableHeaderDidTriggerRefresh(ZPRRefreshTableHeaderView& header) override;
    bool zprRefreshTableHeaderDataSourceIsLoading(ZPRRefreshTableHeaderView& header) override;
    orv::EdgeInsets zprRefreshTableHeaderContentInset(ZPRRefreshTableHeaderView& header) override;

    // ---- Results --------------------------------------------------------------------------
    void requestFinishedForTask(const std::shared_ptr<orv::sdk::KSVHttpTask>& task,
                                const std::shared_ptr<orv::sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const orv::sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;

    // ---- Properties -----------------------------------------------------------------------
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<orv::store::VXRBaseModel>& model() const { return model_; }
    const std::string& dataId() const { return dataId_; }
    bool hasBinded() const { return hasBinded_; }
    std::shared_ptr<VXRMode2TableViewAdapterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRMode2TableViewAdapterDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<orv::UIViewController> contextViewController() const { return contextViewController_.lock(); }
    void setContextViewController(std::weak_ptr<orv::UIViewController> controller) {
        contextViewController_ = std::move(controller);
    }
    const std::shared_ptr<orv::sdk::KSVHttpTask>& currentOperationTask() const { return currentOperationTask_; }
    const VXRListData& listData() const { return listData_; }
    void setListData(VXRListData data) { listData_ = std::move(data); }
    const std::shared_ptr<VXRTableMoreCell>& getMoreCell() const { return getMoreCell_; }
    const std::shared_ptr<VXRTableEmptyCell>& emptyCell() const { return emptyCell_; }
    const std::shared_ptr<ZPRRefreshTableHeaderView>& refreshHeaderView() const { return refreshHeaderView_; }
    bool refreshError() const { return refreshError_; }
    int32_t initOffsetY() const { return initOffsetY_; }

protected:
    void setRefreshLoading(bool loading) { refreshLoading_ = loading; }
    // For adapters that refresh by requests of their own: an empty list then shows its failure
    // (the reload picture, whose tap asks again, over the failure's words) rather than passing
    // for an empty one. Null: the refresh succeeded.
    void setRefreshFailure(const orv::ErrorPtr& error);
    // A short tip over the screen that shows the list (over the table without one); nothing
    // while the table is off screen.
    void showTipOverList(const std::string& text);

private:
    std::shared_ptr<VXRModel2TableViewAdapter> self();
    void afterBind();
    bool showsGetMoreRow();

    std::shared_ptr<VXRTableMoreCell> getMoreCell_;
    int32_t initOffsetY_ = kNoOffset;
    std::shared_ptr<ZPRRefreshTableHeaderView> refreshHeaderView_;
    bool refreshLoading_ = false;
    std::shared_ptr<VXRTableEmptyCell> emptyCell_;
    // The list's own empty text, put back when a failure's text leaves the empty row.
    std::optional<std::string> listEmptyText_;
    bool emptyRowSaysFailure_ = false;
    // What the last failed refresh says (failureTipOf its error).
    std::string refreshFailureTip_;
    VXRListData listData_;
    bool refreshError_ = false;
    bool hasBinded_ = false;
    std::shared_ptr<orv::UITableView> tableView_;
    std::shared_ptr<orv::store::VXRBaseModel> model_;
    std::string dataId_;
    std::weak_ptr<VXRMode2TableViewAdapterDelegate> delegate_;
    std::weak_ptr<orv::UIViewController> contextViewController_;
    std::shared_ptr<orv::sdk::KSVHttpTask> currentOperationTask_;
    std::string observedCategory_;
};

}  // namespace orv::views
