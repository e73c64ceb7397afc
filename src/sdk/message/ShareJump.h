#pragma once
// NSString(ShareJump): the screen type and parameters of a share-jump link, as push payloads and
// shared pages carry them ("...?share_type=5&id=7").
//
// Thread-safety: any thread.
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace orv::sdk {

// The value of the first "type" or "share_type" pair with a value, taken from the query when the
// text has exactly one "?"; not unescaped. "" when none.
std::string shareJumpQueryType(std::string_view text);
// Every "key=value" piece of the whole text split on "&" (pieces with no "=" or more than one are
// dropped), values unescaped; "share_type" is stored as "type". An empty object for "".
orv::Json shareJumpQueryParams(std::string_view text);

}  // namespace orv::sdk
