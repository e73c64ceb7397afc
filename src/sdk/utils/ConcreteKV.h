#pragma once
// NSDictionary(ConcreteKV): typed reads on a JSON object, with the same conversion rules as
// KSVJson. A value that is not an object reads as an empty dictionary (every read gives its
// default).
//
// Thread-safety: any thread, as long as no thread changes the dictionary meanwhile.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/Value.h"

namespace orv::sdk {

// A text as it is, a number or boolean as its text reading, else "".
std::string stringValueForKey(const orv::Json& dictionary, std::string_view key);
// True when a value is present (a JSON null counts).
bool hasValueForKey(const orv::Json& dictionary, std::string_view key);
// The value's reading when it offers one (numbers, booleans, texts), else 0 / false.
int32_t intValueForKey(const orv::Json& dictionary, std::string_view key);
bool boolValueForKey(const orv::Json& dictionary, std::string_view key);
int32_t longValueForKey(const orv::Json& dictionary, std::string_view key);  // the phone's 32-bit long
int64_t longLongValueForKey(const orv::Json& dictionary, std::string_view key);
double doubleValueForKey(const orv::Json& dictionary, std::string_view key);
float floatValueForKey(const orv::Json& dictionary, std::string_view key);
// The geometry in a nested dictionary {"X","Y","Width","Height"}; zero when the value is
// missing, not an object, or lacks a numeric member.
orv::Rect rectValueForKey(const orv::Json& dictionary, std::string_view key);
orv::Point pointValueForKey(const orv::Json& dictionary, std::string_view key);
orv::Size sizeValueForKey(const orv::Json& dictionary, std::string_view key);
// The value's text reading; nothing when it has none.
std::optional<std::string> cStringForKey(const orv::Json& dictionary, std::string_view key);
// The operation name stored under the key (cStringForKey); nothing when there is no name.
std::optional<std::string> selectorForKey(const orv::Json& dictionary, std::string_view key);
// stringValueForKey() with URL escapes undone; nothing when they are not valid UTF-8.
std::optional<std::string> urlValueForKey(const orv::Json& dictionary, std::string_view key);

}  // namespace orv::sdk
