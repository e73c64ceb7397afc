#pragma once
// A small disk for the tests of a full disk: a tmpfs of a few MiB mounted over a folder (the
// test's home), grown or shrunk while mounted, unmounted when the object goes.
//
// The mount is made in a mount namespace of the test process's own when the process has no
// other thread yet (threads keep the namespace they were made in, so the workers and the
// network thread made later see the mount): a test that crashes then leaves no mount behind.
// Otherwise it is made where the process stands and only the destructor takes it away.
//
// Mounting needs the right to (root, or CAP_SYS_ADMIN); mount() answers why not where it is
// refused, for the test to skip with.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace orv::test {

// Whether the process runs one thread only: the kernel makes a mount namespace of its own only
// for such a process's threads to share.
inline bool singleThreaded() {
    std::error_code ec;
    auto tasks = std::filesystem::directory_iterator("/proc/self/task", ec);
    if (ec) return false;
    return std::distance(tasks, std::filesystem::directory_iterator()) == 1;
}

class SmallDisk {
public:
    SmallDisk() = default;
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() { unmount(); }

    // Mounts an empty tmpfs of `bytes` over `folder` (which must exist); "" when mounted,
    // else why not.
    std::string mount(const std::string& folder, uint64_t bytes) {
        if (singleThreaded() && ::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);  // nothing leaks out
        std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return "cannot mount a tmpfs over " + folder + ": " + std::strerror(errno);
        folder_ = folder;
        return {};
    }

    // Gives the disk `bytes` of room in all (not below what it holds).
    bool resize(uint64_t bytes) {
        std::string options = "size=" + std::to_string(bytes);
        return !folder_.empty() &&
               ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV,
                       options.c_str()) == 0;
    }

    // Makes the disk refuse every write (EROFS), or take them again.
    bool setReadOnly(bool readOnly) {
        return !folder_.empty() &&
               ::mount("tmpfs", folder_.c_str(), "tmpfs",
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }

    uint64_t usedBytes() const {
        struct statvfs s{};
        if (::statvfs(folder_.c_str(), &s) != 0) return 0;
        return static_cast<uint64_t>(s.f_blocks - s.f_bfree) * s.f_frsize;
    }

    void unmount() {
        if (folder_.empty()) return;
        // Detached, so that a file still open in it (a download of the failed test) cannot
        // keep it mounted.
        ::umount2(folder_.c_str(), MNT_DETACH);
        folder_.clear();
    }

private:
    std::string folder_;
};

}  // namespace orv::test
