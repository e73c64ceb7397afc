#pragma once
// Base64 with the standard alphabet (RFC 4648), padded with "=". Any thread.
//
// Thread-safety: any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

std::string base64Encode(const void* data, std::size_t size);
inline std::string base64Encode(std::string_view bytes) { return base64Encode(bytes.data(), bytes.size()); }

// Strict by default: whole quads only, "=" only as the last one or two characters. Lenient
// decoding (property-list data, which writers break into lines) skips blanks and line breaks
// and accepts missing padding. Nothing for text that is not Base64.
std::optional<std::string> base64Decode(std::string_view text, bool lenient = false);

}  // namespace orv
