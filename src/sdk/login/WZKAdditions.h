#pragma once
// The login kit's text helpers (NSString(WZKAdditions)): the same escaping, digests and Base64
// as the SDK's own helpers, under the kit's names so that the kit can be read on its own.
//
// Thread-safety: any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv::sdk {

// Everything but letters, digits, "-", ".", "_" and "~" becomes %XX (upper-case hex of the
// UTF-8 bytes).
std::string wzk_urlEncode(std::string_view text);
// "+" becomes a blank, then %XX escapes are replaced; nothing when the result is not UTF-8.
std::optional<std::string> wzk_urlDecode(std::string_view text);
// MD5 of the GB 18030 bytes as 32 upper-case / lower-case hex digits.
std::string wzk_MD5Encode(std::string_view text);
std::string wzk_md5Encode(std::string_view text);
// Base64 of the UTF-8 bytes.
std::string toBase64String(std::string_view text);
// Base64 of every byte given ("" for none). The length is not consulted: the whole buffer is
// encoded, as the kit always did.
std::string base64StringFromData(std::span<const uint8_t> bytes, size_t length);

}  // namespace orv::sdk
