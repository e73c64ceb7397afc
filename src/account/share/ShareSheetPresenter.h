#pragma once
// How the sharing kit's sheet shows over the screens: an action sheet titled by the share, one
// button a service (its mark above its name, in a grid), "取消" at the bottom, and the outcome
// of a share as a short text over the status bar for a moment; a mail goes to the system as a
// mailto: URL (UIApplication::openURL), a success once it opened. The kit itself draws nothing;
// the share wrapper installs this before it shares.
//
// Thread-safety: main thread only.

namespace orv::account {

// Makes the kit show its sheets so (once; later calls do nothing).
void installShareSheetPresenter();

}  // namespace orv::account
