#pragma once
// Turns a service envelope into the service's error for callers that read replies
// themselves.
//
// Thread-safety: any thread.
#include <memory>

#include "platform/foundation/Error.h"

namespace orv::sdk { class KSVJson; }

namespace orv::sdk {

class KSVServiceUtils {
public:
    // Null for no reply and for an "rc" that reads as 0; else an error of "KSVErrorDomain"
    // whose code is "rc" and whose "kKSVErrorInfo_Str_Msg" is "rm" ("" when missing).
    [[nodiscard]] static orv::ErrorPtr parseKSVServiceError(const std::shared_ptr<KSVJson>& json);
};

}  // namespace orv::sdk
