// Every benchmark program keeps its temporary files in a folder of its own: a new one under the
// system's temporary folder, made before main and named to the program by TMPDIR, and removed
// with all it holds when the program ends normally (main returns or exit() is called). The
// homes, packages and files a benchmark makes under the temporary folder go with it, however
// the benchmark ends, and so do those of a service it leaves running to the end. (A benchmark's
// child, the program started anew, makes its own folder inside its parent's, and when it ends
// with _exit leaves it to the parent's removal; a process a benchmark forks leaves the folder
// to the program.) The web engine's processes end only once the program has, and write their
// site data as they end: while any process runs below the program at its end, the folder is
// removed by a shell that waits for them all to be gone first. Without a session's runtime
// folder (XDG_RUNTIME_DIR) the run's folder stands in for it.
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/ProcessTable.h"

extern char** environ;

namespace {

std::string& folderOfTheRun() {
    static std::string* folder = new std::string();
    return *folder;
}
pid_t gMaker = 0;

// The processes below this one now, by the machine's process table.
std::vector<std::string> descendants() {
    const auto table = orv::processTable();
    std::set<int> below = {static_cast<int>(::getpid())};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, entry] : table)
            if (below.count(entry.parent) && below.insert(pid).second) grew = true;
    }
    below.erase(static_cast<int>(::getpid()));
    std::vector<std::string> pids;
    for (int pid : below) pids.push_back(std::to_string(pid));
    return pids;
}

// Removes the folder once each of `pids` has ended (a zombie counts as ended), a minute at
// most; a shell of its own session, so that it outlives this process.
bool removeOnceEnded(const std::string& folder, const std::vector<std::string>& pids) {
    static const char* const kScript =
        "f=$1; shift; n=0; "
        "for p in \"$@\"; do "
        "while [ $n -lt 1200 ] && s=$(sed -n 's/.*) \\(.\\).*/\\1/p' /proc/$p/stat 2>/dev/null) && "
        "[ -n \"$s\" ] && [ \"$s\" != Z ]; do sleep 0.05; n=$((n+1)); done; "
        "done; rm -rf \"$f\"";
    std::vector<std::string> words = {"sh", "-c", kScript, "sh", folder, std::to_string(::getpid())};
    words.insert(words.end(), pids.begin(), pids.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t shell = -1;
    const bool spawned = posix_spawn(&shell, "/bin/sh", nullptr, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

void removeFolderOfTheRun() {
    if (folderOfTheRun().empty() || ::getpid() != gMaker) return;
    const std::vector<std::string> running = descendants();
    if (!running.empty() && removeOnceEnded(folderOfTheRun(), running)) return;
    std::error_code ec;
    std::filesystem::remove_all(folderOfTheRun(), ec);
}

[[maybe_unused]] const bool gFolderMade = [] {
    std::error_code ec;
    const std::filesystem::path system = std::filesystem::temp_directory_path(ec);
    std::string folder = ((ec ? std::filesystem::path("/tmp") : system) / "orvianta-bench-run-XXXXXX").string();
    if (!mkdtemp(folder.data())) return false;
    folderOfTheRun() = folder;
    gMaker = ::getpid();
    setenv("TMPDIR", folder.c_str(), 1);
    // Without a session's runtime folder the web engine keeps its sandboxes' files in the
    // user's cache folder (~/.cache/.flatpak), and leaves them there: the run's folder is one.
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::atexit(removeFolderOfTheRun);
    return true;
}();

}  // namespace
