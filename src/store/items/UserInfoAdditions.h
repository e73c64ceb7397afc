#pragma once
#include "store/Namespace.h"
// The signed-in user's destination, read from the "extra" record of KSVUserInfo.
//
// Thread-safety: as KSVUserInfo (main thread).
#include <string>

namespace orv::sdk { class KSVUserInfo; }

namespace orv::store {

// The text of "mddid" / "mddname" in the user's extra record; "" when there is no record.
std::string extra_mddid(const KSVUserInfo& user);
std::string extra_mddname(const KSVUserInfo& user);

}  // namespace orv::store
