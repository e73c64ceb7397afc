#include "views/ViewsRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "views/VXRTabBarItemView.h"
#include "views/VXRTitleView.h"

void orv_views_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<VXRTitleView>();
        orv::registerClass<VXRTabBarItemView>();
    });
}
