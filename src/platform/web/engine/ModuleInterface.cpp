// The interface version each module answers before anything else of it is called
// (platform/web/WebEngineModule.h): the build system's digest of the seam, the same one the
// program that loads the module is built with.
#include "platform/web/WebEngineModule.h"

extern "C" __attribute__((visibility("default"))) const char* orv_module_interface_version() {
    return ORV_MODULE_INTERFACE_VERSION;
}
