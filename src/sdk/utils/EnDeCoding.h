#pragma once
// Escaping, Base64 and MD5 of texts (NSString(EnDeCoding)) and of bytes (NSData(EnDeCoding)).
// Texts are UTF-8 std::string values; bytes are spans in, std::vector<uint8_t> out.
//
// Thread-safety: any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::sdk {

// ---- Texts -----------------------------------------------------------------------------------

// Percent-escapes the UTF-8 bytes with upper-case hex digits; only letters, digits and
// "-", ".", "_", "~" stay as they are: " &/ü~" -> "%20%26%2F%C3%BC~".
std::string urlEncode(std::string_view text);
std::string stringByEscapingForURLArgument(std::string_view text);

// Turns every "+" into a blank, then replaces "%XX" escapes by their bytes. Nothing when the
// result is not valid UTF-8. A "%" not followed by two hex digits stays as it is.
std::optional<std::string> urlDecode(std::string_view text);
std::optional<std::string> stringByUnescapingFromURLArgument(std::string_view text);

// Base64 (standard alphabet, "=" padding) of the UTF-8 bytes.
std::string base64Encode(std::string_view text);
// The decoded bytes as text; nothing when the text is not Base64 or the bytes are not UTF-8.
std::optional<std::string> base64Decode(std::string_view text);

// MD5 of the text's GB 18030 bytes, up to the first zero byte: 32 upper-case (MD5Encode) or
// lower-case (md5Encode) hex digits. ASCII texts give the digest of their own bytes. A text
// that is not valid UTF-8 has no GB 18030 form and gives "".
std::string MD5Encode(std::string_view text);
std::string md5Encode(std::string_view text);

// ---- Bytes -----------------------------------------------------------------------------------

std::vector<uint8_t> base64Encode(std::span<const uint8_t> bytes);
// Nothing when the bytes are not Base64 (length a multiple of 4, padding only at the end).
std::optional<std::vector<uint8_t>> base64Decode(std::span<const uint8_t> bytes);
std::string md5Encode(std::span<const uint8_t> bytes);
std::string MD5Encode(std::span<const uint8_t> bytes);

}  // namespace orv::sdk
