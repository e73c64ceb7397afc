/*
 * Converts bytes to standard Base64 text and back. The encoder packs three bytes into a 24-bit
 * number and cuts it into four 6-bit digits; the decoder does the reverse and answers nullopt at
 * the first character that is neither a digit nor padding in its place. Both rest on kAlphabet,
 * which the decoder reads through a reverse table.
 */
#include "platform/foundation/Base64.h"

#include <array>
#include <cstdint>

namespace orv {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The table is filled once, on the first call, and C++ makes that initialisation thread-safe; -1
// marks a byte that is no digit.
const std::array<int8_t, 256>& digitTable() {
    static const auto table = [] {
        std::array<int8_t, 256> t;
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
        return t;
    }();
    return table;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string base64Encode(const void* bytes, std::size_t size) {
    const auto* data = static_cast<const uint8_t*>(bytes);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (std::size_t rest = size - i) {
        uint32_t v = uint32_t(data[i]) << 16;
        if (rest == 2) v |= uint32_t(data[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view input, bool lenient) {
    std::string cleaned;
    std::string_view text = input;
    if (lenient) {
        cleaned.reserve(input.size() + 3);
        for (char c : input)
            if (!isBlank(c)) cleaned += c;
        while (cleaned.size() % 4 != 0) cleaned += '=';
        text = cleaned;
    }
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    const auto& table = digitTable();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            int d;
            // Padding counts as zero bits only in the last places of the last quad. "QQ==" gives
            // the digits 16, 16, 0, 0, so v is 0x410000 and the single byte 0x41 comes out. "Q==="
            // fails: padding is at most 2, so its second character is looked up as a digit.
            if (c == '=' && last && k >= 4 - padding)
                d = 0;
            else if ((d = table[static_cast<unsigned char>(c)]) < 0)
                return std::nullopt;
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        out += char((v >> 16) & 0xFF);
        if (!last || padding < 2) out += char((v >> 8) & 0xFF);
        if (!last || padding < 1) out += char(v & 0xFF);
    }
    return out;
}

}  // namespace orv
