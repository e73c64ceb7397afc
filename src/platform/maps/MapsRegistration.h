#pragma once
// Registers the map and location classes with the class registry (once; any thread).
namespace orv {
void orv_maps_registerAll();
}  // namespace orv
