#pragma once
// A folder made read-only as a disk is that the system remounted read-only after an error: the
// folder bound over itself and the binding remounted read-only, so that every write below it
// fails with EROFS, root's too (file modes bind no root), while reads see what was there.
//
// Mounts are made in a mount namespace of the test process's own, entered by enter() before the
// test makes its first thread (threads keep the namespace they were made in, so the workers,
// the network thread and the programs the test starts, all made later, see the mounts; a
// thread a library started as it loaded, which never touches the home, does not): a test that
// crashes leaves no mount behind, and no other process sees one. Mounting needs root (or
// CAP_SYS_ADMIN); another user is made root of a user namespace of its own, its own user mapped
// to root there, which may mount in a mount namespace of its own (the kernel makes such a
// namespace only for a process of one thread). enter() answers why not where that is refused,
// for the test to skip with.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/SmallDisk.h"

namespace orv::test {

class ReadOnlyMount {
public:
    ReadOnlyMount() = default;
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    ~ReadOnlyMount() { unmount(); }

    // Enters a mount namespace of the process's own; "" when in one, else why not.
    static std::string enter() {
        if (::geteuid() != 0) {
            if (!singleThreaded()) return "the process already runs other threads";
            const std::string uid = std::to_string(::geteuid());
            const std::string gid = std::to_string(::getegid());
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return std::string("no user and mount namespace of its own: ") + std::strerror(errno);
            if (!writeProcFile("/proc/self/setgroups", "deny") ||
                !writeProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
                !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
                return std::string("cannot map this user in its namespace: ") + std::strerror(errno);
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        }
        // Nothing mounted here reaches the namespace it came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make its mounts private: ") + std::strerror(errno);
        return {};
    }

    // Makes `folder` (and all below it) read-only; "" when done, else why not.
    std::string mount(const std::string& folder) {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return "cannot bind " + folder + " over itself: " + std::strerror(errno);
        folder_ = folder;
        // With the flags the folder's disk has (a user namespace may not drop them).
        struct statvfs disk {};
        unsigned long kept = 0;
        if (::statvfs(folder.c_str(), &disk) == 0) {
            if (disk.f_flag & ST_NOSUID) kept |= MS_NOSUID;
            if (disk.f_flag & ST_NODEV) kept |= MS_NODEV;
            if (disk.f_flag & ST_NOEXEC) kept |= MS_NOEXEC;
            if (disk.f_flag & ST_NOATIME) kept |= MS_NOATIME;
            if (disk.f_flag & ST_NODIRATIME) kept |= MS_NODIRATIME;
            if (disk.f_flag & ST_RELATIME) kept |= MS_RELATIME;
        }
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
            return "cannot make " + folder + " read-only: " + std::strerror(errno);
        return {};
    }

    // Writable again.
    void unmount() {
        if (folder_.empty()) return;
        // Detached, so that a file still open below it (a store's connection) cannot keep it.
        ::umount2(folder_.c_str(), MNT_DETACH);
        folder_.clear();
    }

private:
    static bool writeProcFile(const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    }

    std::string folder_;
};

}  // namespace orv::test
