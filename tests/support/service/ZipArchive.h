#pragma once
// Zip archives built in memory for the local service's guide packages and for tests of the
// unpackers (hostile names and links included).
#include <string>
#include <vector>

namespace orv::test {

struct ZipFileEntry {
    std::string name;
    std::string content;
    bool symlink = false;  // a Unix symbolic link whose target is `content`
};

// A zip archive of the entries, in order: deflated (links stored), names flagged as UTF-8,
// made on Unix so that readers honour the mode bits.
std::string zipArchive(const std::vector<ZipFileEntry>& entries);

}  // namespace orv::test
