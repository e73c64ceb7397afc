#include "app/AppDelegate.h"

#include <mutex>

#include "platform/foundation/Bundle.h"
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
