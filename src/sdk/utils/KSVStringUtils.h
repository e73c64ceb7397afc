#pragma once
// KSVStringUtils: text tests and the HMAC-SHA1 signature primitive of request signing.
//
// Thread-safety: any thread.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace orv::sdk {

class KSVStringUtils {
public:
    // True for nothing, for a value that is not a text, and for the empty text.
    static bool isEmptyString(const orv::Json& value);
    static bool isEmptyString(const std::optional<std::string>& text);
    static bool isEmptyString(const std::string& text);
    static bool isEmptyString(const char* text);

    // Base64 of the 20-byte HMAC-SHA1 of the text under the key; both are taken as their UTF-8
    // bytes up to the first zero byte.
    static std::string hmac_sha1(std::string_view key, std::string_view text);
};

}  // namespace orv::sdk
