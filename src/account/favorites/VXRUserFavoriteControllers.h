#pragma once
// The signed-in user's favourite travel notes ("游记收藏") and sales ("特价收藏"): twin plain
// tables, each bound by its adapter to the favourite list of a list model. Pull to refresh,
// never a "load more" row; a row opens the item's page; a swipe reveals "删除", which removes
// the favourite on the service and then the row (the last row turns the table to its empty
// picture in one update). The scroll offset survives a push and the way back. The sales'
// adapter is the sale lists' (a sibling layer), found by its class name.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/ui/UISwipeTableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UITableView; }
namespace orv::store { class TravelNoteItem; }

namespace orv::account {

// The favourite travel notes of ListTravelNoteModel, in the notes' own rows (VXRMDDNotesCell,
// 96 points), each swiped for "删除".
class VXRUserTravelNoteTableAdapter : public orv::views::VXRModel2TableViewAdapter,
                                      public orv::UISwipeTableViewCellDelegate {
    ORV_CLASS(VXRUserTravelNoteTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    using orv::views::VXRModel2TableViewAdapter::bindTableView;
    // The shared model's favourite list, then the empty picture "none_favorite_note".
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) override;

    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return false; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override;
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    std::vector<std::shared_ptr<orv::UIButton>> rightButtons() const;
    void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(orv::UISwipeTableViewCell& cell,
                                                                     int64_t index) override;
    bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(orv::UISwipeTableViewCell&) override { return true; }
    // After the service removed it: the row goes (the section reloads when it was the last).
    void removeItemFromList(const std::shared_ptr<store::TravelNoteItem>& item);
};

// The screen of one adapter kind: a fresh adapter at each appearance, the offset kept between.
class VXRUserFavoriteListController : public app::VXRBaseViewController,
                                      public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRUserFavoriteListController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    // Null while the screen is not on screen, and for a kind whose adapter is not built in.
    const std::shared_ptr<orv::views::VXRModel2TableViewAdapter>& tableAdapter() const { return adapter_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

protected:
    virtual std::string screenTitle() const = 0;
    virtual std::shared_ptr<orv::views::VXRModel2TableViewAdapter> makeAdapter() const = 0;

private:
    std::shared_ptr<orv::UITableView> tableview_;
    std::shared_ptr<orv::views::VXRModel2TableViewAdapter> adapter_;
    int32_t offsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
};

class VXRUserTravelNoteController : public VXRUserFavoriteListController {
    ORV_CLASS(VXRUserTravelNoteController, VXRUserFavoriteListController)
protected:
    std::string screenTitle() const override { return "游记收藏"; }
    std::shared_ptr<orv::views::VXRModel2TableViewAdapter> makeAdapter() const override {
        return std::make_shared<VXRUserTravelNoteTableAdapter>();
    }
};

class VXRUserSaleController : public VXRUserFavoriteListController {
    ORV_CLASS(VXRUserSaleController, VXRUserFavoriteListController)
protected:
    std::string screenTitle() const override { return "特价收藏"; }
    // The sale lists' own adapter, made by its class name ("VXRUserSaleTableAdapter", which
    // the discovery layer registers): their rows, empty picture and swipe delete.
    std::shared_ptr<orv::views::VXRModel2TableViewAdapter> makeAdapter() const override;
};

}  // namespace orv::account
