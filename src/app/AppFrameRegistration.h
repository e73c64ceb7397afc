#pragma once
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
#include "app/Namespace.h"

namespace orv::app {
// Registers the app frame's screen machinery: its classes with the class registry (the
// application object with what script patches may call of it, AppScriptOperations.h), the screen
// registry (with its initialiser hooks) and the URL templates of the adapters (web, share jump,
// application scheme, in that order). The registry names the screens of the layers above: the
// guide, destination and web page screens must be registered before (a program without such a
// layer registers stand-ins of its own). Safe to call more than once, from any thread; the
// launch calls it before any screen is made.
void orv_app_frame_registerAll();

// The place screen ("poi") belongs to the places layer above the frame, but the screen registry
// routes to it: the frame declares its name and its registered initialiser
// "initWithPOIID:BookID:FromPage:", which hands the arguments on to the class's operation of
// this name. The places layer brings the class's factory and that operation; without that
// layer the name makes no screen, and a link to it opens nothing.
inline constexpr const char* kVXRPlaceScreenInitialiser = "placeScreenInitWithPOIID:BookID:FromPage:";

}  // namespace orv::app
