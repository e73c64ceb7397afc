#pragma once
// What the web view needs of the engine; only the .cpp files of this folder include it.
#include <webkit2/webkit2.h>

namespace orv::web_internal {

// The shared context; null before WebEngine::start().
WebKitWebContext* context();

}  // namespace orv::web_internal
