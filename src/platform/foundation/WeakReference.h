#pragma once
// Weakly held objects: a WeakReference and the small collections built on it (WeakArray,
// WeakSet, WeakDictionary) that keep observers, hooks and the senders of a task without
// keeping them alive.
//
// A reference records the address of the pointer it was made from and compares by that
// address only. Make and compare references through the same pointer type: for a class with
// several bases the addresses of its bases differ. The collections below take care of that by
// converting to their element type T first.
//
// Thread-safety: a WeakReference is an immutable value; reading its object is safe from any
// thread (it yields a living object, kept alive by the returned pointer, or null). The
// collections are not locked: use each from one thread at a time.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orv {

class WeakReference {
public:
    // A reference made for nothing: its address is null and it never yields an object.
    WeakReference() = default;
    // Implicit on purpose, so that any shared pointer can be handed where a reference is taken.
    template <class T>
    WeakReference(const std::shared_ptr<T>& object)  // NOLINT(google-explicit-constructor)
        : address_(static_cast<const void*>(object.get())),
          object_(std::const_pointer_cast<std::remove_cv_t<T>>(object)),
          type_(object ? &typeid(std::remove_cv_t<T>) : nullptr) {}
    template <class T>
    WeakReference(const std::weak_ptr<T>& object)  // NOLINT(google-explicit-constructor)
        : WeakReference(object.lock()) {}

    template <class T>
    static WeakReference weakReferenceWithObject(const std::shared_ptr<T>& object) {
        return WeakReference(object);
    }

    // The address the reference was made for. Only ever compared, never followed: the object
    // may be gone and another one may live there now.
    const void* originalObjectValue() const { return address_; }

    // The object while it lives, else null. T must be the type the reference was made with
    // (or void); a read as another type answers null rather than reinterpreting the object.
    template <class T = void>
    std::shared_ptr<T> nonretainedObjectValue() const {
        std::shared_ptr<void> strong = object_.lock();
        if (!strong) return nullptr;
        if constexpr (std::is_void_v<std::remove_cv_t<T>>) {
            return strong;
        } else {
            if (*type_ != typeid(std::remove_cv_t<T>)) return nullptr;
            return std::static_pointer_cast<T>(strong);
        }
    }

    // True while the object lives.
    bool isAlive() const { return !object_.expired(); }

    // Equal when made for the same address, whether or not the objects still live.
    bool isEqual(const WeakReference& other) const { return address_ == other.address_; }
    friend bool operator==(const WeakReference& a, const WeakReference& b) { return a.isEqual(b); }
    friend bool operator!=(const WeakReference& a, const WeakReference& b) { return !a.isEqual(b); }
    size_t hash() const { return std::hash<const void*>()(address_); }

    // True when this reference was made for `object` and that object still lives (a reference
    // whose object has gone is never one to an object living at the same address now).
    bool refersTo(const void* object) const { return object && address_ == object && isAlive(); }

private:
    const void* address_ = nullptr;
    std::weak_ptr<void> object_;
    const std::type_info* type_ = nullptr;
};

// "WeakReference(0x... alive)" for test failures and logs.
std::ostream& operator<<(std::ostream& out, const WeakReference& ref);

// An ordered list of weak references to objects of type T (void: any object).
// Operations that take an object by raw pointer match it by address, so an object can take
// itself out from its own destructor, when no shared pointer to it is left.
template <class T>
class WeakArray {
public:
    using Element = std::shared_ptr<T>;

    // Appends a reference to the object. References whose objects have gone are dropped first,
    // so the list does not grow with dead entries, and a new object that lives where a dead
    // one lived is not mistaken for it.
    void addWeakObject(const Element& object) {
        purgeDead();
        items_.emplace_back(object);
    }
    // Inserts a reference at `index` (0..count()); nothing is dropped, so indexes keep their
    // meaning. Throws std::out_of_range beyond the end.
    void insertWeakObject(const Element& object, size_t index) {
        if (index > items_.size()) throw std::out_of_range("WeakArray::insertWeakObject index");
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), WeakReference(object));
    }
    // Puts a reference to the object in place of the element at `index` (below count()).
    void replaceWeakObjectAtIndex(size_t index, const Element& object) {
        if (index >= items_.size()) throw std::out_of_range("WeakArray::replaceWeakObjectAtIndex index");
        items_[index] = WeakReference(object);
    }

    // The object of the last element; null when the list is empty or that object has gone.
    Element lastWeakObject() const {
        if (items_.empty()) return nullptr;
        return items_.back().template nonretainedObjectValue<T>();
    }
    // The object of the element at `index` (which must be below count()), null when gone.
    Element weakObjectAtIndex(size_t index) const {
        if (index >= items_.size()) throw std::out_of_range("WeakArray::weakObjectAtIndex index");
        return items_[index].template nonretainedObjectValue<T>();
    }

    // True when a reference to this living object is in the list.
    bool containsWeakObject(const T* object) const {
        for (const WeakReference& r : items_)
            if (r.refersTo(object)) return true;
        return false;
    }
    bool containsWeakObject(const Element& object) const { return containsWeakObject(object.get()); }

    // Removes every reference made for this address, also those whose object has already gone
    // (as when an observer takes itself out from its destructor).
    void removeWeakObject(const T* object) {
        const void* address = object;
        std::erase_if(items_, [&](const WeakReference& r) { return r.originalObjectValue() == address; });
    }
    void removeWeakObject(const Element& object) { removeWeakObject(object.get()); }

    // How many elements still have a living object.
    size_t aliveCount() const {
        size_t n = 0;
        for (const WeakReference& r : items_) n += r.isAlive() ? 1 : 0;
        return n;
    }

    // Every element, living or not. Walk a copy (`auto copy = list;`) when the walk may change
    // the list.
    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const WeakReference& operator[](size_t index) const { return items_.at(index); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void purgeDead() {
        std::erase_if(items_, [](const WeakReference& r) { return !r.isAlive(); });
    }
    std::vector<WeakReference> items_;
};

struct WeakReferenceHash {
    size_t operator()(const WeakReference& r) const { return r.hash(); }
};

// An unordered set of weak references, one per address.
template <class T>
class WeakSet {
public:
    using Element = std::shared_ptr<T>;

    // Adds a reference to the object unless a living one is present. References whose objects
    // have gone are dropped first (see WeakArray::addWeakObject).
    void addWeakObject(const Element& object) {
        purgeDead();
        items_.insert(WeakReference(object));
    }
    // Removes the reference made for this address, living or not.
    void removeWeakObject(const T* object) {
        std::erase_if(items_, [&](const WeakReference& r) {
            return r.originalObjectValue() == static_cast<const void*>(object);
        });
    }
    void removeWeakObject(const Element& object) { removeWeakObject(object.get()); }
    // The object of one element (a living one when there is any); null when none lives.
    Element anyWeakObject() const {
        for (const WeakReference& r : items_)
            if (Element e = r.template nonretainedObjectValue<T>()) return e;
        return nullptr;
    }
    bool containsWeakObject(const T* object) const {
        for (const WeakReference& r : items_)
            if (r.refersTo(object)) return true;
        return false;
    }
    bool containsWeakObject(const Element& object) const { return containsWeakObject(object.get()); }

    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void purgeDead() {
        std::erase_if(items_, [](const WeakReference& r) { return !r.isAlive(); });
    }
    std::unordered_set<WeakReference, WeakReferenceHash> items_;
};

// A dictionary whose values are weak references to objects of type T.
template <class Key, class T = void>
class WeakDictionary {
public:
    using Element = std::shared_ptr<T>;

    // Stores a reference to the object under the key (replacing what was there).
    void setWeakObject(const Element& object, const Key& key) { items_[key] = WeakReference(object); }
    // The object stored under the key; null when there is none or it has gone.
    Element weakObjectForKey(const Key& key) const {
        auto it = items_.find(key);
        if (it == items_.end()) return nullptr;
        return it->second.template nonretainedObjectValue<T>();
    }
    // The same through key-value lookup: a key starting with "@" names a property of the
    // dictionary itself, never one of its references, so it answers null.
    Element weakValueForKey(const Key& key) const {
        if constexpr (std::is_convertible_v<const Key&, std::string_view>) {
            std::string_view k(key);
            if (!k.empty() && k.front() == '@') return nullptr;
        }
        return weakObjectForKey(key);
    }

    size_t count() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::map<Key, WeakReference> items_;
};

}  // namespace orv

template <>
struct std::hash<orv::WeakReference> {
    size_t operator()(const orv::WeakReference& r) const noexcept { return r.hash(); }
};
