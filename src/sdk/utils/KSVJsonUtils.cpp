#include "sdk/utils/KSVJsonUtils.h"

#include "platform/foundation/JsonValue.h"
#include "platform/foundation/Value.h"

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

// Reads the ids of a list's entries as the parser walks the text, keeping nothing else. The
// list is the value of `listKey` in the top-level object (depth 1 inside it), its entries are
// at depth 2 and an entry's fields at depth 3.
class ListEntryIds {
public:
    ListEntryIds(std::string_view listKey, std::string_view idKey, size_t bound)
        : listKey_(listKey), idKey_(idKey), bound_(bound) {}

    bool null() { return scalar([] { return orv::Json(); }); }
    bool boolean(bool value) { return scalar([value] { return orv::Json(value); }); }
    bool number_integer(int64_t value) { return scalar([value] { return orv::Json(value); }); }
    bool number_unsigned(uint64_t value) { return scalar([value] { return orv::Json(value); }); }
    bool number_float(double value, const std::string&) { return scalar([value] { return orv::Json(value); }); }
    bool string(std::string& value) { return scalar([&value] { return orv::Json(std::move(value)); }); }
    bool binary(orv::Json::binary_t&) { return false; }  // no JSON text holds one
    bool start_object(size_t) { return open(false); }
    bool start_array(size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        if (depth_ == 1 && topIsObject_ && name == listKey_)
            pending_ = Pending::List;
        else if (depth_ == 3 && inEntry_ && name == idKey_)
            pending_ = Pending::Id;
        else
            pending_ = Pending::None;
        return true;
    }
    bool parse_error(size_t, const std::string&, const orv::Json::exception&) { return false; }

    bool tookContainer() const { return depth_ == 0 && sawTop_; }
    std::vector<std::string> ids() && { return std::move(ids_); }

private:
    enum class Pending { None, List, Id };

    // A value at the current depth: `value` makes it, for the one scalar that is read (an id).
    template <class Make>
    bool scalar(Make&& value) {
        if (depth_ == 0) return false;  // the top level is an object or an array
        if (pending_ == Pending::List) {
            startList(false);
        } else if (pending_ == Pending::Id) {
            entryId_ = orv::stringReading(value()).value_or("");
        } else if (depth_ == 2 && inList_) {
            addEntry("");
        }
        pending_ = Pending::None;
        return true;
    }
    bool open(bool array) {
        if (depth_ == 0) {
            sawTop_ = true;
            topIsObject_ = !array;
        } else if (pending_ == Pending::List) {
            startList(array);
        } else if (pending_ == Pending::Id) {
            entryId_.clear();  // an id that is a container reads as no text
        } else if (depth_ == 2 && inList_) {
            if (array)
                addEntry("");
            else {
                inEntry_ = true;
                entryId_.clear();
            }
        }
        pending_ = Pending::None;
        return ++depth_ <= orv::kMaxNestingDepth;
    }
    bool close() {
        if (depth_ == 3 && inEntry_) {
            inEntry_ = false;
            addEntry(std::move(entryId_));
        } else if (depth_ == 2) {
            inList_ = false;
        }
        --depth_;
        return true;
    }
    // The list's value begins; a key given twice counts as its last value.
    void startList(bool array) {
        ids_.clear();
        entries_ = 0;
        inList_ = array;
    }
    void addEntry(std::string id) {
        if (entries_++ < bound_) ids_.push_back(std::move(id));
    }

    std::string_view listKey_;
    std::string_view idKey_;
    size_t bound_;
    int depth_ = 0;
    bool sawTop_ = false;
    bool topIsObject_ = false;
    bool inList_ = false;   // inside the list's array (entries at depth 2)
    bool inEntry_ = false;  // inside an entry that is an object (fields at depth 3)
    Pending pending_ = Pending::None;
    std::string entryId_;
    size_t entries_ = 0;
    std::vector<std::string> ids_;
};

}  // namespace

std::optional<std::vector<std::string>> KSVJsonUtils::listEntryIdsOfJsonText(std::string_view text,
                                                                             std::string_view listKey,
                                                                             std::string_view idKey, size_t bound) {
    ListEntryIds reader(listKey, idKey, bound);
    if (text.empty() || !orv::Json::sax_parse(text, &reader) || !reader.tookContainer()) return std::nullopt;
    return std::move(reader).ids();
}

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
