#pragma once
// The device identifier that every part of the application shares ("open_udid" of requests
// and usage events): 40 lower-case hexadecimal digits, made once from 20 random bytes and
// kept in the user defaults under "OpenUDID", so it stays the same for the life of the
// installation (a new home makes a new one).
//
// Thread-safety: any thread.
#include <string>

namespace orv {

std::string sharedDeviceIdentifier();

}  // namespace orv
