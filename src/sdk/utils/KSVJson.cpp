/*
 * Answers typed reads on a JSON tree by finding the container anew each time. A read goes through
 * resolve(), which follows the chain of nodes from the root down; objectValue() or valueAtIndex()
 * then picks the child, and a reading function converts it or the default steps in. Wrappers over
 * a whole container start a chain, while jsonForKey() and jsonAtIndex() add a node to the current
 * one. The chain keeps the root alive and hands its mutability down, and a read costs one lookup
 * per level.
 */
#include "sdk/utils/KSVJson.h"

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Value.h"
#include "sdk/utils/KSVJsonUtils.h"

namespace orv::sdk {

using orv::Json;

// Where a wrapper's container lives: a root node shares the tree; a nested node names its
// place in the parent by key or index and is looked up again on every read. Holding a pointer
// to the nested value instead would dangle: a parent list that grows moves its elements, and
// a parent object that gains a key copies its values to new storage.
struct KSVJson::Node {
    // Without a parent a node counts as a root, so a node has either this or parent set.
    std::shared_ptr<Json> root;          // root node only
    std::shared_ptr<const Node> parent;  // nested nodes only
    std::string key;                     // nested in an object
    std::size_t index = 0;               // nested in an array
    // Decides whether key or index names the place; the other one is ignored.
    bool byKey = false;
    bool isMutable = false;
};

namespace {

bool isContainer(const Json& j) { return j.is_object() || j.is_array(); }

// The default stands in for a missing value or one without a reading. A value that reads as 0
// gives 0, not the default.
template <class T>
T numberOr(const Json* value, std::optional<T> (*reading)(const Json&), T defaultValue) {
    if (!value) return defaultValue;
    return reading(*value).value_or(defaultValue);
}

}  // namespace

// ---- Making wrappers --------------------------------------------------------------------------

KSVJson::KSVJson() = default;

KSVJson::KSVJson(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

KSVJson::KSVJson(std::shared_ptr<Json> object) {
    // A null pointer or a scalar leaves node_ empty, and every later read then behaves as for a
    // wrapper that holds nothing.
    if (!object || !isContainer(*object)) return;
    auto node = std::make_shared<Node>();
    node->root = std::move(object);
    node->isMutable = true;
    node_ = std::move(node);
}

KSVJson::KSVJson(std::shared_ptr<const Json> object) {
    if (!object || !isContainer(*object)) return;
    auto node = std::make_shared<Node>();
    // Held as non-const only to share one Node layout; mutableJsonObj() refuses it.
    node->root = std::const_pointer_cast<Json>(std::move(object));
    node->isMutable = false;
    node_ = std::move(node);
}

// The new pointer is to a non-const Json, so this picks the mutable constructor.
KSVJson::KSVJson(Json object) : KSVJson(std::make_shared<Json>(std::move(object))) {}

std::shared_ptr<KSVJson> KSVJson::jsonWithObject(std::shared_ptr<Json> object) {
    return std::make_shared<KSVJson>(std::move(object));
}

std::shared_ptr<KSVJson> KSVJson::jsonWithObject(std::shared_ptr<const Json> object) {
    return std::make_shared<KSVJson>(std::move(object));
}

std::shared_ptr<KSVJson> KSVJson::jsonWithObject(Json object) {
    return std::make_shared<KSVJson>(std::move(object));
}

std::shared_ptr<KSVJson> KSVJson::jsonWithData(std::span<const uint8_t> bytes) {
    auto parsed = KSVJsonUtils::mutableParseJsonData(bytes);
    // Unusable bytes give a null pointer, not an empty wrapper as jsonWithObject() gives for a
    // scalar, so callers must test the result before using it.
    if (!parsed) return nullptr;
    return jsonWithObject(std::move(parsed));
}

std::shared_ptr<KSVJson> KSVJson::jsonWithData(std::string_view bytes) {
    auto parsed = KSVJsonUtils::mutableParseJsonData(bytes);
    if (!parsed) return nullptr;
    return jsonWithObject(std::move(parsed));
}

std::shared_ptr<KSVJson> KSVJson::jsonWithString(std::string_view text) { return jsonWithData(text); }

// ---- Finding the container ----------------------------------------------------------------------

// Walks from the root down, checking kinds and bounds at every step.
Json* KSVJson::resolveNode(const Node& n) {
    if (!n.parent) {
        Json* root = n.root.get();
        // Checked again although the constructors did so: whoever shares the container may since
        // have assigned a scalar to it.
        return root && isContainer(*root) ? root : nullptr;
    }
    // Recursion reaches the root first. For element 3 of the list under "items" it finds the root,
    // then the list, then the element, and a failure at any level ends the walk with null.
    Json* parent = resolveNode(*n.parent);
    if (!parent) return nullptr;
    Json* found = nullptr;
    if (n.byKey) {
        if (!parent->is_object()) return nullptr;
        // find() rather than [], which would add a null under a missing key and so change the tree
        // during a read.
        auto it = parent->find(n.key);
        if (it != parent->end()) found = &*it;
    } else {
        // The array may have shrunk since the wrapper was made. Without the bounds check, [] on a
        // non-const array would fill it with nulls up to the index.
        if (!parent->is_array() || n.index >= parent->size()) return nullptr;
        found = &(*parent)[n.index];
    }
    // If a text or number now stands where the container was, the wrapper holds nothing until a
    // container is there again.
    return found && isContainer(*found) ? found : nullptr;
}

// Gives a non-const pointer even for read-only trees. jsonObj() adds the const back and
// mutableJsonObj() checks the flag, so public methods must not pass this result on as it is.
Json* KSVJson::resolve() const { return node_ ? resolveNode(*node_) : nullptr; }

const Json* KSVJson::jsonObj() const { return resolve(); }

Json* KSVJson::mutableJsonObj() const { return isMutable() ? resolve() : nullptr; }

bool KSVJson::isMutable() const { return node_ && node_->isMutable; }

std::size_t KSVJson::count() const {
    const Json* j = resolve();
    return j ? j->size() : 0;
}

std::optional<std::string> KSVJson::stringJson() const {
    const Json* j = resolve();
    if (!j) return std::nullopt;
    return KSVJsonUtils::stringEncodingJsonObject(*j);
}

std::string KSVJson::description() const {
    const Json* j = resolve();
    if (!j) return "";
    // With the replace handler, invalid UTF-8 in a text comes out as replacement characters; the
    // default handler would throw.
    return j->dump(4, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

std::shared_ptr<KSVJson> KSVJson::copy() const {
    const Json* j = resolve();
    if (!j) return std::make_shared<KSVJson>();
    // Copying the Json value copies the whole subtree, and the conversion to a const pointer
    // selects the read-only constructor. The copy of a nested wrapper becomes a root of its own,
    // with no tie to the old tree.
    return std::make_shared<KSVJson>(std::shared_ptr<const Json>(std::make_shared<Json>(*j)));
}

// ---- By key ----------------------------------------------------------------------------------------

const Json* KSVJson::objectValue(std::string_view key) const {
    // Null means no such key or no object held. A stored JSON null gives a pointer to that null,
    // which is why hasValueForKey() counts it as present.
    const Json* j = resolve();
    if (!j || !j->is_object()) return nullptr;
    auto it = j->find(key);
    return it == j->end() ? nullptr : &*it;
}

bool KSVJson::hasValueForKey(std::string_view key) const { return objectValue(key) != nullptr; }

const Json* KSVJson::valueForKey(std::string_view key) const { return objectValue(key); }

std::shared_ptr<KSVJson> KSVJson::jsonForKey(std::string_view key) const {
    const Json* value = objectValue(key);
    if (!value || !isContainer(*value)) return nullptr;
    auto node = std::make_shared<Node>();
    // node_ cannot be empty here, because objectValue() found a value through it.
    node->parent = node_;
    // An own copy of the key, since the node can outlive the text behind the view.
    node->key = std::string(key);
    node->byKey = true;
    node->isMutable = node_->isMutable;
    // Uses new because make_shared() cannot reach the private constructor.
    return std::shared_ptr<KSVJson>(new KSVJson(std::shared_ptr<const Node>(std::move(node))));
}

std::string KSVJson::stringValueForKey(std::string_view key) const { return stringValueForKey(key, std::string()); }

std::string KSVJson::stringValueForKey(std::string_view key, std::string defaultValue) const {
    // The nullopt overload tells "no reading" from an empty text, so a stored "" is returned as ""
    // and does not turn into the default.
    return stringValueForKey(key, std::nullopt).value_or(std::move(defaultValue));
}

std::optional<std::string> KSVJson::stringValueForKey(std::string_view key, std::nullopt_t) const {
    const Json* value = objectValue(key);
    return value ? orv::stringReading(*value) : std::nullopt;
}

int32_t KSVJson::intValueForKey(std::string_view key, int32_t defaultValue) const {
    return numberOr(objectValue(key), &orv::intReading, defaultValue);
}

int32_t KSVJson::longValueForKey(std::string_view key, int32_t defaultValue) const {
    // Same reading as intValueForKey(), so both give the same result for a value.
    return numberOr(objectValue(key), &orv::intReading, defaultValue);
}

int64_t KSVJson::longlongValueForKey(std::string_view key, int64_t defaultValue) const {
    return numberOr(objectValue(key), &orv::longLongReading, defaultValue);
}

double KSVJson::doubleValueForKey(std::string_view key, double defaultValue) const {
    return numberOr(objectValue(key), &orv::doubleReading, defaultValue);
}

float KSVJson::floatValueForKey(std::string_view key, float defaultValue) const {
    return numberOr(objectValue(key), &orv::floatReading, defaultValue);
}

// ---- By index --------------------------------------------------------------------------------------

bool KSVJson::hasValueAtIndex(std::size_t index) const { return valueAtIndex(index) != nullptr; }

const Json* KSVJson::valueAtIndex(std::size_t index) const {
    const Json* j = resolve();
    // Compared with the size at this moment; [] on a const array does no check of its own.
    if (!j || !j->is_array() || index >= j->size()) return nullptr;
    return &(*j)[index];
}

std::shared_ptr<KSVJson> KSVJson::jsonAtIndex(std::size_t index) const {
    const Json* value = valueAtIndex(index);
    if (!value || !isContainer(*value)) return nullptr;
    auto node = std::make_shared<Node>();
    node->parent = node_;
    // Stores the position, not the element: after an insertion at the front, a wrapper for index 2
    // reads what was element 1. byKey keeps its false, which makes resolveNode() use the index.
    node->index = index;
    node->isMutable = node_->isMutable;
    return std::shared_ptr<KSVJson>(new KSVJson(std::shared_ptr<const Node>(std::move(node))));
}

std::optional<std::string> KSVJson::stringValueAtIndex(std::size_t index) const {
    const Json* value = valueAtIndex(index);
    // Nothing both for an index past the end and for an element without a text reading, such as a
    // nested object.
    return value ? orv::stringReading(*value) : std::nullopt;
}

std::string KSVJson::stringValueAtIndex(std::size_t index, std::string defaultValue) const {
    return stringValueAtIndex(index).value_or(std::move(defaultValue));
}

int32_t KSVJson::intValueAtIndex(std::size_t index, int32_t defaultValue) const {
    // On a list of three, index 5 with default -1 gives -1: valueAtIndex() returns null and
    // numberOr() never calls the reading.
    return numberOr(valueAtIndex(index), &orv::intReading, defaultValue);
}

int32_t KSVJson::longValueAtIndex(std::size_t index, int32_t defaultValue) const {
    return numberOr(valueAtIndex(index), &orv::intReading, defaultValue);
}

int64_t KSVJson::longlongValueAtIndex(std::size_t index, int64_t defaultValue) const {
    return numberOr(valueAtIndex(index), &orv::longLongReading, defaultValue);
}

double KSVJson::doubleValueAtIndex(std::size_t index, double defaultValue) const {
    return numberOr(valueAtIndex(index), &orv::doubleReading, defaultValue);
}

float KSVJson::floatValueAtIndex(std::size_t index, float defaultValue) const {
    // The default alone does not show whether the element was missing or had no reading;
    // hasValueAtIndex() tells the two apart.
    return numberOr(valueAtIndex(index), &orv::floatReading, defaultValue);
}

}  // namespace orv::sdk
