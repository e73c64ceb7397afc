#pragma once
// The common request parameters that describe the application and the device, and the
// single-parameter form "s" of services that take one signed JSON document.
//
// Thread-safety: any thread.
#include <string>

#include "platform/foundation/Json.h"

namespace orv::sdk {

class KSVHttpParametersBuilder {
public:
    // Adds the common parameters (URL-escaped, in the order the service signs them; a fact that is
    // nothing leaves its key out) to a JSON object and answers true; false and no change for
    // no dictionary or a value that is not an object.
    static bool getPublicParameterFilledDictionary(orv::Json* params);

    // {"s": text of {"data": P}} or, with a non-empty secret, {"s": text of {"data": P,
    // "sign": md5 of (text of P followed by the secret)}}, where P is a copy of `params`
    // (with the common parameters when asked).
    static orv::Json composeParameterS(const orv::Json& params, bool autoFillPublicParameters,
                                       const std::string& serviceSignSecret);
    static orv::Json composeParameterS(const orv::Json& params, bool autoFillPublicParameters);
    static orv::Json composeParameterS(const orv::Json& params);
};

}  // namespace orv::sdk
