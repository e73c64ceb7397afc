#pragma once
// The resource icons of a guide's top-level categories, by the category's title: the guide's
// category buttons and a destination's hot-place tiles show them.
//
// Thread-safety: any thread.
#include <string>

#include "views/Namespace.h"

namespace orv::views {

// The icon of the title (exact text); "icon_default" for any other title.
std::string categoryIconName(const std::string& title);

}  // namespace orv::views
