#pragma once
// Zip archives for the patch tests: the test support's in-memory writer, and archives whose
// headers lie about their entries' sizes.
#include <cstdint>
#include <string>
#include <vector>

#include "support/service/ZipArchive.h"

namespace patchtest {

using ZipEntry = orv::test::ZipFileEntry;

inline std::string buildZip(const std::vector<ZipEntry>& entries) { return orv::test::zipArchive(entries); }

namespace detail {
inline uint32_t get(const std::string& zip, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(zip[at + i]);
    return v;
}
inline void put32(std::string& zip, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
}  // namespace detail

// The archive with the uncompressed size that every entry's headers (central and local)
// declare set to `size`, the data left as it is. Only for archives of buildZip (no comment).
inline std::string declaringSize(std::string zip, uint32_t size) {
    size_t end = zip.size() - 22;  // the end-of-directory record
    uint32_t count = detail::get(zip, end + 10, 2);
    size_t at = detail::get(zip, end + 16, 4);
    for (uint32_t i = 0; i < count; ++i) {
        detail::put32(zip, at + 24, size);
        detail::put32(zip, detail::get(zip, at + 42, 4) + 22, size);
        at += 46 + detail::get(zip, at + 28, 2) + detail::get(zip, at + 30, 2) +
              detail::get(zip, at + 32, 2);
    }
    return zip;
}

// A patch whose main module records `tag` in the user defaults through the patcher's
// exported operations and counts its runs; `more` is appended to the module.
inline std::string markingPatch(const std::string& tag, const std::string& more = "") {
    std::string main =
        "local patcher = orv.new(\"KSVLuaPatcher\")\n"
        "patcher:setUserDefault(\"patch_tag\", \"" + tag + "\")\n"
        "patcher:setUserDefault(\"patch_runs\", (patcher:userDefault(\"patch_runs\") or 0) + 1)\n" +
        more;
    return buildZip({{"main.lua", main}});
}

}  // namespace patchtest
