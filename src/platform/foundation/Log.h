#pragma once
// Diagnostic log with component tags ("KSVSDK", "KSVClick", ...). Every line passes through
// redaction first: values of passwords, tokens, secrets and signatures never reach the log.
// Then it is made one bounded line, whatever text a caller put in it (a URL, a file's bytes):
// control characters (C0, DEL, C1), the marks that reorder what a terminal shows of the rest of
// the line (bidirectional embeddings, overrides, isolates and marks; the line and paragraph
// separators) and bytes that are no UTF-8 are written as escapes ("\n", "\r", "\t", "\x1b",
// "\u0085", "\u202e", "\xff"), and a line longer than
// kLogLineMaxBytes is cut at a character with a mark saying how many bytes were left out
// ("... [10485012 more bytes cut]"). Redaction sees the whole line, so a cut never shows
// part of a secret.
// Thread-safety: any thread.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orv {

// The most bytes of a line that reach the sink, escapes included, before its cut mark.
inline constexpr std::size_t kLogLineMaxBytes = 4096;

// `text` made one line as the log writes it (escaped as above, cut at `maxBytes` with the mark),
// without redaction: for a program's own output of text it did not write, such as a command
// echoed back.
std::string boundedLine(std::string_view text, std::size_t maxBytes = kLogLineMaxBytes);

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

void log(LogLevel level, const std::string& tag, const std::string& message);
inline void logDebug(const std::string& tag, const std::string& m) { log(LogLevel::Debug, tag, m); }
inline void logInfo(const std::string& tag, const std::string& m) { log(LogLevel::Info, tag, m); }
inline void logWarning(const std::string& tag, const std::string& m) { log(LogLevel::Warning, tag, m); }
inline void logError(const std::string& tag, const std::string& m) { log(LogLevel::Error, tag, m); }

// Replaces the values of secret-looking keys (password, passwd, pwd, token, secret,
// signature, oauth_signature, ...) in "k=v", "k: v", "\"k\":\"v\"" forms with "***".
std::string redactSecrets(const std::string& text);

// Lines below this level are dropped (default Info; ORVIANTA_LOG=debug lowers it).
void setLogLevel(LogLevel level);

// Where lines go (default: standard error). The sink gets the redacted, escaped, bounded line. Tests install a
// sink to capture what was logged; passing an empty function restores the default.
using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& line)>;
void setLogSink(LogSink sink);

}  // namespace orv
