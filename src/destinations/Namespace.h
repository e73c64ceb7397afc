#pragma once
// The layer's namespace sees the names of the layers it stands on (the directive is
// transitive, so one line per layer below reaches all of them).
//
// Thread-safety: declarations only.
#include "app/Namespace.h"

namespace orv::app {}
namespace orv::destinations {
using namespace orv::app;
}  // namespace orv::destinations
