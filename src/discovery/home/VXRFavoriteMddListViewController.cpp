/*
 * Shows the user's favourite destinations as a table of picture tiles, several to a row. The
 * adapter binds the shared destination model under the favourites' data id, packs the flat list
 * into row groups, and gives each group to a cell whose tiles are built once and then refilled. A
 * tap on a tile goes to the adapter, which finds the destination in the tile itself and pushes its
 * screen from the context view controller. The screen creates the adapter at its first appearance,
 * binds at every one, and carries the scroll offset from one to the next.
 */
#include "discovery/home/VXRFavoriteMddListViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "discovery/home/HomeViewSupport.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/MddItem.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/VXRTableStateCells.h"

namespace orv::discovery {

namespace {

// Tiles start at 10 and repeat every 97 + 4 = 101 points: index 1 begins at 111, index 2 at 212
// and ends at 309, inside the 320 wide cell.
constexpr double kItemWidth = 97;
constexpr double kItemHeight = 91;

std::shared_ptr<store::ListMddModel> mddModel() { return store::ListMddModel::managedModelInstance(); }

}  // namespace

// ---- Row ----------------------------------------------------------------------------------------

VXRFavoriteMddItemView::VXRFavoriteMddItemView(const orv::Rect& frame) : orv::UIButton(frame) {
    // This colour is what shows while the picture is loading or when the destination has none.
    setBackgroundColor(orv::UIColor::colorWithRGB(0xFBD497));
    picture_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, frame.size.width, frame.size.height));
    picture_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    picture_->setClipsToBounds(true);
    name_ = home::clearLabel(orv::makeRect(0, frame.size.height - 24, frame.size.width, 24), 14, 0xFFFFFF);
    name_->setBackgroundColor(orv::UIColor::colorWithRGB(0x000000, 0.35));
    name_->setTextAlignment(orv::NSTextAlignment::Center);
    // The picture goes in first so that the name, on its half-clear dark strip, is drawn over it.
    addSubview(picture_);
    addSubview(name_);
}

// Fills the tile or, given null, blanks it. The old picture is removed before the new one is
// requested; otherwise a reused tile would show the former destination until loading ends, or for
// good if the new one has no image address.
void VXRFavoriteMddItemView::setMddItem(std::shared_ptr<store::MddItem> item) {
    mddItem_ = std::move(item);
    name_->setText(mddItem_ ? mddItem_->name() : "");
    setAccessibilityLabel(mddItem_ ? mddItem_->name() : "");
    picture_->setImage(nullptr);
    if (mddItem_ && !mddItem_->img().empty()) views::setImageWithURL(*picture_, mddItem_->img());
}

VXRFavoriteMddRowCell::VXRFavoriteMddRowCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setFrame(orv::makeRect(0, 0, 320, kHeight));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    for (size_t i = 0; i < kPerRow; ++i) {
        auto view = std::make_shared<VXRFavoriteMddItemView>(
            orv::makeRect(10 + (kItemWidth + 4) * static_cast<double>(i), 5, kItemWidth, kItemHeight));
        contentView()->addSubview(view);
        views_.push_back(view);
    }
}

// Goes by the tiles, not the items: tiles left over in a short last row are blanked, hidden and
// disabled, and items beyond the number of tiles are ignored.
void VXRFavoriteMddRowCell::setItems(const std::vector<std::shared_ptr<store::MddItem>>& items) {
    for (size_t i = 0; i < views_.size(); ++i) {
        const bool used = i < items.size();
        views_[i]->setMddItem(used ? items[i] : nullptr);
        views_[i]->setHidden(!used);
        views_[i]->setEnabled(used);
    }
}

// ---- Adapter ------------------------------------------------------------------------------------

void VXRFavoriateMddTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    auto model = mddModel();
    // The favourites' own data id keeps this list apart from others held in the same shared model;
    // buildListData reads back under the id bound here.
    VXRModel2TableViewAdapter::bindTableView(table, model, model ? model->dataIdOfUserFavorite() : std::string(),
                                             offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_favorite_mdd"));
    table->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
}

orv::Json VXRFavoriateMddTableAdapter::argParamsForRequestModelData(int32_t) {
    auto model = std::dynamic_pointer_cast<store::ListMddModel>(this->model());
    return model ? model->argParamsOfUserFavorite() : orv::Json();
}

// Cuts the flat list into groups of at most kPerRow. If that is 3, seven destinations give rows of
// 3, 3 and 1. A group joins the rows as soon as it is made and is filled afterwards through the
// shared pointer, so a part-filled last row needs no extra step.
void VXRFavoriateMddTableAdapter::buildListData() {
    views::VXRListData rows;
    std::shared_ptr<VXRMddRowGroup> row;
    if (model())
        for (const auto& item : model()->listModelItemForDataId(dataId())) {
            auto mdd = std::dynamic_pointer_cast<store::MddItem>(item);
            // Skipped before a place is taken, so an entry of another type leaves no gap in the
            // row.
            if (!mdd) continue;
            if (!row || row->items.size() == VXRFavoriteMddRowCell::kPerRow) {
                row = std::make_shared<VXRMddRowGroup>();
                rows.push_back(row);
            }
            row->items.push_back(mdd);
        }
    setListData(std::move(rows));
}

std::shared_ptr<orv::UITableViewCell> VXRFavoriateMddTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VXRFavoriteMddRowCell>(table.dequeueReusableCellWithIdentifier("submddcell"));
    if (!cell) {
        cell = std::make_shared<VXRFavoriteMddRowCell>("submddcell");
        // Targets are attached only when the cell is built. Doing it on reuse as well would add
        // them again to tiles that already have them.
        auto self = std::static_pointer_cast<VXRFavoriateMddTableAdapter>(shared_from_this());
        for (const auto& view : cell->itemViews())
            view->addTarget(self, &VXRFavoriateMddTableAdapter::itemClicked, orv::UIControlEventTouchUpInside);
    }
    const auto row = static_cast<size_t>(indexPath.row);
    auto group = row < listData().size() ? std::dynamic_pointer_cast<VXRMddRowGroup>(listData()[row]) : nullptr;
    // With no group for the row, the empty list hides every tile, so a reused cell shows nothing
    // stale.
    cell->setItems(group ? group->items : std::vector<std::shared_ptr<store::MddItem>>{});
    return cell;
}

void VXRFavoriateMddTableAdapter::itemClicked(const std::shared_ptr<orv::UIControl>& sender) {
    auto view = std::dynamic_pointer_cast<VXRFavoriteMddItemView>(sender);
    // The tile holds its current destination, so no row or column has to be worked out, and a
    // refilled tile opens what it now shows.
    auto mdd = view ? view->mddItem() : nullptr;
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    if (!mdd || !screen) return;
    auto registry = app::VXRControllerManager::shareManager();
    auto destination = registry->controllerWithDataItem(registry->dataItemWithName(
        "VXRDestinationViewController", std::vector<orv::Json>{orv::Json(mdd->id()), orv::Json(mdd->name())}));
    // The trigger is made with neither a point name nor an item, and no click event is recorded
    // here.
    home::pushFrom(*screen, screen->triggerAtPoint(std::nullopt, nullptr),
                   std::dynamic_pointer_cast<orv::UIViewController>(destination));
}

// ---- Screen -------------------------------------------------------------------------------------

void VXRFavoriteMddListViewController::viewDidLoad() {
    app::VXRBaseViewController::viewDidLoad();
    setTitle("我的想去");
    tableview_ = std::make_shared<orv::UITableView>(view()->bounds(), orv::UITableViewStyle::Plain);
    tableview_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableview_->setAccessibilityLabel("我的想去");
    view()->addSubview(tableview_);
}

void VXRFavoriteMddListViewController::viewWillAppear(bool animated) {
    app::VXRBaseViewController::viewWillAppear(animated);
    auto self = std::static_pointer_cast<VXRFavoriteMddListViewController>(shared_from_this());
    if (!tableAdapter_) {
        tableAdapter_ = std::make_shared<VXRFavoriateMddTableAdapter>();
        tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
        tableAdapter_->setDelegate(std::static_pointer_cast<views::VXRMode2TableViewAdapterDelegate>(self));
    }
    // Runs at each appearance, not just the first, with the offset saved by viewWillDisappear, so
    // the list can return to where it was left.
    tableAdapter_->bindTableView(tableview_, offsetY_);
}

void VXRFavoriteMddListViewController::viewWillDisappear(bool animated) {
    app::VXRBaseViewController::viewWillDisappear(animated);
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

}  // namespace orv::discovery
