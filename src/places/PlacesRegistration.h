#pragma once
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
#include "places/Namespace.h"

namespace orv::places {
// Registers the place views with the class registry. Safe to call more than once, from any
// thread.
void orv_places_registerAll();
}  // namespace orv::places
