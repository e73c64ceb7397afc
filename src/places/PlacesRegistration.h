#pragma once
#include "places/Namespace.h"

namespace orv::places {
// Registers the place views with the class registry. Safe to call more than once, from any
// thread.
void orv_places_registerAll();
}  // namespace orv::places
