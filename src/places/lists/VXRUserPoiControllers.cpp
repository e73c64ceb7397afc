/*
 * Lists the saved places of the shared UserPoiModel in two table screens. The first leaves its
 * rows to an adapter, which rebuilds them from the model and pushes the second screen on a tap.
 * The second copies one destination's places into listType_ (section order) and dictListPoiItem_
 * (rows per type); loadData has to fill these before reloadMapPoint derives the pins and
 * sectionHelp_ from them, and the table callbacks read the same copy. A mode change starts in
 * setIsFullMap and ends in finishModeSwitch's animation, with touches ignored in between. A
 * removal reaches the local copy only after the service reports success.
 */
#include "places/lists/VXRUserPoiControllers.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/JsonValue.h"

#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "places/lists/VXRDestinationHotPoiViewController.h"
#include "places/lists/VXRPOICell.h"
#include "places/lists/VXRPoiListTableAdapter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIViewAdditions.h"
#include "views/VXRTableStateCells.h"

namespace orv::places {

namespace {

constexpr uint32_t kSeparatorRGB = 0xE6E6E6;
// The x where the destination's name has to stop and its summary starts; the cell code below moves
// both frames to it.
constexpr double kSummaryLeft = 100;

std::shared_ptr<orv::store::UserPoiModel> favorites() { return orv::store::UserPoiModel::defaultModel(); }

// A known code is exactly one character from '1' to '5': "3" gives code 3 and icons[2],
// "topicon_view". The size test comes first, so an empty string is never indexed; it ends as code
// 0 and nullptr, as "12" does.
const char* typeIcon(const std::string& type) {
    static const char* const icons[] = {"topicon_food", "topicon_hotel", "topicon_view", "topicon_gouwu", "topicon_yule"};
    const int code = type.size() == 1 && type[0] >= '1' && type[0] <= '5' ? type[0] - '0' : 0;
    return code ? icons[code - 1] : nullptr;
}

// The destination row lives in the destinations layer, a sibling of this one: its name and
// summary labels are the first two labels of the row, in the order of its layout.
std::vector<std::shared_ptr<orv::UILabel>> rowLabels(const orv::UIView& view) {
    // The walk is depth first: a label is added before the labels nested inside it, and a whole
    // subtree before the next sibling. Callers rely on this order when they take entries 0 and 1.
    std::vector<std::shared_ptr<orv::UILabel>> found;
    for (const auto& sub : view.subviews()) {
        if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) found.push_back(label);
        for (auto& inner : rowLabels(*sub)) found.push_back(std::move(inner));
    }
    return found;
}

// The Custom type brings no system look of its own, which is what lets the table header button
// stay see-through above the map.
std::shared_ptr<orv::UIButton> plainButton(const orv::Rect& frame) {
    auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
    button->setFrame(frame);
    return button;
}

}  // namespace

std::string VXRPoiTypeTitle(const std::string& typeId) {
    if (typeId.empty()) return "未知";
    static const char* const names[] = {"美食", "住宿", "景点", "购物", "娱乐"};
    // Same one-character test as in typeIcon, so "10" is an unknown code and not type 1; "4" picks
    // names[3], 购物.
    const int code = typeId.size() == 1 && typeId[0] >= '1' && typeId[0] <= '5' ? typeId[0] - '0' : 0;
    return code ? names[code - 1] : "";
}

std::string VXRUserPoiSummary(const std::optional<std::string>& mddid) {
    auto model = favorites();
    std::string summary;
    for (const auto& type : model->listTypeByMddid(mddid)) {
        // Each part starts with a count, so it is never empty, even for a code without a title. A
        // non-empty summary therefore means that a part came before, and commas fall only between
        // parts. No saved types gives an empty string.
        if (!summary.empty()) summary += ",";
        summary += std::to_string(model->listPoiItemByMddid(mddid, type).size()) + "处" + VXRPoiTypeTitle(type);
    }
    return summary;
}

// ---- Destination list -----------------------------------------------------------------------

void VXRUserPoiGroupTableAdapter::bindTableView(const std::shared_ptr<orv::UITableView>& table, int32_t offsetY) {
    ORV_DCHECK_MAIN_THREAD();
    // The base overload is private in this class, so code holding this adapter type can bind it
    // only to the favourites data id of the shared ListPoiModel.
    auto model = orv::store::ListPoiModel::managedModelInstance();
    VXRModel2TableViewAdapter::bindTableView(table, model, model->dataIdOfUserFavorite(), offsetY);
    emptyCell()->setEmptyImage(orv::UIImage::imageNamed("none_favorite_poi"));
}

// The request type is ignored: a refresh sends the same parameters as any other request.
orv::Json VXRUserPoiGroupTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    return orv::store::ListPoiModel::managedModelInstance()->argParamsOfUserFavorite();
}

void VXRUserPoiGroupTableAdapter::buildListData() {
    ORV_DCHECK_MAIN_THREAD();
    orv::views::VXRListData rows;
    // Table row n is entry n of this list; the cell and selection methods index listData() on that
    // basis, so the model's order is kept as it is.
    for (const auto& mdd : favorites()->listMddItem()) rows.push_back(mdd);
    setListData(std::move(rows));
}

std::shared_ptr<orv::UITableViewCell> VXRUserPoiGroupTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
        cell = std::dynamic_pointer_cast<orv::UITableViewCell>(
            orv::views::instanceWithNibName("VXRMDDCell", "VXRMDDCell", nullptr));
        // A nib that yields no cell is replaced by a plain one, so the table still gets a cell;
        // the label count below then decides whether any text is set.
        if (!cell) cell = std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, "cell");
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    }
    const auto row = static_cast<size_t>(path.row);
    // A row out of range, or an entry of another type, gives null. The labels are then cleared, so
    // that a reused cell does not go on showing its previous destination.
    auto mdd = path.row >= 0 && row < listData().size() ? std::dynamic_pointer_cast<orv::store::MddItem>(listData()[row])
                                                        : nullptr;
    auto labels = rowLabels(*cell);
    if (labels.size() >= 2) {
        labels[0]->setText(mdd ? mdd->name() : "");
        labels[1]->setText(mdd ? VXRUserPoiSummary(mdd->id()) : "");
        // A summary of several types is longer than a guide count: it takes the room the
        // destination's name leaves.
        orv::Rect name = labels[0]->frame(), summary = labels[1]->frame();
        // The summary's right edge stays where it was while its left edge moves: x 200 and width
        // 80 give right 280, then x 100 and width 180. Repeating this on a reused cell gives the
        // same frame. A name at x 15 is cut to at most 85 wide, and a narrower one is left alone.
        const double right = summary.origin.x + summary.size.width;
        name.size.width = std::min(name.size.width, kSummaryLeft - name.origin.x);
        summary.origin.x = kSummaryLeft;
        summary.size.width = right - kSummaryLeft;
        labels[0]->setFrame(name);
        labels[1]->setFrame(summary);
    }
    return cell;
}

bool VXRUserPoiGroupTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView&,
                                                                          const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const auto row = static_cast<size_t>(path.row);
    auto mdd = path.row >= 0 && row < listData().size() ? std::dynamic_pointer_cast<orv::store::MddItem>(listData()[row])
                                                        : nullptr;
    auto screen = std::dynamic_pointer_cast<VXRBaseViewController>(contextViewController());
    // The screen supplies both the trigger and the navigation context for the push, so a tap
    // without it, or without a destination, opens nothing.
    if (!mdd || !screen) return false;
    if (auto nav = screen->navigationContext())
        nav->pushViewControllerWithTrigger(screen->triggerAtPoint(std::nullopt, nullptr),
                                           VXRUserPoiController::initWithMddid(mdd->id()), true);
    return false;
}

VXRUserPoiGroupController::VXRUserPoiGroupController() { setAutomaticallyAdjustsScrollViewInsets(false); }

void VXRUserPoiGroupController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    tableview_ = std::make_shared<orv::UITableView>(root->frame(), orv::UITableViewStyle::Plain);
    tableview_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableview_->setSeparatorColor(orv::UIColor::colorWithRGB(kSeparatorRGB));
    // An empty footer keeps a plain table from drawing separators for blank rows below the last
    // one.
    tableview_->setTableFooterView(std::make_shared<orv::UIView>());
    tableview_->setAccessibilityLabel("地点收藏");
    root->addSubview(tableview_);
    setTitle("地点收藏");
}

void VXRUserPoiGroupController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillAppear(animated);
    // Each appearance gets a new adapter, bound with the offset that viewWillDisappear saved;
    // before the first save that is kNoOffset. The context controller set here is the one a row
    // tap later pushes from.
    tableAdapter_ = std::make_shared<VXRUserPoiGroupTableAdapter>();
    auto self = std::static_pointer_cast<VXRUserPoiGroupController>(shared_from_this());
    tableAdapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    tableAdapter_->bindTableView(tableview_, offsetY_);
}

void VXRUserPoiGroupController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillDisappear(animated);
    // Read now because the next appearance replaces the adapter and its mark would be lost. The
    // test covers a screen that goes away before any adapter was made.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

// ---- Places of one destination --------------------------------------------------------------

std::shared_ptr<VXRUserPoiController> VXRUserPoiController::initWithMddid(const std::string& mddid) {
    auto screen = std::make_shared<VXRUserPoiController>();
    screen->mddid_ = mddid;
    // setIsFullMap sets the table's top inset by hand, and the header button lines up with the map
    // only with exactly that inset, so automatic adjustment has to stay off.
    screen->setAutomaticallyAdjustsScrollViewInsets(false);
    return screen;
}

std::string VXRUserPoiController::getTitleByMddId(const std::string& mddid) const {
    ORV_DCHECK_MAIN_THREAD();
    // Null entries are skipped. The generic title is reached when the destination has no saved
    // place left in the model's list.
    for (const auto& mdd : favorites()->listMddItem())
        if (mdd && mdd->id() == mddid) return mdd->name();
    return "收藏";
}

void VXRUserPoiController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    auto self = std::static_pointer_cast<VXRUserPoiController>(shared_from_this());
    const double width = root->bounds().size.width;

    tableView_ = std::make_shared<orv::UITableView>(root->frame(), orv::UITableViewStyle::Plain);
    tableView_->setDelegate(std::static_pointer_cast<orv::UITableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<orv::UITableViewDataSource>(self));
    tableView_->setTableFooterView(std::make_shared<orv::UIView>());
    tableView_->setSeparatorColor(orv::UIColor::colorWithRGB(kSeparatorRGB));
    // The map lies underneath the table, so an opaque background would cover it.
    tableView_->setBackgroundColor(orv::UIColor::clearColor());
    tableView_->setAccessibilityLabel("地点收藏");
    root->addSubview(tableView_);
    setTitle("地点收藏");

    // Inside this class the bare name VXRMapView finds the delegate method of the same name; the
    // keyword "class" is needed to name the type.
    mapView_ = std::make_shared<class VXRMapView>(orv::makeRect(0, kMapTop, width, kMapHeight));
    mapView_->setDelegate(std::static_pointer_cast<VXRMapViewDelegate>(self));
    root->insertSubviewBelowSubview(mapView_, tableView_.get());

    // The transparent header lets the small map show through; a tap on it opens the full map.
    mapButton_ = plainButton(mapView_->bounds());
    mapButton_->setAccessibilityLabel("小地图");
    // The screen owns the buttons and the buttons own their handlers; a strong pointer in a
    // handler would close the circle and the screen would never be freed.
    std::weak_ptr<VXRUserPoiController> weak = self;
    mapButton_->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto me = weak.lock()) me->onFullMapClick();
    }, orv::UIControlEventTouchUpInside);
    tableView_->setTableHeaderView(mapButton_);

    auto ground = orv::UIImage::imageNamed("poi_map_btn_bg");
    // Without the image there is no size to read, so 40 by 40 keeps the button inside large enough
    // to tap.
    const orv::Size groundSize = ground ? ground->size() : orv::Size{40, 40};
    auto scale = std::make_shared<orv::UIImageView>(ground);
    scale->setFrame(orv::makeRect(width - 50, kMapHeight - 50, groundSize.width, groundSize.height));
    // Image views ignore touches by default, and a view that ignores them also keeps them from its
    // subviews, here the back button.
    scale->setUserInteractionEnabled(true);
    auto back = plainButton(orv::makeRect(0, 0, groundSize.width, groundSize.height - 2));
    back->setImage(orv::UIImage::imageNamed("poi_narrow_icon"), orv::UIControlStateNormal);
    back->setAccessibilityLabel("返回列表");
    back->addTarget({}, [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
        if (auto me = weak.lock()) me->onSmallMapClick();
    }, orv::UIControlEventTouchUpInside);
    scale->addSubview(back);
    mapScaleButton_ = scale;
    root->addSubview(mapScaleButton_);

    // Goes last because it uses the table, the map and both buttons without null tests. The list
    // is still empty at this point: viewWillAppear loads it.
    setIsFullMap(false);
}

void VXRUserPoiController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillAppear(animated);
    setTitle(getTitleByMddId(mddid_));
    // The order counts: the pins are derived from what loadData collects, and the table has to be
    // reloaded after the containers its callbacks read have changed.
    loadData();
    reloadMapPoint();
    tableView_->reloadData();
}

void VXRUserPoiController::loadData() {
    ORV_DCHECK_MAIN_THREAD();
    // Every appearance starts again from the model, so that places removed elsewhere are gone.
    listType_.clear();
    dictListPoiItem_.clear();
    // No result from the model is treated as an empty list. Places of types 3, 1, 3 give listType_
    // {"3", "1"} with two places under "3" and one under "1", so both places of type 3 come before
    // the one of type 1 in rows and pins.
    for (const auto& place : favorites()->listPoiItemByMddid(mddid_).value_or(std::vector<std::shared_ptr<orv::store::PoiItem>>{})) {
        if (!place) continue;
        const std::string type = place->type_id();
        // The order of sections lives in this vector because the map would sort the types by code
        // instead of by first appearance.
        if (std::find(listType_.begin(), listType_.end(), type) == listType_.end()) listType_.push_back(type);
        // A type enters both containers together, so each section has at least one row;
        // didDeletePoiItem keeps that true by erasing an emptied type from both.
        dictListPoiItem_[type].push_back(place);
    }
}

void VXRUserPoiController::reloadMapPoint() {
    ORV_DCHECK_MAIN_THREAD();
    // Started afresh because section counts are only ever added. With sections of 2 and 1 places,
    // pins 0 and 1 are the rows of section 0, and pin 2 is row 0 of section 1.
    sectionHelp_ = orv::views::VXRSectionHelp();
    places::VXRMapView::Items items;
    for (const auto& type : listType_) {
        const auto& places = placesOfType(type);
        sectionHelp_.addSectionCount(static_cast<int64_t>(places.size()));
        for (const auto& place : places) items.push_back(VXRMapIconManager::itemForPoiItem(place, false));
    }
    if (mapView_) mapView_->setItems(items, true);
}

const std::vector<std::shared_ptr<orv::store::PoiItem>>& VXRUserPoiController::placesOfType(const std::string& type) const {
    ORV_DCHECK_MAIN_THREAD();
    // An unknown type needs something that outlives the call, since a reference is returned. For a
    // known type the reference points into dictListPoiItem_ and is valid only until loadData
    // clears it or the type is erased.
    static const std::vector<std::shared_ptr<orv::store::PoiItem>> none;
    auto it = dictListPoiItem_.find(type);
    return it == dictListPoiItem_.end() ? none : it->second;
}

std::shared_ptr<orv::store::PoiItem> VXRUserPoiController::placeAt(const orv::NSIndexPath& path) const {
    // Section and row are tested for a negative value before the cast to an unsigned type; a path
    // outside the current lists gives nullptr, not a wrong place.
    if (path.section < 0 || static_cast<size_t>(path.section) >= listType_.size()) return nullptr;
    const auto& places = placesOfType(listType_[static_cast<size_t>(path.section)]);
    return path.row >= 0 && static_cast<size_t>(path.row) < places.size() ? places[static_cast<size_t>(path.row)] : nullptr;
}

// ---- Table ----------------------------------------------------------------------------------

int64_t VXRUserPoiController::numberOfSectionsInTableView(orv::UITableView&) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(listType_.size());
}

int64_t VXRUserPoiController::tableViewNumberOfRowsInSection(orv::UITableView&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    if (section < 0 || static_cast<size_t>(section) >= listType_.size()) return 0;
    return static_cast<int64_t>(placesOfType(listType_[static_cast<size_t>(section)]).size());
}

double VXRUserPoiController::tableViewHeightForRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath&) {
    ORV_DCHECK_MAIN_THREAD();
    // In the full map each card takes one page of the turned table.
    return isFullMap_ ? view()->bounds().size.width : VXRPOICell::defaultHeight();
}

double VXRUserPoiController::tableViewHeightForHeaderInSection(orv::UITableView&, int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    // Headers would push the cards off the page boundaries: card i starts at i times the page
    // length only when nothing but cards is in the strip.
    return isFullMap_ ? 0 : VXRPoiTypeHeaderView::kHeight;
}

std::shared_ptr<orv::UIView> VXRUserPoiController::tableViewViewForHeaderInSection(orv::UITableView&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    if (isFullMap_ || section < 0 || static_cast<size_t>(section) >= listType_.size()) return nullptr;
    const std::string& type = listType_[static_cast<size_t>(section)];
    auto header = std::make_shared<VXRPoiTypeHeaderView>();
    // A type without an icon leaves the image view as the header made it; the title and the count
    // are still set.
    if (const char* icon = typeIcon(type)) header->imgvIcon()->setImage(orv::UIImage::imageNamed(icon));
    header->labelTitle()->setText(VXRPoiTypeTitle(type));
    header->labelSubTitle()->setText(std::to_string(placesOfType(type).size()) + "处收藏");
    return header;
}

std::shared_ptr<orv::UITableViewCell> VXRUserPoiController::tableViewCellForRowAtIndexPath(orv::UITableView& table,
                                                                                          const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRPOICell>(table.dequeueReusableCellWithIdentifier("VXRPOICell"));
    if (!cell) cell = VXRPOICell::initWithStyle(orv::UITableViewCellStyle::Default, "VXRPOICell");
    // The table must be given a cell for each row it asks for, so a plain one stands in when no
    // VXRPOICell could be made.
    if (!cell) return std::make_shared<orv::UITableViewCell>(orv::UITableViewCellStyle::Default, "VXRPOICell");
    cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    cell->setContainingTableView(std::static_pointer_cast<orv::UITableView>(table.shared_from_this()));
    cell->setCellHeight(VXRPOICell::kDefaultHeight);
    cell->setDelegate(std::static_pointer_cast<orv::UISwipeTableViewCellDelegate>(
        std::static_pointer_cast<VXRUserPoiController>(shared_from_this())));
    cell->setShowPosition(false);
    cell->setItem(placeAt(path));
    // A card of the strip has nothing to reveal: its swipes page the strip instead.
    for (const auto& recognizer : orv::gestureRecognizers(*cell))
        if (std::dynamic_pointer_cast<orv::UISwipeGestureRecognizer>(recognizer)) recognizer->setEnabled(!isFullMap_);
    // Cells are reused across a mode switch, so each branch sets the buttons and the transform in
    // full; otherwise a card could come back turned in the list, or a list row lie sideways in the
    // strip.
    if (isFullMap_) {
        cell->hideUtilityButtonsAnimated(false);
        cell->setRightUtilityButtons({});
        // Upright inside the table turned the other way.
        cell->setTransform(orv::AffineTransform::makeRotation(M_PI / 2));
    } else {
        cell->setRightUtilityButtons(rightButtons());
        cell->setTransform(orv::AffineTransform());
    }
    return cell;
}

void VXRUserPoiController::tableViewDidSelectRowAtIndexPath(orv::UITableView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    VXRPushPOIDetail(*this, placeAt(path));
}

std::vector<std::shared_ptr<orv::UIButton>> VXRUserPoiController::rightButtons() const {
    ORV_DCHECK_MAIN_THREAD();
    // New buttons on each call, because a view can sit in only one superview at a time and each
    // cell needs its own.
    return {orv::UISwipeTableViewCell::utilityButton(0xFF3B30, "删除")};
}

// ---- Map and list in step -------------------------------------------------------------------

void VXRUserPoiController::VXRMapView(class VXRMapView&, uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    // There is no path when the index lies outside the counted sections, and the table then stays
    // where it is.
    auto path = sectionHelp_.pathForIndex(static_cast<int64_t>(index));
    if (path && tableView_) tableView_->scrollToRowAtIndexPath(*path, orv::UITableViewScrollPosition::Top, true);
}

void VXRUserPoiController::selectMapIndex() {
    ORV_DCHECK_MAIN_THREAD();
    if (!isFullMap_ || !tableView_) return;
    const auto rows = tableView_->indexPathsForVisibleRows();
    if (rows.empty()) return;
    // At rest a single card fills the strip. Should two count as visible, the later one decides
    // which pin is selected. A negative index means the path is not among the counted sections.
    const int64_t index = sectionHelp_.indexForPath(rows.back());
    if (index >= 0) mapView_->setSelectIndex(static_cast<uint64_t>(index));
}

void VXRUserPoiController::scrollViewDidEndDecelerating(orv::UIScrollView&) {
    ORV_DCHECK_MAIN_THREAD();
    selectMapIndex();
}

void VXRUserPoiController::scrollViewDidEndDragging(orv::UIScrollView&, bool decelerate) {
    ORV_DCHECK_MAIN_THREAD();
    // When the strip still glides after the finger lifts, scrollViewDidEndDecelerating does the
    // selection at its resting place; only a drag that stops dead is handled here.
    if (!decelerate) selectMapIndex();
}

// ---- Mode switch ----------------------------------------------------------------------------

void VXRUserPoiController::setIsFullMap(bool full) {
    ORV_DCHECK_MAIN_THREAD();
    // Set before the reload below, since row heights, section headers and cells all read this
    // flag.
    isFullMap_ = full;
    const orv::Rect bounds = view()->bounds();
    const double w = bounds.size.width, h = bounds.size.height;
    orv::Rect mapFrame;
    if (full) {
        // The header would come before the first card and shift the pages; the zero inset further
        // down serves the same alignment.
        tableView_->setTableHeaderView(nullptr);
        // The table turned a quarter to the left: a strip of cards, one page each, along the bottom.
        tableView_->setTransform(orv::AffineTransform::makeRotation(-M_PI / 2));
        // Bounds are in the table's own unturned coordinates, so width and height look swapped; a
        // frame is not reliable on a turned view. In a view of 320 by 480 the table is 150 wide
        // and 320 tall, centred at (160, 405), and once turned it covers the full width from y 330
        // to 480.
        tableView_->setBounds(orv::makeRect(0, 0, kCardHeight, w));
        tableView_->setCenter(orv::Point{w / 2, h - kCardHeight / 2});
        tableView_->setContentInset(orv::EdgeInsets{});
        tableView_->setPagingEnabled(true);
        tableView_->setShowsVerticalScrollIndicator(false);
        tableView_->setShowsHorizontalScrollIndicator(false);
        mapFrame = orv::makeRect(0, 0, w, h - kCardHeight);
    } else {
        tableView_->setTableHeaderView(mapButton_);
        tableView_->setTransform(orv::AffineTransform());
        tableView_->setBounds(bounds);
        tableView_->setCenter(orv::Point{bounds.origin.x + w / 2, bounds.origin.y + h / 2});
        // Moves the start of the content down to the top of the small map, so that the header
        // button lands on it.
        tableView_->setContentInset(orv::EdgeInsets{kMapTop, 0, 0, 0});
        tableView_->setPagingEnabled(false);
        tableView_->setShowsVerticalScrollIndicator(true);
        tableView_->setShowsHorizontalScrollIndicator(true);
        mapFrame = orv::makeRect(0, kMapTop, w, kMapHeight);
    }
    tableView_->reloadData();
    // All three controls stay hidden while the map changes size; the end of the animation shows
    // those that belong to the new mode.
    mapScaleButton_->setHidden(true);
    mapButton_->setHidden(true);
    mapView_->locationBtnView()->setHidden(true);
    // Each call here must be matched by exactly one end call, or the whole app stays deaf to
    // touches. It comes from the animation's completion, or from the posted block itself when the
    // screen is gone by then.
    orv::UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    std::weak_ptr<VXRUserPoiController> weak = std::static_pointer_cast<VXRUserPoiController>(shared_from_this());
    orv::RunLoop::main().post([weak, mapFrame] {
        if (auto me = weak.lock()) me->finishModeSwitch(mapFrame);
        else orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    });
}

void VXRUserPoiController::finishModeSwitch(const orv::Rect& mapFrame) {
    // With a top inset of kMapTop, the offset -kMapTop is the very top of the list, where the
    // header button lies over the small map.
    if (!isFullMap_) tableView_->setContentOffset(orv::Point{0, -kMapTop}, true);
    // The map is above the table only while it changes size; the completion puts it back below.
    view()->bringSubviewToFront(mapView_.get());
    // In a view of 320 by 480 the full map is 320 by 330, which puts the centre at (280, 290),
    // near the map's lower right corner.
    mapScaleButton_->setCenter(orv::Point{mapFrame.size.width - 40, mapFrame.size.height - 40});
    std::weak_ptr<VXRUserPoiController> weak = std::static_pointer_cast<VXRUserPoiController>(shared_from_this());
    orv::UIView::animateWithDuration(
        0.25, 0, 0, [this, mapFrame] { mapView_->setFrame(mapFrame); },
        [weak](bool) {
            // Comes before the test of the weak pointer, so that touches return even if the screen
            // was closed during the animation.
            orv::UIApplication::sharedApplication()->endIgnoringInteractionEvents();
            auto me = weak.lock();
            if (!me) return;
            const bool full = me->isFullMap_;
            me->mapButton_->setHidden(full);
            me->mapScaleButton_->setHidden(!full);
            me->mapView_->locationBtnView()->setHidden(!full);
            // Below the table again, so that taps on the small map reach the header button.
            me->view()->insertSubviewBelowSubview(me->mapView_, me->tableView_.get());
            if (full) me->mapView_->setSelectIndex(0);
            // Back in the list, the small map frames all the pins again rather than keeping the
            // full map's close-up of one.
            else me->reloadMapPoint();
        });
}

void VXRUserPoiController::onFullMapClick() {
    ORV_DCHECK_MAIN_THREAD();
    // Without this test a second call would run the whole switch again, including the pause in
    // touches.
    if (!isFullMap_) setIsFullMap(true);
}

void VXRUserPoiController::onSmallMapClick() {
    ORV_DCHECK_MAIN_THREAD();
    if (!isFullMap_) return;
    // Has to be read before the switch, which changes the row heights and the offset. The point is
    // in the turned table's own coordinates, where y runs along the strip: with cards 320 long and
    // the third one showing, the offset is 640 and y is 803, inside row span 640 to 960.
    const auto path = tableView_->indexPathForRowAtPoint(orv::Point{1, tableView_->contentOffset().y + kMapHeight + 1});
    setIsFullMap(false);
    // The list comes back even with no card to scroll to (the last place removed).
    if (path) tableView_->scrollToRowAtIndexPath(*path, orv::UITableViewScrollPosition::Top, false);
}

// ---- Removal --------------------------------------------------------------------------------

void VXRUserPoiController::swipeableTableViewCellDidTriggerRightUtilityButtonWithIndex(orv::UISwipeTableViewCell& cell,
                                                                                      int64_t) {
    ORV_DCHECK_MAIN_THREAD();
    auto row = dynamic_cast<VXRPOICell*>(&cell);
    if (!row || !row->item()) return;
    // The place is held on its own because the cell may show another one by the time the service
    // answers.
    auto place = row->item();
    // The event goes before the service has answered, whatever it answers.
    VXRClickHelper::event_favorite_poi_at_trigger(triggerAtPoint(std::nullopt, place), place, std::string("0"));
    // Neither the screen nor the cell is kept alive by a pending request; each is looked up again
    // when the answer arrives.
    std::weak_ptr<VXRUserPoiController> weak = std::static_pointer_cast<VXRUserPoiController>(shared_from_this());
    std::weak_ptr<orv::UISwipeTableViewCell> weakCell =
        std::static_pointer_cast<orv::UISwipeTableViewCell>(cell.shared_from_this());
    favorites()->requestRemove(place, [weak, weakCell, place](bool success, const orv::ErrorPtr& error) {
        if (!success) {
            // The place stays, and the screen says that it could not be removed.
            if (auto open = weakCell.lock()) open->hideUtilityButtonsAnimated(true);
            if (auto me = weak.lock(); me && me->viewIfLoaded()) orv::views::showTip(*me->viewIfLoaded(), orv::views::failureTipOf(error, orv::views::kRemoveFavoriteFailedTip));
            return;
        }
        // The lists may have been rebuilt while the request ran, so the place itself is handed
        // over, not the row it had at the swipe.
        if (auto me = weak.lock()) me->didDeletePoiItem(place, true);
    });
}

void VXRUserPoiController::didDeletePoiItem(const std::shared_ptr<orv::store::PoiItem>& item, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item) return;
    const auto animation = animated ? orv::UITableViewRowAnimation::Left : orv::UITableViewRowAnimation::None;
    const std::string type = item->type_id();
    auto section = std::find(listType_.begin(), listType_.end(), type);
    auto places = dictListPoiItem_.find(type);
    if (section == listType_.end() || places == dictListPoiItem_.end()) return;
    auto& list = places->second;
    // Matched by id and not by pointer, because loadData may have put other objects for the same
    // places into the list. A place that is no longer found leaves the table and the pins as they
    // are.
    auto row = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p && p->id() == item->id(); });
    if (row == list.end()) return;
    // Both positions are taken before anything is erased, as erasing invalidates the iterators
    // they come from.
    const auto sectionIndex = static_cast<int64_t>(section - listType_.begin());
    const auto rowIndex = static_cast<int64_t>(row - list.begin());
    // Between this call and endUpdates the containers must lose exactly what the table is told to
    // delete; the table asks for its counts again and they have to agree.
    tableView_->beginUpdates();
    // With two places of type "3" and one of type "1", removing the latter deletes section 1 as a
    // whole, while removing one of the former deletes a single row of section 0.
    if (list.size() == 1) {
        // The reference "list" dies with this entry and must not be used afterwards in this
        // branch. The iterator into listType_ belongs to another container and remains valid for
        // the next line.
        dictListPoiItem_.erase(places);
        listType_.erase(section);
        tableView_->deleteSections({sectionIndex}, animation);
    } else {
        list.erase(row);
        tableView_->deleteRowsAtIndexPaths({orv::NSIndexPath{sectionIndex, rowIndex}}, animation);
    }
    tableView_->endUpdates();
    // Each pin after the removed one moves down by one number, so pins and section counts are
    // rebuilt together from the shortened lists.
    reloadMapPoint();
}

}  // namespace orv::places
