#pragma once
// The layer's namespace sees the names of the layers it stands on (the directive is
// transitive, so one line per layer below reaches all of them).
#include "guides/Namespace.h"

namespace orv::guides {}
namespace orv::destinations {
using namespace orv::guides;
}  // namespace orv::destinations
