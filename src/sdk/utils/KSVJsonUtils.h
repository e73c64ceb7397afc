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
#include <cstddef>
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

    // The ids of the first `bound` entries of the list under `listKey` of a JSON object's text,
    // read without building the document (a kept list of thousands costs its ids, not its
    // tree): each entry's `idKey` value as a text reads it (orv::stringReading: a number as its
    // digits), "" for an entry that is no object or has none; of a key given twice, the last.
    // Empty when the document is no object or its list no array; nothing when the text is no
    // document that the parses above take.
    static std::optional<std::vector<std::string>> listEntryIdsOfJsonText(std::string_view text,
                                                                          std::string_view listKey,
                                                                          std::string_view idKey, size_t bound);
};

// NSString(Json): jsonObject = KSVJsonUtils::parseJsonString, jsonMutableObject =
// KSVJsonUtils::mutableParseJsonString.
std::shared_ptr<const orv::Json> jsonObject(std::string_view text);
std::shared_ptr<orv::Json> jsonMutableObject(std::string_view text);

}  // namespace orv::sdk
