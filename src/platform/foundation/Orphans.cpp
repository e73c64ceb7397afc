#include "platform/foundation/Orphans.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace orv {

namespace {

struct OrphanState {
    std::mutex lock;  // held by a pass, and by an OrphanReapingPause
    std::once_flag once;
    bool taking = false;
    std::string error;
    pid_t self = 0;
    pid_t session = 0;
    int namespaceDepth = 0;  // how many process namespaces this process is in; 0: not told
};

OrphanState& orphans() {
    static OrphanState* s = new OrphanState();  // the thread uses it until the process ends
    return *s;
}

// Reads the start of a file of /proc into `buffer`, ended by a NUL; false when it cannot be read.
bool readStart(const char* path, char* buffer, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t total = 0;
    while (total + 1 < size) {
        const ssize_t n = ::read(fd, buffer + total, size - 1 - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += size_t(n);
    }
    ::close(fd);
    buffer[total] = '\0';
    return total > 0;
}

// How many process namespaces `pid` (0: this process) is in, by the ids its status lists; 0
// when the kernel does not tell.
int namespaceDepthOf(pid_t pid) {
    char path[40];
    if (pid == 0) std::snprintf(path, sizeof path, "/proc/self/status");
    else std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    char text[4096];
    if (!readStart(path, text, sizeof text)) return 0;
    const char* line = std::strstr(text, "\nNSpid:");
    if (!line) return 0;
    int depth = 0;
    for (const char* at = line + 7; *at && *at != '\n';) {
        char* end = nullptr;
        std::strtol(at, &end, 10);
        if (end == at) break;
        ++depth;
        at = end;
    }
    return depth;
}

struct ProcessStat {
    char state = 0;
    pid_t parent = 0;
    pid_t session = 0;
};

bool readStat(pid_t pid, ProcessStat* stat) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    char text[512];
    if (!readStart(path, text, sizeof text)) return false;
    // "pid (name) state parent group session ...": the name may hold blanks and parentheses.
    const char* at = std::strrchr(text, ')');
    if (!at || at[1] != ' ' || !at[2]) return false;
    stat->state = at[2];
    char* end = nullptr;
    stat->parent = pid_t(std::strtol(at + 3, &end, 10));
    std::strtol(end, &end, 10);  // the process group
    const char* sessionAt = end;
    stat->session = pid_t(std::strtol(sessionAt, &end, 10));
    return end != sessionAt;
}

// A child that no code of this process started (see the header).
bool adopted(const OrphanState& s, pid_t pid, const ProcessStat& stat) {
    if (stat.session != s.session && stat.session != pid) return true;
    return s.namespaceDepth > 0 && namespaceDepthOf(pid) > s.namespaceDepth;
}

// Reaps the adopted children that have ended. Allocates nothing.
void reapEndedOrphans() {
    OrphanState& s = orphans();
    std::lock_guard<std::mutex> hold(s.lock);
    // A look that reaps nothing: is there a child that has ended at all?
    siginfo_t ended{};
    if (::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0) return;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return;
    alignas(dirent64) char entries[8192];
    for (;;) {
        const ssize_t n = ::getdents64(proc, entries, sizeof entries);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end) continue;
            ProcessStat stat;
            if (!readStat(pid_t(pid), &stat) || stat.state != 'Z' || stat.parent != s.self) continue;
            if (adopted(s, pid_t(pid), stat)) ::waitpid(pid_t(pid), nullptr, WNOHANG);
        }
    }
    ::close(proc);
}

void* reapWhileRunning(void*) {
    for (;;) {
        timespec pause{1, 0};
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        reapEndedOrphans();
    }
    return nullptr;
}

void takeIn(OrphanState& s) {
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        s.error = std::strerror(errno);
        return;
    }
    s.self = ::getpid();
    s.session = ::getsid(0);
    s.namespaceDepth = namespaceDepthOf(0);
    // A child forked while the thread held the lock gets it free (the thread is not there).
    ::pthread_atfork(nullptr, nullptr, [] { new (&orphans().lock) std::mutex; });
    pthread_attr_t attributes;
    pthread_t thread;
    int failed = ::pthread_attr_init(&attributes);
    if (!failed) {
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        failed = ::pthread_create(&thread, &attributes, reapWhileRunning, nullptr);
        ::pthread_attr_destroy(&attributes);
    }
    if (failed) {
        s.error = std::string("no thread to reap them: ") + std::strerror(failed);
        return;
    }
    s.taking = true;
}

}  // namespace

bool takeInOrphans(std::string* error) {
    OrphanState& s = orphans();
    std::call_once(s.once, [&] { takeIn(s); });
    if (!s.taking && error) *error = s.error;
    return s.taking;
}

OrphanReapingPause::OrphanReapingPause() : held_(orphans().lock) {}
OrphanReapingPause::~OrphanReapingPause() = default;

}  // namespace orv
