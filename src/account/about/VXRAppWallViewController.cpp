/*
 * Shows a list of recommended applications and opens the download address of a tapped row. The
 * screen keeps its table from viewDidLoad on, but the adapter that fills it is made anew in
 * viewWillAppear, bound there to the table, the list model and the last scroll offset, and dropped
 * in viewDidDisappear. The offset is read in between, in viewWillDisappear, and carried over to
 * the next adapter. Cells hold the item they show, and the adapter reads it back from the cell on
 * a tap.
 */
#include "account/about/VXRAppWallViewController.h"

#include "platform/foundation/JsonValue.h"

#include "account/version/Utils_Version.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/kits/AnalyticsKits.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/items/ContentItems.h"
#include "store/models/ListModels.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

// The request parameters and the binding in viewWillAppear both get the model through this
// function.
std::shared_ptr<store::ListAppWallModel> wallModel() { return store::ListAppWallModel::managedModelInstance(); }

std::shared_ptr<orv::UILabel> rowLabel(const orv::Rect& frame, double size, const orv::UIColor& colour) {
    return orv::views::clearLabel(frame, orv::UIFont::systemFontOfSize(size), colour);
}

}  // namespace

// ---- Cell -----------------------------------------------------------------------------------

VXRAppWallCell::VXRAppWallCell(std::string reuseIdentifier)
    : orv::UITableViewCell(orv::UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    // The fixed frames below are laid out for this size, and 65 is also the row height the adapter
    // reports; change them together.
    setFrame(orv::makeRect(0, 0, 320, 65));
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    // 8 + 304 + 8 fills the width of 320. The frames below are relative to this view, so the
    // icon's x of 8 is 16 in the cell.
    auto background = std::make_shared<orv::UIView>(orv::makeRect(8, 0, 304, 64));
    background->setBackgroundColor(orv::UIColor::clearColor());
    icon_ = std::make_shared<orv::UIImageView>(orv::makeRect(8, 8, 48, 48));
    auto cover = std::make_shared<orv::UIImageView>(orv::makeRect(8, 8, 48, 48));
    cover->setImage(orv::UIImage::imageNamed("icon_app_cover"));
    // The texts start 12 points after the icon, which ends at 8 + 48 = 56, and end at 68 + 214 =
    // 282, 6 points before the arrow.
    name_ = rowLabel(orv::makeRect(68, 12, 214, 19), 14, *style.color333333());
    info_ = rowLabel(orv::makeRect(68, 35, 214, 19), 12, *style.color787878());
    auto arrow = std::make_shared<orv::UIImageView>(orv::makeRect(288, 25, 8, 14));
    arrow->setImage(orv::UIImage::imageNamed("icon_arrow"));
    // Later subviews lie on top, so the cover has to follow the icon whose frame it shares.
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{icon_, cover, name_, info_, arrow})
        background->addSubview(v);
    contentView()->addSubview(background);
}

// Compares the pointers, not the contents: the same object again changes nothing and keeps the
// loaded icon, while null empties the cell.
void VXRAppWallCell::setItemData(std::shared_ptr<store::AppWallItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    if (item == item_) return;
    item_ = std::move(item);
    // A reused cell still holds the previous row's picture, which would otherwise stay visible
    // until the new one is set.
    icon_->setImage(nullptr);
    name_->setText(item_ ? item_->name() : "");
    info_->setText(item_ ? item_->description() : "");
    if (item_) orv::views::setImageWithURL(*icon_, item_->icon());
}

// ---- Adapter --------------------------------------------------------------------------------

orv::Json VXRAppWallTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    // The request type is ignored; the model's own parameters are used for every request.
    return wallModel()->argParams();
}

std::shared_ptr<orv::UITableViewCell> VXRAppWallTableAdapter::model2UITableViewCellForRowAtIndexPath(
    orv::UITableView& table, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRAppWallCell>(table.dequeueReusableCellWithIdentifier("VXRAppWallCell"));
    if (!cell) cell = std::make_shared<VXRAppWallCell>("VXRAppWallCell");
    const auto row = static_cast<size_t>(path.row);
    // The sign is tested on the original value, because a negative row turns into a huge number
    // when cast to size_t. An entry that is no AppWallItem casts to null and gives an empty cell.
    if (path.row >= 0 && row < listData().size())
        cell->setItemData(std::dynamic_pointer_cast<store::AppWallItem>(listData()[row]));
    return cell;
}

bool VXRAppWallTableAdapter::model2UITableViewDidSelectRowAtIndexPath(orv::UITableView& table,
                                                                    const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<VXRAppWallCell>(table.cellForRowAtIndexPath(path));
    if (!cell) return false;
    // Taken from the cell rather than from the list, so the address opened belongs to the item the
    // row shows.
    auto item = cell->itemData();
    auto screen = std::dynamic_pointer_cast<app::VXRBaseViewController>(contextViewController());
    // The result is true here although nothing opens; false is returned only where the path has no
    // cell of this class.
    if (!item || item->download_address().empty() || !screen) return true;
    auto trigger = screen->triggerAtPoint(std::nullopt, nullptr);
    // The event and the pushed page share one trigger, and the event is recorded even when there
    // is no navigation context to push on.
    app::VXRClickHelper::event_click_app_at_trigger(trigger, item->name());
    if (auto nav = screen->navigationContext()) nav->pushViewControllerWithURL(item->download_address(), trigger);
    return true;
}

// ---- Screen ---------------------------------------------------------------------------------

bool VXRAppWallViewController::shouldShowAppwallEntrance() {
    if (sdk::KSVSdkEnvironment::sharedInstance()->channelId().value_or("") == "App Store") return true;
    const std::string hidden = orv::UMengClient::shared()->getConfigParams("hideAppWallVer");
    // The comparison is on exact text. With version 2.1 running, the parameter "2.1" hides the
    // wall, "2.0" shows it, and "2.1.0" shows it too; an empty parameter hides it.
    if (hidden.empty()) return false;
    return hidden != Utils_Version::appVersion();
}

void VXRAppWallViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("推荐应用");
    const auto& root = view();
    tableview_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableview_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableview_->setSeparatorColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    tableview_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::SingleLine);
    tableview_->setAccessibilityLabel("推荐应用");
    root->addSubview(tableview_);
}

void VXRAppWallViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    tableAdapter_ = std::make_shared<VXRAppWallTableAdapter>();
    auto self = std::static_pointer_cast<VXRAppWallViewController>(shared_from_this());
    tableAdapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    // The offset is kNoOffset on the first appearance and later the position marked by
    // viewWillDisappear. Delegate and context are set first, so they are in place should the
    // binding already call on them.
    tableAdapter_->bindTableView(tableview_, wallModel(), wallModel()->dataId(), offsetY_);
}

void VXRAppWallViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // Must happen before viewDidDisappear, which drops the adapter and the marked position with
    // it.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

void VXRAppWallViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidDisappear(animated);
    // tableAdapter() returns null from here until the next appearance.
    tableAdapter_ = nullptr;
}

}  // namespace orv::account
