#pragma once
// Small text helpers that every layer needs: trimming, percent-encoding with a caller's set of
// bytes kept as they are (and back), bytes written as hex digits, and a URL path joined to its
// host. One home, so that two copies never drift apart in what they strip or keep.
//
// Thread-safety: any thread (pure functions).
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// ASCII white space as the C locale's isspace() sees it.
inline constexpr std::string_view kAsciiWhitespace = " \t\n\r\v\f";

// `text` without the characters of `blanks` at either end. A view into `text`: keep what it
// views alive.
std::string_view trimmed(std::string_view text, std::string_view blanks = kAsciiWhitespace);

// RFC 3986's unreserved bytes: ASCII letters and digits and "-._~".
bool isUrlUnreserved(unsigned char c);

// Which bytes percent-encoding leaves as they are; every other byte becomes "%XX".
using PercentKeep = bool (*)(unsigned char);

// Appends `text` to `out` with every byte `keep` refuses written as "%XX" (upper-case hex).
void appendPercentEncoded(std::string& out, std::string_view text, PercentKeep keep);
std::string percentEncoded(std::string_view text, PercentKeep keep);

// "%XX" escapes turned back into their bytes ("+" into a blank when asked, as forms write it);
// a "%" without two hex digits after it stays as it is. The bytes may be of any encoding.
std::string percentDecoded(std::string_view text, bool plusIsBlank = false);

// Appends `text` to `out` as XML character data or an attribute value: "&", "<", ">", the
// quotes and the apostrophe written as entities.
void appendXmlEscaped(std::string& out, std::string_view text);

// The bytes as two hex digits each, lower-case unless asked otherwise.
std::string hexText(const void* bytes, std::size_t size, bool upperCase = false);

// `base` and `path` joined by exactly one "/", whatever slashes `base` ends with and `path`
// starts with ("http://h:1/" and "/nb/x.php" make "http://h:1/nb/x.php").
std::string urlWithPath(std::string_view base, std::string_view path);

}  // namespace orv
