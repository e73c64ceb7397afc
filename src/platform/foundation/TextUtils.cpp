/*
 * Stateless text helpers that work byte by byte, so multi-byte UTF-8 characters pass through them
 * in pieces. The XML and percent encoders append to a caller's string, and percentEncoded wraps
 * the latter for a fresh result. Encoding and hex writing share the digit tables below, while
 * decoding goes through hexValue, which takes digits of either case.
 */
#include "platform/foundation/TextUtils.h"

namespace orv {

namespace {
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";
}  // namespace

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    // Empty or wholly blank text gives an empty view at the end of the input, since the
    // subtraction below needs a position that was found.
    if (first == std::string_view::npos) return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool isUrlUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendXmlEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
}

void appendPercentEncoded(std::string& out, std::string_view text, PercentKeep keep) {
    for (char ch : text) {
        // The cast keeps bytes above 0x7F from turning negative where char is signed, so the shift
        // gives a table index from 0 to 15: 0xE9 becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kUpperHex[c >> 4]);
            out.push_back(kUpperHex[c & 0x0F]);
        }
    }
}

std::string percentEncoded(std::string_view text, PercentKeep keep) {
    std::string out;
    out.reserve(text.size() * 3);
    appendPercentEncoded(out, text, keep);
    return out;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string percentDecoded(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsBlank) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // "%4a" gives 4 * 16 + 10 = 74, which is "J". The skip that follows passes both
            // digits, so that a decoded "%" is not read again: "%2541" gives "%41".
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string hexText(const void* bytes, std::size_t size, bool upperCase) {
    const char* digits = upperCase ? kUpperHex : kLowerHex;
    const auto* b = static_cast<const unsigned char*>(bytes);
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[b[i] >> 4];
        out[2 * i + 1] = digits[b[i] & 0x0F];
    }
    return out;
}

std::string urlWithPath(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // Two empty parts still give "/".
    std::string url;
    url.reserve(base.size() + 1 + path.size());
    url.append(base);
    url.push_back('/');
    url.append(path);
    return url;
}

}  // namespace orv
