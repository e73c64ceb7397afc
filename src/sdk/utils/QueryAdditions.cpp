/*
 * Turns query texts into JSON objects and JSON objects back into query texts. Parsing cuts the
 * text at each "&" and hands the pairs to one QueryParameterSetter, which keeps them in first-seen
 * order; building walks the object in that same order. The decoding and raw variants differ only
 * in the flag they pass on.
 */
#include "sdk/utils/QueryAdditions.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Value.h"
#include "sdk/utils/EnDeCoding.h"

namespace orv::sdk {

QueryParameterSetter::QueryParameterSetter(orv::Json& object) : object_(object) {}

// Only keys set through this setter are known, because positions_ starts empty. It holds indexes
// rather than pointers, so growth of the pairs does no harm, but removing a pair from the object
// in between would shift them.
void QueryParameterSetter::set(std::string_view key, std::string value) {
    // The object's pairs in their order, appended to without the object's search for the key.
    auto& pairs = static_cast<orv::Json::object_t::Container&>(object_.get_ref<orv::Json::object_t&>());
    if (auto at = positions_.find(std::string(key)); at != positions_.end()) {
        pairs[at->second].second = std::move(value);
        return;
    }
    // The size before the append is the index the new pair is about to get, so this must come
    // first.
    positions_.emplace(std::string(key), pairs.size());
    pairs.emplace_back(std::string(key), std::move(value));
}

orv::Json parseDicFromUrlQueryStr(std::string_view query, bool withDecoding) {
    if (query.empty()) return nullptr;
    orv::Json parameters = orv::Json::object();
    QueryParameterSetter setter(parameters);
    for (;;) {
        std::size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        // Split at the first "=" only: values such as Base64 texts or nested queries carry
        // their own "=" and must arrive whole.
        std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string_view value = piece.substr(eq + 1);
            std::optional<std::string> text = withDecoding ? urlDecode(value) : std::string(value);
            // A value that fails to decode leaves an earlier pair with the same key in place.
            if (text) setter.set(piece.substr(0, eq), std::move(*text));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return parameters;
}

orv::Json decodedParametersForQuery(std::string_view query) { return parseDicFromUrlQueryStr(query, true); }

orv::Json rawDicParametersForQueryParameters(std::string_view query) {
    return parseDicFromUrlQueryStr(query, false);
}

std::string buildUrlQueryStrFromDic(const orv::Json& dic, bool valueHasBeenEncoded) {
    if (!dic.is_object()) return "";
    std::string query;
    for (const auto& [key, value] : dic.items()) {
        auto text = stringValueOfObj(value);
        // Parsing keeps "a=" as an empty text, but building drops it: "a=&b=1" comes back as
        // "b=1".
        if (key.empty() || !text || text->empty()) continue;
        query += key;
        query += '=';
        query += valueHasBeenEncoded ? *text : urlEncode(*text);
        query += '&';
    }
    // Each written pair ends in "&", so the last one is cut; with no pair written there is nothing
    // to cut.
    if (!query.empty()) query.pop_back();
    return query;
}

std::string queryStringForDicParameters(const orv::Json& dic) { return buildUrlQueryStrFromDic(dic, true); }

std::string queryStringForRawDicParameters(const orv::Json& dic) { return buildUrlQueryStrFromDic(dic, false); }

std::optional<std::string> stringValueOfObj(const orv::Json& value) { return orv::stringReading(value); }

}  // namespace orv::sdk
