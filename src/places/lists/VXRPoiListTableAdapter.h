#pragma once
// VXRPoiListTableAdapter: the paged places of one destination and one place type (1 food,
// 2 lodging, 3 sights, 4 shopping, 5 entertainment) from the shared ListPoiModel, with
// pull-to-refresh and a "more" row. Rows are VXRPOICell with the first comment; the first
// three carry the rank marks 1 to 3; a tap opens the place's detail screen. The empty row
// shows "none_list".
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "places/Namespace.h"
#include "views/VXRModel2TableViewAdapter.h"

namespace orv::app { class VXRBaseViewController; }
namespace orv::store { class PoiItem; }

namespace orv::places {

// Pushes the place detail screen of the place (by its registered name, with the place's id)
// on the screen's navigation stack, with a click trigger of that screen, titled with the
// place's name until the page has the place (a page that cannot load it keeps that title).
void VXRPushPOIDetail(VXRBaseViewController& screen, const std::shared_ptr<orv::store::PoiItem>& place);

class VXRPoiListTableAdapter : public orv::views::VXRModel2TableViewAdapter {
    ORV_CLASS(VXRPoiListTableAdapter, orv::views::VXRModel2TableViewAdapter)
public:
    VXRPoiListTableAdapter() = default;
    static std::shared_ptr<VXRPoiListTableAdapter> initWithMddID(const std::string& mddID, int32_t poiType);

    const std::string& mddID() const { return mddID_; }
    int32_t poiType() const { return poiType_; }
    // The list model's identifier of this destination and type.
    std::string dataId() const;
    // bindTableView(table, the shared ListPoiModel, dataId(), offset), then the empty picture.
    void bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY);

    orv::Json argParamsForRequestModelData(int32_t requestType) override;
    bool supportPullRefreshHeader() override { return true; }
    bool supportGetMoreFooter() override { return true; }
    std::shared_ptr<orv::UITableViewCell> model2UITableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                 const orv::NSIndexPath& path) override;
    double model2UITableViewHeightForRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;
    // Opens the place of the row; YES.
    bool model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table, const orv::NSIndexPath& path) override;

private:
    using orv::views::VXRModel2TableViewAdapter::bindTableView;
    std::shared_ptr<orv::store::PoiItem> placeAt(int64_t row) const;
    std::string mddID_;
    int32_t poiType_ = 0;
};

}  // namespace orv::places
