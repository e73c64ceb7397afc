#include "support/service/ServerListening.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace orv::test {

namespace {

// The ports held for this process, each by a socket bound to it without listening; closed
// when the process ends.
struct HeldPorts {
    std::mutex mutex;
    std::map<int, int> sockets;  // port -> socket
};
HeldPorts& heldPorts() {
    static HeldPorts* const held = new HeldPorts();
    return *held;
}

}  // namespace

// The holding socket and the servers' sockets allow another bound socket that does not listen,
// so a server then binds beside it; a server of another process finds this process's server
// listening there, and the kernel hands a bound port to no one asking for a free one.
int holdLoopbackPort(int port) {
    auto& held = heldPorts();
    std::lock_guard lock(held.mutex);
    if (port > 0 && held.sockets.count(port)) return port;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    const int bound = ntohs(address.sin_port);
    held.sockets[bound] = fd;
    return bound;
}

int bindLoopbackPort(httplib::Server& server, int port) {
    // Only SO_REUSEADDR (the library's default is SO_REUSEPORT, which shares a listening port
    // with any other process of the same user).
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const int held = holdLoopbackPort(port);
    if (held <= 0) return -1;
    return server.bind_to_port("127.0.0.1", held) ? held : -1;
}

bool startListening(httplib::Server& server, std::thread& listener) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    listener = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.is_running();
}

}  // namespace orv::test
