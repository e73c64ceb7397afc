#pragma once
// Unpacking of zip archives: guide packages and script-patch archives (through minizip).
//
// Entries are untrusted: an entry whose name is absolute, holds a ".." component (or any
// other part safeJoin refuses) or is a symbolic link fails the whole archive. The archive is
// unpacked into a fresh folder beside the target and moved into place only when every entry
// came out whole, so the target holds either the complete new content or what it held before.
//
// Memory stays flat whatever the archive holds: every entry is streamed to its file in
// fixed-size chunks, and an entry that yields more bytes than its header declares is stopped.
// Before anything is written, the sizes the entries declare are added up; an archive that
// would unpack to more than the caller's limit, or to more than the disk has free, is
// refused whole.
//
// Thread-safety: any thread (two unpackings into the same target race).
#include <cstdint>
#include <string>

namespace orv::sdk {

enum class UnpackFailure {
    None,
    Unreadable,    // the archive cannot be opened or read
    NotZip,        // no zip structure in it
    UnsafeEntry,   // an entry would land outside the folder, or is a link
    DamagedEntry,  // an entry does not inflate, fails its CRC, or passes its declared size
    OverLimit,     // the entries declare more than the caller's limit
    NoSpace,       // the entries declare more than the disk has free
    WriteFailed,   // a file or folder of the unpacked content could not be written
};

struct [[nodiscard]] UnpackResult {
    UnpackFailure failure = UnpackFailure::None;
    std::string reason;  // for the log; "" on success

    bool ok() const { return failure == UnpackFailure::None; }
    explicit operator bool() const { return ok(); }
};

struct UnpackLimits {
    // Most bytes the entries may declare together; 0 for no limit of the caller's own (the
    // free space of the disk always counts).
    uint64_t maxUnpackedBytes = 0;
};

// Unpacks the zip file at `archivePath` so that `folder` holds exactly its entries. On failure
// `folder` is left as it was.
UnpackResult unpackZipArchive(const std::string& archivePath, const std::string& folder,
                              const UnpackLimits& limits = {});

// The same for the archive behind an open descriptor, read with positioned reads from its
// start: whatever happens meanwhile to any path of the file, exactly these bytes are
// unpacked. The descriptor stays open and its offset is not moved.
UnpackResult unpackZipArchive(int fd, const std::string& folder, const UnpackLimits& limits = {});

}  // namespace orv::sdk
