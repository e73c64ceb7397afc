// orvianta-service as a person or a script starts it: whoever connects the moment its port
// opens is answered from the whole sample content, the accounts' favourites in place.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Sandbox.h"
#include "support/ChildProcess.h"
#include "support/WaitBound.h"
#include "support/service/ServerListening.h"

extern char** environ;

namespace {

// A connection to 127.0.0.1:port made as soon as the port takes one (tried again at once while
// it refuses), -1 when none was taken within the wait bound.
int connectOnceItOpens(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(orv::test::kWaitBound);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

// The whole reply to a GET of `target` on the connection (the service closes it after one).
std::string replyTo(int fd, const std::string& target) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return "";
    timeval bound{static_cast<time_t>(orv::test::kWaitBound), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    std::string reply;
    char buffer[16384];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
    return reply;
}

TEST(ServiceProgram, AnswersTheFirstRequestAfterItsPortOpensWithEveryAccountsFavouritesInPlace) {
    // A port held here, where nothing listens, so that no other process is given it meanwhile.
    const int port = orv::test::holdLoopbackPort();
    ASSERT_GT(port, 0);
    std::string portText = std::to_string(port), data = orv::Sandbox::homeDirectory() + "/service-data";
    char* argv[] = {const_cast<char*>(ORV_SERVICE_PROGRAM), const_cast<char*>("--port"), portText.data(),
                    const_cast<char*>("--no-verify"), const_cast<char*>("--data"), data.data(), nullptr};
    // Its URL line goes nowhere: the test knows the port.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, ORV_SERVICE_PROGRAM, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(spawned);
    orv::test::ChildProcess service(pid);

    const int fd = connectOnceItOpens(port);
    ASSERT_GE(fd, 0) << "orvianta-service did not open 127.0.0.1:" << port;
    // 北京 by its id, asked without an account: the sample account's favourite, nobody's here.
    const std::string reply = replyTo(fd, "/nb/orvianta/mdd.php?ids=10065&type=7");
    ::close(fd);
    ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 300);
    const size_t bodyAt = reply.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    const orv::Json answer = orv::Json::parse(reply.substr(bodyAt + 4), nullptr, false);
    ASSERT_TRUE(answer.is_object() && answer.contains("data") && answer["data"].contains("list")) << reply.substr(0, 300);
    const orv::Json& list = answer["data"]["list"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value("name", ""), "北京");
    EXPECT_FALSE(list[0].contains("favorite_status")) << list[0]["favorite_status"].dump();

    // Ended as a person ends it, so that it removes what it made (its guide packages).
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto ended = service.wait();
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << *ended;
}

}  // namespace
