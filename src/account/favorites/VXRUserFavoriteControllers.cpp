/*
 * Shows a user's favourites in a plain table and lets travel notes be deleted from it by a swipe.
 * The list screen makes its table once, then at each appearance asks its subclass for a fresh
 * adapter and binds that to the table. On the way out it saves the scroll offset first and drops
 * the adapter after, and the next bind takes the saved offset. The travel note adapter fills its
 * rows from the shared list model, while a delete goes to a second model and touches the rows only
 * once that has answered with success.
 */
#include "account/favorites/VXRUserFavoriteControllers.h"

#include <algorithm>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIViewAdditions.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRTableStateCells.h"

namespace orv::account {

namespace {

// Used both to ask for a reusable cell and to create one; if the two differed, no cell would be
// found for reuse.
constexpr const char* kRowId = "notesKey";

// Gives null when the adapter has no context screen or one of another kind. The list screen sets
// that context in viewWillAppear.
std::shared_ptr<app::VXRClickTrigger> contextTrigger(const orv::views::VXRModel2TableViewAdapter& adapter) {
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(adapter.contextViewController());
    return screen ? screen->triggerAtPoint(std::nullopt, nullptr) : nullptr;
}

}  // namespace

// ---- Travel notes ---------------------------------------------------------------------------

void VXRUserTravelNoteTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    auto model = store::ListTravelNoteModel::managedModelInstance();
    // The data id picks the list of the model that is shown, and argParamsForRequestModelData
    // builds the arguments that request it; the two must go on naming the same favourites.
    VXRModel2TableViewAdapter::bindTableView(table, model, model->dataIdOfUserFavorite(), offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_favorite_note"));
}

orv::Json VXRUserTravelNoteTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    return store::ListTravelNoteModel::managedModelInstance()->argParamsOfUserFavorite();
}

double VXRUserTravelNoteTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&,
                                                                              const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    return orv::views::VXRMDDNotesCell::kHeight;
}

std::shared_ptr<orv::UITableViewCell> VXRUserTravelNoteTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<orv::views::VXRMDDNotesCell>(table.dequeueReusableCellWithIdentifier(kRowId));
    if (!cell) {
        cell = std::make_shared<orv::views::VXRMDDNotesCell>(orv::UITableViewCellStyle::Default, kRowId);
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        // The same constant as the row height the table is told, so that the cell and its row
        // agree.
        cell->setCellHeight(orv::views::VXRMDDNotesCell::kHeight);
        // Set once, at creation: the buttons are the same for each row, so a reused cell can keep
        // them.
        cell->setRightUtilityButtons(rightButtons());
    }
    // The table and the delegate are set on reused cells too. The table outlives its adapters, so
    // a cell from its pool may still refer to the adapter of an earlier appearance.
    cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
    cell->setDelegate(std::static_pointer_cast<VXRUserTravelNoteTableAdapter>(shared_from_this()));
    const auto row = static_cast<size_t>(path.row);
    // A row outside the list, or an object that is not a travel note, leaves the cell without an
    // item; a tap or a delete on such a cell then does nothing.
    cell->setItem(path.row >= 0 && row < listData().size()
                      ? std::dynamic_pointer_cast<store::TravelNoteItem>(listData()[row])
                      : nullptr);
    return cell;
}

bool VXRUserTravelNoteTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                            const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<orv::views::VXRMDDNotesCell>(table.cellForRowAtIndexPath(path));
    if (!cell || !cell->item()) return false;
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    // The page is made by its class name, so this file does not need the page's header. If none
    // comes back nothing is pushed, yet the tap still counts as handled.
    auto page = app::VXRMakeWithItem<orv::UIViewController>("VXRTravelNoteBrowserController", cell->item());
    if (screen && page)
        if (auto nav = screen->navigationContext()) nav->pushViewControllerWithTrigger(contextTrigger(*this), page, true);
    return true;
}

std::vector<std::shared_ptr<orv::UIButton>> VXRUserTravelNoteTableAdapter::rightButtons() const {
    ORV_DCHECK_MAIN_THREAD();
    // There is a single button, which is why the delete handler does not look at the index it is
    // given.
    return {orv::UISwipeTableViewCell::utilityButton(0xFF3B30, "删除")};
}

void VXRUserTravelNoteTableAdapter::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(
    orv::UISwipeTableViewCell& cell, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    auto row = dynamic_cast<orv::views::VXRMDDNotesCell*>(&cell);
    if (!row || !row->item()) return;
    // Held by the callback in place of the cell or its position: by the time the answer arrives
    // the cell may show another note and the rows may have moved.
    auto item = row->item();
    // Reported before the request, so the event records the tap whether or not the removal
    // succeeds.
    app::VXRClickHelper::event_favorite_travelnote_at_trigger(contextTrigger(*this), item, std::string("0"));
    // The screen drops its adapter when it disappears, possibly before the answer. The weak
    // pointer lets that happen, and the callback then has no rows to change.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    store::UserTravelNoteModel::defaultModel()->requestRemove(item, [weak, item](bool success, const orv::ErrorPtr& error) {
        auto self = std::static_pointer_cast<VXRUserTravelNoteTableAdapter>(weak.lock());
        if (!self) return;
        // A removal the service refused leaves the row as it was, and says so.
        if (success)
            self->removeItemFromList(item);
        else
            self->showTipOverList(orv::views::failureTipOf(error, orv::views::kRemoveFavoriteFailedTip));
    });
}

void VXRUserTravelNoteTableAdapter::removeItemFromList(const std::shared_ptr<store::TravelNoteItem>& item) {
    ORV_DCHECK_MAIN_THREAD();
    orv::views::VXRListData rows = listData();
    auto it = std::find_if(rows.begin(), rows.end(), [&](const std::shared_ptr<orv::Object>& o) {
        auto other = std::dynamic_pointer_cast<store::BaseItemWithId>(o);
        // A refresh may have replaced the object by a new one for the same note, so an equal id
        // counts as a match too.
        return other && (other == item || other->id() == item->id());
    });
    // Already gone (a refresh dropped it): no row changes.
    if (it == rows.end()) return;
    // Taken before the erase, which makes the iterator invalid. Deleting B from A, B, C gives
    // index 1.
    const auto index = static_cast<int64_t>(it - rows.begin());
    rows.erase(it);
    const bool empty = rows.empty();
    // The list must be shorter before the table is updated, because the table checks its new row
    // count against the deleted rows: one deleted from five must leave four. Whether it is empty
    // was read above, since the move gives the contents away.
    setListData(std::move(rows));
    if (!tableView()) return;
    tableView()->beginUpdates();
    // With the last note gone the section turns to its empty picture, so it is reloaded whole
    // instead of losing a row.
    if (empty) tableView()->reloadSections({0}, orv::UITableViewRowAnimation::Fade);
    else tableView()->deleteRowsAtIndexPaths({orv::NSIndexPath{0, index}}, orv::UITableViewRowAnimation::Top);
    tableView()->endUpdates();
}

// ---- Sales ----------------------------------------------------------------------------------

std::shared_ptr<orv::views::VXRModel2TableViewAdapter> VXRUserSaleController::makeAdapter() const {
    // An unregistered name yields no adapter; viewWillAppear then returns early and leaves the
    // table unbound.
    return orv::ClassRegistry::create<orv::views::VXRModel2TableViewAdapter>("VXRUserSaleTableAdapter");
}

// ---- Screens --------------------------------------------------------------------------------

void VXRUserFavoriteListController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle(screenTitle());
    const auto& root = view();
    tableview_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableview_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableview_->setSeparatorColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    tableview_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableview_->setAccessibilityLabel(screenTitle());
    root->addSubview(tableview_);
}

void VXRUserFavoriteListController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    adapter_ = makeAdapter();
    if (!adapter_) return;
    auto self = std::static_pointer_cast<VXRUserFavoriteListController>(shared_from_this());
    // The delegate and the context come before the bind, so that both are in place for whatever
    // the adapter does while binding.
    adapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    adapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    adapter_->bindTableView(tableview_, offsetY_);
}

void VXRUserFavoriteListController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Read here because viewDidDisappear releases the adapter, and the offset could not be asked
    // for after that.
    if (adapter_) offsetY_ = adapter_->markedContentOffsetYOfTableView();
}

void VXRUserFavoriteListController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidDisappear(animated);
    adapter_ = nullptr;
}

}  // namespace orv::account
