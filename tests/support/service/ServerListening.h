#pragma once
// Where the local servers listen, and how they start.
//
// A server listens on a loopback port that is its own: the HTTP server library's sockets allow
// another process's server onto a port one listens on (the kernel then shares the connections
// between the two, so that a test hears another test's service), and a port given up when a
// server stops is handed to the next process that asks for a free one, however soon the
// server starts on it again. Every port a server of this process bound stays held for the
// process (by a socket bound to it that does not listen: a connection to a stopped server is
// still refused), and a server binds nothing another listens on.
//
// The HTTP server library's stop() does nothing until the server's listen loop has begun, so a
// server stopped right after it was started on a busy machine would listen for ever (and the
// thread that runs it never be joined). Servers hand themselves out only once the loop runs.
#include <thread>

namespace httplib {
class Server;
}

namespace orv::test {

// Holds 127.0.0.1:`port` (0: a free port) for this process, by a socket bound to it that does
// not listen, unless this process holds it already: a port where nothing listens, which no
// other process is given, until a server of this process binds it. The port, or -1 when it is
// another process's.
int holdLoopbackPort(int port = 0);

// Binds `server` to 127.0.0.1:`port`, or to a free port when `port` is 0, and holds the port
// for this process from then on. The port, or -1 when it is another process's.
int bindLoopbackPort(httplib::Server& server, int port);

// Runs the bound server's listen loop on `listener` and returns once the loop runs (true), or
// once it has ended without running (false).
bool startListening(httplib::Server& server, std::thread& listener);

}  // namespace orv::test
