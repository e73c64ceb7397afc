#pragma once
// The HTTP server library's stop() does nothing until the server's listen loop has begun, so a
// server stopped right after it was started on a busy machine would listen for ever (and the
// thread that runs it never be joined). Servers hand themselves out only once the loop runs.
#include <thread>

namespace httplib {
class Server;
}

namespace orv::test {

// Runs the bound server's listen loop on `listener` and returns once the loop runs (true), or
// once it has ended without running (false).
bool startListening(httplib::Server& server, std::thread& listener);

}  // namespace orv::test
