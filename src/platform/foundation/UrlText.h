#pragma once
// A URL text read as the web engine and the system read it before they look at its scheme:
// ASCII tabs and line breaks dropped wherever they are, control characters and spaces at
// either end trimmed, and the scheme (case-insensitive) put in lower case. Whoever judges a
// URL by its scheme judges this reading and hands on its text, so that what was judged is what
// opens (" FILE:///x" is a file: URL, not a relative text to put "http://" before).
//
// Thread-safety: any thread (pure functions).
#include <string>
#include <string_view>

namespace orv {

struct UrlText {
    // The cleaned text, its scheme in lower case.
    std::string text;
    // The scheme in lower case; "" when the text has none or an unreadable one.
    std::string scheme;
    // No scheme at all: no ":" before the first "/", "?" or "#" (a host and path such as
    // "m.orvianta.com/i/1.html"). A text whose ":" follows something that is not a scheme
    // ("a b:c", ":x") is neither relative nor has a scheme.
    bool relative = false;
};

UrlText readUrlText(std::string_view text);

}  // namespace orv
