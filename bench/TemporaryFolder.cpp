// Every benchmark program keeps its temporary files in a folder of its own: a new one under the
// system's temporary folder, made before main and named to the program by TMPDIR, and removed
// with all it holds when the program ends normally (main returns or exit() is called). The
// homes, packages and files a benchmark makes under the temporary folder go with it, however
// the benchmark ends, and so do those of a service it leaves running to the end. (A benchmark's
// child, the program started anew, makes its own folder inside its parent's, and when it ends
// with _exit leaves it to the parent's removal; a process a benchmark forks leaves the folder
// to the program.)
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string& folderOfTheRun() {
    static std::string* folder = new std::string();
    return *folder;
}
pid_t gMaker = 0;

void removeFolderOfTheRun() {
    if (folderOfTheRun().empty() || ::getpid() != gMaker) return;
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
    std::atexit(removeFolderOfTheRun);
    return true;
}();

}  // namespace
