/*
 * Shows the guides of one destination and opens the reader from them. The screen makes its table
 * once, in viewDidLoad, but a new adapter at each appearance, and drops that adapter once it has
 * disappeared; savedOffsetY_ carries the scroll position from one adapter to the next. The adapter
 * stands between the ListBookModel and the table: it gives the request arguments, builds the
 * VXRBookListCell rows and acts as their delegate. A tap on a row and a tap on its open button
 * both end in VXRPushReader.
 */
#include "guides/lists/VXRBookListForMDDViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/reader/VXRCityChapterViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "store/items/BookItem.h"
#include "store/models/ListModels.h"
#include "views/VXRTableStateCells.h"

namespace orv::guides {

namespace {
constexpr const char* kPoint = "目的地攻略列表";
// Used both to dequeue a row and to create one; if the two differed, no row would be found for
// reuse.
constexpr const char* kMddBookCellId = "VXRBookListCell";

std::shared_ptr<store::ListBookModel> bookModel() { return store::ListBookModel::managedModelInstance(); }
}  // namespace

// Does nothing without a book, without a navigation context, or when the reader's initializer
// returns null, which is why its result is tested and not the object it was called on.
void VXRPushReader(app::VXRBaseViewController& screen, const std::shared_ptr<store::BookItem>& book) {
    if (!book) return;
    auto reader = std::make_shared<VXRCityChapterViewController>()->initWithBookID(book->id(), book->title());
    auto nav = screen.navigationContext();
    if (reader && nav) nav->pushViewControllerWithTrigger(screen.triggerAtPoint(std::nullopt, nullptr), reader, true);
}

// ---- Adapter --------------------------------------------------------------------------------

std::shared_ptr<VXRBookListTableAdapter> VXRBookListTableAdapter::initWithBookListType(
    int64_t bookListType, const std::optional<std::string>& serviceId) {
    // Static, unlike the screen's init method: it makes the adapter itself. For list type 0 the
    // serviceId is the destination id.
    auto adapter = std::make_shared<VXRBookListTableAdapter>();
    adapter->bookListType_ = bookListType;
    adapter->serviceId_ = serviceId;
    // A destination without guides says so, rather than showing the bare reload picture.
    adapter->emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_down_book"));
    adapter->emptyCell()->setEmptyText(std::string(kNoGuidesText));
    return adapter;
}

// Only list type 0 has arguments; any other type gives null, which dataId and the request then
// pass on.
orv::Json VXRBookListTableAdapter::argParams() {
    ORV_DCHECK_MAIN_THREAD();
    if (bookListType_ != 0) return nullptr;
    return bookModel()->argParamsOfMddid(serviceId_);
}

// Built from the same arguments as the request, so the table is bound to the list of the
// destination that is asked for.
std::string VXRBookListTableAdapter::dataId() {
    ORV_DCHECK_MAIN_THREAD();
    return bookModel()->dataIdOfParams(argParams());
}

// Adds separators and a footer to the base binding. The screen below calls the base version
// directly and so gets neither. A null table still goes to the base, and the styling is skipped.
void VXRBookListTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    VXRModel2TableViewAdapter::bindTableView(table, bookModel(), dataId(), offsetY);
    if (!table) return;
    table->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::SingleLine);
    table->setSeparatorColor(orv::UIColor::colorWithRed(0.90196, 0.90196, 0.90196, 1));
    // An empty footer keeps a plain table from drawing separators for the unused space below the
    // last row. A footer already set is kept.
    if (!table->tableFooterView()) table->setTableFooterView(std::make_shared<orv::UIView>());
}

// The argument is ignored: each kind of request carries the same destination arguments.
orv::Json VXRBookListTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    return argParams();
}

double VXRBookListTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    // Must equal the height the row is laid out for, since its frames are fixed to it.
    return VXRBookListCell::kHeight;
}

// Null when the context controller is unset or of another class, so callers test the result.
std::shared_ptr<app::VXRBaseViewController> VXRBookListTableAdapter::screen() {
    return std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
}

std::shared_ptr<orv::UITableViewCell> VXRBookListTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The cast gives null both when no row is waiting and when the waiting one is of another
    // class; either way a new one is made.
    auto cell = std::dynamic_pointer_cast<VXRBookListCell>(table.dequeueReusableCellWithIdentifier(kMddBookCellId));
    if (!cell) {
        cell = VXRBookListCell::initWithStyle(orv::UITableViewCellStyle::Default, kMddBookCellId);
        cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        // The row keeps this as a weak pointer, so rows do not hold the adapter alive.
        cell->setBookDelegate(std::static_pointer_cast<VXRBookListTableAdapter>(shared_from_this()));
        if (auto s = screen()) cell->setClickTrigger(s->triggerAtPoint(std::string(kPoint), nullptr));
    }
    const auto row = static_cast<size_t>(path.row);
    // A row past the end of the list, or an item that is not a guide, binds null and blanks the
    // texts. A negative row turns into a huge size_t and fails the same test.
    cell->setBookItemData(row < listData().size() ? std::dynamic_pointer_cast<store::BookItem>(listData()[row]) : nullptr);
    cell->setCellHeight(VXRBookListCell::kHeight);
    return cell;
}

bool VXRBookListTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                       const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = table.cellForRowAtIndexPath(path);
    // Refuses cells that are not guide rows. The exact class name is compared, so a subclass is
    // refused too, and the static cast below rests on this test.
    if (!cell || cell->className() != VXRBookListCell::staticClassName()) return false;
    auto row = std::static_pointer_cast<VXRBookListCell>(cell);
    if (auto s = screen()) VXRPushReader(*s, row->bookItemData());
    return true;
}

// The update runs even without a screen; the click event then just carries a null trigger.
// Opening, by contrast, needs the screen to push from.
void VXRBookListTableAdapter::bookListCellDidClickUpdateWithData(VXRBookListCell&,
                                                                 const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    if (!book) return;
    auto s = screen();
    app::VXRClickHelper::event_global_book_download_at_trigger(s ? s->triggerAtPoint(std::nullopt, nullptr) : nullptr,
                                                              book, std::string("0"), false);
    DownloadBookModel::defaultModel()->bookDownloadUpdate(book->id());
}

void VXRBookListTableAdapter::bookListCellDidClickOpenWithData(VXRBookListCell&,
                                                               const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    // A null book is left to VXRPushReader, which returns at once.
    if (auto s = screen()) VXRPushReader(*s, book);
}

// ---- Screen ---------------------------------------------------------------------------------

std::shared_ptr<VXRBookListForMDDViewController> VXRBookListForMDDViewController::initWithMddId(const Text& mddId,
                                                                                                const Text& title) {
    ORV_DCHECK_MAIN_THREAD();
    mddId_ = mddId;
    mddName_ = title;
    // No position to restore yet, so the first binding starts without one.
    savedOffsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
    // An absent or empty title falls back to the general one, while mddName_ keeps what was
    // passed, for the click events.
    setTitle(title && !title->empty() ? *title : "攻略列表");
    return std::static_pointer_cast<VXRBookListForMDDViewController>(shared_from_this());
}

// Builds the bare table; its rows come with the adapter in viewWillAppear.
void VXRBookListForMDDViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    tableview_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableview_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    // The rows draw their own line in their last point, so the table's separators would double it.
    tableview_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableview_->setBackgroundColor(orv::UIColor::whiteColor());
    tableview_->setAlwaysBounceVertical(true);
    tableview_->setAccessibilityLabel("攻略列表");
    root->addSubview(tableview_);
}

void VXRBookListForMDDViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    // Sent once for each screen object, so coming back from the reader does not count as another
    // visit.
    if (!listEventSent_) {
        listEventSent_ = true;
        app::VXRClickHelper::event_book_list_by_mdd_at_trigger(triggerPrevious(), mddId_, mddName_);
    }
    // Made anew each time, as viewDidDisappear has dropped the last one. If a disappearance is
    // cancelled halfway, the adapter still there is simply replaced.
    adapter_ = VXRBookListTableAdapter::initWithBookListType(0, mddId_);
    auto self = std::static_pointer_cast<VXRBookListForMDDViewController>(shared_from_this());
    // Delegate and context are set before the binding, so that rows and requests that follow from
    // it find both the screen and the receiver of the result.
    adapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    adapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    // The base binding: the table keeps its own look.
    adapter_->orv::views::VXRModel2TableViewAdapter::bindTableView(tableview_, bookModel(),
                                                                   bookModel()->dataIdOfMddid(mddId_), savedOffsetY_);
}

void VXRBookListForMDDViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Has to happen here: by the end of viewDidDisappear the adapter, which knows the offset, is
    // gone.
    if (adapter_) savedOffsetY_ = adapter_->markedContentOffsetYOfTableView();
}

void VXRBookListForMDDViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidDisappear(animated);
    adapter_ = nullptr;
}

void VXRBookListForMDDViewController::adapterDidFinishRequest(orv::views::VXRModel2TableViewAdapter&,
                                                              int32_t requestType, const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    // Results of other request types are ignored, so they cannot send the empty list event.
    if (requestType != 0) return;
    auto model = bookModel();
    // What counts is the list the model holds after the request, not the error: a failed request
    // over three stored guides sends nothing.
    if (model->listModelItemForDataId(model->dataIdOfMddid(mddId_)).empty())
        app::VXRClickHelper::event_empty_book_list_by_mdd_at_mddid(mddId_, mddName_);
}

// Has to run before the screen is created by name. The operation's name is the key for finding it,
// so callers must use the same spelling.
void VXRBookListForMDDViewController::registerScreen() {
    orv::registerClass<VXRBookListForMDDViewController>();
    orv::registerClass<VXRBookListTableAdapter>();
    orv::registerClass<VXRBookListCell>();
    orv::defineInstanceOperation<VXRBookListForMDDViewController, app::VXRInitOperation>(
        "initWithMddId:title:",
        [](VXRBookListForMDDViewController& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            // Arguments go by position, as in the operation's name: 0 is the destination id, 1 the
            // title.
            auto text = [&](size_t i) { return app::VXRInitArgumentText(args, i); };
            return self.initWithMddId(text(0), text(1));
        });
}

}  // namespace orv::guides
