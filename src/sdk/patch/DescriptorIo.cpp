/*
 * Both loops advance by what the kernel actually transferred, so a 10-byte request answered with 4
 * goes on with the other 6.
 */
#include "sdk/patch/DescriptorIo.h"

#include <unistd.h>

#include <cerrno>

namespace orv::sdk {

bool writeFully(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A zero return sets no errno, so EIO is filled in for callers, and leaving here keeps the
        // loop from spinning.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t readFullyAt(int fd, char* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace orv::sdk
