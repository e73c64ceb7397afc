#pragma once
// Registration of the stand-in screens (ScreenStandIns.h) without their classes, for fixtures
// of programs that link the real screens under the same names.
namespace orv::app {

// Registers the stand-ins of one layer with their initialisers; safe to call more than once.
void registerGuideScreenStandIns();
void registerDestinationScreenStandIns();
void registerDiscoveryScreenStandIns();
// The stand-ins of each of those layers whose screens are not registered yet: for fixtures
// that several test programs share. Call it after the layers the program registers.
void registerMissingScreenStandIns();

}  // namespace orv::app
