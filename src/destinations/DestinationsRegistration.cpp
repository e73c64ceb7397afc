#include "destinations/DestinationsRegistration.h"

#include <mutex>

#include "destinations/search/VXRDestinationNotesViewController.h"
#include "destinations/search/VXRSearchDisplayAdapter.h"
#include "destinations/search/VXRSearchViewController.h"
#include "destinations/search/VXRSubMddListViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UISearchDisplayController.h"
#include "views/VXRMDDNotesCell.h"
#include "views/VXRSearchMddCell.h"

namespace orv::destinations {

void orv_destinations_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The rows of the shared views that these lists bring.
        orv::registerClass<views::VXRMDDNotesCell>();
        orv::registerClass<views::VXRMDDHomeNoteLastCell>();
        orv::registerClass<views::VXRSearchMddCell>();
        orv::registerClass<views::VXRFloatSectioinHeaderView>();
        orv::registerClass<orv::UISearchBar>();
        // The search tab and the travel notes take the places of the frame's stand-ins under
        // the same names: registered first, they keep them when the frame registers.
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
        VXRDestinationNotesViewController::registerScreen();
    });
}

}  // namespace orv::destinations
