/*
 * Shows the travel notes of one destination as a table and opens a note's page when its row is
 * tapped. On each appearance the screen makes a fresh adapter, which binds the table to the shared
 * ListTravelNoteModel with a data id and request arguments derived from the destination id. The
 * adapter is released after the screen disappears, while the screen itself carries the scroll
 * offset over. registerScreen must have run before initWithMddID is called, because that goes
 * through a registered operation.
 */
#include "app/screens/VXRDestinationNotesViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "app/screens/stubs/VXRStubScreens.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/TravelNoteItem.h"
#include "store/items/UserItem.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"

namespace orv::app {

namespace {

constexpr const char* kTableLabel = "游记列表";

std::shared_ptr<orv::UILabel> rowLabel(double size, uint32_t rgb) {
    auto label = std::make_shared<orv::UILabel>();
    orv::views::makeClear(label);
    label->setFont(orv::UIFont::systemFontOfSize(size));
    label->setTextColor(orv::UIColor::colorWithRGB(rgb));
    return label;
}

// The adapter and the screen both reach the list through this managed instance, so the emptiness
// check in adapterDidFinishRequest reads the same model the table is bound to.
std::shared_ptr<ListTravelNoteModel> notesModel() { return ListTravelNoteModel::managedModelInstance(); }

}  // namespace

// ---- Row ------------------------------------------------------------------------------------

VXRNoteListRowCell::VXRNoteListRowCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // The frames are laid out for a width of 320 with margins of 12: the cover spans x 12 to 118
    // and the title 130 to 308. Only the title and the separator stretch with the cell.
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    const auto& content = contentView();
    coverView_ = std::make_shared<orv::UIImageView>(orv::makeRect(12, 12, 106, 70));
    coverView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    coverView_->setClipsToBounds(true);
    coverView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleRightMargin);
    userHeadView_ = std::make_shared<orv::UIImageView>(orv::makeRect(130, 52, 30, 30));
    userHeadView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    // Half of the side of 30, which makes the square picture a circle once it is clipped.
    userHeadView_->layer()->setCornerRadius(15);
    userHeadView_->setClipsToBounds(true);
    userHeadView_->setBackgroundColor(orv::UIColor::colorWithRGB(0xE8E8E8));
    titleView_ = rowLabel(14, 0x606060);
    titleView_->setFrame(orv::makeRect(130, 12, 178, 40));
    titleView_->setNumberOfLines(0);
    titleView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    orv::views::setVerticalAlignment(*titleView_, 1);
    authorView_ = rowLabel(11, 0xA4A4A4);
    authorView_->setFrame(orv::makeRect(166, 52, 142, 14));
    countView_ = rowLabel(10, 0x6D6D6D);
    countView_->setFrame(orv::makeRect(166, 68, 142, 12));
    for (const auto& view : std::initializer_list<std::shared_ptr<orv::UIView>>{coverView_, userHeadView_, titleView_,
                                                                              authorView_, countView_})
        content->addSubview(view);
    // This line stands in for the table's own separators, which viewDidLoad turns off. The
    // flexible top margin keeps it at the bottom edge.
    auto separator = std::make_shared<orv::UIView>(orv::makeRect(0, kHeight - 1, 320, 1));
    separator->setBackgroundColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    separator->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    addSubview(separator);
}

// Writes all five views even without a note, because a reused cell still holds the previous row's
// texts. An object that is null or no TravelNoteItem gives empty texts; a missing author empties
// only the name and the head picture's address.
void VXRNoteListRowCell::setItem(const std::shared_ptr<orv::Object>& object) {
    auto note = std::dynamic_pointer_cast<TravelNoteItem>(object);
    const std::string cover = note ? note->cover() : std::string();
    coverView_->setImage(nullptr);
    orv::views::setImageWithURL(*coverView_, cover, orv::UIImage::imageNamed("notes_cover"));
    auto author = note ? note->author() : nullptr;
    orv::views::setImageWithURL(*userHeadView_, author ? author->logoOrNull() : std::nullopt);
    titleView_->setText(note ? note->title() : "");
    authorView_->setText(author ? author->name() : "");
    countView_->setText(note ? "评论 " + std::to_string(note->commentNum()) + "  浏览 " + std::to_string(note->visitNum())
                             : "");
}

void VXRNoteListRowCell::prepareForReuse() {
    orv::UITableViewCell::prepareForReuse();
    coverView_->setImage(orv::UIImage::imageNamed("notes_cover"));
    userHeadView_->setImage(nullptr);
}

// ---- Adapter --------------------------------------------------------------------------------

std::shared_ptr<VXRNoteListTableAdapter> VXRNoteListTableAdapter::initWithMddID(const std::optional<std::string>& mddID) {
    auto adapter = std::make_shared<VXRNoteListTableAdapter>();
    adapter->mddID_ = mddID;
    return adapter;
}

std::string VXRNoteListTableAdapter::dataId() const { return notesModel()->dataIdOfMddid(mddID_); }

orv::Json VXRNoteListTableAdapter::argParams() const { return notesModel()->argParamsOfMddid(mddID_); }

void VXRNoteListTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    VXRModel2TableViewAdapter::bindTableView(table, notesModel(), dataId(), offsetY);
}

orv::Json VXRNoteListTableAdapter::argParamsForRequestModelData(int32_t) { return argParams(); }

double VXRNoteListTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) {
    return VXRNoteListRowCell::kHeight;
}

std::shared_ptr<orv::UITableViewCell> VXRNoteListTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<VXRNoteListRowCell>(table.dequeueReusableCellWithIdentifier("VXRMDDNotesCell"));
    if (!cell) cell = std::make_shared<VXRNoteListRowCell>("VXRMDDNotesCell");
    const auto row = static_cast<size_t>(path.row);
    // A row past the end gets a null item and so empty texts instead of an out-of-range read. A
    // negative row ends up the same way, since the cast turns -1 into the largest size_t.
    cell->setItem(row < listData().size() ? listData()[row] : nullptr);
    return cell;
}

// Returns false only for a row outside the list. For an existing row the result is true even when
// nothing opens, as when the item is no note or the context screen has another type.
bool VXRNoteListTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    const auto row = static_cast<size_t>(path.row);
    if (path.row < 0 || row >= listData().size()) return false;
    auto note = std::dynamic_pointer_cast<TravelNoteItem>(listData()[row]);
    auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(contextViewController());
    if (!note || !screen) return true;
    auto page = std::make_shared<VXRTravelNoteBrowserController>()->initWithId(note->id());
    if (auto nav = screen->navigationContext())
        nav->pushViewControllerWithTrigger(screen->triggerAtPoint(std::string(kTableLabel), nullptr), page, true);
    return true;
}

// ---- Screen ---------------------------------------------------------------------------------

void VXRDestinationNotesViewController::keepArguments(const Text& mddID, const Text& mddName) {
    // Called by the registered initialiser. The offset is reset because a position saved for one
    // destination would not fit the list of another.
    mddID_ = mddID;
    mddName_ = mddName;
    savedOffsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
    setTitle(mddName && !mddName->empty() ? *mddName : "游记列表");
}

std::shared_ptr<VXRDestinationNotesViewController> VXRDestinationNotesViewController::initWithMddID(
    const Text& mddID, const Text& mddName) {
    // The texts travel as initialiser arguments, a missing one as null, and reach keepArguments
    // through the operation defined in registerScreen. The selector must match the one there
    // exactly, colons included.
    return VXRCallInitialiser(*this, "initWithMddID:MddName:", VXRStubArguments({mddID, mddName}));
}

void VXRDestinationNotesViewController::viewDidLoad() {
    VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    tableView_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(orv::UIColor::whiteColor());
    tableView_->setAlwaysBounceVertical(true);
    tableView_->setAccessibilityLabel(kTableLabel);
    root->addSubview(tableView_);
}

void VXRDestinationNotesViewController::viewWillAppear(bool animated) {
    VXRBaseViewController::viewWillAppear(animated);
    // Sends the event once per screen object, not again when the screen reappears after a page
    // that covered it.
    if (!listEventSent_) {
        listEventSent_ = true;
        VXRClickHelper::event_travelnote_list_by_mdd_at_trigger(triggerPrevious(), mddID_, mddName_);
    }
    // A new adapter is needed each time, as viewDidDisappear releases the old one. Delegate and
    // context are set before binding so that they are in place for whatever the binding sets off.
    // The offset is kNoOffset until a first disappearance has saved one.
    adapter_ = VXRNoteListTableAdapter::initWithMddID(mddID_);
    auto self = std::static_pointer_cast<VXRDestinationNotesViewController>(shared_from_this());
    adapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    adapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    adapter_->bindTableView(tableView_, savedOffsetY_);
}

void VXRDestinationNotesViewController::viewWillDisappear(bool animated) {
    VXRBaseViewController::viewWillDisappear(animated);
    // The offset must be read here, because viewDidDisappear releases the adapter that knows it.
    if (adapter_) savedOffsetY_ = adapter_->markedContentOffsetYOfTableView();
}

void VXRDestinationNotesViewController::viewDidDisappear(bool animated) {
    VXRBaseViewController::viewDidDisappear(animated);
    adapter_ = nullptr;
}

void VXRDestinationNotesViewController::adapterDidFinishRequest(orv::views::VXRModel2TableViewAdapter&,
                                                                int32_t requestType, const orv::ErrorPtr&) {
    // Requests of a type other than 0 are passed over. For type 0 the list is looked up under the
    // same data id the adapter uses, and the event goes out if it is empty.
    if (requestType != 0) return;
    auto model = notesModel();
    if (model->listModelItemForDataId(model->dataIdOfMddid(mddID_)).empty())
        VXRClickHelper::event_empty_travelnote_list_by_mdd_at_mddid(mddID_, mddName_);
}

void VXRDestinationNotesViewController::registerScreen() {
    orv::registerClass<VXRDestinationNotesViewController>();
    orv::registerClass<VXRNoteListTableAdapter>();
    orv::registerClass<VXRNoteListRowCell>();
    orv::defineInstanceOperation<VXRDestinationNotesViewController, VXRInitOperation>(
        "initWithMddID:MddName:",
        [](VXRDestinationNotesViewController& self, VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            // A missing or null argument becomes nullopt, so the id alone is enough: ["10065"]
            // gives the id "10065" and no name, and keepArguments falls back to its fixed title.
            auto text = [&](size_t i) -> Text {
                if (i >= args.size() || args[i].is_null()) return std::nullopt;
                return orv::stringReading(args[i]);
            };
            self.keepArguments(text(0), text(1));
            return self.shared_from_this();
        });
}

}  // namespace orv::app
