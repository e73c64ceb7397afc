#pragma once
#include "app/Namespace.h"

namespace orv::app {
// Registers the app frame's screen machinery: its classes with the class registry, the stub
// screens of the subsystems above it, the screen registry (with its initialiser hooks) and the
// URL templates of the adapters (web, share jump, application scheme, in that order). Safe to
// call more than once, from any thread; the launch calls it before any screen is made.
void orv_app_frame_registerAll();

}  // namespace orv::app
