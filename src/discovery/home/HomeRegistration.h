#pragma once
// Registers the discovery home's screens, views and adapters (part of the discovery layer's
// registration, before the app frame's, so that the real tab root keeps the name).
//
// Thread-safety: any thread; called only from the discovery layer's registration, which runs it
// once (the class registry takes a class registered again as the same).
namespace orv::discovery::home {
void registerHomeClasses();
}  // namespace orv::discovery::home
