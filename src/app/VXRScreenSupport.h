#pragma once
// What the list and search screens of the layers above share.
//
// The screens these lists open (the destination screen, a travel note's page) are made
// through the class registry by name with their registered initialisers, so that no layer
// needs another's headers; each opener pushes the screen
// on the given screen's navigation context with the trigger.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "app/Namespace.h"

namespace orv {
class UISearchBar;
class UITableView;
}

namespace orv::store {
class TravelNoteItem;
}

namespace orv::app {

class VXRBaseViewController;
class VXRClickTrigger;

// "VXRDestinationViewController" initWithId:title:; false when nothing was pushed.
bool pushDestinationScreen(VXRBaseViewController& from, const std::shared_ptr<VXRClickTrigger>& trigger,
                           const std::string& mddId, const std::string& name);
// "VXRTravelNoteBrowserController" initWithItem: with the note in hand (no request for it).
bool pushTravelNoteScreen(VXRBaseViewController& from, const std::shared_ptr<VXRClickTrigger>& trigger,
                          const std::shared_ptr<store::TravelNoteItem>& note);

// A plain table over the screen's whole view that grows with it: no separators, white,
// bouncing, with the accessibility label given; added to the view.
std::shared_ptr<orv::UITableView> addListTableView(VXRBaseViewController& screen, const std::string& label);

// The application's search bars (the search tab, the discovery home, my guides): the bar's
// ground picture "searchbar_bg" (the first point and the top 22 kept, the rest stretched),
// the field's grey (from 7.0) under its frame picture "searchbar_input_bg" (corners of 7).
void styleSearchBar(orv::UISearchBar& bar);
// The destination search's bar as the search tab and the discovery home show it: the
// placeholder "搜索目的地" and styleSearchBar.
void styleDestinationSearchBar(orv::UISearchBar& bar);

// For a screen coming back from a picked result while its search is active: the navigation
// controller laid the screen out with its bar during the transition and keeps that inset once
// the bar is hidden again, which would slide the search bar under the results; this hides the
// bar and lays the stack out again. Nothing when the search is not active.
void layOutUnderTheHiddenBarWhileSearching(VXRBaseViewController& screen, bool searchActive);

}  // namespace orv::app
