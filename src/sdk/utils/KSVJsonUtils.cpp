#include "sdk/utils/KSVJsonUtils.h"

#include "platform/foundation/JsonValue.h"

namespace orv::sdk {

namespace {

// The platform's reader, with its nesting limit: every parse of this module goes through it.
std::shared_ptr<orv::Json> parseContainer(std::string_view text) { return orv::parseJsonContainer(text); }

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

}  // namespace orv::sdk
