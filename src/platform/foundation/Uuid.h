#pragma once
// Random (version 4) UUIDs as text: 36 characters, upper-case hexadecimal groups 8-4-4-4-12
// joined by "-". Callers that want another form (lower case, without "-") derive it from
// this text.
//
// Thread-safety: any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

// A new UUID text from the current source (by default: 16 cryptographic random bytes).
std::string uuidString();

// Replaces the source of uuidString() (tests: known identifiers). An empty function
// restores the default.
using UuidSource = std::function<std::string()>;
void setUuidSource(UuidSource source);

// The UUID text of 16 bytes, with the version (4) and variant (10xx) bits set.
std::string uuidFromBytes(const std::array<uint8_t, 16>& bytes);

}  // namespace orv
