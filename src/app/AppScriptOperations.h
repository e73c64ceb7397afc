#pragma once
// What script patches reach of the application: the class registry makes the shared
// UIApplication by name ("UIApplication"), and scripts call its openURL(url) and
// canOpenURL(url). The service SDK's script bridge links no UI layer; the application hands it
// these when the frame registers (orv_app_frame_registerAll).
//
// Thread-safety: any thread, once (registration).
#include "app/Namespace.h"

namespace orv::app {

void exportApplicationToScripts();

}  // namespace orv::app
