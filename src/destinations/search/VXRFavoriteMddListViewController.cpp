/*
 * Binds one table to the user's favourite part of the shared destination model. The table is built
 * when the view loads; each appearance binds it through a single adapter, under the model's
 * favourite data id and at the last saved offset. The adapter then supplies the favourite request
 * arguments in place of those of its base class.
 */
#include "destinations/search/VXRFavoriteMddListViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRScreenSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UITableView.h"
#include "store/models/ListModels.h"

namespace orv::destinations {

// ---- Adapter ------------------------------------------------------------------------------------

orv::Json VXRFavoriateMddTableAdapter::argParamsForRequestModelData(int32_t) {
    ORV_DCHECK_MAIN_THREAD();
    auto model = std::dynamic_pointer_cast<store::ListMddModel>(this->model());
    // The bound model is held under a base type, so it is cast back first. With no model bound, or
    // one of another type, the arguments are an empty Json.
    return model ? model->argParamsOfUserFavorite() : orv::Json();
}

// ---- Screen -------------------------------------------------------------------------------------

void VXRFavoriteMddListViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    setTitle("我的想去");
    tableview_ = app::addListTableView(*this, "我的想去");
}

void VXRFavoriteMddListViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    auto self = std::static_pointer_cast<VXRFavoriteMddListViewController>(shared_from_this());
    // The null test keeps one adapter for the life of the screen. Context and delegate are set
    // before the first bind.
    if (!tableAdapter_) {
        tableAdapter_ = std::make_shared<VXRFavoriateMddTableAdapter>();
        tableAdapter_->setContextViewController(std::static_pointer_cast<orv::UIViewController>(self));
        tableAdapter_->setDelegate(std::static_pointer_cast<views::VXRMode2TableViewAdapterDelegate>(self));
    }
    // The favourites change on the destination screens, so the list is bound again each time.
    auto model = store::ListMddModel::managedModelInstance();
    // Without a shared model the data id is empty. offsetY_ is kNoOffset until the first
    // disappearance.
    tableAdapter_->bindTableView(tableview_, model, model ? model->dataIdOfUserFavorite() : std::string(), offsetY_);
}

void VXRFavoriteMddListViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    // This is the value the next viewWillAppear passes to the bind.
    if (tableAdapter_) offsetY_ = tableAdapter_->markedContentOffsetYOfTableView();
}

}  // namespace orv::destinations
