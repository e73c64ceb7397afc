/*
 * Finds this process's own listening IPv4 socket by walking its open descriptors in /proc, then
 * calls listen() on it again with the largest backlog.
 */
#include "support/service/ListenBacklog.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace orv::test {

bool raiseListenBacklog(int port) {
    if (port <= 0) return false;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return false;
    bool raised = false;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are no numbers, and the descriptor that reads this directory.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 ||
            !listening)
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        // listen() stands before the `||`, so each matching socket is raised even after an earlier
        // success.
        raised = ::listen(static_cast<int>(fd), SOMAXCONN) == 0 || raised;
    }
    closedir(dir);
    return raised;
}

}  // namespace orv::test
