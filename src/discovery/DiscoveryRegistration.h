#pragma once
// Registers the web page screens, then the app frame, whose screen registry names them.
//
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
namespace orv::discovery {
void orv_discovery_registerAll();
}  // namespace orv::discovery
