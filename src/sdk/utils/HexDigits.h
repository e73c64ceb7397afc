#pragma once
// Hex digits of a digest, shared by the MD5 helpers of this folder. Internal to sdk/utils.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::sdk {

namespace ksv_detail {

inline std::string hexDigits(const unsigned char* bytes, std::size_t size, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace ksv_detail

}  // namespace orv::sdk
