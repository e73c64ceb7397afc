#pragma once
#include "destinations/Namespace.h"

namespace orv::destinations {
// Registers the destination and search screens and their views with the class registry. Run
// it before the app frame's registration: the screens take the places of the frame's
// stand-ins under the same names. Safe to call more than once, from any thread.
void orv_destinations_registerAll();
}  // namespace orv::destinations
