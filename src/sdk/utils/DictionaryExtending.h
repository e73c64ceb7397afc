#pragma once
// NSMutableDictionary(DictionaryExtending): typed writes into a JSON object. A null value
// becomes an empty object on the first write; a value of any other kind (array, text, ...)
// is left alone.
//
// setURLStringValue() is how every request parameter is written, so parameter dictionaries
// hold their values already URL-escaped once.
//
// Thread-safety: none; the dictionary's owner serialises writes.
#include <cstdint>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/Value.h"

namespace orv::sdk {

void setIntValue(orv::Json& dictionary, int32_t value, std::string_view key);
void setBoolValue(orv::Json& dictionary, bool value, std::string_view key);
void setDoubleValue(orv::Json& dictionary, double value, std::string_view key);
// Stored so that it is written and read back as the float's own shortest text (0.1f as 0.1).
void setFloatValue(orv::Json& dictionary, float value, std::string_view key);
// Stores the whole 64-bit value; the 32-bit long readers clamp it when they read it.
void setLongValue(orv::Json& dictionary, int64_t value, std::string_view key);
void setLongLongValue(orv::Json& dictionary, int64_t value, std::string_view key);
// The geometry's dictionary form ({"X","Y","Width","Height"} as numbers).
void setRect(orv::Json& dictionary, const orv::Rect& value, std::string_view key);
void setPoint(orv::Json& dictionary, const orv::Point& value, std::string_view key);
void setSize(orv::Json& dictionary, const orv::Size& value, std::string_view key);
// A text made from the UTF-8 characters. No characters (null or "") removes the key, and so
// do bytes that are not valid UTF-8 (they make no text).
void setCString(orv::Json& dictionary, const char* cString, std::string_view key);
// The operation's name through setCString(); does nothing for an empty name.
void setSelector(orv::Json& dictionary, std::string_view selectorName, std::string_view key);
// A text stored URL-escaped (urlEncode); a number or boolean is turned into its text first;
// any other value is ignored (nothing stored, nothing removed).
void setURLStringValue(orv::Json& dictionary, const orv::Json& value, std::string_view key);

}  // namespace orv::sdk
