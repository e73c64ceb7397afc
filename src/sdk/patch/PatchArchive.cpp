/*
 * Fills a file that has already lost its name, hashing the same bytes on the way, and later gives
 * them back through the descriptor or as a durable copy. append writes and hashes each chunk in
 * step, and md5 closes both the hash and the appending. A failed step, a passed limit and a
 * finished digest each end appending for good, so a digest that is not empty covers exactly size_
 * bytes.
 */
#include "sdk/patch/PatchArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Digest.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TextUtils.h"
#include "sdk/patch/DescriptorIo.h"

namespace orv::sdk {
namespace {

constexpr const char* kArchiveTag = "PatchArchive";
constexpr size_t kChunkBytes = 64 * 1024;

[[nodiscard]] ErrorPtr fileError(int code, const std::string& path) {
    return makeError(kFileErrorDomain, code, Json{{"path", path}, {"message", std::strerror(code)}});
}

}  // namespace

// Defined here to keep the hash type out of the header; the destructor is also in this file
// because unique_ptr needs the complete type to delete it.
struct PatchArchive::Digest {
    orv::Md5 md5;
};

PatchArchive::PatchArchive(int fd, uint64_t limit)
    : fd_(fd), limit_(limit), digest_(std::make_unique<Digest>()) {}

PatchArchive::~PatchArchive() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<PatchArchive> PatchArchive::create(uint64_t limit) {
    std::string folder = Sandbox::temporaryDirectory();
    // A folder that cannot be made fails the file's making below, which says why.
    (void)makeDirectories(folder);
    std::string pattern = joinPath(folder, "patch-XXXXXX");
    // mkostemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        logWarning(kArchiveTag, "cannot make a file for a patch archive: " + std::string(std::strerror(errno)));
        return nullptr;
    }
    // Nameless from here on: nothing but this descriptor reaches the bytes.
    ::unlink(name.data());
    return std::unique_ptr<PatchArchive>(new PatchArchive(fd, limit));
}

std::unique_ptr<PatchArchive> PatchArchive::copyOf(const std::string& path, uint64_t limit) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0) return nullptr;
    auto archive = create(limit);
    std::vector<char> buffer(kChunkBytes);
    bool whole = archive != nullptr;
    while (whole) {
        ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero is the end of the file and means a complete copy; a negative count is a read
            // error and discards it.
            whole = n == 0;
            break;
        }
        whole = archive->append(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    ::close(source);
    if (!whole) {
        if (archive && archive->overLimit())
            logWarning(kArchiveTag, path + " is larger than " + std::to_string(limit) + " bytes");
        return nullptr;
    }
    return archive;
}

bool PatchArchive::append(std::string_view bytes) {
    if (failed_ || overLimit_ || finished_) return false;
    // A chunk is taken whole or not at all: with a limit of 100 and 90 bytes held, 10 more fit,
    // while 11 are refused without writing any.
    if (size_ + bytes.size() > limit_) {
        overLimit_ = true;
        return false;
    }
    if (!writeFully(fd_, bytes.data(), bytes.size()) ||
        !digest_->md5.update(bytes.data(), bytes.size())) {
        // Part of the chunk may already be in the file, so the archive cannot be continued.
        failed_ = true;
        return false;
    }
    size_ += bytes.size();
    return true;
}

const std::string& PatchArchive::md5() {
    if (!finished_) {
        // The hash is finished once; later calls return the stored text.
        finished_ = true;
        const auto digest = failed_ ? std::nullopt : digest_->md5.finish();
        if (digest) md5_ = orv::hexText(digest->data(), digest->size());
    }
    return md5_;
}

ErrorPtr PatchArchive::copyTo(const std::string& path) const {
    std::string pattern = writeTemporaryPatternFor(path);  // removed at launch when a kill leaves it
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int out = ::mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) return fileError(errno, path);
    // mkostemp makes the file readable by its owner only, so the mode is widened before it gets
    // its final name.
    int error = ::fchmod(out, 0644) == 0 ? 0 : errno;
    std::vector<char> buffer(kChunkBytes);
    for (uint64_t offset = 0; error == 0 && offset < size_;) {
        ssize_t n = readFullyAt(fd_, buffer.data(), buffer.size(), offset);
        if (n <= 0) {
            // An end before size_ bytes means the file is shorter than what was counted, which is
            // reported as EIO.
            error = n < 0 ? errno : EIO;
            break;
        }
        if (!writeFully(out, buffer.data(), static_cast<size_t>(n))) error = errno ? errno : EIO;
        offset += static_cast<uint64_t>(n);
    }
    // Flushed before the rename, so that the final name does not come to stand for data that never
    // reached the disk.
    if (error == 0 && ::fsync(out) != 0) error = errno;
    // Closed whatever happened before, but the first error is the one reported.
    if (::close(out) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(name.data(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(name.data());
        return fileError(error, path);
    }
    return nullptr;
}

}  // namespace orv::sdk
