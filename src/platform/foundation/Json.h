#pragma once
// The one JSON value type of the system: objects keep their insertion order, so the text
// written from the same dictionary is the same in every run and every process.
//
// Every JSON text that comes from outside the process (service replies, stored caches and
// records, settings, command input) is read through parseJsonContainer(). It refuses documents
// nested deeper than kMaxNestingDepth before building anything: copying, writing, comparing
// and freeing a value walk it recursively, and a reply nested 100,000 levels deep would
// otherwise overflow the stack of whichever thread touches it first. The property-list reader
// and writer keep the same limit, so whatever was read from JSON can be stored and read back.
//
// Thread-safety: any thread.
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace orv {
using Json = nlohmann::ordered_json;

// Containers (objects and arrays) nested inside one another, the outermost counting as 1.
inline constexpr int kMaxNestingDepth = 512;

// The object or array of a JSON text; null for a text that is not a JSON document, whose top
// level is not an object or an array, whose texts are not valid UTF-8, or that is nested
// deeper than kMaxNestingDepth. Never throws.
std::shared_ptr<Json> parseJsonContainer(std::string_view text);

// The container depth of a value ("[[1]]" is 2, a scalar 0), counted without recursion and
// stopping once past `limit` (then limit + 1).
int nestingDepth(const Json& value, int limit = kMaxNestingDepth);

}  // namespace orv
