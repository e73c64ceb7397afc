#include "views/ViewsRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "views/VXRTabBarItemView.h"
#include "views/VXRTitleView.h"

namespace orv::views {

void orv_views_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<VXRTitleView>();
        orv::registerClass<VXRTabBarItemView>();
    });
}

}  // namespace orv::views
