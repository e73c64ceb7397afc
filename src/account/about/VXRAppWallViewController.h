#pragma once
// The app wall: the service's list of recommended applications ("/nb/public/appwall.php"),
// one row each with icon, name and one line of description; a tap opens the row's download
// address. shouldShowAppwallEntrance decides whether the settings tab and the mine screen offer
// the wall at all: always in the "App Store" channel, elsewhere only while the online parameter
// "hideAppWallVer" names a version other than the running one.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/ui/UITableViewCell.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv { class UIImageView; class UILabel; class UITableView; }
namespace orv::store { class AppWallItem; }

namespace orv::account {

class VXRAppWallCell : public orv::UITableViewCell {
    ORV_CLASS(VXRAppWallCell, orv::UITableViewCell)
public:
    VXRAppWallCell() : VXRAppWallCell("VXRAppWallCell") {}
    explicit VXRAppWallCell(std::string reuseIdentifier);

    const std::shared_ptr<store::AppWallItem>& itemData() const { return item_; }
    void setItemData(std::shared_ptr<store::AppWallItem> item);

    const std::shared_ptr<orv::UIImageView>& iconView() const { return icon_; }
    const std::shared_ptr<orv::UILabel>& nameLabel() const { return name_; }
    const std::shared_ptr<orv::UILabel>& infoLabel() const { return info_; }

private:
    std::shared_ptr<store::AppWallItem> item_;
    std::shared_ptr<orv::UIImageView> icon_;
    std::shared_ptr<orv::UILabel> name_;
    std::shared_ptr<orv::UILabel> info_;
};

class VXRAppWallTableAdapter : public orv::views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRAppWallTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override { return 65; }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
};

class VXRAppWallViewController : public app::VXRBaseViewController,
                                 public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRAppWallViewController, app::VXRBaseViewController)
public:
    static bool shouldShowAppwallEntrance();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRAppWallTableAdapter>& tableAdapter() const { return tableAdapter_; }

private:
    std::shared_ptr<orv::UITableView> tableview_;
    std::shared_ptr<VXRAppWallTableAdapter> tableAdapter_;
    int32_t offsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
};

}  // namespace orv::account
