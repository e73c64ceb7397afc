#include "platform/foundation/InstallLayout.h"

#include <unistd.h>

#include <climits>

#include "platform/foundation/FileUtils.h"

namespace orv::install_layout {

// The build system names the folders (those its install rules fill).
const char* const kModules = ORV_LAYOUT_MODULES;
const char* const kResources = ORV_LAYOUT_RESOURCES;
const char* const kFonts = ORV_LAYOUT_FONTS;
const char* const kServiceData = ORV_LAYOUT_SERVICE_DATA;

const std::string& programDirectory() {
    static const std::string* directory = [] {
        char path[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        // A program replaced on disk while it runs reads "<path> (deleted)": the folder is still right.
        return new std::string(n > 0 ? parentDirectory(std::string(path, size_t(n))) : "");
    }();  // never destroyed: read by other singletons until exit
    return *directory;
}

std::string underRoot(const std::string& relative) {
    const std::string& bin = programDirectory();
    if (bin.empty()) return "";
    return joinPath(parentDirectory(bin), relative);
}

std::string installedOr(const std::string& relative, const std::string& compiledIn) {
    std::string installed = underRoot(relative);
    return !installed.empty() && fileExists(installed) ? installed : compiledIn;
}

}  // namespace orv::install_layout
