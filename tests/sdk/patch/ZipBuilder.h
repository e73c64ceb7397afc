#pragma once
// Builds zip archives in memory for the patch tests (minizip's writer over a scratch file).
#include <sys/stat.h>

#include <string>
#include <vector>

#include <zip.h>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"

namespace patchtest {

struct ZipEntry {
    std::string name;
    std::string content;
    bool symlink = false;  // stored as a Unix symbolic link whose target is `content`
};

inline std::string buildZip(const std::vector<ZipEntry>& entries) {
    std::string path = orv::joinPath(orv::Sandbox::temporaryDirectory(), "build.zip");
    orv::makeDirectories(orv::Sandbox::temporaryDirectory());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        unsigned mode = entry.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        info.external_fa = static_cast<uLong>(mode) << 16;
        // Made on Unix (3), so that readers honour the mode bits.
        zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                             Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                             Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0);
        zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    auto bytes = orv::readFile(path);
    orv::removeItem(path);
    return bytes.value_or("");
}

// A patch whose main module records `tag` in the user defaults through the patcher's
// exported operations and counts its runs.
inline std::string markingPatch(const std::string& tag) {
    std::string main =
        "local patcher = orv.new(\"KSVLuaPatcher\")\n"
        "patcher:setUserDefault(\"patch_tag\", \"" + tag + "\")\n"
        "patcher:setUserDefault(\"patch_runs\", (patcher:userDefault(\"patch_runs\") or 0) + 1)\n";
    return buildZip({{"main.lua", main}});
}

}  // namespace patchtest
