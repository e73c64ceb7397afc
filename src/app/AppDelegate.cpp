#include "app/AppDelegate.h"

#include <mutex>

#include "app/VXRNavigationController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/UITabBarController.h"
#include "store/models/VXRLaunchDateStamp.h"

const std::shared_ptr<AppDelegate>& AppDelegate::sharedInstance() {
    static const std::shared_ptr<AppDelegate> shared = std::make_shared<AppDelegate>();
    return shared;
}

std::string AppDelegate::appstoreId() {
    static std::mutex mutex;
    static std::string appstoreId;
    std::lock_guard lock(mutex);
    if (appstoreId.empty())
        appstoreId = orv::Bundle::mainBundle()
                         .stringForInfoDictionaryKey(orv::info_keys::kAppstoreId)
                         .value_or("");
    return appstoreId;
}

std::optional<orv::Date> AppDelegate::launchDateStamp() const {
    return VXRLaunchDateStamp::launchDateStamp();
}

void AppDelegate::setLaunchDateStamp(orv::Date stamp) {
    auto current = VXRLaunchDateStamp::launchDateStamp();
    if (current && stamp < *current) return;
    VXRLaunchDateStamp::setLaunchDateStamp(stamp);
}

std::shared_ptr<VXRNavigationController> AppDelegate::curNavigationController() const {
    if (!tabbarController_) return nullptr;
    const auto& controllers = tabbarController_->viewControllers();
    uint64_t index = tabbarController_->selectedIndex();
    if (index >= controllers.size() || !controllers[index]) return nullptr;
    const auto& selected = controllers[index];
    if (!selected->isKindOfClass("VXRNavigationController")) return nullptr;
    return std::static_pointer_cast<VXRNavigationController>(selected);
}
