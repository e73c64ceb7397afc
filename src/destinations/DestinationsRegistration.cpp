/*
 * Enters the destination, search, travel-note and wish-list classes into the class registry in a
 * single pass. Most entries go through orv::registerClass, while two view controllers use their
 * own registerScreen and one cell adds a nib. The whole list sits in one lambda guarded by a
 * once_flag, so it runs from top to bottom on one thread. A class that is to be found through the
 * registry needs its own line in that lambda.
 */
#include "destinations/DestinationsRegistration.h"

#include <mutex>

#include "destinations/VXRDestinationCells.h"
#include "destinations/VXRDestinationHeadViews.h"
#include "destinations/VXRDestinationModuleViews.h"
#include "destinations/VXRDestinationViewController.h"
#include "destinations/VXRMDDCell.h"
#include "destinations/VXRMDDHomeViews.h"
#include "destinations/VXRWeatherView.h"
#include "destinations/search/VXRDestinationNotesViewController.h"
#include "destinations/search/VXRFavoriteMddListViewController.h"
#include "app/search/VXRSearchDisplayAdapter.h"
#include "destinations/search/VXRSearchViewController.h"
#include "destinations/search/VXRSubMddListViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRSearchMddCell.h"

namespace orv::destinations {

void orv_destinations_registerAll() {
    // A function-local static, so all callers share the one flag for the life of the program.
    static std::once_flag once;
    // Callers that arrive while the list is running wait for it, so a normal return means that
    // every entry is in. If an entry throws, the flag stays unset and the next call starts again
    // from the first line. Nothing in the lambda may call this function, since it would wait on
    // itself.
    std::call_once(once, [] {
        orv::registerClass<VXRWeatherView>();
        orv::registerClass<VXRDestinationHeadView>();
        orv::registerClass<VXRDestinationTitleView>();
        orv::registerClass<VXRDestinationTitleViewButton>();
        orv::registerClass<VXRDestinationCatalogView>();
        orv::registerClass<VXRDestinationHotPoiView>();
        orv::registerClass<VXRDestinationHotPoiTitleView>();
        orv::registerClass<VXRDestinationMddView>();
        orv::registerClass<VXRMDDHomeHeadView>();
        orv::registerClass<VXRMDDHomeSwitchView>();
        orv::registerClass<VXRMDDCell>();
        // The row nib is a separate registration from the class above, so this cell needs both
        // lines.
        VXRMDDCell::registerNib();
        orv::registerClass<VXRDestinationHeadViewCell>();
        orv::registerClass<VXRDestinationTitleCell>();
        orv::registerClass<VXRDestinationTitleViewButtonCell>();
        orv::registerClass<VXRDestinationHotPoiTitleCell>();
        orv::registerClass<VXRDestinationHotPoiCell>();
        orv::registerClass<VXRDestinationCatalogCell>();
        orv::registerClass<VXRDestinationMddCell>();
        orv::registerClass<VXRDestinationMddHeaderView>();
        // The screen of the "mdd" name of the frame's screen registry.
        VXRDestinationViewController::registerScreen();
        // The rows of the shared views and the frame's destination search that these lists
        // bring.
        orv::registerClass<views::VXRMDDNotesCell>();
        orv::registerClass<views::VXRMDDHomeNoteLastCell>();
        orv::registerClass<views::VXRSearchMddCell>();
        orv::registerClass<views::VXRFloatSectioinHeaderView>();
        orv::registerClass<orv::UISearchBar>();
        // The search tab and the travel notes, which the frame's tab bar and screen registry
        // name.
        orv::registerClass<VXRSearchViewController>();
        orv::registerClass<VXRSearchDisplayAdapter>();
        orv::registerClass<VXRSearchSuggestCell>();
        orv::registerClass<VXRSearchTableSectionHeaderView>();
        orv::registerClass<VXRAreaView>();
        orv::registerClass<VXRHotMddButton>();
        orv::registerClass<VXRSubMddListViewController>();
        orv::registerClass<VXRSubMddTableAdapter>();
        orv::registerClass<VXRSubMddCell>();
        orv::registerClass<VXRSubMddItemView>();
        // Like VXRDestinationViewController, this one goes through its own registerScreen; the
        // other view controllers in the list are registered by class.
        VXRDestinationNotesViewController::registerScreen();
        // The wish list, which the mine tab opens by name.
        orv::registerClass<VXRFavoriteMddListViewController>();
        orv::registerClass<VXRFavoriateMddTableAdapter>();
    });
}

}  // namespace orv::destinations
