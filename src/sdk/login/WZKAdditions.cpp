/*
 * Forwards the kit's text helpers to the SDK's own escaping, digest and Base64 functions, so that
 * both give the same result for the same input.
 */
#include "sdk/login/WZKAdditions.h"

#include <vector>

#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

std::string wzk_urlEncode(std::string_view text) { return urlEncode(text); }

std::optional<std::string> wzk_urlDecode(std::string_view text) { return urlDecode(text); }

std::string wzk_MD5Encode(std::string_view text) { return MD5Encode(text); }

std::string wzk_md5Encode(std::string_view text) { return md5Encode(text); }

std::string toBase64String(std::string_view text) { return base64Encode(text); }

std::string base64StringFromData(std::span<const uint8_t> bytes, size_t /*length*/) {
    // The byte form returns the Base64 characters as bytes, copied unchanged into a text.
    std::vector<uint8_t> encoded = base64Encode(bytes);
    return std::string(encoded.begin(), encoded.end());
}

}  // namespace orv::sdk
