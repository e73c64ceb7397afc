/*
 * Looks at "rc" first and builds an error object only when it is non-zero, so a null result means
 * either success or no reply at all.
 */
#include "sdk/service/KSVServiceUtils.h"

#include "platform/foundation/JsonValue.h"

#include "sdk/engine/KSVError.h"
#include "sdk/utils/KSVJson.h"

namespace orv::sdk {

orv::ErrorPtr KSVServiceUtils::parseKSVServiceError(const std::shared_ptr<KSVJson>& json) {
    if (!json) return nullptr;
    const int64_t rc = json->longlongValueForKey("rc", 0);
    if (rc == 0) return nullptr;
    orv::Json info = orv::Json::object();
    info[kKSVErrorInfo_Str_Msg] = json->stringValueForKey("rm");
    return orv::makeError(kKSVErrorDomain, rc, info);
}

}  // namespace orv::sdk
