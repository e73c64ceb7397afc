#include "platform/web/WebEngineModule.h"

#include <dlfcn.h>

#include <cstdlib>


namespace orv::web_module {

namespace {

struct ModuleState {
    bool tried = false;
    Engine* engine = nullptr;
    std::string error;
};

}  // namespace

Engine* loadEngine(std::string* error) {
    static ModuleState* loaded = new ModuleState();
    ModuleState& m = *loaded;
    if (!m.tried) {
        m.tried = true;
        const char* named = std::getenv("ORVIANTA_WEB_ENGINE_MODULE");
        const std::string path = named && *named ? named : ORV_WEB_ENGINE_MODULE;
        // Never closed: the engine's threads and helper processes live as long as the process.
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            auto entry = reinterpret_cast<EngineEntry>(dlsym(module, kEngineEntryName));
            if (entry) m.engine = entry();
            if (!m.engine) m.error = "the web engine module " + path + " has no engine";
        } else {
            const char* why = dlerror();
            m.error = "cannot load the web engine module: " + std::string(why ? why : path);
        }
    }
    if (!m.engine && error) *error = m.error;
    return m.engine;
}

}  // namespace orv::web_module
