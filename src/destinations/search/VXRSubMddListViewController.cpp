/*
 * Turns the flat item list of a store model into table rows and fills reused cells from them. On
 * its first appearance the screen creates the adapter and binds it to the table made in
 * viewDidLoad, so that step must have run. The adapter derives a data id from the destination id
 * and passes it with the model to its base class. buildListData filters and groups the model's
 * items, and the cell method looks a row up by index and hands its items to the tiles. A tile
 * keeps the item it was given, and itemClicked reads it from there to choose the destination to
 * push.
 */
#include "destinations/search/VXRSubMddListViewController.h"

#include <algorithm>

#include "platform/foundation/JsonValue.h"

#include "app/VXRScreenSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/items/MddItem.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/VXRTableStateCells.h"

namespace orv::destinations {

namespace {

std::shared_ptr<store::ListMddModel> mddModel() { return store::ListMddModel::managedModelInstance(); }

}  // namespace

// ---- Tile -----------------------------------------------------------------------------------------

VXRSubMddItemView::VXRSubMddItemView(const orv::Rect& frame) : orv::UIButton(frame) {
    // The ground under a picture that has not arrived.
    setBackgroundColor(orv::UIColor::colorWithRGB(0xFBD497));
    // The shadow goes in before the caption, because later subviews draw on top and the name has
    // to stay readable over it.
    shadowImage_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, kSide, kSide));
    shadowImage_->setImage(orv::UIImage::imageNamed("shadow_bg"));
    addSubview(shadowImage_);
    captionLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(9, 71, 82, 14));
    captionLabel_->setFont(orv::UIFont::systemFontOfSize(13));
    captionLabel_->setTextColor(orv::UIColor::whiteColor());
    captionLabel_->setBackgroundColor(orv::UIColor::clearColor());
    addSubview(captionLabel_);
    imageView()->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    // Aspect fill scales a picture that is not square past the tile's edges; clipping keeps it
    // from drawing over the neighbouring tiles.
    imageView()->setClipsToBounds(true);
}

void VXRSubMddItemView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::layoutSubviews();
    // Runs after the base layout, which may place the image view by the button's own rules; in the
    // other order the full-tile frame could be overwritten.
    imageView()->setFrame(bounds());
}

void VXRSubMddItemView::setMddItem(const std::shared_ptr<store::MddItem>& item, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    mddItem_ = item;
    // A null item, or one without a name, gives an empty caption, so a reused tile does not keep
    // the previous destination's text.
    captionLabel_->setText(item ? item->stringForKey("name").value_or("") : "");
    setAccessibilityLabel(captionLabel_->text());
    // Hidden before the load starts, not after: if the callback ran at once, a later hide would
    // undo it.
    shadowImage_->setHidden(true);
    std::weak_ptr<orv::UIImageView> shadow = shadowImage_;
    views::setImageWithURL(*this, item ? std::optional<std::string>(item->img()) : std::nullopt, orv::UIControlStateNormal,
                           [shadow](const std::shared_ptr<orv::UIImage>& image, const orv::ErrorPtr&, orv::ImageCacheType) {
                               // The callback holds the shadow weakly, so a pending load does not
                               // keep it alive. With no image the shadow stays hidden and the
                               // caption stands on the plain ground.
                               auto s = shadow.lock();
                               if (!image || !s) return;
                               s->setHidden(false);
                           });
}

// ---- Row ------------------------------------------------------------------------------------------

VXRSubMddCell::VXRSubMddCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
    : orv::UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    // The tiles are 98 wide with gaps of 3: they span 10 to 108, 111 to 209 and 212 to 310.
    // Vertically 3 + 98 = 101, which is the adapter's kRowHeight, so a change to the tile size or
    // top inset has to be made there too.
    itemView1_ = std::make_shared<VXRSubMddItemView>(orv::makeRect(10, 3, 98, 98));
    itemView2_ = std::make_shared<VXRSubMddItemView>(orv::makeRect(111, 3, 98, 98));
    itemView3_ = std::make_shared<VXRSubMddItemView>(orv::makeRect(212, 3, 98, 98));
    for (const auto& tile : {itemView1_, itemView2_, itemView3_}) contentView()->addSubview(tile);
}

void VXRSubMddCell::setCellItem(const std::vector<std::shared_ptr<store::MddItem>>& items, int64_t rowIndex) {
    ORV_DCHECK_MAIN_THREAD();
    const size_t count = items.size();
    itemView1_->setHidden(false);
    // For one to three items the remainder picks the tiles: 1 hides the second and third, 2 hides
    // only the third, and 3 gives remainder 0 and shows them all. Each flag is set on every call
    // because a reused cell may come from a row of another length.
    itemView2_->setHidden(count % 3 == 1);
    itemView3_->setHidden(count % 3 != 0);
    const std::shared_ptr<VXRSubMddItemView> tiles[] = {itemView1_, itemView2_, itemView3_};
    // The position passed along counts across the whole list: in row 2 the second tile gets 3 * 2
    // + 1 = 7. The bound of 3 keeps the loop inside the tile array if more items are passed.
    for (size_t i = 0; i < std::min<size_t>(count, 3); ++i)
        tiles[i]->setMddItem(items[i], 3 * rowIndex + static_cast<int64_t>(i));
}

std::vector<std::vector<std::shared_ptr<store::MddItem>>> rowsOfThree(const std::vector<std::shared_ptr<store::MddItem>>& items) {
    std::vector<std::vector<std::shared_ptr<store::MddItem>>> rows;
    // Seven items start rows at 0, 3 and 6; the last end is min(7, 9) = 7, so that row holds one
    // item and the iterator never passes the end. An empty input gives no rows.
    for (size_t i = 0; i < items.size(); i += 3)
        rows.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(i),
                          items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), i + 3)));
    return rows;
}

// ---- Adapter --------------------------------------------------------------------------------------

void VXRSubMddTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table,
                                          const std::optional<std::string>& mddid,
                                          const std::optional<std::string>& mddname, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    // Stored before the data id is derived from it, and kept because argParamsForRequestModelData
    // reads it again for later requests. Binding through the other overload leaves both fields as
    // they were.
    mddid_ = mddid;
    mddname_ = mddname;
    auto model = mddModel();
    bindTableView(table, model, model->dataIdOfSubMdd(mddid_), offsetY);
}

void VXRSubMddTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& tableView,
                                          const std::shared_ptr<orv::store::VXRBaseModel>& model,
                                          const std::string& dataId, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    views::VXRModel2TableViewAdapter::bindTableView(tableView, model, dataId, offsetY);
    // The wish list shows the user's want-to-go destinations with these rows.
    if (dataId == mddModel()->dataIdOfUserFavorite())
        emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_favorite_mdd"));
}

void VXRSubMddTableAdapter::buildListData() {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<store::MddItem>> items;
    if (model())
        for (const auto& item : model()->listModelItemForDataId(dataId()))
            if (auto mdd = std::dynamic_pointer_cast<store::MddItem>(item)) items.push_back(mdd);
    views::VXRListData rows;
    for (auto& three : rowsOfThree(items)) {
        auto row = std::make_shared<VXRSubMddRow>();
        row->items = std::move(three);
        rows.push_back(row);
    }
    setListData(std::move(rows));
}

orv::Json VXRSubMddTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    return mddModel()->argParamsOfSubMdd(mddid_);
}

double VXRSubMddTableAdapter::model2UITableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    return kRowHeight;
}

std::shared_ptr<orv::UITableViewCell> VXRSubMddTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The cast also yields null when nothing could be dequeued, so one check covers both cases.
    auto cell = std::dynamic_pointer_cast<VXRSubMddCell>(table.dequeueReusableCellWithIdentifier("submddcell"));
    if (!cell) {
        cell = std::make_shared<VXRSubMddCell>(orv::UITableViewCellStyle::Default, "submddcell");
        auto self = std::static_pointer_cast<VXRSubMddTableAdapter>(shared_from_this());
        // Targets are added only when a cell is created. Doing it for reused cells as well would
        // add the same handler again each time a cell scrolls back in.
        for (const auto& tile : {cell->itemView1(), cell->itemView2(), cell->itemView3()})
            tile->addTarget(self, &VXRSubMddTableAdapter::itemClicked, orv::UIControlEventTouchUpInside);
    }
    // A negative row becomes SIZE_MAX, which is below no list size, so the single bounds check
    // that follows rejects both ends.
    const size_t row = path.row < 0 ? SIZE_MAX : static_cast<size_t>(path.row);
    auto rowItems = row < listData().size() ? std::dynamic_pointer_cast<VXRSubMddRow>(listData()[row]) : nullptr;
    cell->setCellItem(rowItems ? rowItems->items : std::vector<std::shared_ptr<store::MddItem>>{}, path.row);
    return cell;
}

void VXRSubMddTableAdapter::itemClicked(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    auto tile = std::dynamic_pointer_cast<VXRSubMddItemView>(sender);
    // A tile that was never given an item, or was given a null one, ignores the tap.
    if (!tile || !tile->mddItem()) return;
    // The context must be one of the app's base screens, since the click trigger is built from it;
    // with another controller, or none, nothing is pushed.
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    if (!screen) return;
    const auto& item = tile->mddItem();
    pushDestinationScreen(*screen, screen->triggerAtPoint(itemClickedPoint(), nullptr), item->id(),
                          item->stringForKey("name").value_or(""));
}

// ---- Screen ---------------------------------------------------------------------------------------

std::shared_ptr<VXRSubMddListViewController> VXRSubMddListViewController::initWithMddId(const Text& mddId,
                                                                                     const Text& mddName) {
    ORV_DCHECK_MAIN_THREAD();
    mddId_ = mddId;
    mddName_ = mddName;
    savedOffsetY_ = views::VXRModel2TableViewAdapter::kNoOffset;
    // shared_from_this needs the object to be owned by a shared_ptr already, so create the screen
    // with make_shared before calling this.
    return std::static_pointer_cast<VXRSubMddListViewController>(shared_from_this());
}

void VXRSubMddListViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle(mddName_.value_or(""));
    tableview_ = addListTableView(*this, "子目的地列表");
}

void VXRSubMddListViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    // The adapter outlives a disappearance, so the rows and the binding are still there when the
    // screen comes back.
    if (!adapter_) {
        adapter_ = std::make_shared<VXRSubMddTableAdapter>();
        auto self = std::static_pointer_cast<VXRSubMddListViewController>(shared_from_this());
        adapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    }
    // The saved offset is used only when a bind takes place; while the adapter stays bound, a
    // later appearance leaves the table alone.
    if (!adapter_->hasBinded()) adapter_->bindTableView(tableview_, mddId_, mddName_, savedOffsetY_);
}

void VXRSubMddListViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Without an adapter no table was ever bound, and the offset keeps its kNoOffset start value.
    if (adapter_) savedOffsetY_ = adapter_->markedContentOffsetYOfTableView();
}

}  // namespace orv::destinations
