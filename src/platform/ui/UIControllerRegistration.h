#pragma once
// Registers the windowing half of the UI layer (windows, controllers, bars, alerts, gestures,
// the application object, text fields). Safe to call more than once, from any thread.
//
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
void orv_ui_registerControllers();
