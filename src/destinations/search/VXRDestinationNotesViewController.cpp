/*
 * Shows the travel notes of one destination in a table and reports the visit and an empty result
 * as click events. The adapter connects the table to the travel note model, using a data id and
 * request arguments that the model derives from the destination id. The screen keeps its table but
 * makes a fresh adapter each time it appears and drops it after it has disappeared, carrying the
 * scroll offset across in savedOffsetY_. Construction goes through a named initialiser that
 * registerScreen defines.
 */
#include "destinations/search/VXRDestinationNotesViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "app/VXRScreenSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "views/VXRMDDNotesCell.h"

namespace orv::destinations {

namespace {

// Used both for the table made in viewDidLoad and for the trigger point of a row tap, so the two
// carry the same label.
constexpr const char* kTableLabel = "游记列表";

// Adapter and screen both get their model here, so the screen's check for an empty list asks the
// same source that the table was bound to.
std::shared_ptr<store::ListTravelNoteModel> notesModel() { return store::ListTravelNoteModel::managedModelInstance(); }

}  // namespace

// ---- Adapter --------------------------------------------------------------------------------

std::shared_ptr<VXRNoteListTableAdapter> VXRNoteListTableAdapter::initWithMddID(const std::optional<std::string>& mddID) {
    auto adapter = std::make_shared<VXRNoteListTableAdapter>();
    adapter->mddID_ = mddID;
    return adapter;
}

std::string VXRNoteListTableAdapter::dataId() const {
    ORV_DCHECK_MAIN_THREAD();
    return notesModel()->dataIdOfMddid(mddID_);
}

orv::Json VXRNoteListTableAdapter::argParams() const {
    ORV_DCHECK_MAIN_THREAD();
    return notesModel()->argParamsOfMddid(mddID_);
}

// Supplies the model and the data id to the base class. The id is computed from mddID_ at this
// moment, so mddID_ has to be set before binding.
void VXRNoteListTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    VXRModel2TableViewAdapter::bindTableView(table, notesModel(), dataId(), offsetY);
}

// The argument is ignored: the parameters depend on the destination alone.
orv::Json VXRNoteListTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    return argParams();
}

double VXRNoteListTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    return views::VXRMDDNotesCell::kHeight;
}

std::shared_ptr<orv::UITableViewCell> VXRNoteListTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The cast gives null both when the queue is empty and when it returns a cell of another
    // class; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<views::VXRMDDNotesCell>(table.dequeueReusableCellWithIdentifier("VXRMDDNotesCell"));
    if (!cell) {
        cell = std::make_shared<views::VXRMDDNotesCell>(orv::UITableViewCellStyle::Default, "VXRMDDNotesCell");
        // Set only on creation, because these settings stay the same when the cell is reused; the
        // note is set for each row below.
        cell->setContainingTableView(tableView());
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    }
    // A negative row becomes SIZE_MAX, which fails the range check even for an empty list. setItem
    // runs in every case, with null for a bad row or an item of another type, so a reused cell is
    // not left with its former note.
    const auto row = path.row < 0 ? SIZE_MAX : static_cast<size_t>(path.row);
    cell->setItem(row < listData().size() ? std::dynamic_pointer_cast<store::TravelNoteItem>(listData()[row]) : nullptr);
    return cell;
}

// Returns false only for a row outside the list. A row inside it returns true even if no screen is
// pushed because the item is not a travel note or the context is not a base screen.
bool VXRNoteListTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const auto row = static_cast<size_t>(path.row);
    if (path.row < 0 || row >= listData().size()) return false;
    auto note = std::dynamic_pointer_cast<store::TravelNoteItem>(listData()[row]);
    // The context is the screen that viewWillAppear handed to the adapter; it supplies the trigger
    // for the tap and is where the push starts.
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    if (!note || !screen) return true;
    pushTravelNoteScreen(*screen, screen->triggerAtPoint(std::string(kTableLabel), nullptr), note);
    return true;
}

// ---- Screen ---------------------------------------------------------------------------------

void VXRDestinationNotesViewController::keepArguments(const Text& mddID, const Text& mddName) {
    mddID_ = mddID;
    mddName_ = mddName;
    // New arguments mean another list, so an offset saved for the old one must not be applied.
    savedOffsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
    setTitle(mddName && !mddName->empty() ? *mddName : "游记列表");
}

std::shared_ptr<VXRDestinationNotesViewController> VXRDestinationNotesViewController::initWithMddID(
    const Text& mddID, const Text& mddName) {
    ORV_DCHECK_MAIN_THREAD();
    // A missing text becomes a null Json value and an empty text stays a string, so the two remain
    // distinct.
    auto arg = [](const Text& text) { return text ? orv::Json(*text) : orv::Json(); };
    // The arguments are not stored here but in keepArguments, which the operation of this name
    // calls. The name and the argument order must match registerScreen.
    return app::VXRCallInitialiser(*this, "initWithMddID:MddName:", app::VXRInitArguments{arg(mddID), arg(mddName)});
}

void VXRDestinationNotesViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    tableView_ = addListTableView(*this, kTableLabel);
}

void VXRDestinationNotesViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    // The flag belongs to the screen object, so coming back from a pushed note does not report the
    // list a second time.
    if (!listEventSent_) {
        listEventSent_ = true;
        app::VXRClickHelper::event_travelnote_list_by_mdd_at_trigger(triggerPrevious(), mddID_, mddName_);
    }
    adapter_ = VXRNoteListTableAdapter::initWithMddID(mddID_);
    auto self = std::static_pointer_cast<VXRDestinationNotesViewController>(shared_from_this());
    // Delegate and context are set before the table is bound, so they are in place for anything
    // the binding sets off.
    adapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    adapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    adapter_->bindTableView(tableView_, savedOffsetY_);
}

void VXRDestinationNotesViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // The offset has to be read here, while the adapter still exists; viewDidDisappear releases
    // it. The next viewWillAppear passes the value to the new adapter.
    if (adapter_) savedOffsetY_ = adapter_->markedContentOffsetYOfTableView();
}

void VXRDestinationNotesViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidDisappear(animated);
    adapter_ = nullptr;
}

void VXRDestinationNotesViewController::adapterDidFinishRequest(orv::views::VXRModel2TableViewAdapter&,
                                                                int32_t requestType, const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    // Only requests of type 0 lead to the empty-list event; other types end here.
    if (requestType != 0) return;
    auto model = notesModel();
    // Looks the list up in the model by data id, so the check does not depend on adapter_, which
    // may already be null.
    if (model->listModelItemForDataId(model->dataIdOfMddid(mddID_)).empty())
        app::VXRClickHelper::event_empty_travelnote_list_by_mdd_at_mddid(mddID_, mddName_);
}

void VXRDestinationNotesViewController::registerScreen() {
    orv::registerClass<VXRDestinationNotesViewController>();
    orv::registerClass<VXRNoteListTableAdapter>();
    orv::defineInstanceOperation<VXRDestinationNotesViewController, app::VXRInitOperation>(
        "initWithMddID:MddName:",
        [](VXRDestinationNotesViewController& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            auto text = [&](size_t i) { return app::VXRInitArgumentText(args, i); };
            // Position 0 is the destination id and position 1 its name, the order in which
            // initWithMddID packs them.
            self.keepArguments(text(0), text(1));
            return self.shared_from_this();
        });
}

}  // namespace orv::destinations
