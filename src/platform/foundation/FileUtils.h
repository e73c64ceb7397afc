#pragma once
// File helpers over POSIX: whole-file reads, atomic writes, folders, and the containment
// check that every path built from outside input goes through.
//
// Thread-safety: any thread (the functions share no state; two writers of the same path
// still race, the last rename wins whole).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace orv {

// Errors of these helpers: domain "orv.file", code the errno value, userInfo
// {"path": ..., "message": strerror text}.
inline constexpr const char* kFileErrorDomain = "orv.file";

// Reads the whole regular file (links followed, unless `followLinks` is false: then a link in
// its place is refused, ELOOP, unread). nullopt (and *error when given) when it cannot be read
// or is no regular file: a folder, a named pipe or a device is refused at once, never waited
// on. A file of more than `maxBytes` is refused too (EFBIG, "larger than ..."), having read no
// more than that.
[[nodiscard]] std::optional<std::string> readFile(const std::string& path, ErrorPtr* error = nullptr,
                                    uint64_t maxBytes = UINT64_MAX, bool followLinks = true);

// What a sync makes durable: the file's bytes and all it is (Full: fsync), or its bytes and
// what reading them needs (Data: fdatasync).
enum class FileSyncKind { Full, Data };

// The main thread never waits for the disk. Makes what was written through `fd` durable: at
// once on any other thread (false, with errno, when that fails); on the main thread it hands
// a copy of the descriptor to a queue of syncs, which syncs it after the syncs handed to it
// before, and returns at once (the caller may close its own descriptor). What was written
// outlives a killed process either way; only a crash of the system before the queue's turn
// may lose it.
[[nodiscard]] bool syncFile(int fd, FileSyncKind kind = FileSyncKind::Full);
// Makes what was written to the file or the folder at `path` durable before it returns, on the
// calling thread whichever it is: only for a step that may not be taken before the disk has
// it (a store made anew, synced before the damaged one is set aside). nullptr once synced.
[[nodiscard]] ErrorPtr syncPathNow(const std::string& path);
// Runs `work` on that queue, after the syncs (and works) handed to it before: a write that
// may claim what they make durable (a download's resume record) goes there.
void afterFileSyncs(std::function<void()> work);
// Waits until what that queue was handed so far is done; a thread other than the main one may
// run it itself. For tests and the end of a program, never for the main thread's ordinary work.
void waitForFileSyncs();
// How many syncs (fsync, fdatasync) these helpers made on the calling thread so far; on every
// thread.
uint64_t fileSyncsOnThisThread();
uint64_t fileSyncsInAll();

// How far writeFileAtomically() waits for the disk. Full: the content and the rename are
// durable when it returns. Content: the content is on the disk before the rename (a crash
// leaves the old file or the whole new one), but the rename itself may still be lost. None:
// no wait at all; a killed process still leaves the old file or the new one, a crash of the
// system may leave either, or an empty file. On the main thread, which never waits for the
// disk, Full and Content return at the rename (a killed process leaves the new file whole) and
// their syncs follow on the queue of syncFile(): until then a crash of the system is met as
// with None.
enum class FileSync { Full, Content, None };

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk, then renames it
// over `path`: a reader sees the old content or the new one, never a part. The file gets
// `mode` (not reduced by the umask). The parent folder must exist. nullptr on success.
[[nodiscard]] ErrorPtr writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644,
                             FileSync sync = FileSync::Full);

// The temporary that a write of `path` makes beside it, as a mkstemp() pattern: the folder of
// `path`, then "." + its name + ".tmp-XXXXXX". Every write of a store goes through one.
std::string writeTemporaryPatternFor(const std::string& path);
// The name of the file (no folder) whose write a temporary of this name belongs to
// ("orvianta.plist" for ".orvianta.plist.tmp-AbC123"); nothing when the name has not the shape
// of such a temporary. A name of that shape may still be another program's file.
std::optional<std::string_view> writeTemporaryTarget(std::string_view name);
// Removes from `folder` (not below it) the temporaries that writes cut short left there (the
// process ended between a temporary's making and its rename): the regular files whose names
// are temporaries of a file that `isOurs` takes for one this program writes there. Other
// files of that shape are not ours and stay; links, folders and anything else are left
// alone, never followed. The names removed.
std::vector<std::string> removeWriteTemporaries(const std::string& folder,
                                                const std::function<bool(std::string_view target)>& isOurs);

// mkdir -p. New folders get `mode`; existing ones are left as they are. nullptr on success
// (also when the folder already exists); an error when a part of the path is a file.
[[nodiscard]] ErrorPtr makeDirectories(const std::string& path, unsigned mode = 0755);

// Moves a file or folder; replaces an existing file at `to` (not a non-empty folder).
// Falls back to copy and remove when the two paths are on different file systems.
[[nodiscard]] ErrorPtr moveItem(const std::string& from, const std::string& to);

// Removes a file or a whole folder tree. A path that does not exist is not an error.
[[nodiscard]] ErrorPtr removeItem(const std::string& path);
// removeItem for a caller that goes on past a failure: logs "cannot remove <path>: <reason>"
// in one line under `tag`. True when it failed.
bool removeItemOrLog(const std::string& path, const std::string& tag);

// Moves what is at `path` (a folder with what it holds, or any file) to the first free name
// beside it: "<path>.moved-aside", then "<path>.moved-aside-2", ...; nothing there is replaced.
// The name it now has goes to `movedTo`. nullptr once it is moved.
[[nodiscard]] ErrorPtr moveAsideToAFreeName(const std::string& path, std::string* movedTo = nullptr);
// Removes the file of the program's own at `path` (nothing there is no failure). A folder in
// its place is never removed with what it holds: it is moved aside (moveAsideToAFreeName) and
// `movedTo` gets its new name; `folder` tells that it was one. A link goes, never what it
// names. nullptr once the place is free.
[[nodiscard]] ErrorPtr removeOwnFile(const std::string& path, bool* folder = nullptr, std::string* movedTo = nullptr);
// Removes the file of the program's own at `path` (a mark, a cache entry, a partial download,
// a temporary) for a caller that goes on past a failure (removeOwnFile). What a person or another program put
// in its place is never removed with what it holds: a folder there is moved aside
// (moveAsideToAFreeName), or left as it is when it cannot be; either is said in one line under
// `tag`, as a failed removal is ("cannot remove <path>: <reason>"). A link goes, never what it
// names. True when the place is not free now.
bool removeOwnFileOrLog(const std::string& path, const std::string& tag);

// Names in a folder (no "." or ".."), sorted by byte order so that listings are the same on
// every file system. nullopt when the folder cannot be read.
[[nodiscard]] std::optional<std::vector<std::string>> listDirectory(const std::string& path,
                                                      ErrorPtr* error = nullptr);

// Size of a regular file in bytes; nullopt when missing or not a regular file.
std::optional<uint64_t> fileSize(const std::string& path);

// Keeps the regular files below `folder` (subfolders included) within `limit` bytes: when
// they hold more, the least recently changed are removed until they hold at most `target`
// (a cache trimmed well below its limit is not trimmed again at the next write). The bytes
// they hold afterwards. A folder that cannot be read holds 0.
uint64_t trimFolderToSize(const std::string& folder, uint64_t limit, uint64_t target);

bool fileExists(const std::string& path);  // anything at the path (symbolic links followed)
bool isDirectory(const std::string& path);

// The folder part of a path: "a/b" -> "a", "/a" -> "/", "a" -> ".".
std::string parentDirectory(const std::string& path);

// Joins with exactly one "/" between the parts (no check; for paths we build ourselves).
std::string joinPath(const std::string& folder, const std::string& name);

// True when `path` names `folder` itself or something below it, both after removing "." and
// ".." lexically and after resolving the symbolic links of the parts that exist. Relative
// paths are taken from the current folder.
bool isInside(const std::string& folder, const std::string& path);

// `folder` + "/" + `component` when `component` is a relative path whose parts are all
// non-empty and none is "." or ".." (so "a/b.html" passes; "/etc", "../x", "a//b", "a/",
// "" and names holding a zero byte do not), and the result stays inside `folder` (a
// symbolic link already in the folder cannot lead out). nullopt otherwise.
std::optional<std::string> safeJoin(const std::string& folder, std::string_view component);

}  // namespace orv
