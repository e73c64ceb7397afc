#include "account/favorites/VXRUserFavoriteControllers.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/DiscoveryItems.h"
#include "store/items/TravelNoteItem.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/VXRTableStateCells.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

constexpr const char* kRowId = "notesKey";

std::shared_ptr<orv::UIViewController> pageByRegistry(const std::string& name, const std::string& id) {
    auto registry = app::VXRControllerManager::shareManager();
    auto item = registry->dataItemWithName(name, std::vector<orv::Json>{orv::Json(id)});
    return std::dynamic_pointer_cast<orv::UIViewController>(registry->controllerWithDataItem(item));
}

std::shared_ptr<app::VXRClickTrigger> contextTrigger(const orv::views::VXRModel2TableViewAdapter& adapter) {
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(adapter.contextViewController());
    return screen ? screen->triggerAtPoint(std::nullopt, nullptr) : nullptr;
}

}  // namespace

// ---- Row ------------------------------------------------------------------------------------

VXRFavoriteRowCell::VXRFavoriteRowCell(std::string reuseIdentifier)
    : orv::UISwipeTableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    setCellHeight(kHeight);
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    picture_ = std::make_shared<orv::UIImageView>(orv::makeRect(12, 12, 106, 70));
    picture_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    picture_->setClipsToBounds(true);
    picture_->setBackgroundColor(orv::UIColor::colorWithRGB(0xE8E8E8));
    title_ = std::make_shared<orv::UILabel>(orv::makeRect(130, 12, 178, 40));
    orv::views::makeClear(title_);
    title_->setNumberOfLines(2);
    title_->setFont(orv::UIFont::systemFontOfSize(14));
    title_->setTextColor(orv::UIColor::colorWithRGB(0x606060));
    line_ = std::make_shared<orv::UILabel>(orv::makeRect(130, 60, 178, 16));
    orv::views::makeClear(line_);
    line_->setFont(orv::UIFont::systemFontOfSize(12));
    line_->setTextColor(*style.colorFA9F00());
    contentView()->addSubview(picture_);
    contentView()->addSubview(title_);
    contentView()->addSubview(line_);
    auto separator = std::make_shared<orv::UIView>(orv::makeRect(0, kHeight - 1, 320, 1));
    separator->setBackgroundColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    separator->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleTopMargin);
    contentView()->addSubview(separator);
}

void VXRFavoriteRowCell::setItem(std::shared_ptr<store::BaseItemWithId> item, const std::string& title,
                                 const std::string& line, const std::string& picture) {
    item_ = std::move(item);
    title_->setText(title);
    line_->setText(line);
    picture_->setImage(nullptr);
    if (!picture.empty()) orv::views::setImageWithURL(*picture_, picture);
}

// ---- Shared adapter -------------------------------------------------------------------------

void VXRUserFavoriteTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    VXRModel2TableViewAdapter::bindTableView(table, listModel(), favoriteDataId(), offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed(emptyImageName()));
}

std::shared_ptr<orv::UITableViewCell> VXRUserFavoriteTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<VXRFavoriteRowCell>(table.dequeueReusableCellWithIdentifier(kRowId));
    if (!cell) {
        cell = std::make_shared<VXRFavoriteRowCell>(kRowId);
        cell->setRightUtilityButtons(rightButtons());
    }
    cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
    cell->setDelegate(std::static_pointer_cast<VXRUserFavoriteTableAdapter>(shared_from_this()));
    const auto row = static_cast<size_t>(path.row);
    auto item = path.row >= 0 && row < listData().size() ? std::dynamic_pointer_cast<store::BaseItemWithId>(listData()[row])
                                                         : nullptr;
    std::string title, line, picture;
    if (item) describe(*item, title, line, picture);
    cell->setItem(item, title, line, picture);
    return cell;
}

bool VXRUserFavoriteTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                          const orv::NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<VXRFavoriteRowCell>(table.cellForRowAtIndexPath(path));
    if (!cell || !cell->item()) return false;
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    auto page = pageOf(cell->item());
    if (screen && page)
        if (auto nav = screen->navigationContext()) nav->pushViewControllerWithTrigger(contextTrigger(*this), page, true);
    return true;
}

std::vector<std::shared_ptr<orv::UIButton>> VXRUserFavoriteTableAdapter::rightButtons() const {
    return {orv::UISwipeTableViewCell::utilityButton(0xFF3B30, "删除")};
}

void VXRUserFavoriteTableAdapter::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(orv::UISwipeTableViewCell& cell,
                                                                                             int64_t) {
    auto row = dynamic_cast<VXRFavoriteRowCell*>(&cell);
    if (!row || !row->item()) return;
    auto item = row->item();
    std::weak_ptr<orv::Object> weak = weak_from_this();
    requestRemove(item, [weak, item](bool success) {
        auto self = std::static_pointer_cast<VXRUserFavoriteTableAdapter>(weak.lock());
        // A removal the service refused leaves the row as it was.
        if (self && success) self->removeItemFromList(item);
    });
}

void VXRUserFavoriteTableAdapter::removeItemFromList(const std::shared_ptr<store::BaseItemWithId>& item) {
    orv::views::VXRListData rows = listData();
    auto it = std::find_if(rows.begin(), rows.end(), [&](const std::shared_ptr<orv::Object>& o) {
        auto other = std::dynamic_pointer_cast<store::BaseItemWithId>(o);
        return other && (other == item || other->id() == item->id());
    });
    // Already gone (a refresh dropped it): no row changes.
    if (it == rows.end()) return;
    const auto index = static_cast<int64_t>(it - rows.begin());
    rows.erase(it);
    const bool empty = rows.empty();
    setListData(std::move(rows));
    if (!tableView()) return;
    tableView()->beginUpdates();
    if (empty) tableView()->reloadSections({0}, orv::UITableViewRowAnimation::Fade);
    else tableView()->deleteRowsAtIndexPaths({orv::NSIndexPath{0, index}}, orv::UITableViewRowAnimation::Top);
    tableView()->endUpdates();
}

// ---- Travel notes ---------------------------------------------------------------------------

orv::Json VXRUserTravelNoteTableAdapter::argParamsForRequestModelData(int32_t) {
    return store::ListTravelNoteModel::managedModelInstance()->argParamsOfUserFavorite();
}

std::shared_ptr<store::VXRListModel> VXRUserTravelNoteTableAdapter::listModel() const {
    return store::ListTravelNoteModel::managedModelInstance();
}

std::string VXRUserTravelNoteTableAdapter::favoriteDataId() const {
    return store::ListTravelNoteModel::managedModelInstance()->dataIdOfUserFavorite();
}

void VXRUserTravelNoteTableAdapter::describe(const store::BaseItemWithId& item, std::string& title, std::string& line,
                                             std::string& picture) const {
    if (auto note = dynamic_cast<const store::TravelNoteItem*>(&item)) {
        title = note->title();
        picture = note->cover();
        line = "评论 " + std::to_string(note->commentNum()) + "  浏览 " + std::to_string(note->visitNum());
    }
}

void VXRUserTravelNoteTableAdapter::requestRemove(const std::shared_ptr<store::BaseItemWithId>& item,
                                                  std::function<void(bool)> completion) {
    app::VXRClickHelper::event_favorite_travelnote_at_trigger(contextTrigger(*this),
                                                              std::dynamic_pointer_cast<store::TravelNoteItem>(item),
                                                              std::string("0"));
    store::UserTravelNoteModel::defaultModel()->requestRemove(
        item, [completion](bool success, const orv::ErrorPtr&) { completion(success); });
}

std::shared_ptr<orv::UIViewController> VXRUserTravelNoteTableAdapter::pageOf(
    const std::shared_ptr<store::BaseItemWithId>& item) const {
    return pageByRegistry("travelnote", item->id());
}

// ---- Sales ----------------------------------------------------------------------------------

orv::Json VXRUserSaleTableAdapter::argParamsForRequestModelData(int32_t) {
    return store::ListSaleModel::managedModelInstance()->argParamsOfUserFavorite();
}

std::shared_ptr<store::VXRListModel> VXRUserSaleTableAdapter::listModel() const {
    return store::ListSaleModel::managedModelInstance();
}

std::string VXRUserSaleTableAdapter::favoriteDataId() const {
    return store::ListSaleModel::managedModelInstance()->dataIdOfUserFavorite();
}

void VXRUserSaleTableAdapter::describe(const store::BaseItemWithId& item, std::string& title, std::string& line,
                                       std::string& picture) const {
    if (auto sale = dynamic_cast<const store::SaleItem*>(&item)) {
        title = sale->title();
        picture = sale->img();
        line = sale->price_current().empty() ? "" : "¥" + sale->price_current();
    }
}

void VXRUserSaleTableAdapter::requestRemove(const std::shared_ptr<store::BaseItemWithId>& item,
                                            std::function<void(bool)> completion) {
    app::VXRClickHelper::event_favorite_sale_at_trigger(contextTrigger(*this), std::dynamic_pointer_cast<store::SaleItem>(item),
                                                        std::string("0"));
    store::UserSaleModel::defaultModel()->requestRemove(
        item, [completion](bool success, const orv::ErrorPtr&) { completion(success); });
}

std::shared_ptr<orv::UIViewController> VXRUserSaleTableAdapter::pageOf(const std::shared_ptr<store::BaseItemWithId>& item) const {
    return pageByRegistry("sale", item->id());
}

// ---- Screens --------------------------------------------------------------------------------

void VXRUserFavoriteListController::viewDidLoad() {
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
    app::VXRBaseViewController::viewWillAppear(animated);
    adapter_ = makeAdapter();
    auto self = std::static_pointer_cast<VXRUserFavoriteListController>(shared_from_this());
    adapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    adapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    adapter_->bindTableView(tableview_, offsetY_);
}

void VXRUserFavoriteListController::viewWillDisappear(bool animated) {
    app::VXRBaseViewController::viewWillDisappear(animated);
    if (adapter_) offsetY_ = adapter_->markedContentOffsetYOfTableView();
}

void VXRUserFavoriteListController::viewDidDisappear(bool animated) {
    app::VXRBaseViewController::viewDidDisappear(animated);
    adapter_ = nullptr;
}

}  // namespace orv::account
