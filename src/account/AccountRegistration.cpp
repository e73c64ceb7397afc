#include "account/AccountRegistration.h"

#include <mutex>

#include "account/prompts/Appirater.h"
#include "account/share/KSVShare.h"
#include "account/version/AppVersionTracker.h"
#include "app/neighbours/AppNeighbours.h"
#include "app/neighbours/ShareServicesInterface.h"

namespace orv::account {

void orv_account_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        ShareServicesInterface::setSharedServices(KSVShare::sharedInstance());
        AppVersionTrackerInterface::setSharedTracker(std::make_shared<AppVersionTrackerService>());
        AppiraterInterface::setSharedInstance(std::make_shared<AppiraterService>());
    });
}

}  // namespace orv::account
