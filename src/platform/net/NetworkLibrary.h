#pragma once
// The program starts the network thread first thing (prepareNetworkLibraryInBackground); the
// thread loads the network library once the program allows it (allowNetworkLibraryLoading: the
// program does when its first screen is drawn), so that the loading, which maps and relocates
// two dozen libraries, does not take a core from the work of the first frame. Requests made
// meanwhile wait for it, off the main thread. If nothing allows it, the loading starts on its
// own after half a second. Without these calls the first request starts the network thread and
// the loading.
//
// Thread-safety: as each function says.
namespace orv::net {

// Main thread; only the first call starts anything.
void prepareNetworkLibraryInBackground();
// Any thread.
void allowNetworkLibraryLoading();

}  // namespace orv::net
