#pragma once
// What the web view and the web session need of the engine; only the .cpp files of this
// folder (and the engine's tests) include it. Main thread only.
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

// The engine starts each page process inside a sandbox of two processes: the first, in this
// process's namespace, makes the second, which becomes the first process of a namespace of its
// own, waits for the first to set that namespace up, and then starts the page process. A
// process that ends while such a start is under way (a page process made ahead for a next page)
// takes the first with it through its death signal, and leaves the second waiting for ever,
// holding the program's standard output. From this call on, this process takes in the orphans
// of its children and reaps those that end (platform/foundation/Orphans.h: the second process
// of a sandbox whose first went is one), and at its end (a return from main, exit or
// quick_exit) it kills every sandbox of its that holds no program yet, and each one that comes
// to it as its first goes, until none is left. A sandbox that holds its page process is left to end as it does (its page
// process ends with this process's connection). Called once, as the engine first starts.
void endUnstartedSandboxesAtExit();
// Kills them now (what the end does); the sandboxes' name is `sandboxName`.
void endUnstartedSandboxes(const char* sandboxName = "bwrap");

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
