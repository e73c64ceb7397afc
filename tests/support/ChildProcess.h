#pragma once
// A process that a test starts is the test's to end. ChildProcess kills (SIGKILL) and reaps its
// process when it goes, on every way out of the test, a failed assertion included; and a child
// forked here dies with the test process, should CTest kill that one first.
//
//     auto child = orv::test::ChildProcess::fork();
//     ASSERT_TRUE(child.started());
//     if (child.isChild()) { ...; _exit(0); }  // the child never returns into the test
//     auto status = child.wait();              // or child.kill()
#include <sys/types.h>

#include <optional>

#include "support/WaitBound.h"

namespace orv::test {

class ChildProcess {
public:
    // Forks this process. In the child, isChild() holds; it must end with _exit().
    static ChildProcess fork();
    // Takes over a process this one started in another way (posix_spawn).
    explicit ChildProcess(pid_t pid = -1) : pid_(pid) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool started() const { return pid_ >= 0; }
    bool isChild() const { return pid_ == 0; }
    pid_t pid() const { return pid_; }

    // Waits until the process ends by itself, at most `seconds`; its wait status, or nothing
    // when it did not end in time (it is then killed; reaped either way).
    std::optional<int> wait(double seconds = kWaitBound);
    // Kills the process and reaps it; its wait status (-1 when there is none to reap).
    int kill();

private:
    pid_t pid_ = -1;
};

// For a process a test started: ends it as soon as `parent` (the process that started it) has
// ended. Call it first thing in the new process.
void endWithParent(pid_t parent);

}  // namespace orv::test
