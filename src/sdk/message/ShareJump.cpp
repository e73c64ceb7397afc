/*
 * Reads jump parameters out of share text made of key=value pieces joined by '&'. One function
 * finds just the type, the other collects the pairs into a JSON object; both treat "share_type" as
 * "type" and skip pieces without exactly one '='.
 */
#include "sdk/message/ShareJump.h"

#include "platform/foundation/JsonValue.h"
#include <vector>

#include "sdk/utils/EnDeCoding.h"
#include "sdk/utils/QueryAdditions.h"

namespace orv::sdk {

namespace {

// Splits as the platform does: n separators give n + 1 parts, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // The parts are views into text, so they must not outlive it.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool isTypeKey(std::string_view key) { return key == "type" || key == "share_type"; }

}  // namespace

std::string shareJumpQueryType(std::string_view text) {
    if (text.empty()) return "";
    auto halves = split(text, '?');
    std::string_view query = halves.size() == 2 ? halves[1] : text;
    for (auto piece : split(query, '&')) {
        auto pair = split(piece, '=');
        // The first non-empty type wins and is returned without unescaping.
        if (pair.size() == 2 && isTypeKey(pair[0]) && !pair[1].empty()) return std::string(pair[1]);
    }
    return "";
}

orv::Json shareJumpQueryParams(std::string_view text) {
    orv::Json params = orv::Json::object();
    if (text.empty()) return params;
    QueryParameterSetter setter(params);
    // No '?' is handled here, so "b?type=3" would give the key "b?type".
    for (auto piece : split(text, '&')) {
        auto pair = split(piece, '=');
        if (pair.size() != 2) continue;
        // A value that does not unescape to valid text is kept as it came.
        setter.set(isTypeKey(pair[0]) ? std::string_view("type") : pair[0],
                   urlDecode(pair[1]).value_or(std::string(pair[1])));
    }
    return params;
}

}  // namespace orv::sdk
