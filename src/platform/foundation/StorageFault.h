#pragma once
// Why the disk refused a write, where it said so: it has no room left, or it takes no writes at
// all (a disk the system remounted read-only). The cause is read off the error of the failing
// write, and travels with the errors made from it up to the screen, which names it.
//
// Thread-safety: any thread.
#include <string>

#include "platform/foundation/Error.h"

namespace orv {

enum class StorageFault { None, Full, ReadOnly };

// The fault a failed write's error names: a file's or the keychain's errno (ENOSPC or EDQUOT;
// EROFS), a store's SQLite code (SQLITE_FULL; SQLITE_READONLY), or the fault an error carries
// from its cause (withStorageCause). None for any other error, and for no error.
StorageFault storageFaultOf(const ErrorPtr& error);

// `error` carrying the fault of `cause` (the write that failed under it), for an error made of
// its own ("the favourites cannot be kept"); `error` as it is when the cause names none.
[[nodiscard]] ErrorPtr withStorageCause(const ErrorPtr& error, const ErrorPtr& cause);

// Why nothing can be written at `path` now: the error of the nearest folder that exists at or
// above it when that folder cannot be written (EROFS on a read-only disk, EACCES for modes
// that refuse this user); null when it can. A full disk is no refusal here: a write there
// says so itself.
[[nodiscard]] ErrorPtr writeRefusalAt(const std::string& path);

}  // namespace orv
