/*
 * Runs the first-appearance sequence of a data screen and routes the refreshed item to
 * setDataItem, or a null result to setError.
 */
#include "app/screens/VXRDataViewController.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv::app {

void VXRDataViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    VXRBaseViewController::viewWillAppear(animated);
    if (!isBeingPresented() && !isMovingToParentViewController()) return;
    loadCacheData();
    // A refresh may finish after the screen is gone; the completion then finds nothing to lock and
    // returns.
    std::weak_ptr<orv::Object> weak = weak_from_this();
    refreshData([weak](const std::shared_ptr<orv::Object>& item) {
        auto self = std::static_pointer_cast<VXRDataViewController>(weak.lock());
        if (!self) return;
        if (item) self->setDataItem(item);
        else self->setError();
    });
}

void VXRDataViewController::refreshData(DataCompletion completion) {
    ORV_DCHECK_MAIN_THREAD();
    if (completion) completion(nullptr);
}

void VXRDataViewController::setDataItem(std::shared_ptr<orv::Object> item) {
    ORV_DCHECK_MAIN_THREAD();
    dataItem_ = item;
    if (!dataItem_) return;
    // The flag is not set here, so a buildDataUI override that forgets setIsbuildDataUI(true) is
    // run again for the next item.
    if (!isbuildDataUI_) buildDataUI();
    dataItemDidChange(item);
}

}  // namespace orv::app
