#pragma once
// Registers the map and location classes with the class registry (once; any thread).
//
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
namespace orv {
void orv_maps_registerAll();
}  // namespace orv
