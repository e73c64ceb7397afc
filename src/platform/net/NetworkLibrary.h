#pragma once
// Starts the network thread, which loads the network library as it starts, so that the first
// request finds it ready; the program calls it first thing. Without it the first request
// starts them.
//
// Thread-safety: main thread; only the first call starts anything.
namespace orv::net {

void prepareNetworkLibraryInBackground();

}  // namespace orv::net
