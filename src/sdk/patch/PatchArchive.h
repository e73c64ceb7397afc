#pragma once
// PatchArchive: the bytes of one script-patch archive in a private file, hashed (MD5) as they
// are written and read back only through the file's own descriptor. The file loses its name
// as soon as it is made, so no path leads to it: the bytes whose digest the signature was
// checked against are exactly the bytes that are unpacked and kept, whatever happens to the
// download's or the kept archive's path meanwhile.
//
// An archive takes at most `limit` bytes; one more and it refuses everything from then on, so
// an archive that inflates without end (a compressed body) costs that much disk and no more.
//
// Thread-safety: one thread at a time. A download fills it on the network thread and hands it
// over to the main thread when the transfer has ended.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace orv::sdk {

class PatchArchive {
public:
    // An empty archive in the temporary folder; null when no file can be made there.
    static std::unique_ptr<PatchArchive> create(uint64_t limit);
    // A private copy of the file at `path`; null when it cannot be read or passes `limit`.
    static std::unique_ptr<PatchArchive> copyOf(const std::string& path, uint64_t limit);

    ~PatchArchive();
    PatchArchive(const PatchArchive&) = delete;
    PatchArchive& operator=(const PatchArchive&) = delete;

    // Adds bytes. False, now and for every later call, once the limit is passed or a write
    // failed, and after md5() was asked.
    bool append(std::string_view bytes);
    bool overLimit() const { return overLimit_; }
    uint64_t size() const { return size_; }
    uint64_t limit() const { return limit_; }
    // Lower-case hex MD5 of every byte appended; ends the appending. "" after a failed write.
    const std::string& md5();
    // The descriptor to read the bytes through (positioned reads; owned by the archive).
    int fd() const { return fd_; }

    // A copy at `path`: written beside it, flushed to the disk and renamed over it, so a
    // reader of `path` sees the old file or the whole new one. nullptr on success.
    [[nodiscard]] ErrorPtr copyTo(const std::string& path) const;

    struct Digest;

private:
    PatchArchive(int fd, uint64_t limit);

    int fd_ = -1;
    uint64_t limit_ = 0;
    uint64_t size_ = 0;
    bool overLimit_ = false;
    bool failed_ = false;
    bool finished_ = false;
    std::string md5_;
    std::unique_ptr<Digest> digest_;
};

}  // namespace orv::sdk
