#pragma once
// The signed-in user's favourite places ("地点收藏"), in two screens:
//   - VXRUserPoiGroupController: one row per destination with saved places, in first-seen
//     order, with a summary such as "2处景点,1处美食"; pulled to refresh, never a "more" row;
//     a row opens the destination's places;
//   - VXRUserPoiController: the saved places of one destination grouped by place type (the
//     sections, in first-seen order, each under its type header), with a small map of all of
//     them above the list. A tap on the small map turns the screen into a full map with a strip
//     of place cards along the bottom, whose current card selects its pin; a pin tapped pages
//     to its card; a button returns to the list. A swipe on a row reveals "删除": once the
//     service removed the place, its row (or its whole section, when it was the last of its
//     type) and its pin go.
//
// Pins and rows correspond one to one: pin i is the i-th place reading the sections in order;
// sectionHelp converts between the two numberings.
//
// Thread-safety: main thread only. The mode switch finishes on the next turn of the main queue
// and ignores touches until its animation ends.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "places/Namespace.h"
#include "places/VXRMapView.h"
#include "platform/ui/UISwipeTableViewCell.h"
#include "platform/ui/UITableView.h"
#include "views/VXRModel2TableViewAdapter.h"
#include "views/VXRSectionHelp.h"

namespace orv {
class UIButton;
class UIImageView;
}  // namespace orv
namespace orv::store { class PoiItem; }

namespace orv::places {

// The summary of a destination's saved places: "%d处%@" per type in first-seen order, joined
// by ","; a type code without a name gives only its count.
std::string VXRUserPoiSummary(const std::optional<std::string>& mddid);
// 美食, 住宿, 景点, 购物, 娱乐 for the codes 1 to 5, 未知 for the empty code, none for others.
std::string VXRPoiTypeTitle(const std::string& typeId);

class VXRUserPoiGroupTableAdapter : public orv::views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRUserPoiGroupTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    static constexpr double kRowHeight = 53;
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);

    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return false; }
    // The favourite destinations of UserPoiModel.
    void buildListData() override;
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) override {
        return kRowHeight;
    }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    // Opens the destination's places; NO.
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;

private:
    using orv::views::VXRModel2TableViewAdapter::bindTableView;
};

class VXRUserPoiGroupController : public VXRBaseViewController,
                                  public orv::views::VXRMode2TableViewAdapterDelegate {
    ORV_CLASS(VXRUserPoiGroupController, VXRBaseViewController)
public:
    VXRUserPoiGroupController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<orv::UITableView>& tableview() const { return tableview_; }
    const std::shared_ptr<VXRUserPoiGroupTableAdapter>& tableAdapter() const { return tableAdapter_; }
    int32_t tableViewOffsetYWhenDisappear() const { return offsetY_; }

private:
    std::shared_ptr<orv::UITableView> tableview_;
    std::shared_ptr<VXRUserPoiGroupTableAdapter> tableAdapter_;
    int32_t offsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
};

class VXRUserPoiController : public VXRBaseViewController,
                             public orv::UITableViewDataSource,
                             public orv::UITableViewDelegate,
                             public VXRMapViewDelegate,
                             public orv::UISwipeTableViewCellDelegate {
    ORV_CLASS(VXRUserPoiController, VXRBaseViewController)
public:
    static constexpr double kMapTop = 63;
    static constexpr double kMapHeight = 162;
    static constexpr double kCardHeight = 150;

    VXRUserPoiController() = default;
    static std::shared_ptr<VXRUserPoiController> initWithMddid(const std::string& mddid);

    // The destination's name among the favourite destinations, else "收藏".
    std::string getTitleByMddId(const std::string& mddid) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadData();
    void reloadMapPoint();
    void selectMapIndex();
    bool isFullMap() const { return isFullMap_; }
    void setIsFullMap(bool full);
    void onFullMapClick();
    void onSmallMapClick();
    std::vector<std::shared_ptr<orv::UIButton>> rightButtons() const;
    void didDeletePoiItem(const std::shared_ptr<orv::store::PoiItem>& item, bool animated);

    // ---- Table ----------------------------------------------------------------------------
    int64_t numberOfSectionsInTableView(orv::UITableView& table) override;
    int64_t tableViewNumberOfRowsInSection(orv::UITableView& table, int64_t section) override;
    std::shared_ptr<orv::UITableViewCell> tableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                         const orv::NSIndexPath& path) override;
    double tableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    double tableViewHeightForHeaderInSection(orv::UITableView& table, int64_t section) override;
    double tableViewHeightForFooterInSection(orv::UITableView&, int64_t) override { return 0; }
    std::shared_ptr<orv::UIView> tableViewViewForHeaderInSection(orv::UITableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    void scrollViewDidEndDecelerating(orv::UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(orv::UIScrollView& scrollView, bool decelerate) override;

    // ---- Map and swipe ----------------------------------------------------------------------
    void VXRMapView(class VXRMapView& panel, uint64_t index) override;
    void swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(orv::UISwipeTableViewCell& cell,
                                                                     int64_t index) override;
    bool swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(orv::UISwipeTableViewCell&) override { return true; }

    // ---- Properties -------------------------------------------------------------------------
    const std::string& mddid() const { return mddid_; }
    const std::shared_ptr<orv::UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<class VXRMapView>& mapView() const { return mapView_; }
    const std::shared_ptr<orv::UIButton>& mapButton() const { return mapButton_; }
    const std::shared_ptr<orv::UIView>& mapScaleButton() const { return mapScaleButton_; }
    const std::vector<std::string>& listType() const { return listType_; }
    const std::vector<std::shared_ptr<orv::store::PoiItem>>& placesOfType(const std::string& type) const;
    const orv::views::VXRSectionHelp& sectionHelp() const { return sectionHelp_; }

private:
    std::shared_ptr<orv::store::PoiItem> placeAt(const orv::NSIndexPath& path) const;
    void finishModeSwitch(const orv::Rect& mapFrame);

    std::string mddid_;
    std::shared_ptr<orv::UITableView> tableView_;
    std::shared_ptr<class VXRMapView> mapView_;
    std::shared_ptr<orv::UIButton> mapButton_;
    std::shared_ptr<orv::UIView> mapScaleButton_;
    bool isFullMap_ = false;
    std::vector<std::string> listType_;
    std::map<std::string, std::vector<std::shared_ptr<orv::store::PoiItem>>> dictListPoiItem_;
    orv::views::VXRSectionHelp sectionHelp_;
};

}  // namespace orv::places
