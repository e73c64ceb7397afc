#pragma once
#include "destinations/Namespace.h"

namespace orv::destinations {
// Registers the destination screen, its cells and views with the class registry, and the
// row nib "VXRMDDCell". Safe to call more than once, from any thread.
void orv_destinations_registerAll();
}  // namespace orv::destinations
