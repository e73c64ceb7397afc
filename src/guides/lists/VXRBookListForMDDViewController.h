#pragma once
// The guides of one destination ("mddbooks" in the screen registry, share-jump type 5): one
// row per guide with its live download state and action button. A tap on a row, or on the
// "open" action of an installed guide, opens the reader; the row's button starts, pauses or
// updates the download through the guide download list. A destination without guides shows
// the picture of a book over kNoGuidesText.
//
// A fresh adapter is bound at each appearance and dropped when the screen has gone, so no row
// of it listens while another screen (the reader) is on top; coming back restores the kept
// offset without a request.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/VXRBaseViewController.h"
#include "guides/Namespace.h"
#include "guides/lists/VXRBookListCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UITableView; }
namespace orv::store { class BookItem; }

namespace orv::guides {

// The empty list's words, under the picture of a book.
inline constexpr const char* kNoGuidesText = "暂无攻略";

// Pushes the reader for a guide from a screen, with the screen's trigger (no point).
void VXRPushReader(app::VXRBaseViewController& screen, const std::shared_ptr<store::BookItem>& book);

class VXRBookListTableAdapter : public orv::views::VXRModel2TableViewAdapter, public VXRBookListCellDelegate {
    ORV_CLASS(VXRBookListTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    VXRBookListTableAdapter() = default;
    // Kind 0: the guides of one destination; any other kind has no request parameters.
    static std::shared_ptr<VXRBookListTableAdapter> initWithBookListType(int64_t bookListType,
                                                                        const std::optional<std::string>& serviceId);

    int64_t bookListType() const { return bookListType_; }
    const std::optional<std::string>& serviceId() const { return serviceId_; }
    // {"type": "3", "mddid": id} for kind 0, null otherwise.
    orv::Json argParams();
    std::string dataId();
    // The base binding with the shared guide list model, then single grey separators.
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);

    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return false; }
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;

    void bookListCellDidClickUpdateWithData(VXRBookListCell& cell, const std::shared_ptr<store::BookItem>& book) override;
    void bookListCellDidClickOpenWithData(VXRBookListCell& cell, const std::shared_ptr<store::BookItem>& book) override;

private:
    using orv::views::VXRModel2TableViewAdapter::bindTableView;
    std::shared_ptr<app::VXRBaseViewController> screen();

    int64_t bookListType_ = 0;
    std::optional<std::string> serviceId_;
};

class VXRBookListForMDDViewController : public app::VXRBaseViewController,
                                        public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRBookListForMDDViewController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    VXRBookListForMDDViewController() = default;

    // The title, or "攻略列表" without one.
    std::shared_ptr<VXRBookListForMDDViewController> initWithMddId(const Text& mddId, const Text& title);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // After each refresh that leaves the destination without guides (failed ones too): the
    // empty-list usage event.
    void adapterDidFinishRequest(orv::views::VXRModel2TableViewAdapter& adapter, int32_t requestType,
                                 const orv::ErrorPtr& error) override;

    const Text& mddId() const { return mddId_; }
    const Text& mddName() const { return mddName_; }
    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRBookListTableAdapter>& adapter() const { return adapter_; }
    int32_t savedOffsetY() const { return savedOffsetY_; }

    static void registerScreen();

private:
    Text mddId_, mddName_;
    std::shared_ptr<orv::UITableView> tableview_;
    std::shared_ptr<VXRBookListTableAdapter> adapter_;
    int32_t savedOffsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
    bool listEventSent_ = false;
};

}  // namespace orv::guides
