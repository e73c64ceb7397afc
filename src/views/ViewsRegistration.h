#pragma once
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
#include "views/Namespace.h"

namespace orv::views {
// Registers the shared views with the class registry. Safe to call more than once, from any
// thread.
void orv_views_registerAll();

}  // namespace orv::views
