#pragma once
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
#include "destinations/Namespace.h"

namespace orv::destinations {
// Registers the destination and search screens, their cells and views with the class
// registry, and the row nib "VXRMDDCell". Safe to call more than once, from any thread; call
// it before the app frame registers (orv_app_frame_registerAll), whose screen registry names
// these screens.
void orv_destinations_registerAll();
}  // namespace orv::destinations
