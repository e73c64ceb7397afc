/*
 * Builds the service SDK's error objects, each under the one domain with a code and an info
 * dictionary, and tells a refused session apart from the other request failures.
 */
#include "sdk/engine/KSVError.h"

#include "platform/foundation/JsonValue.h"

namespace orv::sdk {

orv::ErrorPtr KSVMakeRequestFailedError(int statusCode) {
    orv::Json info = orv::Json::object();
    info[kKSVErrorInfo_Str_Msg] = "Ask Who?";
    info[kKSVErrorInfo_Int_StatusCode] = statusCode;
    return orv::makeError(kKSVErrorDomain, KSVErrorCodeRequestFailed, info);
}

orv::ErrorPtr KSVMakeParseJsonError() {
    orv::Json info = orv::Json::object();
    info[kKSVErrorInfo_Str_Msg] = "parse json error";
    return orv::makeError(kKSVErrorDomain, KSVErrorCodeParseJson, info);
}

orv::ErrorPtr KSVMakeSessionRefusedError() {
    orv::Json info = orv::Json::object();
    info[kKSVErrorInfo_Str_Msg] = kKSVSessionRefusedMessage;
    info[kKSVErrorInfo_Int_StatusCode] = 401;
    return orv::makeError(kKSVErrorDomain, KSVErrorCodeRequestFailed, info);
}

// A null error answers false. The message has to be compared too: a plain failure with status 401
// has the same domain and code, but its message is "Ask Who?".
bool KSVIsSessionRefusedError(const orv::ErrorPtr& error) {
    return error && error->domain == kKSVErrorDomain && error->code == KSVErrorCodeRequestFailed &&
           error->infoString(kKSVErrorInfo_Str_Msg) == kKSVSessionRefusedMessage;
}

}  // namespace orv::sdk
