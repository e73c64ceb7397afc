#include "platform/web/WebEngineModule.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/InstallLayout.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/web/WebEngineInternal.h"

namespace orv::web_module {

namespace {

// The one exported entry of a module of this program's own build (the file named by
// `overrideVariable`, when set, else the file of that name in the program's module folder),
// or null with the reason. A module of another interface version is refused before any of
// its entries is called, as a module that cannot be loaded is. Neither is ever closed: a
// module's libraries and their threads live as long as the process, and a refused one's
// libraries may not unload cleanly.
void* moduleEntry(const std::string& what, const char* fileName, const char* overrideVariable,
                  const char* entryName, std::string& error) {
    const char* named = overrideVariable ? std::getenv(overrideVariable) : nullptr;
    std::string path;
    if (named && *named) {
        path = named;
    } else {
        const std::string folder = install_layout::underRoot(install_layout::kModules);
        if (folder.empty()) {
            error = "cannot load the " + what + " module: the program's own folder is unknown";
            return nullptr;
        }
        path = joinPath(folder, fileName);
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = "cannot load the " + what + " module: " + std::string(why ? why : path);
        return nullptr;
    }
    auto version = reinterpret_cast<InterfaceVersionEntry>(dlsym(module, kInterfaceVersionName));
    const char* theirs = version ? version() : nullptr;
    if (!theirs || std::string(theirs) != ORV_MODULE_INTERFACE_VERSION) {
        error = "the " + what + " module " + path + " is of another build (interface " +
                (theirs ? std::string(theirs) : std::string("unnamed")) + ", this program's " +
                ORV_MODULE_INTERFACE_VERSION + "): refused";
        return nullptr;
    }
    void* entry = dlsym(module, entryName);
    if (!entry) error = "the " + what + " module " + path + " has no " + entryName;
    return entry;
}

template <typename Root>
struct ModuleState {
    bool tried = false;
    Root* root = nullptr;  // the module's root, once ready
    Root* loaded = nullptr;  // the loaded module's root, ready or not
    std::string error;

    Root* answer(std::string* error) const {
        if (!root && error) *error = this->error;
        return root;
    }
};

}  // namespace

Toolkit* startToolkit(std::string* error) {
    ORV_DCHECK_MAIN_THREAD();
    static auto* loaded = new ModuleState<Toolkit>();  // as long as the toolkit: never destroyed
    ModuleState<Toolkit>& m = *loaded;
    if (m.root) return m.root;
    if (!m.tried) {
        m.tried = true;
        // Settled already in a process that prepared its environment; these then change nothing.
        web_internal::applyToolkitEnvironment();
        void* entry = moduleEntry("toolkit", ORV_TOOLKIT_MODULE_NAME, nullptr, kToolkitEntryName, m.error);
        m.loaded = entry ? reinterpret_cast<ToolkitEntry>(entry)() : nullptr;
        if (entry && !m.loaded) m.error = "the toolkit module has no toolkit";
    }
    if (!m.loaded || !m.loaded->start(&m.error)) return m.answer(error);
    RunLoop::main().setExternalSource(m.loaded->mainContextSource());
    m.root = m.loaded;
    return m.root;
}

Engine* loadEngine(std::string* error) {
    ORV_DCHECK_MAIN_THREAD();
    static auto* loaded = new ModuleState<Engine>();  // as long as the engine: never destroyed
    ModuleState<Engine>& m = *loaded;
    if (m.tried) return m.answer(error);
    m.tried = true;
    void* entry = moduleEntry("web engine", ORV_ENGINE_MODULE_NAME, "ORVIANTA_WEB_ENGINE_MODULE", kEngineEntryName,
                              m.error);
    m.root = entry ? reinterpret_cast<EngineEntry>(entry)() : nullptr;
    if (entry && !m.root) m.error = "the web engine module has no engine";
    return m.answer(error);
}

}  // namespace orv::web_module
