/*
 * Typed writes of one member of a JSON object: each turns its argument into a JSON value that ends
 * in store(), which replaces what the key held. Only setCString(), and setSelector() through it,
 * can also erase a key. No write reports whether it took effect, so a caller that must know has to
 * read the key back.
 */
#include "sdk/utils/DictionaryExtending.h"

#include "platform/foundation/JsonValue.h"


#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

namespace {

// The dictionary to write into, or null when the value is something other than an object.
orv::Json* writable(orv::Json& dictionary) {
    if (dictionary.is_null()) dictionary = orv::Json::object();
    return dictionary.is_object() ? &dictionary : nullptr;
}

void store(orv::Json& dictionary, std::string_view key, orv::Json value) {
    if (orv::Json* d = writable(dictionary)) (*d)[std::string(key)] = std::move(value);
}

// Unlike store(), this leaves a null dictionary null, since there is nothing in it to erase.
void remove(orv::Json& dictionary, std::string_view key) {
    if (dictionary.is_object()) dictionary.erase(std::string(key));
}

}  // namespace

void setIntValue(orv::Json& dictionary, int32_t value, std::string_view key) { store(dictionary, key, value); }

void setBoolValue(orv::Json& dictionary, bool value, std::string_view key) { store(dictionary, key, value); }

void setDoubleValue(orv::Json& dictionary, double value, std::string_view key) { store(dictionary, key, value); }

void setFloatValue(orv::Json& dictionary, float value, std::string_view key) {
    // Widening 0.1f gives 0.10000000149011612; going through the float's shortest text keeps
    // the value a reader of the JSON text expects.
    store(dictionary, key, orv::doubleValue(orv::numberText(value)));
}

// Kept whole: cutting a 64-bit argument to 32 bits would silently store another number.
void setLongValue(orv::Json& dictionary, int64_t value, std::string_view key) { store(dictionary, key, value); }

void setLongLongValue(orv::Json& dictionary, int64_t value, std::string_view key) { store(dictionary, key, value); }

void setRect(orv::Json& dictionary, const orv::Rect& value, std::string_view key) {
    store(dictionary, key, orv::dictionaryRepresentation(value));
}

void setPoint(orv::Json& dictionary, const orv::Point& value, std::string_view key) {
    store(dictionary, key, orv::dictionaryRepresentation(value));
}

void setSize(orv::Json& dictionary, const orv::Size& value, std::string_view key) {
    store(dictionary, key, orv::dictionaryRepresentation(value));
}

void setCString(orv::Json& dictionary, const char* cString, std::string_view key) {
    // Building a view from a null pointer is undefined, so null is turned into an empty view
    // first.
    std::string_view text = cString ? std::string_view(cString) : std::string_view();
    // Erasing keeps an old value from outliving a refused one: with {"a":"x"}, writing "" under
    // "a" leaves {}.
    if (text.empty() || !orv::isValidUtf8(text)) {
        remove(dictionary, key);
        return;
    }
    store(dictionary, key, std::string(text));
}

void setSelector(orv::Json& dictionary, std::string_view selectorName, std::string_view key) {
    // Must return before setCString(), which would erase the key for an empty name; this way the
    // earlier name stays.
    if (selectorName.empty()) return;
    // A view need not end in a zero byte, which setCString() relies on; the copy supplies it.
    std::string name(selectorName);
    setCString(dictionary, name.c_str(), key);
}

void setURLStringValue(orv::Json& dictionary, const orv::Json& value, std::string_view key) {
    auto text = orv::stringReading(value);
    if (!text) return;
    // Expects plain text: one that is escaped already would be escaped again, its "%" turning into
    // "%25".
    store(dictionary, key, urlEncode(*text));
}

}  // namespace orv::sdk
