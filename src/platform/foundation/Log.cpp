#include "platform/foundation/Log.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Value.h"

namespace orv {
namespace {

// Keys whose values never reach the log. A key also counts when it ends in one of these after
// an underscore or a lower-to-upper case step ("access_token", "consumerSecret"), so that new
// parameter names of the same kind are covered without a list edit.
constexpr std::array<std::string_view, 13> kSecretKeys = {
    "password",  "passwd", "pwd",       "oauth_token",     "oauth_token_secret",
    "token",     "secret", "consumer_secret", "oauth_signature", "signature",
    "sign",      "x_auth_password", "keychain_token"};

constexpr std::string_view kMask = "***";

bool isKeyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isSecretKey(std::string_view key) {
    const std::string low = asciiLowercase(key);
    for (std::string_view secret : kSecretKeys) {
        if (low == secret) return true;
        if (low.size() <= secret.size()) continue;
        size_t at = low.size() - secret.size();
        if (std::string_view(low).substr(at) != secret) continue;
        char before = key[at - 1];
        bool caseStep = std::isupper(static_cast<unsigned char>(key[at])) &&
                        !std::isupper(static_cast<unsigned char>(before));
        if (before == '_' || caseStep) return true;
    }
    return false;
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view what) {
    if (text.size() - at < what.size()) return false;
    return caseInsensitiveEquals(text.substr(at, what.size()), what);
}

size_t skipBlanks(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

enum class Separator { None, Equals, Colon, EncodedEquals };

// The value that follows a secret key: [begin, end) is replaced by the mask, `resume` is where
// scanning goes on. An empty range means there is nothing to hide (a nested object, say).
struct ValueSpan {
    size_t begin = 0;
    size_t end = 0;
    size_t resume = 0;
};

ValueSpan findValue(std::string_view text, size_t at, Separator sep) {
    ValueSpan span;
    // A JSON text logged inside another JSON text has its quotes escaped: \"v\".
    if (text.compare(at, 2, "\\\"") == 0) {
        size_t close = text.find("\\\"", at + 2);
        if (close == std::string_view::npos) close = text.size();
        span = {at + 2, close, std::min(close + 2, text.size())};
        return span;
    }
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        char quote = text[at];
        size_t i = at + 1;
        while (i < text.size() && text[i] != quote) i += (text[i] == '\\') ? 2 : 1;
        size_t close = std::min(i, text.size());
        span = {at + 1, close, std::min(close + 1, text.size())};
        return span;
    }
    size_t i = at;
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '&' || c == ',' || c == ';' ||
            c == '"' || c == '\'' || c == '}' || c == ']' || c == ')' || c == '{' || c == '[' ||
            c == '<' || c == '>' || c == '\\')
            break;
        // In an OAuth base text the pairs are joined by an encoded "&"; in a plain query an
        // encoded "&" is part of the value and must stay hidden with it.
        if (sep == Separator::EncodedEquals && startsWithNoCase(text, i, "%26")) break;
        ++i;
    }
    span = {at, i, i};
    return span;
}

}  // namespace

std::string redactSecrets(const std::string& input) {
    std::string_view text(input);
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;  // text[0, copied) is already in `out`
    size_t i = 0;
    while (i < text.size()) {
        if (!isKeyChar(text[i])) {
            // A percent escape ("%26", "%3D") separates keys in encoded text; its hex digits
            // must not start a key of their own ("%26password" is the key "password").
            bool escape = text[i] == '%' && i + 2 < text.size() &&
                          std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                          std::isxdigit(static_cast<unsigned char>(text[i + 2]));
            i += escape ? 3 : 1;
            continue;
        }
        size_t keyBegin = i;
        while (i < text.size() && isKeyChar(text[i])) ++i;
        std::string_view key = text.substr(keyBegin, i - keyBegin);
        if (!isSecretKey(key)) continue;

        size_t at = i;
        // The closing quote of a JSON key, plain or escaped.
        if (text.compare(at, 2, "\\\"") == 0) at += 2;
        else if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;
        at = skipBlanks(text, at);
        Separator sep = Separator::None;
        if (at < text.size() && text[at] == '=') {
            sep = Separator::Equals;
            ++at;
        } else if (at < text.size() && text[at] == ':') {
            sep = Separator::Colon;
            ++at;
        } else if (startsWithNoCase(text, at, "%3D")) {
            sep = Separator::EncodedEquals;
            at += 3;
        }
        if (sep == Separator::None) continue;
        if (sep != Separator::EncodedEquals) at = skipBlanks(text, at);

        ValueSpan span = findValue(text, at, sep);
        if (span.end > span.begin) {
            out.append(text.substr(copied, span.begin - copied));
            out.append(kMask);
            copied = span.end;
        }
        i = std::max(span.resume, i);
    }
    out.append(text.substr(copied));
    return out;
}

namespace {

std::atomic<int> gLevel{static_cast<int>(LogLevel::Info)};
std::once_flag gLevelFromEnvironment;

void readLevelFromEnvironment() {
    std::call_once(gLevelFromEnvironment, [] {
        const char* env = std::getenv("ORVIANTA_LOG");
        if (!env) return;
        const std::string value = asciiLowercase(env);
        if (value == "debug") gLevel = static_cast<int>(LogLevel::Debug);
        else if (value == "info") gLevel = static_cast<int>(LogLevel::Info);
        else if (value == "warning" || value == "warn") gLevel = static_cast<int>(LogLevel::Warning);
        else if (value == "error") gLevel = static_cast<int>(LogLevel::Error);
    });
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
    }
    return "INFO";
}

// One lock serialises sink calls (so a capturing sink needs no lock of its own) and sink
// changes. It is recursive so that a sink which itself logs does not deadlock.
std::recursive_mutex& sinkMutex() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

LogSink& currentSink() {
    static auto* sink = new LogSink;
    return *sink;
}

// Appends an escape: its prefix ("\\x", "\\u") and the value in hex digits, two a byte.
void appendEscape(std::string& out, const char* prefix, char32_t value, size_t bytes) {
    unsigned char digits[4];
    for (size_t k = 0; k < bytes; ++k) digits[k] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - k)));
    out += prefix;
    out += hexText(digits, bytes);
}

// The marks that change the order or the lines in which a terminal shows the text after them
// (a link's "\u202e" would show "gnp.exe" as "exe.png"): the embeddings, overrides and
// isolates of bidirectional text, the two direction marks, and the line and paragraph
// separators.
bool reordersWhatFollows(char32_t cp) {
    return cp == 0x200e || cp == 0x200f || (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string boundedLine(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 32);
    std::string piece;
    size_t i = 0;
    while (i < text.size()) {
        piece.clear();
        char32_t cp = 0;
        size_t n = utf8Sequence(text, i, &cp);
        if (n == 0) {
            appendEscape(piece, "\\x", static_cast<unsigned char>(text[i]), 1);
            n = 1;
        } else if (cp == '\n') {
            piece = "\\n";
        } else if (cp == '\r') {
            piece = "\\r";
        } else if (cp == '\t') {
            piece = "\\t";
        } else if (cp < 0x20 || cp == 0x7f) {
            appendEscape(piece, "\\x", cp, 1);
        } else if ((cp >= 0x80 && cp <= 0x9f) || reordersWhatFollows(cp)) {
            appendEscape(piece, "\\u", cp, 2);
        } else {
            piece.assign(text.substr(i, n));
        }
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
        i += n;
    }
    if (i < text.size()) out += " ... [" + std::to_string(text.size() - i) + " more bytes cut]";
    return out;
}

namespace {

void writeToStandardError(const std::string& line) {
    std::string withNewline = line + "\n";
    const char* p = withNewline.data();
    size_t left = withNewline.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

void setLogLevel(LogLevel level) {
    readLevelFromEnvironment();  // so that a later first log does not undo this choice
    gLevel = static_cast<int>(level);
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}

void log(LogLevel level, const std::string& tag, const std::string& message) {
    readLevelFromEnvironment();
    if (static_cast<int>(level) < gLevel.load(std::memory_order_relaxed)) return;
    // Redacted whole before the cut, so that no secret is cut to a part that shows.
    const std::string line = boundedLine(redactSecrets(std::string(levelName(level)) + " [" + tag + "] " + message));
    std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    if (currentSink()) currentSink()(level, tag, line);
    else writeToStandardError(line);
}

}  // namespace orv
