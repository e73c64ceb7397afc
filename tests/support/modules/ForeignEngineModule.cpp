// A stand-in for a web engine module of another build: it exports the engine entry, and the
// interface version ORV_FOREIGN_INTERFACE names (none when that is not defined). A program must
// refuse it before calling anything but the version; the entry ends the process if it is called.
#include <cstdio>
#include <cstdlib>

#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef ORV_FOREIGN_INTERFACE
ORV_EXPORT const char* orv_module_interface_version() { return ORV_FOREIGN_INTERFACE; }
#endif

ORV_EXPORT void* orv_web_engine() {
    std::fputs("the engine entry of a foreign module was called\n", stderr);
    std::abort();
}
