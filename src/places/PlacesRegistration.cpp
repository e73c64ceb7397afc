#include "places/PlacesRegistration.h"

#include <mutex>

#include "places/VXRCommentViewController.h"
#include "places/VXRDatePickerWindow.h"
#include "places/VXRPOICommentGroupView.h"
#include "places/VXRPOIImageViewController.h"
#include "places/VXRPOIHeadImage.h"
#include "places/VXRPOIHotelOrder.h"
#include "places/VXRPOITextSections.h"
#include "places/VXRTicketView.h"
#include "platform/foundation/ClassRegistry.h"

namespace orv::places {

void orv_places_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<VXRRankView>();
        orv::registerClass<VXRPOIHeadImage>();
        orv::registerClass<VXRPOIDescriptionView>();
        orv::registerClass<VXRRecommendedView>();
        orv::registerClass<VXRHotelFacilitieView>();
        orv::registerClass<VXRTicketView>();
        orv::registerClass<VXRPOIHotelOrder>();
        orv::registerClass<DSLCalendarView>();
        orv::registerClass<DSLCalendarMonthSelectorView>();
        orv::registerClass<DSLCalendarMonthView>();
        orv::registerClass<VXRDatePickerWindow>();
        orv::registerClass<VXRPOICommentView>();
        orv::registerClass<VXRPOICommentGroupView>();
        orv::registerClass<VXRCommentViewControllerCell>();
        orv::registerClass<VXRCommentViewController>();
        orv::registerClass<ImageDetailViewItem>();
        orv::registerClass<ImageDetailViewCell>();
        orv::registerClass<ImageDetailView>();
        orv::registerClass<ImageThumbCell>();
        orv::registerClass<ImageThumbView>();
        orv::registerClass<VXRPOIImageViewController>();
    });
}

}  // namespace orv::places
