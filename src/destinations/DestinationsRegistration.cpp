#include "destinations/DestinationsRegistration.h"

#include <mutex>

#include "destinations/VXRChapterGroupView.h"
#include "destinations/VXRCityLeadBtnView.h"
#include "destinations/VXRDestinationCells.h"
#include "destinations/VXRDestinationHeadViews.h"
#include "destinations/VXRDestinationModuleViews.h"
#include "destinations/VXRDestinationViewController.h"
#include "destinations/VXRMDDCell.h"
#include "destinations/VXRMDDHomeViews.h"
#include "destinations/VXRWeatherView.h"
#include "platform/foundation/ClassRegistry.h"

namespace orv::destinations {

void orv_destinations_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<VXRWeatherView>();
        orv::registerClass<VXRDestinationHeadView>();
        orv::registerClass<VXRDestinationTitleView>();
        orv::registerClass<VXRDestinationTitleViewButton>();
        orv::registerClass<VXRDestinationCatalogView>();
        orv::registerClass<VXRDestinationHotPoiView>();
        orv::registerClass<VXRDestinationMddView>();
        orv::registerClass<VXRCityLeadBtnView>();
        orv::registerClass<VXRCityLeadLineBtnView>();
        orv::registerClass<VXRChapterGroupView>();
        orv::registerClass<VXRMDDHomeHeadView>();
        orv::registerClass<VXRMDDHomeSwitchView>();
        orv::registerClass<VXRMDDCell>();
        VXRMDDCell::registerNib();
        orv::registerClass<VXRDestinationHeadViewCell>();
        orv::registerClass<VXRDestinationTitleCell>();
        orv::registerClass<VXRDestinationTitleViewButtonCell>();
        orv::registerClass<VXRDestinationHotPoiTitleCell>();
        orv::registerClass<VXRDestinationHotPoiCell>();
        orv::registerClass<VXRDestinationCatalogCell>();
        orv::registerClass<VXRDestinationMddCell>();
        orv::registerClass<VXRDestinationMddHeaderView>();
        // The screen takes the "mdd" name of the frame's screen registry: registered before the
        // frame registers its stand-in, it keeps the name.
        VXRDestinationViewController::registerScreen();
    });
}

}  // namespace orv::destinations
