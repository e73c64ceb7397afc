#pragma once
// A process killed at any one of its file operations, as a crash test of a store kills it: the
// operations that change what a folder holds or what the disk keeps (a rename, a link, an
// unlink, a folder made or removed, a file cut, a sync), whoever makes them: our own code, the
// C++ library or SQLite. They are counted in a process whose environment has
// `kFileOperationsVariable`, from its call of countFileOperationsFromNow(); each is written to
// the file that variable names (one line: its number, the operation and its path, or its
// descriptor's), and the process is killed (SIGKILL) just before the operation numbered
// `kKillAtFileOperationVariable` (from 1), which therefore never happens.
//
// The operations are caught by this program defining the C library's functions itself, which
// the linker and the dynamic loader then prefer to the library's (each hands on to the
// library's own): include this header in exactly one source file of a test program. Nothing is
// counted until the variable is set, and a process without it behaves as without this file.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orv::test {

inline constexpr const char* kFileOperationsVariable = "ORV_FILE_OPERATIONS_LOG";
inline constexpr const char* kKillAtFileOperationVariable = "ORV_KILL_AT_FILE_OPERATION";

// The operations a process recorded in the log at `path`, one line each, in their order.
inline std::vector<std::string> fileOperationsIn(const std::string& path) {
    std::vector<std::string> lines;
    if (FILE* log = std::fopen(path.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, log)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
        }
        std::fclose(log);
    }
    return lines;
}

namespace file_operation_kill {

struct Counter {
    int log = -1;       // the log's descriptor; -1 when nothing is to be counted
    long killAt = 0;    // 0: never
    std::atomic<bool> counting{false};
    std::atomic<long> count{0};
};

inline Counter& counter() {
    static Counter* made = [] {
        auto* c = new Counter();
        if (const char* path = std::getenv(kFileOperationsVariable); path && *path) {
            // The log is opened through the system call itself: an open is no counted operation.
            c->log = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (const char* at = std::getenv(kKillAtFileOperationVariable)) c->killAt = std::atol(at);
        }
        return c;
    }();
    return *made;
}

// Records the operation, and ends the process before it when it is the one to kill at.
inline void before(const char* operation, const char* path) {
    static thread_local bool inside = false;  // what recording one does is no operation of its own
    Counter& c = counter();
    if (c.log < 0 || !c.counting || inside) return;
    inside = true;
    const long number = ++c.count;
    std::string line = std::to_string(number) + " " + operation + " " + (path ? path : "") + "\n";
    (void)!::write(c.log, line.data(), line.size());
    if (number == c.killAt) ::kill(::getpid(), SIGKILL);
    inside = false;
}

inline std::string descriptor(int fd) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (::readlink(link.c_str(), target, sizeof target - 1) < 0) return "fd " + std::to_string(fd);
    return target;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace file_operation_kill

// From now on, this process's file operations are counted (when its environment asks for it).
inline void countFileOperationsFromNow() { file_operation_kill::counter().counting = true; }

}  // namespace orv::test

#define ORV_FILE_OPERATION_KILL_DEFINITIONS                                                               \
    extern "C" {                                                                                          \
    int rename(const char* from, const char* to) {                                                        \
        orv::test::file_operation_kill::before("rename", (std::string(from) + " -> " + to).c_str());     \
        static auto real = orv::test::file_operation_kill::next<int (*)(const char*, const char*)>("rename"); \
        return real(from, to);                                                                            \
    }                                                                                                     \
    int renameat(int fromDir, const char* from, int toDir, const char* to) {                              \
        orv::test::file_operation_kill::before("rename", (std::string(from) + " -> " + to).c_str());     \
        static auto real =                                                                                \
            orv::test::file_operation_kill::next<int (*)(int, const char*, int, const char*)>("renameat"); \
        return real(fromDir, from, toDir, to);                                                            \
    }                                                                                                     \
    int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {             \
        orv::test::file_operation_kill::before("rename", (std::string(from) + " -> " + to).c_str());     \
        static auto real = orv::test::file_operation_kill::next<int (*)(int, const char*, int, const char*, \
                                                                         unsigned)>("renameat2");         \
        return real(fromDir, from, toDir, to, flags);                                                     \
    }                                                                                                     \
    int link(const char* from, const char* to) {                                                          \
        orv::test::file_operation_kill::before("link", (std::string(from) + " -> " + to).c_str());       \
        static auto real = orv::test::file_operation_kill::next<int (*)(const char*, const char*)>("link"); \
        return real(from, to);                                                                            \
    }                                                                                                     \
    int unlink(const char* path) {                                                                        \
        orv::test::file_operation_kill::before("unlink", path);                                           \
        static auto real = orv::test::file_operation_kill::next<int (*)(const char*)>("unlink");          \
        return real(path);                                                                                \
    }                                                                                                     \
    int unlinkat(int dir, const char* path, int flags) {                                                  \
        orv::test::file_operation_kill::before((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", path);        \
        static auto real = orv::test::file_operation_kill::next<int (*)(int, const char*, int)>("unlinkat"); \
        return real(dir, path, flags);                                                                    \
    }                                                                                                     \
    int remove(const char* path) {                                                                        \
        orv::test::file_operation_kill::before("remove", path);                                           \
        static auto real = orv::test::file_operation_kill::next<int (*)(const char*)>("remove");          \
        return real(path);                                                                                \
    }                                                                                                     \
    int rmdir(const char* path) {                                                                         \
        orv::test::file_operation_kill::before("rmdir", path);                                            \
        static auto real = orv::test::file_operation_kill::next<int (*)(const char*)>("rmdir");           \
        return real(path);                                                                                \
    }                                                                                                     \
    int mkdir(const char* path, mode_t mode) {                                                            \
        orv::test::file_operation_kill::before("mkdir", path);                                            \
        static auto real = orv::test::file_operation_kill::next<int (*)(const char*, mode_t)>("mkdir");   \
        return real(path, mode);                                                                          \
    }                                                                                                     \
    int ftruncate(int fd, off_t length) {                                                                 \
        orv::test::file_operation_kill::before("truncate",                                                \
                                               orv::test::file_operation_kill::descriptor(fd).c_str());   \
        static auto real = orv::test::file_operation_kill::next<int (*)(int, off_t)>("ftruncate");        \
        return real(fd, length);                                                                          \
    }                                                                                                     \
    int fsync(int fd) {                                                                                   \
        orv::test::file_operation_kill::before("sync", orv::test::file_operation_kill::descriptor(fd).c_str()); \
        static auto real = orv::test::file_operation_kill::next<int (*)(int)>("fsync");                   \
        return real(fd);                                                                                  \
    }                                                                                                     \
    int fdatasync(int fd) {                                                                               \
        orv::test::file_operation_kill::before("sync", orv::test::file_operation_kill::descriptor(fd).c_str()); \
        static auto real = orv::test::file_operation_kill::next<int (*)(int)>("fdatasync");               \
        return real(fd);                                                                                  \
    }                                                                                                     \
    }
