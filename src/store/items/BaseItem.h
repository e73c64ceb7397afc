#pragma once
// JSON-backed items. An item wraps one JSON dictionary and never copies values out of it:
// every field is read from the dictionary at each access.
//
// Each item class declares its fields in ONE table (itemFields(): name, JSON key, kind) and
// BaseItem turns every table entry into a getter in one place (installGetters, run once per
// class by orv_store_registerAll): the getter becomes the class's named operation in the class
// registry, and getter(name) answers by the rules of the kinds:
//
//   Text      stringForKey: a text, the text of a number, else "" (null object without JSON)
//   Flag      a text's integer value, a number as a signed byte, else 0; low eight bits
//   Item      a new item of the declared class over the nested dictionary/list, else null
//   ItemList  getter name "key_Class" names the element class when Class is an item class:
//             a new list of Class items (null for a missing, non-list or empty list);
//             without an element class the JSON list as it is (null when not a list)
//   Raw       the JSON value as it is (null when missing)
//
// The typed accessors of each class (name(), phones_PhoneItem() ...) only pick the value out
// of getter(); numbers come from getters each class writes itself.
//
// Thread-safety: items are built on any thread and read on any thread; setJson() is the only
// change and must not overlap a read. installGetters runs before any instance is used.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/Namespace.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::sdk { class KSVJson; }
namespace orv::store { class BaseItem; }

namespace orv::store {

enum class ItemFieldKind { Text, Flag, Item, ItemList, Raw };

// One declared field: the getter name (also the JSON key, and for lists "key_Class"), the
// property name when it differs (else null), its kind, and for Item fields the class built.
struct ItemField {
    const char* getter;
    ItemFieldKind kind = ItemFieldKind::Text;
    const char* itemClass = nullptr;  // Item kind only
    const char* property = nullptr;   // property name when it differs from the getter name
};

using ItemArray = std::vector<std::shared_ptr<BaseItem>>;

// What a JSON getter answers: nothing (the null object), a text, a flag, an item, a list of
// items, or a JSON value (raw values and lists without an element class).
using ItemValue = std::variant<std::monostate, std::string, int8_t, std::shared_ptr<BaseItem>,
                               ItemArray, std::shared_ptr<const orv::Json>>;

class BaseItem : public orv::Object {
    ORV_CLASS(BaseItem, orv::Object)

public:
    BaseItem();
    ~BaseItem() override;

    // initWithDictionary: keeps a copy of the value when it is a JSON object; anything else
    // (null included) gives an item without JSON.
    void initWithDictionary(const orv::Json& dictionary);
    // initWithJson: shares the given wrapper (no copy).
    void initWithJson(std::shared_ptr<KSVJson> json);

    // Makes an item of the registered class (a BaseItem subclass) with initWithDictionary:;
    // null when the class is unknown or not an item class.
    static std::shared_ptr<BaseItem> itemWithDictionary(std::string_view itemClass,
                                                        const orv::Json& dictionary);
    static std::shared_ptr<BaseItem> itemWithJson(std::string_view itemClass,
                                                  std::shared_ptr<KSVJson> json);
    template <class T>
    static std::shared_ptr<T> withDictionary(const orv::Json& dictionary) {
        auto item = std::make_shared<T>();
        item->initWithDictionary(dictionary);
        return item;
    }
    // arrayWithArrayDictionary: one item of the class per element, in order; an element that
    // is not a dictionary gives an empty item, not a gap. Nothing for a value that is no list.
    static ItemArray arrayWithArrayDictionary(std::string_view itemClass, const orv::Json& list);
    template <class T>
    static std::vector<std::shared_ptr<T>> arrayWithArrayDictionary(const orv::Json& list);

    const std::shared_ptr<KSVJson>& json() const { return json_; }
    void setJson(std::shared_ptr<KSVJson> json) { json_ = std::move(json); }

    // stringForKey: the text, the text of a number, else ""; nothing when the item has no JSON.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // The wrapped dictionary (null when none) and its description.
    const orv::Json* originDict() const;
    std::string description() const;

    // The value of a declared getter, by the rules above; nothing for a name that no table of
    // the class or its parents declares.
    ItemValue getter(std::string_view name) const;

    // ---- the getter rules, usable by classes for their own getters ---------------------------
    std::optional<std::string> textValue(std::string_view key) const;
    int8_t flagValue(std::string_view key) const;
    std::shared_ptr<BaseItem> nestedItemValue(std::string_view getterName) const;
    ItemValue listValue(std::string_view getterName) const;
    std::shared_ptr<const orv::Json> rawValue(std::string_view key) const;
    // [int] getters written by the classes: intValueForKey of the JSON (0 when missing).
    int32_t intForKey(std::string_view key) const;
    // [json] getters written by the classes: the wrapper of a dictionary or list value.
    std::shared_ptr<KSVJson> jsonForKey(std::string_view key) const;

    // The fields this class itself declares (empty for BaseItem).
    static std::vector<ItemField> itemFields() { return {}; }

    // Installs the getters of T's own table once (the registry's named operations and the
    // nested-item registry). Called from orv_store_registerAll after T is registered.
    template <class T>
    static void installGetters() {
        installGetters(T::staticClassName(), T::itemFields());
    }
    static void installGetters(const std::string& className, const std::vector<ItemField>& fields);
    // The nested-item registry: the item class that `getter` of `className` builds ("" none).
    static std::string nestedItemClass(std::string_view className, std::string_view getter);

protected:
    // Helpers for typed accessors.
    std::string text(std::string_view getterName) const;
    template <class T>
    std::shared_ptr<T> item(std::string_view getterName) const {
        auto v = getter(getterName);
        if (auto* p = std::get_if<std::shared_ptr<BaseItem>>(&v))
            return std::dynamic_pointer_cast<T>(*p);
        return nullptr;
    }
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> items(std::string_view getterName) const {
        auto v = getter(getterName);
        auto* list = std::get_if<ItemArray>(&v);
        if (!list) return std::nullopt;
        std::vector<std::shared_ptr<T>> out;
        out.reserve(list->size());
        for (auto& i : *list) out.push_back(std::dynamic_pointer_cast<T>(i));
        return out;
    }
    std::shared_ptr<const orv::Json> plainList(std::string_view getterName) const;
    int8_t flag(std::string_view getterName) const;

private:
    std::shared_ptr<KSVJson> json_;
};

template <class T>
std::vector<std::shared_ptr<T>> BaseItem::arrayWithArrayDictionary(const orv::Json& list) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& item : arrayWithArrayDictionary(T::staticClassName(), list))
        out.push_back(std::static_pointer_cast<T>(item));
    return out;
}

class BaseItemWithId : public BaseItem {
    ORV_CLASS(BaseItemWithId, BaseItem)

public:
    static std::string idKey() { return "id"; }
    // The text under "id" ("" when missing).
    std::string id() const;
};

}  // namespace orv::store
