#include "account/AccountRegistration.h"

#include <mutex>

#include "account/share/KSVShare.h"
#include "app/neighbours/ShareServicesInterface.h"

namespace orv::account {

void orv_account_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] { ShareServicesInterface::setSharedServices(KSVShare::sharedInstance()); });
}

}  // namespace orv::account
