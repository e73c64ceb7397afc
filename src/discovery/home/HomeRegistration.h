#pragma once
// Registers the discovery home's screens, views and adapters (part of the discovery layer's
// registration, before the app frame's, so that the real tab root keeps the name).
namespace orv::discovery::home {
void registerHomeClasses();
}  // namespace orv::discovery::home
