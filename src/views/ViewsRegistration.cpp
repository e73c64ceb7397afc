#include "views/ViewsRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "platform/kits/ImageCache.h"
#include "platform/ui/ScreenRenderer.h"
#include "views/KSVBufferScrollView.h"
#include "views/KSVCyclePagingView.h"
#include "views/KSVImageBrowser.h"
#include "views/KSVInfinitePaginglView.h"
#include "views/KSVRotateRefreshView.h"
#include "views/PivloScrollView.h"
#include "views/VXRNavigationChrome.h"
#include "views/UIAlertViewVXRSTYLE.h"
#include "views/UIViewAdditions.h"
#include "views/UIViewControllerIOS5.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRLoadingView.h"
#include "views/VXRModel2TableViewAdapter.h"
#include "views/VXRTabBarItemView.h"
#include "views/VXRTableStateCells.h"
#include "views/VXRTitleView.h"
#include "views/ZPRRefreshTableHeaderView.h"

namespace orv::views {

void orv_views_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The application's face stands for the interface font before any view is made.
        installDefaultFont();
        orv::registerClass<VXRTitleView>();
        orv::registerClass<VXRTabBarItemView>();
        orv::registerClass<VXRActivityIndicatorView>();
        orv::registerClass<VXRLoadingView>();
        orv::registerClass<VXRRefreshButton>();
        orv::registerClass<VXRTableMoreCell>();
        orv::registerClass<VXRTableEmptyCell>();
        orv::registerClass<ScrollScaleView>();
        // The adapter makes its pull header by these names.
        orv::registerClass<ZPRRefreshTableHeaderView>();
        orv::registerClass<VXRFestivalRefreshHeaderView>();
        orv::registerClass<LoadMoreTableFooterView>();
        orv::registerClass<VXRModelOperation>();
        orv::registerClass<KSVRotateRefreshView>();
        orv::registerClass<KSVBufferScrollView>();
        orv::registerClass<KSVCyclePagingView>();
        orv::registerClass<KSVInfinitePaginglView>();
        orv::registerClass<PivloScrollView>();
        orv::registerClass<PivloSubView>();
        orv::registerClass<VXRNavigationBackButton>();
        orv::registerClass<VXRStatuesssbar>();
        // Navigation bars of systems before 7.0 get their 64-point background.
        loadNavigationBarIOS5();
        // Web images are stored only once they decode as the renderer will draw them.
        orv::WebImageManager::setImageDataCheck(&orv::imageDataDecodes);
        // Every alert of the application takes its flat look.
        loadAlertRestyling();
        // Systems before 7.0 get the layout interface the screens are written against.
        installIOS5LayoutBackport();
    });
}

}  // namespace orv::views
