#pragma once
// Zip archives for the patch tests: the test support's in-memory writer.
#include <string>
#include <vector>

#include "support/service/ZipArchive.h"

namespace patchtest {

using ZipEntry = orv::test::ZipFileEntry;

inline std::string buildZip(const std::vector<ZipEntry>& entries) { return orv::test::zipArchive(entries); }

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
