#pragma once
// Unpacking of script-patch archives (zip, through minizip).
//
// Entries are untrusted: an entry whose name is absolute, holds a ".." component (or any
// other part safeJoin refuses) or is a symbolic link fails the whole archive. The archive is
// unpacked into a fresh folder beside the target and moved into place only when every entry
// came out whole, so the target holds either the complete new content or what it held before.
//
// Thread-safety: any thread (two unpackings into the same target race).
#include <string>

namespace orv {

// Unpacks the zip file at `archivePath` so that `folder` holds exactly its entries. True when
// the whole archive unpacked and was moved into place; false leaves `folder` as it was.
bool unpackZipArchive(const std::string& archivePath, const std::string& folder);

}  // namespace orv
