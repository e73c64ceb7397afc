#include "support/service/ServerListening.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace orv::test {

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
