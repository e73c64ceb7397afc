/*
 * Enters the place classes in the class registry, so that they can be created by name, and
 * connects the places to the application frame. One block does it all under a once flag: the maps
 * layer first, then the views, cells and controllers, then the shared location centre. The two
 * registerScreen calls depend on their place relative to the frame's own declarations, so this has
 * to run early enough for the hot places screen to come first.
 */
#include "places/PlacesRegistration.h"

#include <mutex>

#include "app/AppFrameRegistration.h"
#include "places/LocationCenter.h"
#include "places/VXRCommentViewController.h"
#include "places/VXRDatePickerWindow.h"
#include "places/VXRMapView.h"
#include "places/VXRPOICommentGroupView.h"
#include "places/VXRPOIDetailViewController.h"
#include "places/VXRPOIImageViewController.h"
#include "places/VXRPoiMapViewController.h"
#include "places/VXRPOIHeadImage.h"
#include "places/VXRPOIHotelOrder.h"
#include "places/VXRPOITextSections.h"
#include "places/VXRTicketView.h"
#include "places/lists/VXRDestinationHotPoiViewController.h"
#include "places/lists/VXRPOICell.h"
#include "places/lists/VXRPoiListTableAdapter.h"
#include "places/lists/VXRUserPoiControllers.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/maps/MapsRegistration.h"

namespace orv::places {

// Threads that arrive during the first call wait until the block has finished, so on return the
// classes are registered for any caller. The block must not call this function again, directly or
// through something it registers, because call_once would then wait for itself. If the block
// throws, the flag stays unset and the next call starts again from the top.
void orv_places_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::orv_maps_registerAll();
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
        // This registers only the class; the shared instance is made and handed over at the end of
        // the block. Making it starts no monitoring, which waits for appLaunched.
        orv::registerClass<LocationCenter>();
        orv::registerClass<VXRMapView>();
        orv::registerClass<VXRPoiMapViewController>();
        orv::registerClass<VXRPoiCalloutView>();
        orv::registerClass<VXRPoiAnnotation>();
        orv::registerClass<VXRPoiCalloutAnnotation>();
        orv::registerClass<VXRMapViewItem>();
        orv::registerClass<VXRMapIconManager>();
        orv::registerClass<VXRPOICell>();
        VXRPOICell::registerNib();
        orv::registerClass<VXRPoiListTableAdapter>();
        orv::registerClass<VXRPoiTypeHeaderView>();
        // Registered before the frame declares the "pois" name, the screen keeps its initialiser.
        VXRDestinationHotPoiViewController::registerScreen();
        orv::registerClass<VXRUserPoiGroupTableAdapter>();
        orv::registerClass<VXRUserPoiGroupController>();
        orv::registerClass<VXRUserPoiController>();
        // The place screen answers the initialiser that the frame declares under its name.
        VXRPOIDetailViewController::registerScreen();
        // Launch starts the real location centre from now on.
        LocationCenterInterface::setDefaultCenter(LocationCenter::defaultCenter());
    });
}

}  // namespace orv::places
