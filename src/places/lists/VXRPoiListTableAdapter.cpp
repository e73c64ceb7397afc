/*
 * Turns one destination and one place type into table rows backed by the shared list model. The
 * two values go into both the data identifier and the request arguments, so what is requested and
 * what is shown belong together; they must be set before binding, which reads the identifier at
 * once. The cell and height callbacks turn a row index into a place through placeAt, while a tap
 * takes the place from the visible cell and pushes its detail screen.
 */
#include "places/lists/VXRPoiListTableAdapter.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "places/lists/VXRPOICell.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"
#include "views/VXRTableStateCells.h"

namespace orv::places {

namespace {
std::shared_ptr<orv::store::ListPoiModel> placesModel() { return orv::store::ListPoiModel::managedModelInstance(); }
}  // namespace

// Does nothing without a place, when the registry yields no view controller, or when the screen
// has no navigation context.
void VXRPushPOIDetail(VXRBaseViewController& screen, const std::shared_ptr<orv::store::PoiItem>& place) {
    if (!place) return;
    auto registry = VXRControllerManager::shareManager();
    // The detail screen is asked for by name and receives only the place's id, not the place
    // itself.
    auto item = registry->dataItemWithName("VXRPOIDetailViewController", orv::Json{{"POIID", place->id()}});
    auto detail = std::dynamic_pointer_cast<orv::UIViewController>(registry->controllerWithDataItem(item));
    // The list knows the place's name: the page is titled before it has the place, and stays
    // so when the place cannot be had.
    if (detail && !place->name().empty()) detail->setTitle(place->name());
    auto nav = screen.navigationContext();
    if (detail && nav) nav->pushViewControllerWithTrigger(screen.triggerAtPoint(std::nullopt, nullptr), detail, true);
}

std::shared_ptr<VXRPoiListTableAdapter> VXRPoiListTableAdapter::initWithMddID(const std::string& mddID, int32_t poiType) {
    auto adapter = std::make_shared<VXRPoiListTableAdapter>();
    adapter->mddID_ = mddID;
    adapter->poiType_ = poiType;
    return adapter;
}

std::string VXRPoiListTableAdapter::dataId() const {
    ORV_DCHECK_MAIN_THREAD();
    // The type goes in as decimal text; argParamsForRequestModelData must pass the same pair, or
    // the request would not match the bound list.
    return placesModel()->dataIdOfMddid(mddID_, std::to_string(poiType_));
}

orv::Json VXRPoiListTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    return placesModel()->argParamsOfMddid(mddID_, std::to_string(poiType_));
}

// Fills in the model and identifier for the base class's longer overload, which the header makes
// private so that callers cannot bind another list.
void VXRPoiListTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    VXRModel2TableViewAdapter::bindTableView(table, placesModel(), dataId(), offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_list"));
    emptyCell()->setEmptyText(std::string("暂无地点"));
}

std::shared_ptr<orv::store::PoiItem> VXRPoiListTableAdapter::placeAt(int64_t row) const {
    // The negative check comes first, because -1 cast to size_t would be a huge index. Callers
    // accept null: the height falls back to the default, the cell shows a blank place, and a tap
    // opens nothing.
    if (row < 0 || static_cast<size_t>(row) >= listData().size()) return nullptr;
    return std::dynamic_pointer_cast<orv::store::PoiItem>(listData()[static_cast<size_t>(row)]);
}

std::shared_ptr<orv::UITableViewCell> VXRPoiListTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRPOICell>(table.dequeueReusableCellWithIdentifier("VXRPOICell"));
    if (!cell) {
        cell = VXRPOICell::initWithStyle(orv::UITableViewCellStyle::Default, "VXRPOICell");
        // The table still gets a cell when the layout gives none; if this plain one is reused
        // later, the cast above fails and the layout is tried again.
        if (!cell) return std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, "VXRPOICell");
        cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        // Set once, as reuse does not change it, and before setItem, which reads it. It must agree
        // with the true passed in the height method below.
        cell->setShowComment(true);
    }
    // Rows 0, 1 and 2 carry the marks 1, 2 and 3. The flag is also set to false for later rows,
    // since a reused cell may still show a mark.
    const bool ranked = path.row >= 0 && path.row < 3;
    cell->setShowPosition(ranked);
    if (ranked) cell->setPosition(static_cast<int32_t>(path.row + 1));
    cell->setItem(placeAt(path.row));
    return cell;
}

double VXRPoiListTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    return VXRPOICell::heightOfItem(placeAt(path.row), true);
}

bool VXRPoiListTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                     const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The place is read from the cell, so a tap opens what the row shows; without a cell of this
    // type or a screen, nothing is pushed.
    auto cell = std::dynamic_pointer_cast<VXRPOICell>(table.cellForRowAtIndexPath(path));
    auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(contextViewController());
    if (cell && screen) VXRPushPOIDetail(*screen, cell->item());
    return true;
}

}  // namespace orv::places
