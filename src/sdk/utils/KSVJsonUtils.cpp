#include "sdk/utils/KSVJsonUtils.h"

#include <nlohmann/json.hpp>

namespace {

// Deep enough for any reply of the service; shallow enough that the recursive walks of a
// document (copying, writing, comparing) stay well inside a thread's stack.
constexpr int kMaxDepth = 512;

// Nesting depth of a JSON text, counted outside strings; stops early once past the limit.
bool withinDepthLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxDepth) return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

std::shared_ptr<orv::Json> parseContainer(std::string_view text) {
    if (text.empty() || !withinDepthLimit(text)) return nullptr;
    auto parsed = std::make_shared<orv::Json>(orv::Json::parse(text, nullptr, /*allow_exceptions=*/false));
    if (parsed->is_discarded() || !(parsed->is_object() || parsed->is_array())) return nullptr;
    return parsed;
}

std::string_view asText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string compactText(const orv::Json& object) {
    return object.dump(-1, ' ', /*ensure_ascii=*/false, orv::Json::error_handler_t::replace);
}

}  // namespace

std::shared_ptr<orv::Json> KSVJsonUtils::mutableParseJsonData(std::span<const uint8_t> bytes) {
    return parseContainer(asText(bytes));
}

std::shared_ptr<orv::Json> KSVJsonUtils::mutableParseJsonData(std::string_view bytes) {
    return parseContainer(bytes);
}

std::shared_ptr<orv::Json> KSVJsonUtils::mutableParseJsonString(std::string_view text) {
    return parseContainer(text);
}

std::shared_ptr<const orv::Json> KSVJsonUtils::parseJsonData(std::span<const uint8_t> bytes) {
    return parseContainer(asText(bytes));
}

std::shared_ptr<const orv::Json> KSVJsonUtils::parseJsonData(std::string_view bytes) {
    return parseContainer(bytes);
}

std::shared_ptr<const orv::Json> KSVJsonUtils::parseJsonString(std::string_view text) {
    return parseContainer(text);
}

std::vector<uint8_t> KSVJsonUtils::dataEncodingJsonObject(const orv::Json& object) {
    if (object.is_null()) return {};
    std::string text = compactText(object);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<std::string> KSVJsonUtils::stringEncodingJsonObject(const orv::Json& object) {
    if (object.is_null()) return std::nullopt;
    return compactText(object);
}

std::shared_ptr<const orv::Json> jsonObject(std::string_view text) { return KSVJsonUtils::parseJsonString(text); }

std::shared_ptr<orv::Json> jsonMutableObject(std::string_view text) {
    return KSVJsonUtils::mutableParseJsonString(text);
}
