#pragma once
// Registers the UI layer's classes with the class registry, so that the screen registry and
// the tree dump can make and name them. Safe to call more than once, from any thread.
//
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
namespace orv {
void orv_ui_registerAll();
}  // namespace orv
