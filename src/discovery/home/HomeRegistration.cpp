/*
 * Enters the discovery home's screens, table adapters, cells and views in the class registry, so
 * that they can be created from a class name alone. home::screenNamed is one such path: it asks
 * the registry for a view controller by name. Nothing is built here, and a screen made by name
 * still needs its own init call to receive its content.
 */
#include "discovery/home/HomeRegistration.h"

#include "discovery/home/VXRBannerBrowserController.h"
#include "discovery/home/VXRDiscoveryCell.h"
#include "discovery/home/VXRDiscoveryViewController.h"
#include "discovery/home/VXRHomeTopList.h"
#include "discovery/home/VXRRecommendBannerView.h"
#include "discovery/home/VXRSaleLists.h"
#include "discovery/home/VXRSearchBookCell.h"
#include "discovery/home/VXRTopicListViewController.h"
#include "discovery/home/VXRTopicPager.h"
#include "discovery/home/VXRTravelNoteDailyController.h"
#include "platform/foundation/ClassRegistry.h"

namespace orv::discovery::home {

void registerHomeClasses() {
    // The tab root and the screens its entries open.
    orv::registerClass<VXRDiscoveryViewController>();
    orv::registerClass<VXRDiscoveryTableAdapter>();
    // Declared in VXRDiscoveryCell.h with the group row. After creation by name it holds no group
    // until initWithRecommendItem; without one it shows an empty title and no cells.
    orv::registerClass<VXRDiscoveryDetailController>();
    // Needs initWithItem before its view loads, since that call supplies both the page URL and the
    // item behind the events and share texts.
    orv::registerClass<VXRBannerBrowserController>();
    orv::registerClass<VXRTravelNoteDailyController>();
    orv::registerClass<VXRDailyTravelNoteTableAdapter>();
    orv::registerClass<VXRTopicListViewController>();
    orv::registerClass<VXRTopicTableAdapter>();
    orv::registerClass<VXRSaleRecommendController>();
    orv::registerClass<VXRSaleRecommendTableAdapter>();
    // The account's favourite-sales screen makes it by this name.
    orv::registerClass<VXRUserSaleTableAdapter>();
    // Their views.
    orv::registerClass<VXRDiscoveryCell>();
    // The group row builds its cards directly through recommendCardViewAtPoint, so this entry
    // serves creation by name.
    orv::registerClass<VXRRecommendCardView>();
    // Separate from the grid's own registration in VXRDiscoveryDetailController::viewDidLoad,
    // which ties the class to a reuse identifier; dequeuing depends on that one.
    orv::registerClass<VXRDiscoveryDetailCell>();
    orv::registerClass<VXRRecommendBannerView>();
    orv::registerClass<AdsCanvasView>();
    orv::registerClass<BannerPageIndicatorView>();
    orv::registerClass<TravelNoteDailyView>();
    orv::registerClass<DailyTravelNoteCell>();
    orv::registerClass<DateViewSmall>();
    orv::registerClass<DateViewBig>();
    orv::registerClass<VXRTopicCell>();
    orv::registerClass<SaleCell>();
    orv::registerClass<VXRHomeTopListCell>();
    orv::registerClass<VXRHomeTopListGroupView>();
    orv::registerClass<VXRSearchBookCell>();
    orv::registerClass<VXRTopicPagingScrollView>();
    orv::registerClass<VXRTopicCardView>();
    orv::registerClass<CubeIndicator>();
    orv::registerClass<VXRTopicPageIndicatorView>();
}

}  // namespace orv::discovery::home
