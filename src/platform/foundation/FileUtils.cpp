/*
 * Reads, writes, moves, removes and lists files, and checks paths; file errors name the path and
 * the cause. A write goes to a temporary file beside its target, is synced if asked, and takes the
 * target's name in one rename. On the main thread writes leave their syncs to one serial queue, so
 * that the thread does not wait for the disk; other threads sync in place. The order in that queue
 * matters: a file's sync goes in before its folder's, and work that relies on both goes in behind
 * them.
 */
#include "platform/foundation/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat2

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <cstring>
#include <filesystem>
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace orv {

namespace stdfs = std::filesystem;

namespace {

// The code is an errno value. Callers save it before a close or unlink, which may change errno.
[[nodiscard]] ErrorPtr fileError(int code, const std::string& path) {
    return makeError(kFileErrorDomain, code,
                     Json{{"path", path}, {"message", std::strerror(code)}});
}

[[nodiscard]] ErrorPtr fileError(const std::error_code& ec, const std::string& path) {
    return makeError(kFileErrorDomain, ec.value(), Json{{"path", path}, {"message", ec.message()}});
}

// Counted where the sync runs: one that the main thread hands to the queue adds to the worker's
// count, not to the main thread's. The total below covers both.
thread_local uint64_t syncsOnThisThread = 0;
std::atomic<uint64_t> syncsInAll{0};

// The queue of the main thread's syncs, made once and kept to the end (work queued at exit).
SerialQueue& laterSyncs() {
    static auto* queue = new SerialQueue("orvianta.file-syncs");
    return *queue;
}

void countSync() {
    ++syncsOnThisThread;
    ++syncsInAll;
}

// fdatasync leaves out metadata that is not needed to read the bytes back, such as the
// modification time; fsync writes that too. The attempt is counted even when the call fails.
int syncNow(int fd, FileSyncKind kind) {
    countSync();
    return kind == FileSyncKind::Data ? ::fdatasync(fd) : ::fsync(fd);
}

// A rename is durable only once the folder entry itself reaches the disk.
void syncFolderNow(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncNow(fd, FileSyncKind::Full);
    ::close(fd);
}

// On the main thread this is queued behind the file's own sync, so the worker reaches the folder
// entry after the file's bytes.
void syncFolder(const std::string& folder) {
    if (!RunLoop::isMainThread()) return syncFolderNow(folder);
    laterSyncs().async([folder] { syncFolderNow(folder); });
}

// A write may take only part of the bytes or be interrupted by a signal, so the loop goes on from
// where it stopped: with 100 bytes and a first write of 60, p moves on by 60 and left becomes 40.
// On false, errno still holds the cause.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The path's parts with "." and ".." applied and empty parts dropped.
std::vector<std::string> normalParts(const stdfs::path& p) {
    std::vector<std::string> parts;
    for (const auto& part : p.lexically_normal()) {
        std::string s = part.string();
        if (s.empty() || s == ".") continue;
        parts.push_back(std::move(s));
    }
    return parts;
}

// Compares whole parts, so "/data/ab" does not start with "/data/a" although its text does. Equal
// lists count as a match, and the size test keeps std::equal from reading past the end of whole.
bool startsWith(const std::vector<std::string>& whole, const std::vector<std::string>& prefix) {
    return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

}  // namespace

// The size limit is inclusive, and error may be null. Without followLinks, a link as the last part
// of the path makes the open fail; links among the folders above it are still followed.
std::optional<std::string> readFile(const std::string& path, ErrorPtr* error, uint64_t maxBytes, bool followLinks) {
    // Without waiting: a named pipe in the file's place would hold the open (and the reads)
    // until some other process wrote to it. Only a regular file is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (error) *error = fileError(errno, path);
        return std::nullopt;
    }
    std::string out;
    struct stat st {};
    // Asked of the open descriptor, not of the path, so the answer holds for the very file read
    // below.
    const int statFailed = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (statFailed != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) {
            if (statFailed != 0) *error = fileError(statFailed, path);
            else if (S_ISDIR(st.st_mode)) *error = fileError(EISDIR, path);
            else *error = makeError(kFileErrorDomain, EINVAL, Json{{"path", path}, {"message", "not a regular file"}});
        }
        return std::nullopt;
    }
    auto tooLarge = [&](uint64_t size) {
        ::close(fd);
        if (error)
            *error = makeError(kFileErrorDomain, EFBIG,
                               Json{{"path", path},
                                    {"message", "larger than it may be: " + std::to_string(size) + " bytes, at most " +
                                                    std::to_string(maxBytes)}});
        return std::nullopt;
    };
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge(static_cast<uint64_t>(st.st_size));
    // The size is only a hint for the memory: the loop reads to the end, since a file may grow or,
    // as under /proc, report 0 bytes and still have content.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            if (error) *error = fileError(code, path);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > maxBytes) return tooLarge(out.size());  // grew after the look
    }
    ::close(fd);
    return out;
}

namespace {

// The descriptors the queue of syncs holds at most. A burst of writes on the main thread
// (thousands of files in one turn) would otherwise hold one each until the disk caught up, and
// run the process out of descriptors (a desktop's limit is often 1,024), failing its other
// opens too. Past the bound, a write's sync is left to one sync of every file system, queued
// once for all the writes that come while it waits: it runs after the syncs queued before it,
// so it makes each of them durable, in the queue's order as ever.
constexpr int kMostDescriptorsHeldForSyncs = 256;
// Raised only on the main thread and lowered only by the queue. Between the test in syncFile() and
// the increment it can therefore only fall, and the bound is kept.
std::atomic<int> descriptorsHeldForSyncs{0};
std::atomic<bool> syncOfEverythingQueued{false};

}  // namespace

// Off the main thread, true means the sync succeeded; on it, that the sync is queued. The caller
// may close fd once this returns, since the queued job has its own descriptor or syncs every file
// system.
bool syncFile(int fd, FileSyncKind kind) {
    if (!RunLoop::isMainThread()) return syncNow(fd, kind) == 0;
    if (descriptorsHeldForSyncs.load() >= kMostDescriptorsHeldForSyncs) {
        // exchange returns the old value: with 256 descriptors held, the next write finds false
        // and queues the job, and the one after it finds true and adds nothing.
        if (!syncOfEverythingQueued.exchange(true))
            laterSyncs().async([] {
                // Writes from here on are not sure to be in this one: they queue another.
                syncOfEverythingQueued = false;
                countSync();
                ::sync();
            });
        return true;
    }
    // A descriptor of its own that only reads: a writable one held open would keep the file
    // from being run (a script written and started at once).
    int copy = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Reopening fails where /proc is not mounted or the file's mode forbids reading; a duplicate
    // needs neither, but keeps the access mode of fd.
    if (copy < 0) copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    // Raised before the job is queued: the worker may run it at once, and its decrement must not
    // come first.
    ++descriptorsHeldForSyncs;
    laterSyncs().async([copy, kind] {
        syncNow(copy, kind);
        ::close(copy);
        --descriptorsHeldForSyncs;
    });
    return true;
}

// Syncs on the calling thread, the main thread included, and reports the result. A folder works as
// well as a file, since both open for reading; a link as the last part is refused.
ErrorPtr syncPathNow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return fileError(errno, path);
    const int code = syncNow(fd, FileSyncKind::Full) == 0 ? 0 : errno;
    ::close(fd);
    return code == 0 ? nullptr : fileError(code, path);
}

// The work runs after the syncs already queued. Those that other threads make in place are not in
// the queue, so it does not wait for them.
void afterFileSyncs(std::function<void()> work) { laterSyncs().async(std::move(work)); }

void waitForFileSyncs() {
    if (!RunLoop::isMainThread()) return laterSyncs().sync([] {});
    // The main thread waits for the queue's own worker to get there: it never makes the syncs
    // itself, even at the program's end.
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    // The job shares the promise, because the wait can end and this function return while
    // set_value() is still finishing on the worker.
    laterSyncs().async([reached] { reached->set_value(); });
    done.wait();
}

uint64_t fileSyncsOnThisThread() { return syncsOnThisThread; }

uint64_t fileSyncsInAll() { return syncsInAll.load(); }

// A reader of path finds the old content or the whole new one, because only the rename touches
// that name. A failure once the temporary file exists removes it and leaves the old file as it
// was. The given mode applies, not the old file's, and a link at path is itself replaced, not its
// target.
ErrorPtr writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode, FileSync sync) {
    if (path.empty() || path.back() == '/') return fileError(EINVAL, path);
    std::string folder = parentDirectory(path);
    std::string temp = writeTemporaryPatternFor(path);
    // mkostemp writes the unique name into temp in place and opens the file for its owner only;
    // fchmod then sets the mode exactly, with no umask applied.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fileError(errno, path);
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fileError(code, path);
    };
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail(errno);
    if (!writeAll(fd, bytes)) return fail(errno);
    // On the main thread the file is whole at the rename when this returns (a killed process
    // leaves it so), and its syncs follow on the queue.
    if (sync != FileSync::None && !syncFile(fd, FileSyncKind::Full)) return fail(errno);
    // Some file systems report a failed write only at close. From here on fail() cannot serve, as
    // it would close the descriptor a second time.
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        return fileError(code, path);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        return fileError(code, path);
    }
    if (sync == FileSync::Full) syncFolder(folder);
    return nullptr;
}

namespace {
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr size_t kTemporaryUniqueLength = 6;  // mkstemp's "XXXXXX"
}  // namespace

// The temporary file goes in the target's own folder, so that the final rename does not have to
// cross file systems. "docs/notes.txt" gives "docs/.notes.txt.tmp-XXXXXX".
std::string writeTemporaryPatternFor(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return joinPath(parentDirectory(path),
                    "." + base + std::string(kTemporaryInfix) + std::string(kTemporaryUniqueLength, 'X'));
}

// Undoes the pattern above: ".notes.txt.tmp-Ab3xYz" gives "notes.txt". The result points into
// name, so it lives no longer than that buffer.
std::optional<std::string_view> writeTemporaryTarget(std::string_view name) {
    // 1 for the dot, 5 for the infix and 6 unique characters make 12: a name needs at least 13 to
    // hold a target, which also keeps the cuts below in range.
    const size_t fixed = 1 + kTemporaryInfix.size() + kTemporaryUniqueLength;
    if (name.size() <= fixed || name.front() != '.') return std::nullopt;
    const std::string_view unique = name.substr(name.size() - kTemporaryUniqueLength);
    if (!std::all_of(unique.begin(), unique.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        }))
        return std::nullopt;
    const std::string_view rest = name.substr(0, name.size() - kTemporaryUniqueLength);
    if (rest.substr(rest.size() - kTemporaryInfix.size()) != kTemporaryInfix) return std::nullopt;
    return rest.substr(1, rest.size() - 1 - kTemporaryInfix.size());
}

// Returns the bare names of the files removed; an empty isOurs removes nothing. A write still
// under way has such a file too, so isOurs must turn down targets that are being written.
std::vector<std::string> removeWriteTemporaries(const std::string& folder,
                                                const std::function<bool(std::string_view target)>& isOurs) {
    std::vector<std::string> removed;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return removed;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return removed;
    }
    // Names are copied first and removed later: readdir may reuse its entry, and removing while
    // listing can change what is listed.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const auto target = writeTemporaryTarget(entry->d_name);
        if (target && isOurs && isOurs(*target)) names.emplace_back(entry->d_name);
    }
    for (const std::string& name : names) {
        struct stat st {};
        // The descriptor now belongs to dir but stays usable until closedir. Looking names up
        // relative to it keeps the work in the folder that was listed.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) removed.push_back(name);
    }
    ::closedir(dir);  // closes dirFd
    return removed;
}

// Works from the top down: "a/b/c" tries "a", "a/b" and "a/b/c". Folders already there keep their
// mode, and those made before a failure stay.
ErrorPtr makeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) return fileError(ENOENT, path);
    std::string current;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        current = path.substr(0, next);
        pos = next + 1;
        if (current.empty() || current.back() == '/') continue;  // the root, or doubled "/"
        if (::mkdir(current.c_str(), static_cast<mode_t>(mode)) == 0) continue;
        int code = errno;
        // mkdir also reports EEXIST for a plain file of that name, so it passes only for a folder
        // or a link to one; otherwise the caller gets ENOTDIR.
        if (code == EEXIST && isDirectory(current)) continue;
        return fileError(code == EEXIST ? ENOTDIR : code, current);
    }
    return nullptr;
}

// Between file systems a rename fails with EXDEV, and the item is copied and then removed. The
// source goes only after a complete copy, so a failed copy leaves it whole, possibly with a
// partial copy at the other end.
ErrorPtr moveItem(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return nullptr;
    int code = errno;
    if (code != EXDEV) return fileError(code, from);
    std::error_code ec;
    stdfs::copy(from, to,
                stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing |
                    stdfs::copy_options::copy_symlinks,
                ec);
    if (ec) return fileError(ec, to);
    stdfs::remove_all(from, ec);
    if (ec) return fileError(ec, from);
    return nullptr;
}

// Takes a folder with all it holds, and something already missing counts as removed. A link is
// removed itself, not what it points to.
ErrorPtr removeItem(const std::string& path) {
    std::error_code ec;
    stdfs::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return fileError(ec, path);
    return nullptr;
}

bool removeItemOrLog(const std::string& path, const std::string& tag) {
    return logFailure(removeItem(path), tag, "cannot remove " + path);
}

// For "x" the names tried are "x.moved-aside", "x.moved-aside-2" and so on up to "-1000".
// RENAME_NOREPLACE refuses a taken name in the same step as the rename, so no check beforehand is
// needed where it is supported.
ErrorPtr moveAsideToAFreeName(const std::string& path, std::string* movedTo) {
    constexpr int kNamesTried = 1000;
    for (int n = 1; n <= kNamesTried; ++n) {
        const std::string to = path + ".moved-aside" + (n > 1 ? "-" + std::to_string(n) : std::string());
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            const int code = errno;
            if (code == EEXIST) continue;
            // A file system that cannot refuse to replace: a name seen free is taken.
            if (code != EINVAL && code != ENOSYS) return fileError(code, path);
            struct stat st {};
            if (::lstat(to.c_str(), &st) == 0) continue;
            if (::rename(path.c_str(), to.c_str()) != 0) return fileError(errno, path);
        }
        if (movedTo) *movedTo = to;
        return nullptr;
    }
    return fileError(EEXIST, path + ".moved-aside");
}

// lstat looks at a link itself, so a link to a folder is unlinked like a file, while a real folder
// is moved aside with its content. A missing path is a success that leaves folder unset, so the
// caller must give it a starting value.
ErrorPtr removeOwnFile(const std::string& path, bool* folder, std::string* movedTo) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? nullptr : fileError(errno, path);
    if (folder) *folder = S_ISDIR(st.st_mode);
    if (S_ISDIR(st.st_mode)) return moveAsideToAFreeName(path, movedTo);
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return nullptr;
    return fileError(errno, path);
}

// True means that something is still in the way at path. A folder moved aside is logged too but
// gives false, since the path is free again.
bool removeOwnFileOrLog(const std::string& path, const std::string& tag) {
    bool folder = false;
    std::string movedTo;
    const ErrorPtr error = removeOwnFile(path, &folder, &movedTo);
    if (!folder) return error && logFailure(error, tag, "cannot remove " + path);
    if (error) {
        logWarning(tag, path + " is a folder where a file of ours goes: left as it is, with what it holds (it "
                            "cannot be moved aside: " + reasonOf(error) + ")");
        return true;
    }
    logWarning(tag, path + " is a folder where a file of ours goes: moved aside as " +
                        movedTo.substr(movedTo.find_last_of('/') + 1) + ", with what it holds");
    return false;
}

std::optional<std::vector<std::string>> listDirectory(const std::string& path, ErrorPtr* error) {
    std::error_code ec;
    std::vector<std::string> names;
    stdfs::directory_iterator it(path, ec);
    if (ec) {
        if (error) *error = fileError(ec, path);
        return std::nullopt;
    }
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    // A failed increment makes the iterator equal to the end, which stops the loop; this test
    // keeps a listing cut short from passing as complete.
    if (ec) {
        if (error) *error = fileError(ec, path);
        return std::nullopt;
    }
    // The system lists entries in no set order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the oldest files first, once the total is above limit, until it is at most target. With
// limit 100, target 60 and files of 50, 40 and 30 from oldest to newest, 120 falls to 70 and then
// to 30, which is returned. A target below limit leaves room before the next trim.
uint64_t trimFolderToSize(const std::string& folder, uint64_t limit, uint64_t target) {
    struct Held {
        stdfs::file_time_type changed;
        uint64_t bytes;
        stdfs::path path;
    };
    std::vector<Held> files;
    uint64_t total = 0;
    std::error_code ec;
    for (stdfs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that one file that vanishes during the walk is skipped without
        // ending it.
        std::error_code statError;
        if (!it->is_regular_file(statError) || statError) continue;
        const uint64_t bytes = it->file_size(statError);
        const auto changed = it->last_write_time(statError);
        if (statError) continue;
        files.push_back({changed, bytes, it->path()});
        total += bytes;
    }
    if (total <= limit) return total;
    std::sort(files.begin(), files.end(), [](const Held& a, const Held& b) { return a.changed < b.changed; });
    for (const auto& file : files) {
        if (total <= target) break;
        std::error_code removeError;
        if (stdfs::remove(file.path, removeError)) total -= file.bytes;
    }
    return total;
}

// Follows links, and gives nothing for a folder or other special file.
std::optional<uint64_t> fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

// Follows links, so a link whose target is missing counts as not there.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/", so the result can be opened as a
// folder and is not empty.
std::string parentDirectory(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Puts exactly one slash at the seam: "a/" and "/b" give "a/b". A leading slash in name does not
// make the result start over from the root.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    bool folderSlash = folder.back() == '/';
    bool nameSlash = name.front() == '/';
    if (folderSlash && nameSlash) return folder + name.substr(1);
    if (folderSlash || nameSlash) return folder + name;
    return folder + "/" + name;
}

// The folder counts as inside itself. The first test works on text with ".." applied, so
// "/data/a/../b" is not inside "/data/a"; relative paths start from the current folder. A path
// that cannot be resolved gives false.
bool isInside(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty()) return false;
    // System calls end a path at a NUL, so the text compared would differ from the path opened.
    if (folder.find('\0') != std::string::npos || path.find('\0') != std::string::npos) return false;
    std::error_code ec;
    stdfs::path absFolder = stdfs::absolute(folder, ec);
    if (ec) return false;
    stdfs::path absPath = stdfs::absolute(path, ec);
    if (ec) return false;
    if (!startsWith(normalParts(absPath), normalParts(absFolder))) return false;
    // The same test once the links are followed: a link inside the folder may point out.
    stdfs::path realFolder = stdfs::weakly_canonical(absFolder, ec);
    if (ec) return false;
    // Links are followed in the part that exists and the rest is kept as text, so a path still to
    // be made can be tested. The folder is resolved too, as it may itself be reached through a
    // link.
    stdfs::path realPath = stdfs::weakly_canonical(absPath, ec);
    if (ec) return false;
    return startsWith(normalParts(realPath), normalParts(realFolder));
}

// Stricter than isInside() alone: "a/../b" is refused though it would stay in the folder, and so
// are "a//b" and "a/", which have an empty part.
std::optional<std::string> safeJoin(const std::string& folder, std::string_view component) {
    if (folder.empty() || component.empty() || component.front() == '/') return std::nullopt;
    if (component.find('\0') != std::string_view::npos) return std::nullopt;
    size_t pos = 0;
    while (pos <= component.size()) {
        size_t next = component.find('/', pos);
        if (next == std::string_view::npos) next = component.size();
        std::string_view part = component.substr(pos, next - pos);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        pos = next + 1;
    }
    std::string joined = joinPath(folder, std::string(component));
    if (!isInside(folder, joined)) return std::nullopt;
    return joined;
}

}  // namespace orv
