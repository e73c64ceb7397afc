/*
 * Unpacks a zip archive into a staging folder next to the target, then puts that folder in the
 * target's place. Both public functions lead to unpackFrom, which gives minizip a set of callbacks
 * over one FdStream and walks the central directory twice: survey checks names and sizes, then
 * unpackInto writes. The two walks share targetOf, so a name is judged by the same rules in each.
 * Steps report through UnpackResult, and the first failure stops the work and is logged with the
 * archive's path or target folder. The FdStream must outlive the minizip handle, since the
 * callbacks reach it through a raw pointer.
 */
#include "sdk/patch/ZipUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <unzip.h>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "sdk/patch/DescriptorIo.h"

namespace orv::sdk {
namespace {

constexpr const char* kUnpackerTag = "ZipUnpacker";
// The value that the upper byte of an entry's "version made by" field holds when the archive was
// made on Unix; isLink compares against it.
constexpr int kMadeOnUnix = 3;
// Entries are copied through one buffer of this size, whatever they hold.
constexpr size_t kUnpackChunkBytes = 64 * 1024;

UnpackResult failure(UnpackFailure kind, std::string reason) { return {kind, std::move(reason)}; }

std::string errnoText(int error) { return std::strerror(error); }

// ---- minizip reads through one descriptor --------------------------------------------------
// Positioned reads with an offset of our own: the descriptor is shared with the caller, who
// may read it too (hashing), and nothing here may depend on its offset. minizip reads its
// headers a few bytes at a time, so small reads come from a window of the file held here.

constexpr size_t kWindowBytes = 16 * 1024;

// State behind one minizip handle. `position` is the logical offset that minizip seeks and tells;
// the window covers file bytes from `windowStart` up to, but not including, `windowStart +
// windowLength`, and a length of 0 means it holds nothing. `error` keeps the errno of the latest
// failed read and is not cleared by a later good one.
struct FdStream {
    int fd = -1;
    uint64_t position = 0;
    uint64_t size = 0;
    int error = 0;
    std::vector<char> window = std::vector<char>(kWindowBytes);
    uint64_t windowStart = 0;
    size_t windowLength = 0;
};

// Reads at `offset` straight from the file; the count read (short at the end), 0 on an error.
size_t readAt(FdStream& s, char* buffer, size_t size, uint64_t offset) {
    ssize_t n = readFullyAt(s.fd, buffer, size, offset);
    if (n < 0) {
        // Kept at once, because later calls may overwrite errno. The 0 returned below looks the
        // same as the end of the file, so this field is what tells the two apart.
        s.error = errno;
        return 0;
    }
    return static_cast<size_t>(n);
}

voidpf openStream(voidpf opaque, const void*, int) { return opaque; }

// Serves a read from three cases in a loop: copy what the window holds, read large remainders
// straight into the caller's buffer, or refill the window and go round again. With a window over
// bytes 0 to 16383, a read of 30 bytes at 16380 copies 4, refills at 16384 and copies the other
// 26. Returns fewer bytes than asked at the end of the file or on an error.
uLong readStream(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& s = *static_cast<FdStream*>(stream);
    char* out = static_cast<char*>(buffer);
    size_t wanted = size;
    size_t done = 0;
    while (done < wanted) {
        uint64_t at = s.position;
        if (at >= s.windowStart && at < s.windowStart + s.windowLength) {
            size_t offset = static_cast<size_t>(at - s.windowStart);
            size_t n = std::min(wanted - done, s.windowLength - offset);
            std::memcpy(out + done, s.window.data() + offset, n);
            done += n;
            s.position += n;
        } else if (wanted - done >= s.window.size()) {
            // A remainder of at least a whole window gains nothing from buffering, so it bypasses
            // the window, which stays valid for its own range. No further round is needed: readAt
            // comes back short just at the end or on an error.
            size_t n = readAt(s, out + done, wanted - done, at);
            done += n;
            s.position += n;
            break;
        } else {
            s.windowStart = at;
            s.windowLength = readAt(s, s.window.data(), s.window.size(), at);
            // Nothing was read, so another round would refill for ever. The empty window also
            // keeps old bytes from being served for the new start.
            if (s.windowLength == 0) break;
        }
    }
    return static_cast<uLong>(done);
}

uLong writeStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellStream(voidpf, voidpf stream) { return static_cast<FdStream*>(stream)->position; }

// Moves the logical position and touches neither the file nor the window; the next read decides
// whether the window still fits. Offsets are unsigned, and a position past the end is accepted
// here, where a read then yields 0 bytes.
long seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<FdStream*>(stream);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: s->position = offset; return 0;
    case ZLIB_FILEFUNC_SEEK_CUR: s->position += offset; return 0;
    case ZLIB_FILEFUNC_SEEK_END: s->position = s->size + offset; return 0;
    default: return -1;
    }
}

int closeStream(voidpf, voidpf) { return 0; }  // the caller owns the descriptor

int errorStream(voidpf, voidpf stream) { return static_cast<FdStream*>(stream)->error; }

// ---- entries ------------------------------------------------------------------------------

struct Entry {
    std::string name;
    unz_file_info64 info{};
    bool directory = false;
    // The name without the trailing "/" of a folder entry.
    std::string relative() const { return directory ? name.substr(0, name.size() - 1) : name; }
};

// The upper 16 bits of the external attributes are a Unix mode only when the entry was made on
// Unix; for other systems they have no such meaning, so the test stops early.
bool isLink(const unz_file_info64& info) {
    if ((info.version >> 8) != kMadeOnUnix) return false;
    return (((info.external_fa >> 16) & S_IFMT) == S_IFLNK);
}

bool isUnsafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    // Archives made elsewhere may separate with "\": refuse those rather than guess.
    if (name.find('\\') != std::string::npos) return true;
    // Refuses drive prefixes such as "C:file". A ".." component is not looked for here: safeJoin
    // deals with it in targetOf.
    if (name.size() > 1 && name[1] == ':') return true;
    return false;
}

std::optional<Entry> currentEntry(unzFile zip) {
    Entry entry;
    char name[4096];
    if (unzGetCurrentFileInfo64(zip, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return std::nullopt;
    // This is the length the directory declares, which may exceed the buffer. A name of 4095 bytes
    // is kept; one of 4096 or more becomes empty, and isUnsafeName then refuses it.
    size_t length = entry.info.size_filename;
    // A name that did not fit is never the name it claims to be.
    entry.name = length < sizeof name ? std::string(name, length) : std::string();
    entry.directory = !entry.name.empty() && entry.name.back() == '/';
    return entry;
}

// The path an entry unpacks to; nothing for an entry that may not be unpacked at all.
std::optional<std::string> targetOf(const Entry& entry, const std::string& folder) {
    if (isUnsafeName(entry.name) || isLink(entry.info)) return std::nullopt;
    return safeJoin(folder, entry.relative());
}

// Adds without wrapping round. Two declared sizes of 2^63 would otherwise sum to 0 and slip under
// both limits in survey; here they give the largest uint64_t.
uint64_t addSaturating(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

// Walks the central directory: every name must be safe, and the sizes the entries declare
// must fit the limit and the disk, before a single byte is written.
UnpackResult survey(unzFile zip, const std::string& staging, const UnpackLimits& limits) {
    uint64_t declared = 0;
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        auto entry = currentEntry(zip);
        if (!entry) return failure(UnpackFailure::NotZip, "unreadable central directory");
        if (!targetOf(*entry, staging))
            return failure(UnpackFailure::UnsafeEntry, "refusing entry \"" + entry->name + "\"");
        declared = addSaturating(declared, entry->info.uncompressed_size);
        status = unzGoToNextFile(zip);
    }
    // Only the end-of-list status means the walk saw the whole directory. Any other one leaves the
    // sum incomplete, so the limits below would be judged on a wrong total.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return failure(UnpackFailure::NotZip, "unreadable central directory");
    if (limits.maxUnpackedBytes && declared > limits.maxUnpackedBytes)
        return failure(UnpackFailure::OverLimit,
                       "unpacks to " + std::to_string(declared) + " bytes, more than the limit of " +
                           std::to_string(limits.maxUnpackedBytes));
    // Asks about the staging folder because that is where the bytes go; it must therefore exist
    // before survey is called.
    struct statvfs disk {};
    if (::statvfs(staging.c_str(), &disk) != 0)
        return failure(UnpackFailure::WriteFailed, "cannot read the free space: " + errnoText(errno));
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4,096,000. The cast comes first so that the product is computed in 64 bits.
    uint64_t available = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    if (declared > available)
        return failure(UnpackFailure::NoSpace, "unpacks to " + std::to_string(declared) +
                                                   " bytes, more than the " +
                                                   std::to_string(available) + " free on the disk");
    return {};
}

// Streams the current entry into `target`; `buffer` is the one chunk every entry goes through.
UnpackResult extractCurrent(unzFile zip, const Entry& entry, const std::string& target,
                            std::vector<char>& buffer) {
    const std::string& name = entry.name;
    // An archive may list "a/b.txt" without an entry for "a/", or list the folder later, so the
    // parents are made here.
    if (auto error = makeDirectories(parentDirectory(target)))
        return failure(UnpackFailure::WriteFailed, "cannot make the folder of \"" + name + "\"");
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return failure(UnpackFailure::DamagedEntry, "cannot open entry \"" + name + "\"");
    // O_NOFOLLOW makes the open fail if the last component is a symbolic link. With O_TRUNC, a
    // name listed twice ends up with the content of its later entry.
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        // Saved before closing the entry, which may change errno.
        int error = errno;
        unzCloseCurrentFile(zip);
        return failure(UnpackFailure::WriteFailed,
                       "cannot write entry \"" + name + "\": " + errnoText(error));
    }
    UnpackResult result;
    uint64_t written = 0;
    for (;;) {
        int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            result = failure(UnpackFailure::DamagedEntry, "entry \"" + name + "\" does not inflate");
            break;
        }
        if (n == 0) break;
        written += static_cast<uint64_t>(n);
        // Tested before the write, so the excess never reaches the disk. With 100,000 bytes
        // declared, a first chunk of 65,536 passes; a second of 40,000 would make 105,536 and end
        // the loop unwritten.
        if (written > entry.info.uncompressed_size) {
            result = failure(UnpackFailure::DamagedEntry,
                             "entry \"" + name + "\" holds more than the " +
                                 std::to_string(entry.info.uncompressed_size) +
                                 " bytes its header declares");
            break;
        }
        if (!writeFully(out, buffer.data(), static_cast<size_t>(n))) {
            result = failure(UnpackFailure::WriteFailed,
                             "cannot write entry \"" + name + "\": " + errnoText(errno));
            break;
        }
    }
    // unzCloseCurrentFile reports a CRC mismatch once the entry was read to its end.
    int closed = unzCloseCurrentFile(zip);
    if (result && closed != UNZ_OK)
        result = failure(UnpackFailure::DamagedEntry, "entry \"" + name + "\" fails its check");
    // Too many bytes were caught in the loop, so a difference here means too few.
    if (result && written != entry.info.uncompressed_size)
        result = failure(UnpackFailure::DamagedEntry, "entry \"" + name + "\" is cut short");
    // Flushed like every other file we keep: the unpacked folder replaces the old one whole
    // (on the main thread, which never waits for the disk, by the queue of syncs).
    if (result && !orv::syncFile(out))
        result = failure(UnpackFailure::WriteFailed,
                         "cannot write entry \"" + name + "\": " + errnoText(errno));
    // The close stands first in the condition so that it runs even after a failure. It can itself
    // report a write error that was delayed until now.
    if (::close(out) != 0 && result)
        result = failure(UnpackFailure::WriteFailed,
                         "cannot write entry \"" + name + "\": " + errnoText(errno));
    return result;
}

// Second walk, writing as it goes. It stops at the first failure and leaves the partial content
// for unpackFrom to remove.
UnpackResult unpackInto(unzFile zip, const std::string& staging) {
    std::vector<char> buffer(kUnpackChunkBytes);
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        auto entry = currentEntry(zip);
        if (!entry) return failure(UnpackFailure::NotZip, "unreadable central directory");
        auto target = targetOf(*entry, staging);
        if (!target)
            return failure(UnpackFailure::UnsafeEntry, "refusing entry \"" + entry->name + "\"");
        // A folder entry carries no data, so making the directory is all it needs; this also
        // preserves folders that hold no files.
        if (entry->directory) {
            if (makeDirectories(*target))
                return failure(UnpackFailure::WriteFailed,
                               "cannot make folder \"" + entry->name + "\"");
        } else if (auto result = extractCurrent(zip, *entry, *target, buffer); !result) {
            return result;
        }
        status = unzGoToNextFile(zip);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return failure(UnpackFailure::NotZip, "unreadable central directory");
    return {};
}

UnpackResult unpackFrom(int fd, const std::string& folder, const UnpackLimits& limits) {
    struct stat st {};
    // Positioned reads and a meaningful st_size both need a regular file, so pipes and directories
    // are turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failure(UnpackFailure::Unreadable, "not a readable file");
    FdStream stream;
    stream.fd = fd;
    stream.size = static_cast<uint64_t>(st.st_size);
    zlib_filefunc64_def io{};
    io.zopen64_file = openStream;
    io.zread_file = readStream;
    io.zwrite_file = writeStream;
    io.ztell64_file = tellStream;
    io.zseek64_file = seekStream;
    io.zclose_file = closeStream;
    io.zerror_file = errorStream;
    io.opaque = &stream;
    // The name is a mere label: openStream ignores it and returns the opaque pointer, which
    // minizip then passes to the other callbacks as the stream.
    unzFile zip = unzOpen2_64("archive", &io);
    if (!zip)
        return stream.error ? failure(UnpackFailure::Unreadable, errnoText(stream.error))
                            : failure(UnpackFailure::NotZip, "not a zip archive");

    // Built by appending to the folder's path, so it shares the target's parent directory. Two
    // runs for one target would use the same staging folder.
    std::string staging = folder + ".unpacking";
    UnpackResult result;
    // Content left by an interrupted run must go first, or its files would end up among the new
    // ones.
    if (ErrorPtr error = removeItem(staging))
        result = failure(UnpackFailure::WriteFailed, "cannot clear " + staging + ": " + reasonOf(error));
    else if (ErrorPtr error = makeDirectories(staging, 0700))
        result = failure(UnpackFailure::WriteFailed, "cannot make " + staging + ": " + reasonOf(error));
    // Each stage runs only while the result is still good, so a failed survey means that no entry
    // is written.
    if (result) result = survey(zip, staging, limits);
    if (result) result = unpackInto(zip, staging);
    // Closed on success and failure alike, while `stream` is still alive.
    unzClose(zip);
    if (result) {
        ErrorPtr error = removeItem(folder);
        if (!error) error = moveItem(staging, folder);
        if (error)
            result = failure(UnpackFailure::WriteFailed, "cannot move the content into " + folder + ": " + reasonOf(error));
    }
    // Clears what a failed run left behind. The outcome of the cleanup does not alter the result,
    // so the caller sees the original reason.
    if (!result) removeItemOrLog(staging, kUnpackerTag);
    return result;
}

UnpackResult logged(UnpackResult result, const std::string& archive) {
    if (!result) logWarning(kUnpackerTag, archive + ": " + result.reason);
    return result;
}

}  // namespace

UnpackResult unpackZipArchive(const std::string& archivePath, const std::string& folder,
                              const UnpackLimits& limits) {
    int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return logged(failure(UnpackFailure::Unreadable, errnoText(errno)), archivePath);
    UnpackResult result = unpackFrom(fd, folder, limits);
    ::close(fd);
    return logged(std::move(result), archivePath);
}

// No path is known here, so the log names the target folder instead. Unlike the overload above,
// this one does not close the descriptor.
UnpackResult unpackZipArchive(int fd, const std::string& folder, const UnpackLimits& limits) {
    return logged(unpackFrom(fd, folder, limits), "archive for " + folder);
}

}  // namespace orv::sdk
