#pragma once
// The error domain of the service SDK, shared by the request engine's own failures and the
// service's errors ("rc" other than 0).
//
// Thread-safety: any thread.
#include <cstdint>
#include <string>

#include "platform/foundation/Error.h"

namespace orv::sdk {

inline constexpr const char* kKSVErrorDomain = "KSVErrorDomain";
inline constexpr const char* kKSVErrorInfo_Str_Msg = "kKSVErrorInfo_Str_Msg";
inline constexpr const char* kKSVErrorInfo_Int_StatusCode = "kKSVErrorInfo_Int_StatusCode";

// Transport failure, an HTTP status other than 200, or a reply the model did not accept.
inline constexpr int64_t KSVErrorCodeRequestFailed = 10000;
// A status-200 reply that is not a JSON document.
inline constexpr int64_t KSVErrorCodeParseJson = -10001;

// Code 10000, "Ask Who?", with the HTTP status (0 when no reply arrived).
orv::ErrorPtr KSVMakeRequestFailedError(int statusCode);
// Code -10001, "parse json error".
orv::ErrorPtr KSVMakeParseJsonError();

}  // namespace orv::sdk
