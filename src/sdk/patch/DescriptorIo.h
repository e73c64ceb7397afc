#pragma once
// Whole reads and writes on a file descriptor for the archive code of this folder: short
// transfers and interruptions are retried, so callers see all, the end of the file, or an
// error (errno set).
//
// Thread-safety: any thread.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace orv::sdk {

// Writes all `size` bytes; false on an error.
[[nodiscard]] bool writeFully(int fd, const char* bytes, size_t size);

// Reads up to `size` bytes at `offset` without moving the descriptor's offset; the count read
// (fewer only at the end of the file), or -1 on an error.
ssize_t readFullyAt(int fd, char* buffer, size_t size, uint64_t offset);

}  // namespace orv::sdk
