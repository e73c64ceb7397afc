#pragma once
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.

namespace orv::sdk {
// Registers the service SDK's classes with the class registry, so that models and other
// classes can be made and tested by name. Safe to call more than once, from any thread;
// later issues add their classes here.
void orv_sdk_registerAll();

}  // namespace orv::sdk
