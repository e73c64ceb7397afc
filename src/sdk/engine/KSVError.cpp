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

}  // namespace orv::sdk
