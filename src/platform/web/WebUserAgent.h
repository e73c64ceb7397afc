#pragma once
// The user agent a web view gives the engine, from the one the SDK registers ("UserAgent" of
// the user defaults). The engine takes only a header value of the HTTP grammar (products
// "name/version" and "(comments)", separated by blanks, a product first, ASCII only) and
// silently keeps its own agent otherwise, so pages would never see the SDK's fields.
//
// Thread-safety: pure functions, any thread.
#include <string>
#include <string_view>

namespace orv {

// `registered` made valid, keeping its products in order: bytes a product's name or version
// may not hold (non-ASCII, separators, a second "/") are percent-encoded, a product without a
// version keeps its name, non-ASCII bytes of comments are percent-encoded and an unclosed
// comment is closed, comments before the first product are dropped and blanks between parts
// are single. The SDK's agent ends with the web view's own agent after a blank; where that
// part is missing (the registered text ends with a blank) `engineAgent` fills it. "" when
// nothing valid is left (the engine keeps its own agent).
std::string webUserAgent(std::string_view registered, std::string_view engineAgent);

}  // namespace orv
