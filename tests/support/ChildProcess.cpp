#include "support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace orv::test {

namespace {

// waitpid() that goes on after a signal handler ran; the child's wait status, or -1.
int reap(pid_t pid) {
    int status = 0;
    pid_t got;
    do got = ::waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    return got == pid ? status : -1;
}

// Whether `pid` ends within `seconds`; without process descriptors, waits as long as it takes.
bool endsWithin(pid_t pid, double seconds) {
    // By the system call: the C library's header of this one lacks C linkage for C++.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (n > 0) ended = true;
        if (n >= 0 || errno != EINTR) break;
    }
    ::close(fd);
    return ended;
}

}  // namespace

void endWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the line above: then nothing would send the signal.
    if (::getppid() != parent) ::_exit(125);
}

ChildProcess ChildProcess::fork() {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) endWithParent(parent);
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        kill();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() { kill(); }

std::optional<int> ChildProcess::wait(double seconds) {
    if (pid_ <= 0) return std::nullopt;
    if (!endsWithin(pid_, seconds)) {
        kill();
        return std::nullopt;
    }
    const int status = reap(std::exchange(pid_, -1));
    return status < 0 ? std::nullopt : std::optional<int>(status);
}

int ChildProcess::kill() {
    if (pid_ <= 0) return -1;
    const pid_t pid = std::exchange(pid_, -1);
    ::kill(pid, SIGKILL);
    return reap(pid);
}

}  // namespace orv::test
