#pragma once
#include "guides/Namespace.h"

namespace orv::guides {
// Registers the guide layer's classes by name and installs the guide download list as the
// model the lower layers reach through DownloadBookModelInterface. Call once at launch, after
// the lower layers' registrations and once the home folder is prepared (the model opens the
// download manager's store). Safe to call more than once.
//
// The frame's screen registry names the guide reader and lists, so this runs before anything
// that registers the app frame (the web pages' registration does).
//
// Thread-safety: main thread (the download list and its manager belong to it).
void orv_guides_registerAll();

}  // namespace orv::guides
