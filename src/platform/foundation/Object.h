#pragma once
// The root of every class that is looked up by name, tested for its kind, given operations by
// name, or carries values attached to single instances.
//
// A class declares its registered name and its parent with ORV_CLASS inside its body:
//
//     class BaseItem : public orv::Object {
//         ORV_CLASS(BaseItem, orv::Object)
//         ...
//     };
//
// and its library's registerAll() registers it (ClassRegistry.h). className() answers the
// registered name, never a compiler type name; kind-of tests walk the registered parents.
//
// Thread-safety: className(), isKindOfClass() and isMemberOfClass() any thread; associated
// values any thread (every policy takes the same lock, see below).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace orv {

class Object;
struct AssociationTable;

// Storage policies of associated values; the numbers are the policy values scripts pass.
enum class AssociationPolicy : uint32_t {
    Assign = 0,
    RetainNonatomic = 1,
    CopyNonatomic = 3,
    RetainAtomic = 769,
    CopyAtomic = 771,
};

// A type-tagged handle to an attached value, so that a typed read can refuse a value of
// another type instead of reinterpreting it.
struct AssociatedValue {
    std::shared_ptr<void> pointer;
    const std::type_info* type = nullptr;
    // Set for values whose type derives from Object: reaches the Object part so that a read
    // as a base or derived class works.
    Object* (*asObject)(void*) = nullptr;

    template <class T>
    static AssociatedValue of(std::shared_ptr<T> value) {
        AssociatedValue v;
        v.type = &typeid(T);
        if constexpr (std::is_base_of_v<Object, T>)
            v.asObject = [](void* p) -> Object* {
                return static_cast<Object*>(static_cast<std::remove_cv_t<T>*>(p));
            };
        v.pointer = std::const_pointer_cast<std::remove_cv_t<T>>(std::move(value));
        return v;
    }
};

class Object : public std::enable_shared_from_this<Object> {
public:
    using Super = Object;
    using OrvClassSelf = Object;

    Object();
    // Copying an object never copies the values attached to it.
    Object(const Object&);
    Object& operator=(const Object&);
    virtual ~Object();

    // The name of the root class.
    static const std::string& staticClassName();
    // The registered name of this instance's class.
    virtual const std::string& className() const;
    // True when the instance's class is `name` or has it among its registered parents.
    bool isKindOfClass(std::string_view name) const;
    // True when the instance's class is exactly `name`.
    bool isMemberOfClass(std::string_view name) const;

    // ---- NSObject(Associative): values attached to this one object --------------------------
    // The key is an address (the identity of a constant, not its text): two keys with equal
    // text at different addresses hold different values. A null value removes the entry.
    //
    // - assign: the object keeps a non-owning reference. Unlike the runtime this stands in for,
    //   the reference is weak, so a value that has gone reads as null rather than dangling.
    // - retain: the object keeps the value alive until it is replaced, removed, or the object
    //   goes.
    // - copy: the object keeps its own copy of *value, made at set time with T's copy
    //   constructor; later changes to the caller's value do not reach it. Treat it as
    //   immutable.
    // Every policy takes the same lock, so the atomic and non-atomic policies differ only in
    // name; values released by a set are destroyed after the lock is let go.
    template <class T>
    void setAssignProperty(const std::shared_ptr<T>& value, const void* key) {
        setAssociated(key, AssociationPolicy::Assign, value);
    }
    template <class T>
    void setRetainNonatomicProperty(const std::shared_ptr<T>& value, const void* key) {
        setAssociated(key, AssociationPolicy::RetainNonatomic, value);
    }
    template <class T>
    void setRetainAtomicProperty(const std::shared_ptr<T>& value, const void* key) {
        setAssociated(key, AssociationPolicy::RetainAtomic, value);
    }
    template <class T>
    void setCopyNonatomicProperty(const std::shared_ptr<T>& value, const void* key) {
        setAssociated(key, AssociationPolicy::CopyNonatomic, copied(value));
    }
    template <class T>
    void setCopyAtomicProperty(const std::shared_ptr<T>& value, const void* key) {
        setAssociated(key, AssociationPolicy::CopyAtomic, copied(value));
    }
    // `nullptr` literals (remove the entry).
    void setAssignProperty(std::nullptr_t, const void* key) { removeAssociated(key); }
    void setRetainNonatomicProperty(std::nullptr_t, const void* key) { removeAssociated(key); }
    void setRetainAtomicProperty(std::nullptr_t, const void* key) { removeAssociated(key); }
    void setCopyNonatomicProperty(std::nullptr_t, const void* key) { removeAssociated(key); }
    void setCopyAtomicProperty(std::nullptr_t, const void* key) { removeAssociated(key); }

    // The attached value, or null (nothing attached, or an assigned value that has gone).
    std::shared_ptr<void> getAssociativeValue(const void* key) const;
    // The same, read as T: null also when the value is not a T. For classes derived from
    // Object a value of a subclass of T (or attached as a base of its own class) reads too.
    template <class T>
    std::shared_ptr<T> getAssociativeValue(const void* key) const {
        AssociatedValue v = associatedValue(key);
        if (!v.pointer) return nullptr;
        if (*v.type == typeid(T)) return std::static_pointer_cast<T>(v.pointer);
        if constexpr (std::is_base_of_v<Object, std::remove_cv_t<T>>) {
            if (v.asObject) {
                if (T* t = dynamic_cast<T*>(v.asObject(v.pointer.get())))
                    return std::shared_ptr<T>(v.pointer, t);
            }
        }
        return nullptr;
    }
    // Sets with an explicit policy (the numbered values); the named setters call this.
    void setAssociated(const void* key, AssociationPolicy policy, AssociatedValue value);
    AssociatedValue associatedValue(const void* key) const;

private:
    template <class T>
    void setAssociated(const void* key, AssociationPolicy policy, const std::shared_ptr<T>& v) {
        if (!v) removeAssociated(key);
        else setAssociated(key, policy, AssociatedValue::of(v));
    }
    template <class T>
    static std::shared_ptr<std::remove_cv_t<T>> copied(const std::shared_ptr<T>& value) {
        if (!value) return nullptr;
        return std::make_shared<std::remove_cv_t<T>>(*value);
    }
    void removeAssociated(const void* key);

    std::unique_ptr<AssociationTable> associations_;
};

namespace detail {
template <class T>
struct SingletonSlot {
    inline static std::once_flag once;
    inline static const std::shared_ptr<T>* instance = nullptr;
};
}  // namespace detail

// One instance of T for the process, made thread-safely by the first call (with that call's
// `make`) and never destroyed, so that statics still reaching it at exit find it alive.
// Use: `return orv::sharedSingleton<KSVDataCenter>();` from the class's shared accessor.
template <class T, class Make>
const std::shared_ptr<T>& sharedSingleton(Make&& make) {
    using Slot = detail::SingletonSlot<T>;
    std::call_once(Slot::once, [&] { Slot::instance = new std::shared_ptr<T>(make()); });
    return *Slot::instance;
}
template <class T>
const std::shared_ptr<T>& sharedSingleton() {
    return sharedSingleton<T>([] { return std::make_shared<T>(); });
}

}  // namespace orv

// Declares a class's registered name (the text NameText) and its parent class (a C++ type
// that declared itself the same way, or orv::Object). Leaves the access at public.
#define ORV_CLASS_NAMED(Type, NameText, Parent)                                  \
public:                                                                          \
    using Super = Parent;                                                        \
    using OrvClassSelf = Type;                                                   \
    static const std::string& staticClassName() {                                \
        static const std::string orvName_(NameText);                             \
        return orvName_;                                                         \
    }                                                                            \
    const std::string& className() const override { return staticClassName(); }

// The usual case: the registered name is the class's own identifier.
#define ORV_CLASS(Type, Parent) ORV_CLASS_NAMED(Type, #Type, Parent)
