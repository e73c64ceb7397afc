#pragma once
// The one class registry: a class name maps to a factory, a parent name, and two operation
// tables (instance operations and class operations) whose entries can be looked up, called
// and replaced by name.
//
// Registration is explicit. Each library has one registerAll() that registers its classes
// (and their own operations) and is safe to call more than once and from several threads:
//
//     void registerAll() {
//         static std::once_flag once;
//         std::call_once(once, [] {
//             orv::registerClass<BaseItem>();
//             orv::defineInstanceOperation<BaseItem, std::string()>(
//                 "description", [](BaseItem& self) { return self.describe(); });
//         });
//     }
//
// Registering a class again with the same parent changes nothing; defining an operation the
// class already has changes nothing (so a repeated registerAll() never undoes a replacement).
// A name belongs to one C++ class: registering another class under a name that one already
// holds is a programming error (std::logic_error naming both registrations), whatever the
// order the libraries register in. A registration by name alone (a declaration, as a script
// would make) claims no class, and the first class registered under it takes it over.
//
// Thread-safety: any thread. Lookups take a shared lock; registration and replacement an
// exclusive one. Implementations are called outside the lock.
#include <functional>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/foundation/Object.h"

namespace orv {

using Factory = std::function<std::shared_ptr<Object>()>;

namespace detail {
struct ImplementationBase {
    virtual ~ImplementationBase() = default;
    virtual const std::type_info& signature() const = 0;
};
template <class Fn>
struct ImplementationOf final : ImplementationBase {
    explicit ImplementationOf(std::function<Fn> f) : fn(std::move(f)) {}
    const std::type_info& signature() const override { return typeid(Fn); }
    std::function<Fn> fn;
};
template <class Sig>
struct OperationSignature;
template <class R, class... P>
struct OperationSignature<R(P...)> {
    using Result = R;
    using Instance = R(Object&, P...);           // self first
    using Class = R(const std::string&, P...);  // the receiving class's name first
};
template <class R>
R zeroValue() {
    if constexpr (!std::is_void_v<R>) return R{};
}
}  // namespace detail

// An operation's implementation: a type-erased callable with its signature. Copies share the
// callable; two handles are equal when they hold the same callable. Null is "no
// implementation".
//
// Instance operations are called with the receiving object first, class operations with the
// receiving class's name first (so an inherited class operation acts for the class it was sent
// to). `Sig` is the operation's own signature without that first argument: `std::string()`,
// `void(int32_t)`.
class Implementation {
public:
    Implementation() = default;
    Implementation(std::nullptr_t) {}

    // An instance operation over any Object: f(Object& self, args...).
    template <class Sig, class F>
    static Implementation forInstance(F&& f) {
        using Fn = typename detail::OperationSignature<Sig>::Instance;
        return Implementation(std::make_shared<detail::ImplementationOf<Fn>>(std::function<Fn>(
            std::forward<F>(f))));
    }
    // An instance operation of class T: f(T& self, args...). Calling it on an object that is
    // not a T is a programming error (std::logic_error).
    template <class T, class Sig, class F>
    static Implementation forInstanceOf(F&& f) {
        return forInstanceOfImpl<T>(std::forward<F>(f), static_cast<Sig*>(nullptr));
    }
    // A class operation: f(const std::string& receivingClass, args...).
    template <class Sig, class F>
    static Implementation forClass(F&& f) {
        using Fn = typename detail::OperationSignature<Sig>::Class;
        return Implementation(std::make_shared<detail::ImplementationOf<Fn>>(std::function<Fn>(
            std::forward<F>(f))));
    }

    explicit operator bool() const { return impl_ != nullptr; }
    bool operator==(const Implementation& other) const { return impl_ == other.impl_; }
    bool sameSignature(const Implementation& other) const {
        return impl_ && other.impl_ && impl_->signature() == other.impl_->signature();
    }

    // Calls this implementation as an instance operation; a null one answers the zero value.
    // A signature other than Sig is a programming error (std::logic_error).
    template <class Sig, class... Args>
    typename detail::OperationSignature<Sig>::Result callInstance(Object& self,
                                                                  Args&&... args) const {
        using S = detail::OperationSignature<Sig>;
        if (!impl_) return detail::zeroValue<typename S::Result>();
        return target<typename S::Instance>()(self, std::forward<Args>(args)...);
    }
    template <class Sig, class... Args>
    typename detail::OperationSignature<Sig>::Result callClass(const std::string& receivingClass,
                                                               Args&&... args) const {
        using S = detail::OperationSignature<Sig>;
        if (!impl_) return detail::zeroValue<typename S::Result>();
        return target<typename S::Class>()(receivingClass, std::forward<Args>(args)...);
    }

private:
    explicit Implementation(std::shared_ptr<const detail::ImplementationBase> impl)
        : impl_(std::move(impl)) {}

    template <class T, class F, class R, class... P>
    static Implementation forInstanceOfImpl(F&& f, R (*)(P...)) {
        return forInstance<R(P...)>(
            [fn = std::function<R(T&, P...)>(std::forward<F>(f))](Object& self, P... args) -> R {
                T* typed = dynamic_cast<T*>(&self);
                if (!typed)
                    throw std::logic_error("operation of " + T::staticClassName() +
                                           " called on " + self.className());
                return fn(*typed, std::forward<P>(args)...);
            });
    }

    template <class Fn>
    const std::function<Fn>& target() const {
        auto* typed = dynamic_cast<const detail::ImplementationOf<Fn>*>(impl_.get());
        if (!typed) throw std::logic_error("operation called with another signature");
        return typed->fn;
    }

    std::shared_ptr<const detail::ImplementationBase> impl_;
};

// Who registers a class under a name: the C++ class behind it and where the registration was
// called from. Only for telling two registrations of one name apart, and naming them.
struct ClassRegistrant {
    const std::type_info* type = nullptr;
    std::source_location where;
};

class ClassRegistry {
public:
    // Registers `name` under `parent` ("" only for the root, which is always registered).
    // True when the class is registered as asked (also when it already was, in which case a
    // missing factory is filled in); false when the name is empty, the parent is unknown, or
    // the name is registered with another parent. With a registrant, a name that another C++
    // class already holds is a programming error (std::logic_error naming both).
    static bool registerClass(const std::string& name, const std::string& parent,
                              Factory factory = {});
    static bool registerClass(const std::string& name, const std::string& parent, Factory factory,
                              const ClassRegistrant& registrant);
    static bool classExists(std::string_view name);
    // A new instance made by the class's factory; null for an unknown class or one without a
    // factory.
    static std::shared_ptr<Object> create(std::string_view name);
    template <class T>
    static std::shared_ptr<T> create(std::string_view name) {
        return std::dynamic_pointer_cast<T>(create(name));
    }
    // The parent's name; "" for the root and for unknown classes.
    static std::string parentOf(std::string_view name);
    // True when `name` is `ancestor` or has it among its registered parents.
    static bool isSubclassOf(std::string_view name, std::string_view ancestor);

    // ---- operations ----------------------------------------------------------------------
    // The implementation that answers `operation` for the class: its own, else the nearest
    // parent's; null when none does (or the class is unknown).
    static Implementation instanceImplementation(std::string_view className,
                                                 std::string_view operation);
    static Implementation classImplementation(std::string_view className,
                                              std::string_view operation);
    // Adds to the class's own table; false (and no change) when the class already has its
    // own entry for the name or is unknown. A parent's entry does not count.
    static bool addInstanceImplementation(std::string_view className, std::string_view operation,
                                          Implementation implementation);
    static bool addClassImplementation(std::string_view className, std::string_view operation,
                                       Implementation implementation);
    // Makes `implementation` the class's own entry for the name (added, or set over its own)
    // and answers the implementation that answered the name before (own or inherited), or
    // null. Parents and sibling classes are never changed. An unknown class changes nothing
    // and answers null. A null implementation, or one whose signature differs from the
    // previous one, is a programming error (std::logic_error).
    static Implementation replaceInstanceImplementation(std::string_view className,
                                                        std::string_view operation,
                                                        Implementation implementation);
    static Implementation replaceClassImplementation(std::string_view className,
                                                     std::string_view operation,
                                                     Implementation implementation);
};

// Registers T (declared with ORV_CLASS) and, first, its parents. The factory makes a T with
// its default constructor when it has one; pass one for other classes. Registering T again
// changes nothing; another class under T's name throws (see above).
template <class T>
void registerClass(Factory factory = {}, std::source_location where = std::source_location::current()) {
    static_assert(std::is_same_v<typename T::OrvClassSelf, T>,
                  "the class lacks ORV_CLASS(...) in its body");
    if constexpr (!std::is_same_v<T, Object>) registerClass<typename T::Super>({}, where);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        if (!factory) factory = [] { return std::make_shared<T>(); };
    }
    std::string parent;
    if constexpr (!std::is_same_v<T, Object>) parent = T::Super::staticClassName();
    if (!ClassRegistry::registerClass(T::staticClassName(), parent, std::move(factory),
                                      ClassRegistrant{&typeid(T), where}))
        throw std::logic_error("class " + T::staticClassName() + " cannot be registered under " +
                               parent);
}

// Gives class T its own operation (once: a later call for the same name changes nothing).
template <class T, class Sig, class F>
bool defineInstanceOperation(std::string_view operation, F&& f) {
    return ClassRegistry::addInstanceImplementation(
        T::staticClassName(), operation, Implementation::forInstanceOf<T, Sig>(std::forward<F>(f)));
}
template <class T, class Sig, class F>
bool defineClassOperation(std::string_view operation, F&& f) {
    return ClassRegistry::addClassImplementation(
        T::staticClassName(), operation, Implementation::forClass<Sig>(std::forward<F>(f)));
}

// Calls an operation by name on an object, through the table of the object's registered class
// and its parents: `orv::callOperation<std::string()>(item, "title")`. An operation nobody
// answers gives the zero value (a message to nothing answers nothing). Operations carry no
// const-ness, as in the runtime they stand in for, so a const object may be passed.
template <class Sig, class... Args>
typename detail::OperationSignature<Sig>::Result callOperation(const Object& self,
                                                               std::string_view operation,
                                                               Args&&... args) {
    Object& receiver = const_cast<Object&>(self);
    return ClassRegistry::instanceImplementation(receiver.className(), operation)
        .template callInstance<Sig>(receiver, std::forward<Args>(args)...);
}
// Calls a class operation by name: `orv::callClassOperation<int32_t()>("ListPoiModel", "x")`.
template <class Sig, class... Args>
typename detail::OperationSignature<Sig>::Result callClassOperation(const std::string& className,
                                                                    std::string_view operation,
                                                                    Args&&... args) {
    return ClassRegistry::classImplementation(className, operation)
        .template callClass<Sig>(className, std::forward<Args>(args)...);
}
// True when the object's class (or a parent) answers the operation.
bool respondsToOperation(const Object& self, std::string_view operation);

}  // namespace orv
