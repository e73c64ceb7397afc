/*
 * Gives objects their class identity and keeps the values attached to single instances under
 * address keys. Setting, removing and reading all go through one table per object, made at the
 * first set and guarded by a lock picked from the object's address. A value pushed out of the
 * table is moved into a local declared before the lock, so that its destructor runs once the lock
 * is free.
 */
#include "platform/foundation/Object.h"

#include <array>
#include <functional>
#include <unordered_map>

#include "platform/foundation/ClassRegistry.h"

namespace orv {

struct AssociationEntry {
    AssociationPolicy policy = AssociationPolicy::Assign;
    std::shared_ptr<void> strong;  // retain and copy
    std::weak_ptr<void> weak;      // assign
    const std::type_info* type = nullptr;
    Object* (*asObject)(void*) = nullptr;
};

struct AssociationTable {
    std::unordered_map<const void*, AssociationEntry> entries;
};

namespace {

// Objects are many and most never carry a value, so they hold no lock of their own: a small
// set of locks is shared out by object address.
std::mutex& associationLock(const Object* object) {
    // Never freed, so that objects still used during static destruction find the locks. Two
    // objects can land on the same slot, so code holding one of these locks must not reach into
    // another object's table.
    static auto* locks = new std::array<std::mutex, 64>;
    size_t slot = std::hash<const void*>{}(object) % locks->size();
    return (*locks)[slot];
}

}  // namespace

Object::Object() = default;

Object::Object(const Object&) : std::enable_shared_from_this<Object>() {}

// The target keeps the values already attached to it.
Object& Object::operator=(const Object&) { return *this; }

// Defined here, where AssociationTable is complete, as the unique_ptr needs to delete it.
Object::~Object() = default;

const std::string& Object::staticClassName() {
    static const std::string name("NSObject");
    return name;
}

const std::string& Object::className() const { return staticClassName(); }

bool Object::isKindOfClass(std::string_view name) const {
    return ClassRegistry::isSubclassOf(className(), name);
}

bool Object::isMemberOfClass(std::string_view name) const { return className() == name; }

void Object::setAssociated(const void* key, AssociationPolicy policy, AssociatedValue value) {
    // Must come before the lock is taken: removeAssociated takes the same non-recursive mutex.
    if (!value.pointer) {
        removeAssociated(key);
        return;
    }
    AssociationEntry entry;
    entry.policy = policy;
    entry.type = value.type;
    entry.asObject = value.asObject;
    if (policy == AssociationPolicy::Assign) entry.weak = value.pointer;
    else entry.strong = value.pointer;

    AssociationEntry released;  // destroyed after the lock is let go
    {
        std::lock_guard<std::mutex> lock(associationLock(this));
        if (!associations_) associations_ = std::make_unique<AssociationTable>();
        AssociationEntry& slot = associations_->entries[key];
        // For a new key the slot has just been made empty, and so released stays empty.
        released = std::move(slot);
        slot = std::move(entry);
    }
}

void Object::removeAssociated(const void* key) {
    AssociationEntry released;
    {
        std::lock_guard<std::mutex> lock(associationLock(this));
        if (!associations_) return;
        auto it = associations_->entries.find(key);
        if (it == associations_->entries.end()) return;
        released = std::move(it->second);
        associations_->entries.erase(it);
    }
}

AssociatedValue Object::associatedValue(const void* key) const {
    AssociatedValue v;
    std::lock_guard<std::mutex> lock(associationLock(this));
    if (!associations_) return v;
    auto it = associations_->entries.find(key);
    if (it == associations_->entries.end()) return v;
    const AssociationEntry& e = it->second;
    // An expired weak reference locks to null; its entry stays in the table until it is replaced
    // or removed.
    v.pointer = e.policy == AssociationPolicy::Assign ? e.weak.lock() : e.strong;
    if (v.pointer) {
        v.type = e.type;
        v.asObject = e.asObject;
    }
    return v;
}

std::shared_ptr<void> Object::getAssociativeValue(const void* key) const {
    return associatedValue(key).pointer;
}

}  // namespace orv
