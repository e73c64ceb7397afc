/*
 * Turns a registered agent text into a valid header value in one pass from left to right.
 * webUserAgent() cuts the text into comments and products, has comment() or product() clean each
 * one, and joins what is left with single blanks. The helpers keep no state between calls; the
 * read position is passed by reference, so a comment is consumed whole, nested parentheses
 * included.
 */
#include "platform/web/WebUserAgent.h"

#include <vector>

#include "platform/foundation/TextUtils.h"

namespace orv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A token character of the HTTP grammar.
bool isTokenChar(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
        // A percent sign counts as a token character, so an escape already in the text, such as
        // %20, passes through and is not encoded twice.
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~':
            return true;
        default:
            return false;
    }
}

void appendEscaped(std::string& out, unsigned char c) {
    const char byte = static_cast<char>(c);
    orv::appendPercentEncoded(out, std::string_view(&byte, 1), [](unsigned char) { return false; });
}

std::string token(std::string_view text) { return orv::percentEncoded(text, isTokenChar); }

// "name/version", "name" alone when the version is empty; "" when the name is.
std::string product(std::string_view text) {
    // Only the first slash separates: "App/1.0/b" gives the name "App" and the version "1.0/b",
    // whose own slash token() then encodes.
    const size_t slash = text.find('/');
    const std::string name = token(text.substr(0, slash));
    if (name.empty()) return "";
    if (slash == std::string_view::npos || slash + 1 == text.size()) return name;
    return name + "/" + token(text.substr(slash + 1));
}

// The comment opening at text[at] ("("), up to its matching ")" or the end; `at` moves past it.
std::string comment(std::string_view text, size_t& at) {
    std::string out = "(";
    int depth = 1;
    ++at;
    while (at < text.size() && depth > 0) {
        const unsigned char c = static_cast<unsigned char>(text[at++]);
        if (c == '(') {
            ++depth;
            out += '(';
        } else if (c == ')') {
            --depth;
            out += ')';
        } else if (c == '\\' && at < text.size() && static_cast<unsigned char>(text[at]) >= 0x20 &&
                   static_cast<unsigned char>(text[at]) < 0x7F) {
            out += '\\';
            out += text[at++];
        } else if (c == '\t' || (c >= 0x20 && c < 0x7F && c != '\\')) {
            out += char(c);
        } else if (c == '\r' || c == '\n') {
            out += ' ';
        } else {
            // A backslash with no printable character after it ends here too: left bare, it would
            // escape the closing parenthesis.
            appendEscaped(out, c);
        }
    }
    // The depth is 0 when the comment closed itself; "(a (b" ends at depth 2 and gets "))".
    out.append(size_t(depth), ')');
    return out;
}

}  // namespace

std::string webUserAgent(std::string_view registered, std::string_view engineAgent) {
    std::vector<std::string> parts;
    bool seenProduct = false;
    size_t at = 0;
    while (at < registered.size()) {
        if (isBlank(registered[at])) {
            ++at;
            continue;
        }
        if (registered[at] == '(') {
            std::string c = comment(registered, at);
            // A comment that is dropped has still been read, so `at` is already past it.
            if (seenProduct) parts.push_back(std::move(c));
            continue;
        }
        const size_t start = at;
        while (at < registered.size() && !isBlank(registered[at]) && registered[at] != '(') ++at;
        std::string p = product(registered.substr(start, at - start));
        // Text such as "/2.0" has no name: it is dropped and does not count as the first product.
        if (p.empty()) continue;
        seenProduct = true;
        parts.push_back(std::move(p));
    }
    if (parts.empty()) return "";
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    // back() needs a non-empty text, which the parts found above guarantee.
    if (isBlank(registered.back()) && !engineAgent.empty()) {
        // The engine's agent is the engine's own text: valid as it is.
        out += ' ';
        out += engineAgent;
    }
    return out;
}

}  // namespace orv
