#pragma once
// NSURL(QueryAdditions): parsing and building query texts. Parameter dictionaries are JSON
// objects in insertion order: a built query lists its pairs in the dictionary's order.
//
// Thread-safety: any thread.
#include <optional>
#include <string>
#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/Json.h"

namespace orv::sdk {

// The pairs of "k1=v1&k2=v2" as an object of texts; null (nothing) for an empty text.
// Each piece is split at its first "=": the key is the text before it, never unescaped; the
// value is all the text after it ("u=a=b" gives u -> "a=b"), unescaped with urlDecode() when
// asked. Pieces without "=" are skipped, and so are pairs whose value does not decode to valid
// UTF-8. A later pair with the same key replaces an earlier one.
orv::Json parseDicFromUrlQueryStr(std::string_view query, bool withDecoding);
orv::Json decodedParametersForQuery(std::string_view query);          // with decoding
orv::Json rawDicParametersForQueryParameters(std::string_view query);  // without decoding

// Sets the pairs of an object read from a query at a constant cost a pair: a new key is
// appended, a repeated key's value replaced in its first place, as the object's own setting
// does by walking its pairs (which would make a long query cost its square).
class QueryParameterSetter {
public:
    // `object` must be a JSON object and outlive the setter.
    explicit QueryParameterSetter(orv::Json& object);
    void set(std::string_view key, std::string value);

private:
    orv::Json& object_;
    std::unordered_map<std::string, std::size_t> positions_;
};

// "k1=v1&k2=v2" (no leading "?") from the dictionary's pairs in order; "" when the value is not
// an object. Keys and values are taken as texts (stringValueOfObj); a pair whose key or value
// is missing or empty is skipped. Values are escaped with urlEncode() unless already escaped;
// keys never are.
std::string buildUrlQueryStrFromDic(const orv::Json& dic, bool valueHasBeenEncoded);
std::string queryStringForDicParameters(const orv::Json& dic);     // values already escaped
std::string queryStringForRawDicParameters(const orv::Json& dic);  // values escaped here

// The value when it is a text, its text reading when it offers one, else nothing.
std::optional<std::string> stringValueOfObj(const orv::Json& value);

}  // namespace orv::sdk
