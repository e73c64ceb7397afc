#pragma once
// File modes that bind a test process run as root. Root passes every mode, so chmod alone
// makes no read-only home and no file this user may not read. A process in a user namespace
// of its own with no user mapped in it stays the same user on the disk (it still owns what it
// made, and the owner's bits apply to it) but has no power over files outside the namespace:
// the modes then bind it, and the programs it starts, as they bind any other user.
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orv::test {

// True when file modes bind this process (already, or now that it has entered a user namespace
// of its own); false, with `why`, when they cannot be made to. To be called before the process
// starts its second thread (the kernel makes no namespace for a process that has one).
inline bool makeFileModesBind(std::string* why) {
    if (::geteuid() != 0) return true;
    if (::unshare(CLONE_NEWUSER) == 0) return true;
    if (why) *why = std::string("no user namespace of its own: ") + std::strerror(errno);
    return false;
}

}  // namespace orv::test
