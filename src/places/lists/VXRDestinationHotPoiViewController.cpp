/*
 * Shows the places of one destination and type in a table, and lays out a small header view with
 * an icon and two lines of text. Both creation calls go through an initialiser registered by name,
 * which ends in keepArguments. The table is made once in viewDidLoad, but its adapter is made anew
 * in viewWillAppear and dropped in viewDidDisappear. What outlives the adapter is offsetY_, the
 * scroll position saved on the way out and handed to the next adapter. registerScreen has to use
 * the same operation name and argument order as initWithMddID.
 */
#include "places/lists/VXRDestinationHotPoiViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/click/VXRClickHelper.h"
#include "places/lists/VXRPoiListTableAdapter.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "store/models/ListModels.h"

namespace orv::places {

// ---- Type header ----------------------------------------------------------------------------

VXRPoiTypeHeaderView::VXRPoiTypeHeaderView(const orv::Rect& frame) : orv::UIView(frame) {
    setBackgroundColor(orv::UIColor::clearColor());
    auto ground = std::make_shared<orv::UIImageView>(orv::makeRect(0, 0, frame.size.width, frame.size.height));
    ground->setBackgroundColor(orv::UIColor::whiteColor());
    // The view's own background is clear, so this white layer at 0.9 lets a little of what lies
    // behind the header show through.
    ground->setAlpha(0.9);
    addSubview(ground);
    imgvIcon_ = std::make_shared<orv::UIImageView>(orv::makeRect(22, 22, 37, 37));
    addSubview(imgvIcon_);
    const orv::Rect icon = imgvIcon_->frame();
    // Placed from the icon's frame: x is 22 + 37 + 11 = 70 and y is 22, so moving the icon moves
    // both labels with it.
    labelTitle_ = std::make_shared<orv::UILabel>(orv::makeRect(icon.origin.x + icon.size.width + 11, icon.origin.y, 200, 17));
    labelTitle_->setBackgroundColor(orv::UIColor::clearColor());
    labelTitle_->setFont(orv::UIFont::boldSystemFontOfSize(17));
    labelTitle_->setTextColor(orv::UIColor::colorWithRGB(0x606060));
    addSubview(labelTitle_);
    const orv::Rect title = labelTitle_->frame();
    // Placed from the title's frame: y is 22 + 17 + 2 = 41, so the text ends at 52, above the
    // icon's lower edge at 59.
    labelSubTitle_ = std::make_shared<orv::UILabel>(
        orv::makeRect(title.origin.x, title.origin.y + title.size.height + 2, title.size.width, 11));
    labelSubTitle_->setBackgroundColor(orv::UIColor::clearColor());
    labelSubTitle_->setFont(orv::UIFont::boldSystemFontOfSize(11));
    labelSubTitle_->setTextColor(orv::UIColor::colorWithRGB(0xA4A4A4));
    addSubview(labelSubTitle_);
}

// ---- Screen ---------------------------------------------------------------------------------

std::shared_ptr<VXRDestinationHotPoiViewController> VXRDestinationHotPoiViewController::initWithMddID(
    const Text& mddID, const Text& poiType, const Text& mddName) {
    ORV_DCHECK_MAIN_THREAD();
    // A missing text is passed as a null Json, not as an empty string, so the two stay distinct in
    // the arguments.
    return VXRCallInitialiser(*this, "initWithMddID:poiType:MddName:",
                              {mddID ? orv::Json(*mddID) : orv::Json(), poiType ? orv::Json(*poiType) : orv::Json(),
                               mddName ? orv::Json(*mddName) : orv::Json()});
}

std::shared_ptr<VXRDestinationHotPoiViewController> VXRDestinationHotPoiViewController::initWithMddID(
    const Text& mddID, int32_t poiType, const Text& mddName) {
    ORV_DCHECK_MAIN_THREAD();
    // The number travels as decimal text, so 3 becomes "3" here and keepArguments turns it back
    // into 3.
    return initWithMddID(mddID, Text(std::to_string(poiType)), mddName);
}

std::shared_ptr<VXRDestinationHotPoiViewController> VXRDestinationHotPoiViewController::keepArguments(
    const Text& mddID, const Text& poiType, const Text& mddName) {
    mddID_ = mddID;
    mddName_ = mddName;
    poiType_ = orv::intValue(poiType.value_or(""));
    // No position has been saved yet, so the first bindTableView gets the "no offset" mark.
    offsetY_ = orv::views::VXRModel2TableViewAdapter::kNoOffset;
    return std::static_pointer_cast<VXRDestinationHotPoiViewController>(shared_from_this());
}

void VXRDestinationHotPoiViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    tableView_ = std::make_shared<orv::UITableView>(root->bounds(), orv::UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(orv::UITableViewCellSeparatorStyle::None);
    tableView_->setAlwaysBounceVertical(true);
    tableView_->setAccessibilityLabel("地点列表");
    root->addSubview(tableView_);
}

void VXRDestinationHotPoiViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillAppear(animated);
    const std::string type = std::to_string(poiType_);
    // The flag lasts as long as the controller, so coming back to the screen does not send the
    // event again.
    if (!hasSentEvent_) {
        hasSentEvent_ = true;
        VXRClickHelper::event_poi_list_by_mdd_and_type_id_at_trigger(triggerAtPoint(std::nullopt, nullptr), mddID_,
                                                                     mddName_, type);
    }
    tableAdapter_ = VXRPoiListTableAdapter::initWithMddID(mddID_.value_or(""), poiType_);
    auto self = std::static_pointer_cast<VXRDestinationHotPoiViewController>(shared_from_this());
    // The delegate and the context controller are set before bindTableView, so the adapter already
    // has both when it receives the table.
    tableAdapter_->setDelegate(std::static_pointer_cast<orv::views::VXRMode2TableViewAdapterDelegate>(self));
    tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
    tableAdapter_->bindTableView(tableView_, offsetY_);
    setTitle(VXRClickHelper::getPoiTypeName(type));
}

void VXRDestinationHotPoiViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillDisappear(animated);
    // Read here because viewDidDisappear drops the adapter, and the position could not be asked
    // for after that.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

void VXRDestinationHotPoiViewController::viewDidDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewDidDisappear(animated);
    tableAdapter_ = nullptr;
}

void VXRDestinationHotPoiViewController::adapterDidFinishRequest(orv::views::VXRModel2TableViewAdapter&, int32_t,
                                                                 const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // A failed request does not show that the destination has no places, so it must not count as
    // an empty list.
    if (error) return;
    auto model = orv::store::ListPoiModel::managedModelInstance();
    const std::string type = std::to_string(poiType_);
    // The stored list is looked up by an id built from the destination and the type, with the same
    // values the adapter was made with.
    if (model->listModelItemForDataId(model->dataIdOfMddid(mddID_.value_or(""), type)).empty())
        VXRClickHelper::event_empty_poi_list_by_mdd_and_type_id_at_mddid(mddID_, mddName_, type);
}

void VXRDestinationHotPoiViewController::registerScreen() {
    orv::registerClass<VXRDestinationHotPoiViewController>();
    orv::defineInstanceOperation<VXRDestinationHotPoiViewController, VXRInitOperation>(
        "initWithMddID:poiType:MddName:",
        [](VXRDestinationHotPoiViewController& self, VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            // Arguments are read by position: 0 is mddID, 1 is poiType, 2 is mddName, in the order
            // initWithMddID packs them.
            auto text = [&](size_t i) { return VXRInitArgumentText(args, i); };
            return self.keepArguments(text(0), text(1), text(2));
        });
}

}  // namespace orv::places
