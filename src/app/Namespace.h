#pragma once
// The layer's namespace sees the names of the layers it stands on (the directive is
// transitive, so one line per layer below reaches all of them).
//
// Thread-safety: declarations only.
#include "views/Namespace.h"

namespace orv::views {}
namespace orv::app {
using namespace orv::views;
}  // namespace orv::app
