#pragma once
// Where the program's parts lie, found from the running program itself: the build tree and an
// installed tree share one layout, so a program (or a test program) finds its parts beside it
// wherever the tree was built or installed, and never a part of another build by the path that
// build wrote into it.
//
//   <root>/bin/                       the programs (in the build tree: every program)
//   <root>/lib/orvianta/              the modules loaded on first use
//   <root>/share/orvianta/resources/  the resources (an installed tree)
//   <root>/share/orvianta/fonts/      the pinned font (an installed tree)
//   <root>/share/orvianta/service/    the local service's sample content (an installed tree)
//
// The build tree has no share/: its programs take the source tree's resources and the machine's
// font, whose paths are compiled in.
//
// Thread-safety: any thread.
#include <string>

namespace orv::install_layout {

// The folders above, relative to <root>.
extern const char* const kModules;
extern const char* const kResources;
extern const char* const kFonts;
extern const char* const kServiceData;

// The folder that holds the running program ("" when the system cannot tell).
const std::string& programDirectory();

// <root>/<relative>, <root> being the parent of the program's folder ("" when that is unknown).
std::string underRoot(const std::string& relative);

// `installed` (a path under <root>) when something is there, else `compiledIn`.
std::string installedOr(const std::string& relative, const std::string& compiledIn);

}  // namespace orv::install_layout
