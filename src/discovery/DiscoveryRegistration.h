#pragma once
// Registers the web page screens, then the app frame, whose screen registry names them.
namespace orv::discovery {
void orv_discovery_registerAll();
}  // namespace orv::discovery
