#pragma once
// KSVJson: the read-only wrapper through which every reply, cached reply and item is read. It
// holds one JSON object or array (or nothing) and answers typed questions by key or by index
// with a default instead of failing.
//
// Sharing. A wrapper never copies what it wraps: jsonWithObject() over a shared container, and
// jsonForKey() / jsonAtIndex() over a nested one, all read and (for mutable wrappers) change
// the same tree, so a reply of several hundred items is parsed once and read in place. A
// nested wrapper keeps the tree alive and names a place in it (its key, or its index, under
// its parent's place); every read looks that place up again. So it sees changes made through
// any wrapper, reads what is at its place now when elements are inserted or removed before
// it, and holds nothing (every read gives its default) while no object or array is there. It
// never reaches freed memory, however the tree is changed.
//
// Mutability. A wrapper made over a mutable container (jsonWithData(), jsonWithString(),
// jsonWithObject() of a std::shared_ptr<orv::Json> or of a value) hands out the container for
// changes through mutableJsonObj(); the data models append to their kept lists that way. A
// wrapper over a std::shared_ptr<const orv::Json>, and every copy(), is read-only.
//
// Pointers into the tree (jsonObj(), valueForKey(), valueAtIndex()) are for reading at once:
// they stay valid only until the tree is next changed.
//
// Thread-safety: any thread, as long as no thread changes the tree meanwhile; the tree itself
// is not locked (the data models guard their trees with locks of their own).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace orv::sdk {

class KSVJson {
public:
    // A wrapper that holds nothing.
    KSVJson();
    // initWithObject: holds the object only when it is an object or an array, else nothing.
    // The first form shares a mutable container, the second a read-only one, the third takes
    // the value as its own (mutable) container.
    explicit KSVJson(std::shared_ptr<orv::Json> object);
    explicit KSVJson(std::shared_ptr<const orv::Json> object);
    explicit KSVJson(orv::Json object);

    static std::shared_ptr<KSVJson> jsonWithObject(std::shared_ptr<orv::Json> object);
    static std::shared_ptr<KSVJson> jsonWithObject(std::shared_ptr<const orv::Json> object);
    static std::shared_ptr<KSVJson> jsonWithObject(orv::Json object);
    // Parses with mutable containers. Nothing for no bytes and for bytes that are not a JSON
    // document whose top level is an object or an array (texts must be valid UTF-8; documents
    // nested deeper than orv::kMaxNestingDepth levels are refused).
    static std::shared_ptr<KSVJson> jsonWithData(std::span<const uint8_t> bytes);
    static std::shared_ptr<KSVJson> jsonWithData(std::string_view bytes);
    // The UTF-8 bytes of the text, then jsonWithData().
    static std::shared_ptr<KSVJson> jsonWithString(std::string_view text);

    // True only when the wrapper holds an object with a value for the key (null included).
    bool hasValueForKey(std::string_view key) const;
    // True only when the wrapper holds an array and index < count.
    bool hasValueAtIndex(std::size_t index) const;

    // Compact JSON text of the container; nothing when the wrapper holds nothing.
    std::optional<std::string> stringJson() const;
    // The container's own description (indented JSON); "" when the wrapper holds nothing.
    std::string description() const;

    // The held container, or null.
    const orv::Json* jsonObj() const;
    // The held container for changes; null when nothing is held or the wrapper is read-only.
    orv::Json* mutableJsonObj() const;
    bool isMutable() const;

    // Element count of the container; 0 when nothing is held.
    std::size_t count() const;

    // ---- By key: defaults when the wrapper holds no object or the value has no reading -------
    // The raw value (null when missing or when no object is held; a JSON null is a value).
    const orv::Json* valueForKey(std::string_view key) const;
    // The value wrapped when it is an object or an array; else nothing.
    std::shared_ptr<KSVJson> jsonForKey(std::string_view key) const;

    // A text as it is, a number or boolean as its text reading ("7", "1"), else the default.
    std::string stringValueForKey(std::string_view key) const;  // default ""
    std::string stringValueForKey(std::string_view key, std::string defaultValue) const;
    std::optional<std::string> stringValueForKey(std::string_view key, std::nullopt_t) const;

    // The value's numeric reading (numbers, booleans, texts: "12ab" reads 12, "abc" 0), else
    // the default. "long" is the phone's 32-bit long.
    int32_t intValueForKey(std::string_view key, int32_t defaultValue = 0) const;
    int32_t longValueForKey(std::string_view key, int32_t defaultValue = 0) const;
    int64_t longlongValueForKey(std::string_view key, int64_t defaultValue = 0) const;
    double doubleValueForKey(std::string_view key, double defaultValue = 0.0) const;
    float floatValueForKey(std::string_view key, float defaultValue = 0.0f) const;

    // ---- By index: defaults when the wrapper holds no array or index >= count -------------------
    std::shared_ptr<KSVJson> jsonAtIndex(std::size_t index) const;
    const orv::Json* valueAtIndex(std::size_t index) const;
    // The short form has no default text: nothing where the conversion falls through (unlike
    // stringValueForKey(key), which gives "").
    std::optional<std::string> stringValueAtIndex(std::size_t index) const;
    std::string stringValueAtIndex(std::size_t index, std::string defaultValue) const;
    int32_t intValueAtIndex(std::size_t index, int32_t defaultValue = 0) const;
    int32_t longValueAtIndex(std::size_t index, int32_t defaultValue = 0) const;
    int64_t longlongValueAtIndex(std::size_t index, int64_t defaultValue = 0) const;
    double doubleValueAtIndex(std::size_t index, double defaultValue = 0.0) const;
    float floatValueAtIndex(std::size_t index, float defaultValue = 0.0f) const;

    // A read-only wrapper over a copy of the container (copyWithZone:). The copy is complete,
    // not one level deep: later changes to the original never show through it.
    std::shared_ptr<KSVJson> copy() const;

private:
    struct Node;
    explicit KSVJson(std::shared_ptr<const Node> node);
    static orv::Json* resolveNode(const Node& node);
    orv::Json* resolve() const;
    const orv::Json* objectValue(std::string_view key) const;

    std::shared_ptr<const Node> node_;
};

}  // namespace orv::sdk
