#pragma once
// "我的想去": the destinations the signed-in user wants to go to (the favourite destinations),
// three to a row of 101 points, pulled to refresh, never with a "more" row. A destination opens
// its destination screen (by its registered name), recorded with the screen's own page and no
// point name. The adapter is made once and bound again at each appearance, which restores the
// offset kept at the last disappearance.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "discovery/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIImageView; class UILabel; class UITableView; }
namespace orv::store { class MddItem; }

namespace orv::discovery {

// One destination of a row: its picture with its name over it.
class VXRFavoriteMddItemView : public orv::UIButton {
    ORV_CLASS(VXRFavoriteMddItemView, orv::UIButton)
public:
    VXRFavoriteMddItemView() : VXRFavoriteMddItemView(orv::Rect{}) {}
    explicit VXRFavoriteMddItemView(const orv::Rect& frame);
    void setMddItem(std::shared_ptr<store::MddItem> item);
    const std::shared_ptr<store::MddItem>& mddItem() const { return mddItem_; }

private:
    std::shared_ptr<orv::UIImageView> picture_;
    std::shared_ptr<orv::UILabel> name_;
    std::shared_ptr<store::MddItem> mddItem_;
};

// The row's destinations (one to three), the object of one row of the list.
class VXRMddRowGroup : public orv::Object {
    ORV_CLASS(VXRMddRowGroup, orv::Object)
public:
    std::vector<std::shared_ptr<store::MddItem>> items;
};

class VXRFavoriteMddRowCell : public orv::UITableViewCell {
    ORV_CLASS(VXRFavoriteMddRowCell, orv::UITableViewCell)
public:
    static constexpr double kHeight = 101;
    static constexpr size_t kPerRow = 3;
    VXRFavoriteMddRowCell() : VXRFavoriteMddRowCell("submddcell") {}
    explicit VXRFavoriteMddRowCell(std::string reuseIdentifier);
    // Views past the row's destinations are hidden and take no taps.
    void setItems(const std::vector<std::shared_ptr<store::MddItem>>& items);
    const std::vector<std::shared_ptr<VXRFavoriteMddItemView>>& itemViews() const { return views_; }

private:
    std::vector<std::shared_ptr<VXRFavoriteMddItemView>> views_;
};

class VXRFavoriateMddTableAdapter : public views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRFavoriateMddTableAdapter, views::VXRModel2TableViewAdapter)
public:
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return false; }
    void buildListData() override;
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return VXRFavoriteMddRowCell::kHeight;
    }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(
        orv::UITableView& table, const orv::NSIndexPath& indexPath) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override { return false; }
    void itemClicked(const std::shared_ptr<orv::UIControl>& sender);
};

class VXRFavoriteMddListViewController : public app::VXRBaseViewController,
                                         public views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRFavoriteMddListViewController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRFavoriateMddTableAdapter>& tableAdapter() const { return tableAdapter_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

private:
    int32_t offsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
    std::shared_ptr<VXRFavoriateMddTableAdapter> tableAdapter_;
    std::shared_ptr<orv::UITableView> tableview_;
};

}  // namespace orv::discovery
