#pragma once
// Parsing and writing JSON text: KSVJsonUtils (class operations) and the text extension
// NSString(Json) as the free functions jsonObject() / jsonMutableObject().
//
// Parsing accepts only a document whose top level is an object or an array, with valid UTF-8
// texts, nested at most orv::kMaxNestingDepth levels (deeper documents are refused rather than
// risking the stack; orv::parseJsonContainer); anything else gives nothing, never an exception. Results come in a shared pointer so
// that KSVJson can wrap them without a copy: mutable parses give std::shared_ptr<orv::Json>,
// the others a read-only std::shared_ptr<const orv::Json>.
//
// Writing is compact (no blanks), objects in their insertion order, so the same dictionary
// gives the same text in every run and every process (data identifiers and cache keys rely on
// it). Non-ASCII text is written as UTF-8, not escaped. A text holding bytes that are not
// valid UTF-8 is written with U+FFFD in their place rather than failing.
//
// Thread-safety: any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

namespace orv::sdk {

class KSVJsonUtils {
public:
    static std::shared_ptr<orv::Json> mutableParseJsonData(std::span<const uint8_t> bytes);
    static std::shared_ptr<orv::Json> mutableParseJsonData(std::string_view bytes);
    static std::shared_ptr<orv::Json> mutableParseJsonString(std::string_view text);
    static std::shared_ptr<const orv::Json> parseJsonData(std::span<const uint8_t> bytes);
    static std::shared_ptr<const orv::Json> parseJsonData(std::string_view bytes);
    static std::shared_ptr<const orv::Json> parseJsonString(std::string_view text);

    // Compact JSON bytes of the value; empty for null (nothing).
    static std::vector<uint8_t> dataEncodingJsonObject(const orv::Json& object);
    // Compact JSON text of the value; nothing for null (nothing).
    static std::optional<std::string> stringEncodingJsonObject(const orv::Json& object);
};

// NSString(Json): jsonObject = KSVJsonUtils::parseJsonString, jsonMutableObject =
// KSVJsonUtils::mutableParseJsonString.
std::shared_ptr<const orv::Json> jsonObject(std::string_view text);
std::shared_ptr<orv::Json> jsonMutableObject(std::string_view text);

}  // namespace orv::sdk
