/*
 * Cleans a URL text, then sorts it into one of three outcomes: relative, a valid scheme in lower
 * case, or neither, with the scheme left empty in all but the second.
 */
#include "platform/foundation/UrlText.h"

namespace orv {

namespace {

bool isSchemeStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isSchemeByte(unsigned char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

unsigned char lowered(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

UrlText readUrlText(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    UrlText out;
    out.text.reserve(end - begin);
    for (size_t i = begin; i < end; ++i)
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out.text.push_back(text[i]);

    // The first delimiter decides: "a/b:c" stops at "/" and is relative, as is an empty text.
    const size_t stop = out.text.find_first_of(":/?#");
    if (stop == std::string::npos || out.text[stop] != ':') {
        out.relative = true;
        return out;
    }
    if (stop == 0 || !isSchemeStart(static_cast<unsigned char>(out.text[0]))) return out;
    for (size_t i = 0; i < stop; ++i)
        if (!isSchemeByte(static_cast<unsigned char>(out.text[i]))) return out;
    // Lowered only after every byte has passed, so a refused text keeps its case; "Ht+1:X" becomes
    // "ht+1:X".
    for (size_t i = 0; i < stop; ++i)
        out.text[i] = static_cast<char>(lowered(static_cast<unsigned char>(out.text[i])));
    out.scheme = out.text.substr(0, stop);
    return out;
}

}  // namespace orv
