/*
 * Typed reads of one member of a JSON object, done in two steps: look the key up without changing
 * the dictionary, then hand the value to a foundation reading that may decline it. A missing key,
 * a dictionary that is no object and a declined value all end alike, in the default or in nothing.
 * The number and boolean reads share one template, and the text reads build on cStringForKey().
 */
#include "sdk/utils/ConcreteKV.h"

#include "platform/foundation/JsonValue.h"

#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

// The pointer refers into `dictionary`, so it holds only until that object is changed or
// destroyed. A key that holds a JSON null still gives a non-null pointer.
const orv::Json* member(const orv::Json& dictionary, std::string_view key) {
    if (!dictionary.is_object()) return nullptr;
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &*it;
}

template <class T>
T readingOr(const orv::Json& dictionary, std::string_view key, std::optional<T> (*reading)(const orv::Json&),
            T fallback) {
    const orv::Json* value = member(dictionary, key);
    return value ? reading(*value).value_or(fallback) : fallback;
}

}  // namespace

std::string stringValueForKey(const orv::Json& dictionary, std::string_view key) {
    return cStringForKey(dictionary, key).value_or("");
}

bool hasValueForKey(const orv::Json& dictionary, std::string_view key) { return member(dictionary, key) != nullptr; }

int32_t intValueForKey(const orv::Json& dictionary, std::string_view key) {
    return readingOr(dictionary, key, &orv::intReading, 0);
}

bool boolValueForKey(const orv::Json& dictionary, std::string_view key) {
    return readingOr(dictionary, key, &orv::boolReading, false);
}

// Goes through the same 32-bit reading as intValueForKey(), so a stored 5000000000 cannot come
// back whole; longLongValueForKey() has the room for it.
int32_t longValueForKey(const orv::Json& dictionary, std::string_view key) {
    return readingOr(dictionary, key, &orv::intReading, 0);
}

int64_t longLongValueForKey(const orv::Json& dictionary, std::string_view key) {
    // T is named because the literal 0 would deduce int and clash with the 64-bit type of the
    // reading.
    return readingOr<int64_t>(dictionary, key, &orv::longLongReading, 0);
}

double doubleValueForKey(const orv::Json& dictionary, std::string_view key) {
    return readingOr(dictionary, key, &orv::doubleReading, 0.0);
}

float floatValueForKey(const orv::Json& dictionary, std::string_view key) {
    return readingOr(dictionary, key, &orv::floatReading, 0.0f);
}

orv::Rect rectValueForKey(const orv::Json& dictionary, std::string_view key) {
    const orv::Json* value = member(dictionary, key);
    return value ? orv::rectFromDictionaryRepresentation(*value).value_or(orv::Rect{}) : orv::Rect{};
}

orv::Point pointValueForKey(const orv::Json& dictionary, std::string_view key) {
    const orv::Json* value = member(dictionary, key);
    return value ? orv::pointFromDictionaryRepresentation(*value).value_or(orv::Point{}) : orv::Point{};
}

orv::Size sizeValueForKey(const orv::Json& dictionary, std::string_view key) {
    const orv::Json* value = member(dictionary, key);
    return value ? orv::sizeFromDictionaryRepresentation(*value).value_or(orv::Size{}) : orv::Size{};
}

std::optional<std::string> cStringForKey(const orv::Json& dictionary, std::string_view key) {
    const orv::Json* value = member(dictionary, key);
    return value ? orv::stringReading(*value) : std::nullopt;
}

std::optional<std::string> selectorForKey(const orv::Json& dictionary, std::string_view key) {
    auto name = cStringForKey(dictionary, key);
    // An empty text counts as no name, so a result that is present is never empty.
    if (!name || name->empty()) return std::nullopt;
    return name;
}

std::optional<std::string> urlValueForKey(const orv::Json& dictionary, std::string_view key) {
    // A missing key is decoded as "", so it gives an empty text and not nothing; hasValueForKey()
    // tells the two apart.
    return urlDecode(stringValueForKey(dictionary, key));
}

}  // namespace orv::sdk
