#pragma once
// What the web view and the web session need of the engine; only the .cpp files of this
// folder include it. Main thread only.
//
// Thread-safety: main thread only.
#include <functional>
#include <string>

namespace orv::web_module {
class Engine;
}

namespace orv::web_internal {

// Sets what the toolkit's and the engine's libraries read of the environment as they start
// (see WebEngine::prepareProcessEnvironment).
void applyToolkitEnvironment();

// The started engine; null before WebEngine::start() succeeded.
web_module::Engine* engine();

// Where the engine compiles a request filter's rules (a scratch copy each, removed once
// compiled): the home's temporary folder, or, where that cannot be written (a read-only
// home), a folder of the process's own in the system's temporary folder.
std::string filterScratchDirectory();

// Whether WebEngine::start() was called (whatever came of it).
bool startTried();
// Runs `work` once WebEngine::start() was tried (at once when it was).
void whenStarted(std::function<void()> work);

// While held, web views keep the loads they are asked for (work that must come first, such
// as the session's cookie changes, holds them); `work` runs once no hold is left.
void holdPageLoads();
void releasePageLoads();
void whenPageLoadsMayStart(std::function<void()> work);

// Web views made while one lives are not held (those of the work that holds the others).
class LoadsNotHeld {
public:
    LoadsNotHeld();
    ~LoadsNotHeld();
    LoadsNotHeld(const LoadsNotHeld&) = delete;
    LoadsNotHeld& operator=(const LoadsNotHeld&) = delete;
    static bool active();
};

}  // namespace orv::web_internal
