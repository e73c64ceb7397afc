/*
 * Builds the JSON parameters of a social account's connect step, turning its numeric type into a
 * short origin code, "" when unknown.
 */
#include "sdk/login/WZKThirdPartInfo.h"

#include <cstdio>

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/ThreadCheck.h"

namespace orv::sdk {

std::optional<std::string> WZKThirdPartInfo::thirdPartStrFromType(int32_t type) {
    switch (type) {
        case 1: return "wb";
        case 2: return "qz";
        case 3: return "Rren";
        default: return std::nullopt;
    }
}

std::optional<std::string> WZKThirdPartInfo::sourceStr() {
    ORV_DCHECK_MAIN_THREAD();
    // Once a code is held, later changes of sourceType go unseen; an unknown type is looked up
    // again.
    if (!sourceStr_) sourceStr_ = thirdPartStrFromType(sourceType);
    return sourceStr_;
}

orv::Json WZKThirdPartInfo::connectParameters(const std::string& step) {
    ORV_DCHECK_MAIN_THREAD();
    char expires[64] = "";
    // Rounds to whole digits without exponent: 1700000000.6 gives "1700000001"; no date leaves "".
    if (expiredDate) std::snprintf(expires, sizeof expires, "%.0f", *expiredDate);
    return orv::Json{{"t", step},           {"origin", sourceStr().value_or("")},
                     {"appkey", appKey},    {"appuid", sourceUID},
                     {"token", token},      {"expires_in", std::string(expires)}};
}

}  // namespace orv::sdk
