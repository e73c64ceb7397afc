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
[[nodiscard]] orv::ErrorPtr KSVMakeRequestFailedError(int statusCode);
// Code -10001, "parse json error".
[[nodiscard]] orv::ErrorPtr KSVMakeParseJsonError();

// The service no longer accepts the signed-in user's token (HTTP 401 to a request signed with
// it, as after the service forgot the session): code 10000 with the status 401 and a message
// that names it and the way out, which the pages show in place of the network failure.
inline constexpr const char* kKSVSessionRefusedMessage = "登录已失效，请重新登录";
[[nodiscard]] orv::ErrorPtr KSVMakeSessionRefusedError();
bool KSVIsSessionRefusedError(const orv::ErrorPtr& error);

}  // namespace orv::sdk
