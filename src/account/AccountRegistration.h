#pragma once
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
#include "account/Namespace.h"

namespace orv::account {
// Installs the account layer's services where the layers below reach them: the share wrapper
// (KSVShare) as the app frame's share services, and with it the SDK's share object at launch;
// the version tracker and the rating prompt of the launch; the login kit's binding screens;
// the account screens (the mine and settings tabs, the message centre, feedback, about, the
// app wall and the favourites) in the class registry.
// Safe to call more than once, from any thread; call it before the launch.
void orv_account_registerAll();

}  // namespace orv::account
