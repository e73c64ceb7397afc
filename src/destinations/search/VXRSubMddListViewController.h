#pragma once
// The sub-destinations of a destination as picture tiles, three to a row; a tap on a tile
// opens that destination's screen. The list comes from the shared destination list model,
// pulled to refresh and paged through its more row. The search tab opens it for an area.
//
// The adapter binds once, on the first appearance; the screen keeps the table's offset when
// it disappears, so the list comes back where it was.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "destinations/Namespace.h"
#include "platform/ui/UIButton.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv {
class UIImageView;
class UILabel;
}  // namespace orv
namespace orv::store {
class MddItem;
}

namespace orv::destinations {

// One tile: the destination's picture over a beige ground, its name on a shadow at the bottom.
class VXRSubMddItemView : public orv::UIButton {
    ORV_CLASS(VXRSubMddItemView, orv::UIButton)
public:
    static constexpr double kSide = 98;
    VXRSubMddItemView() : VXRSubMddItemView(orv::makeRect(0, 0, kSide, kSide)) {}
    explicit VXRSubMddItemView(const orv::Rect& frame);
    // The shadow shows only once the picture has arrived.
    void setMddItem(const std::shared_ptr<store::MddItem>& item, int64_t index);
    const std::shared_ptr<store::MddItem>& mddItem() const { return mddItem_; }
    const std::shared_ptr<orv::UILabel>& captionLabel() const { return captionLabel_; }
    const std::shared_ptr<orv::UIImageView>& shadowImage() const { return shadowImage_; }
    // The picture fills the whole tile.
    void layoutSubviews() override;

private:
    std::shared_ptr<store::MddItem> mddItem_;
    std::shared_ptr<orv::UILabel> captionLabel_;
    std::shared_ptr<orv::UIImageView> shadowImage_;
};

class VXRSubMddCell : public orv::UITableViewCell {
    ORV_CLASS(VXRSubMddCell, orv::UITableViewCell)
public:
    VXRSubMddCell() : VXRSubMddCell(orv::UITableViewCellStyle::Default, "submddcell") {}
    VXRSubMddCell(orv::UITableViewCellStyle style, std::string reuseIdentifier);
    // One to three items; the tiles without an item hide.
    void setCellItem(const std::vector<std::shared_ptr<store::MddItem>>& items, int64_t rowIndex);
    const std::shared_ptr<VXRSubMddItemView>& itemView1() const { return itemView1_; }
    const std::shared_ptr<VXRSubMddItemView>& itemView2() const { return itemView2_; }
    const std::shared_ptr<VXRSubMddItemView>& itemView3() const { return itemView3_; }

private:
    std::shared_ptr<VXRSubMddItemView> itemView1_, itemView2_, itemView3_;
};

// A row of the list: up to three destinations.
class VXRSubMddRow : public orv::Object {
    ORV_CLASS(VXRSubMddRow, orv::Object)
public:
    std::vector<std::shared_ptr<store::MddItem>> items;
};

// Items cut in order into rows of three (the last row holds the rest).
std::vector<std::vector<std::shared_ptr<store::MddItem>>> rowsOfThree(const std::vector<std::shared_ptr<store::MddItem>>& items);

class VXRSubMddTableAdapter : public views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRSubMddTableAdapter, views::VXRModel2TableViewAdapter)
public:
    static constexpr double kRowHeight = 101;
    VXRSubMddTableAdapter() = default;

    void bindTableView(const std::shared_ptr<orv::UITableView>& table, const std::optional<std::string>& mddid,
                       const std::optional<std::string>& mddname, int32_t offsetY);
    void bindTableView(const std::shared_ptr<orv::UITableView>& tableView,
                       const std::shared_ptr<orv::store::VXRBaseModel>& model, const std::string& dataId,
                       int32_t offsetY) override;

    void buildListData() override;
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override {
        return false;
    }
    void itemClicked(const std::shared_ptr<orv::UIControl>& tile);

    const std::optional<std::string>& mddid() const { return mddid_; }
    const std::optional<std::string>& mddname() const { return mddname_; }

protected:
    // The point a destination tap is recorded at; lists that reuse these rows name their own.
    virtual std::optional<std::string> itemClickedPoint() const { return std::string("大类目的地"); }

private:
    std::optional<std::string> mddid_, mddname_;
};

class VXRSubMddListViewController : public app::VXRBaseViewController {
    ORV_CLASS(VXRSubMddListViewController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    VXRSubMddListViewController() = default;
    std::shared_ptr<VXRSubMddListViewController> initWithMddId(const Text& mddId, const Text& mddName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const Text& mddId() const { return mddId_; }
    const Text& mddName() const { return mddName_; }
    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRSubMddTableAdapter>& adapter() const { return adapter_; }
    int32_t savedOffsetY() const { return savedOffsetY_; }

private:
    Text mddId_, mddName_;
    std::shared_ptr<orv::UITableView> tableview_;
    std::shared_ptr<VXRSubMddTableAdapter> adapter_;
    int32_t savedOffsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
};

}  // namespace orv::destinations
