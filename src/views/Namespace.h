#pragma once
// The layer's namespace sees the names of the layers it stands on (the directive is
// transitive, so one line per layer below reaches all of them).
//
// Thread-safety: declarations only.
#include "store/Namespace.h"

namespace orv::store {}
namespace orv::views {
using namespace orv::store;
}  // namespace orv::views
