#pragma once
// The signed-in user's destination, read from the "extra" record of KSVUserInfo.
//
// Thread-safety: as KSVUserInfo (main thread).
#include <string>

class KSVUserInfo;

// The text of "mddid" / "mddname" in the user's extra record; "" when there is no record.
std::string extra_mddid(const KSVUserInfo& user);
std::string extra_mddname(const KSVUserInfo& user);
