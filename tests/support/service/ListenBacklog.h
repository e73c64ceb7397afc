#pragma once
// The HTTP server library listens with a backlog of 5 connections and offers no setting for
// it. Several downloads at once open more connections than that in one moment; the kernel then
// drops the extra handshakes and the clients retry them a whole second later, which is the
// server's fault, not the client's. This raises the backlog of the listening socket bound to
// 127.0.0.1:port of this process (listen() again on a listening socket only changes it).
namespace orv::test {

// False when no such socket was found.
bool raiseListenBacklog(int port);

}  // namespace orv::test
