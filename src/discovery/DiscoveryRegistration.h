#pragma once
// Registers the web page screens. It runs before the app frame's registration: the frame keeps
// stand-ins under the same names for its own tests, and the first registration of a name wins.
namespace orv::discovery {
void orv_discovery_registerAll();
}  // namespace orv::discovery
