/*
 * Turns tables of declared fields into getters that read an item's JSON by name. installGetters
 * stores each class's fields in one process-wide table and registers matching operations in the
 * class registry; getter() searches that table from the item's class up through its parents. Both
 * routes end in evaluate(), which picks the reading rule by the field's kind, so they give the
 * same value. Nested items and typed lists are built anew at each read from class names, so those
 * classes must be registered first. The table has a reader/writer lock, while an item's own JSON
 * has none.
 */
#include "store/items/BaseItem.h"

#include <map>
#include <shared_mutex>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Value.h"
#include "sdk/utils/KSVJson.h"

namespace orv::store {

namespace {

// The transparent std::less<> lets both maps be searched with a string_view without building a
// string. List fields have no entry in nested, since their element class is part of the getter
// name.
struct InstalledClass {
    std::map<std::string, ItemField, std::less<>> getters;
    // Nested-item registry entries of this class: getter name -> item class.
    std::map<std::string, std::string, std::less<>> nested;
};

// Filled once per class while getters are installed, never cleared; read by every getter.
struct GetterTables {
    std::shared_mutex mutex;
    std::map<std::string, InstalledClass, std::less<>> classes;
};

GetterTables& tables() {
    // Never destroyed, so getters still work while other static objects are torn down at exit.
    static GetterTables* t = new GetterTables();
    return *t;
}

// Every creation by name passes this check first, so a registered class that is not an item is
// never built as one.
bool isItemClass(std::string_view name) {
    return !name.empty() && orv::ClassRegistry::isSubclassOf(name, BaseItem::staticClassName());
}

}  // namespace

BaseItem::BaseItem() = default;
BaseItem::~BaseItem() = default;

// A second call replaces the former JSON, and a value that is no object clears it, so no old
// fields stay readable.
void BaseItem::initWithDictionary(const orv::Json& dictionary) {
    if (dictionary.is_object())
        json_ = std::make_shared<KSVJson>(orv::Json(dictionary));
    else
        json_ = nullptr;
}

void BaseItem::initWithJson(std::shared_ptr<KSVJson> json) { json_ = std::move(json); }

std::shared_ptr<BaseItem> BaseItem::itemWithDictionary(std::string_view itemClass,
                                                       const orv::Json& dictionary) {
    if (!isItemClass(itemClass)) return nullptr;
    auto item = orv::ClassRegistry::create<BaseItem>(itemClass);
    if (item) item->initWithDictionary(dictionary);
    return item;
}

// Unlike itemWithDictionary, this does not test the kind of the JSON: the wrapper is shared as
// given, and a null one makes an item without JSON.
std::shared_ptr<BaseItem> BaseItem::itemWithJson(std::string_view itemClass,
                                                 std::shared_ptr<KSVJson> json) {
    if (!isItemClass(itemClass)) return nullptr;
    auto item = orv::ClassRegistry::create<BaseItem>(itemClass);
    if (item) item->initWithJson(std::move(json));
    return item;
}

// Elements go through itemWithDictionary one by one: [{"id":"1"}, 7] gives two items, the second
// without JSON, so positions still match the list. Only an element whose item could not be created
// is left out.
ItemArray BaseItem::arrayWithArrayDictionary(std::string_view itemClass, const orv::Json& list) {
    ItemArray out;
    if (!list.is_array() || !isItemClass(itemClass)) return out;
    out.reserve(list.size());
    for (const auto& element : list) {
        if (auto item = itemWithDictionary(itemClass, element)) out.push_back(std::move(item));
    }
    return out;
}

std::optional<std::string> BaseItem::stringForKey(std::string_view key) const {
    if (!json_) return std::nullopt;
    return json_->stringValueForKey(key);
}

// The pointer is borrowed from the wrapper, so don't keep it past a setJson() or the end of the
// item.
const orv::Json* BaseItem::originDict() const { return json_ ? json_->jsonObj() : nullptr; }

std::string BaseItem::description() const {
    return json_ ? json_->description() : std::string("(null)");
}

// ---- the getter rules -----------------------------------------------------------------------

std::optional<std::string> BaseItem::textValue(std::string_view key) const {
    return stringForKey(key);
}

// A number that has no integer reading counts as 0, as do lists, dictionaries and missing keys.
int8_t BaseItem::flagValue(std::string_view key) const {
    if (!json_) return 0;
    const orv::Json* v = json_->valueForKey(key);
    if (!v) return 0;
    int64_t n = 0;
    if (v->is_string())
        n = orv::intValue(v->get_ref<const std::string&>());
    else if (v->is_boolean())
        n = v->get<bool>() ? 1 : 0;
    else if (v->is_number())
        n = orv::longLongReading(*v).value_or(0);
    else
        return 0;
    // The platform's boolean is a signed byte: only the low eight bits survive.
    return static_cast<int8_t>(static_cast<uint8_t>(n & 0xFF));
}

std::shared_ptr<BaseItem> BaseItem::nestedItemValue(std::string_view getterName) const {
    if (!json_) return nullptr;
    auto nested = json_->jsonForKey(getterName);
    if (!nested) return nullptr;
    // The class is the one the declaring class registered for this getter; walk up from the
    // instance's class so that subclasses of an item class build the same nested items.
    std::string itemClass;
    // The nearest class with an entry wins, so a subclass can name another item class for the same
    // getter. The walk ends at the first hit or when parentOf has no further parent and answers an
    // empty name.
    for (std::string cls = className(); !cls.empty() && itemClass.empty();
         cls = orv::ClassRegistry::parentOf(cls))
        itemClass = nestedItemClass(cls, getterName);
    if (itemClass.empty()) return nullptr;
    return itemWithJson(itemClass, std::move(nested));
}

// The name is cut at its last underscore, and only if the tail is an item class:
// "phones_PhoneItem" reads key "phones" and builds PhoneItem items. With a tail that is no item
// class, as in "user_name", the whole name remains the key and the list comes back as plain JSON.
ItemValue BaseItem::listValue(std::string_view getterName) const {
    std::string_view key = getterName;
    std::string elementClass;
    if (auto cut = getterName.rfind('_'); cut != std::string_view::npos) {
        std::string_view tail = getterName.substr(cut + 1);
        if (isItemClass(tail)) {
            key = getterName.substr(0, cut);
            elementClass = std::string(tail);
        }
    }
    if (!json_) return std::monostate{};
    const orv::Json* v = json_->valueForKey(key);
    if (!v || !v->is_array()) return std::monostate{};
    // This must come before the empty check: an empty list without an element class is answered as
    // an empty JSON list, while an empty typed list becomes nothing.
    if (elementClass.empty()) return std::make_shared<const orv::Json>(*v);
    if (v->empty()) return std::monostate{};
    return arrayWithArrayDictionary(elementClass, *v);
}

// Answers a copy, so the value stays good after the item or its JSON is gone.
std::shared_ptr<const orv::Json> BaseItem::rawValue(std::string_view key) const {
    if (!json_) return nullptr;
    const orv::Json* v = json_->valueForKey(key);
    if (!v) return nullptr;
    return std::make_shared<const orv::Json>(*v);
}

int32_t BaseItem::intForKey(std::string_view key) const {
    return json_ ? json_->intValueForKey(key) : 0;
}

std::shared_ptr<KSVJson> BaseItem::jsonForKey(std::string_view key) const {
    return json_ ? json_->jsonForKey(key) : nullptr;
}

// ---- installation and dispatch ----------------------------------------------------------------

namespace {

// An unset text or null pointer is turned into monostate, because the variant would otherwise
// count a null pointer as a held value. Flags have no such case: a missing one is 0.
ItemValue evaluate(const BaseItem& item, const ItemField& field) {
    switch (field.kind) {
        case ItemFieldKind::Text:
            if (auto t = item.textValue(field.getter)) return *t;
            return std::monostate{};
        case ItemFieldKind::Flag: return item.flagValue(field.getter);
        case ItemFieldKind::Item:
            if (auto i = item.nestedItemValue(field.getter)) return i;
            return std::monostate{};
        case ItemFieldKind::ItemList: return item.listValue(field.getter);
        case ItemFieldKind::Raw:
            if (auto r = item.rawValue(field.getter)) return r;
            return std::monostate{};
    }
    return std::monostate{};
}

}  // namespace

void BaseItem::installGetters(const std::string& className, const std::vector<ItemField>& fields) {
    if (className == staticClassName()) return;  // the root declares nothing
    {
        std::unique_lock lock(tables().mutex);
        // try_emplace tests for the class and claims it in one step under the exclusive lock, so a
        // repeated call returns before it registers any operation again.
        auto [it, inserted] = tables().classes.try_emplace(className);
        if (!inserted) return;  // once per class
        for (const auto& field : fields) {
            it->second.getters.emplace(field.getter, field);
            if (field.kind == ItemFieldKind::Item && field.itemClass)
                it->second.nested.emplace(field.getter, field.itemClass);
        }
    }
    // The getters are also the class's named operations, so that code reaching an item by
    // operation name (usage events, key paths) reads the same values.
    for (const auto& field : fields) {
        // The operation outlives this call, so it captures a copy of the field and not a reference
        // into the list. The copy still holds bare char pointers, as does the table entry, so the
        // names in a field table must live as long as the program, as string literals do.
        ItemField f = field;
        orv::ClassRegistry::addInstanceImplementation(
            className, field.getter,
            orv::Implementation::forInstanceOf<BaseItem, ItemValue()>(
                [f](BaseItem& self) { return evaluate(self, f); }));
    }
}

// Looks at the one class only; nestedItemValue does the walk through the parents. The name is
// returned as a copy, so it needs no lock afterwards.
std::string BaseItem::nestedItemClass(std::string_view className, std::string_view getter) {
    std::shared_lock lock(tables().mutex);
    auto c = tables().classes.find(className);
    if (c == tables().classes.end()) return {};
    auto n = c->second.nested.find(getter);
    return n == c->second.nested.end() ? std::string() : n->second;
}

ItemValue BaseItem::getter(std::string_view name) const {
    for (std::string cls = className(); !cls.empty(); cls = orv::ClassRegistry::parentOf(cls)) {
        const ItemField* found = nullptr;
        {
            std::shared_lock lock(tables().mutex);
            auto c = tables().classes.find(cls);
            if (c != tables().classes.end()) {
                auto g = c->second.getters.find(name);
                if (g != c->second.getters.end()) found = &g->second;
            }
        }
        // Entries are never removed or moved once installed, so the pointer stays valid.
        if (found) return evaluate(*this, *found);
    }
    return std::monostate{};
}

// An undeclared name, a field of another kind and an item without JSON all give "", so use
// getter() where these must be told apart.
std::string BaseItem::text(std::string_view getterName) const {
    auto v = getter(getterName);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// Serves raw values too, whatever their JSON type. A list with an element class gives null here
// because it is held as an ItemArray; items() reads those.
std::shared_ptr<const orv::Json> BaseItem::plainList(std::string_view getterName) const {
    auto v = getter(getterName);
    if (auto* j = std::get_if<std::shared_ptr<const orv::Json>>(&v)) return *j;
    return nullptr;
}

int8_t BaseItem::flag(std::string_view getterName) const {
    auto v = getter(getterName);
    if (auto* f = std::get_if<int8_t>(&v)) return *f;
    return 0;
}

// Reads the key directly and not through getter(), so "id" works without being declared in a field
// table. A numeric id comes back as its text.
std::string BaseItemWithId::id() const { return stringForKey(idKey()).value_or(""); }

}  // namespace orv::store
