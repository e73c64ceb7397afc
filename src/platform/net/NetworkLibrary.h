#pragma once
// Starts loading the network library on a worker, so that the first request finds it ready;
// the program calls it first thing. Without it the first request loads the library itself.
//
// Thread-safety: any thread; only the first call starts anything.
namespace orv::net {

void prepareNetworkLibraryInBackground();

}  // namespace orv::net
