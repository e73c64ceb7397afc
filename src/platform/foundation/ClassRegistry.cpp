/*
 * Keeps a process-wide table of named classes, each with its parent's name, an optional factory
 * and its own instance and class operations. Registration requires the parent first, so the
 * entries form a tree under Object, and a lookup climbs from a class towards that root until it
 * finds the operation. One shared mutex guards everything: lookups take it shared, changes take it
 * exclusively. Factories run after the lock is released.
 */
#include "platform/foundation/ClassRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

namespace orv {
namespace {

// With is_transparent here and std::equal_to<> in NameMap, find() accepts a string_view without
// building a std::string. Equal text hashes alike in both types, which this relies on.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

struct ClassEntry {
    // Empty only for the root; the walks up the tree stop on it.
    std::string parent;
    // May be empty; create() then answers null until a later registration supplies one.
    Factory factory;
    // The C++ class that holds the name; none for a name registered by name alone.
    std::optional<ClassRegistrant> registrant;
    // Holds only what was added or replaced on this very class; inherited operations are found
    // through the parent.
    NameMap<Implementation> instanceOperations;
    NameMap<Implementation> classOperations;
};

enum class Table { Instance, Class };

struct Registry {
    mutable std::shared_mutex mutex;
    NameMap<ClassEntry> classes;

    Registry() { classes.emplace(Object::staticClassName(), ClassEntry{}); }

    // The caller holds the lock, and must not use the pointer after releasing it, since another
    // thread may then change the entry.
    const ClassEntry* find(std::string_view name) const {
        auto it = classes.find(name);
        return it == classes.end() ? nullptr : &it->second;
    }
    ClassEntry* find(std::string_view name) {
        auto it = classes.find(name);
        return it == classes.end() ? nullptr : &it->second;
    }
    static const NameMap<Implementation>& table(const ClassEntry& e, Table t) {
        return t == Table::Instance ? e.instanceOperations : e.classOperations;
    }
    static NameMap<Implementation>& table(ClassEntry& e, Table t) {
        return t == Table::Instance ? e.instanceOperations : e.classOperations;
    }

    // Caller holds the lock (either kind). Parents are always registered before their
    // children, so the walk ends at the root.
    Implementation lookup(std::string_view name, std::string_view operation, Table t) const {
        // The nearest definition wins: if both a class and its parent define an operation, the
        // class's own is found first.
        for (const ClassEntry* e = find(name); e; e = e->parent.empty() ? nullptr : find(e->parent)) {
            const auto& ops = table(*e, t);
            auto it = ops.find(operation);
            if (it != ops.end()) return it->second;
        }
        return nullptr;
    }

    // False when the class is unknown or already has the operation itself, in which case the old
    // one stays. An inherited operation is no obstacle: the new one hides it for this class and
    // its descendants.
    bool add(std::string_view name, std::string_view operation, Implementation impl, Table t) {
        if (!impl) throw std::logic_error("a null implementation for " + std::string(operation));
        std::unique_lock lock(mutex);
        ClassEntry* e = find(name);
        if (!e) return false;
        return table(*e, t).emplace(std::string(operation), std::move(impl)).second;
    }

    Implementation replace(std::string_view name, std::string_view operation, Implementation impl,
                           Table t) {
        if (!impl) throw std::logic_error("a null implementation for " + std::string(operation));
        std::unique_lock lock(mutex);
        ClassEntry* e = find(name);
        if (!e) return nullptr;
        // Must come before the write, or it would find the new implementation. The search includes
        // ancestors, so the answer may be inherited, while the write below touches only this class
        // and leaves the parent's behaviour as it was. It calls lookup directly because the lock
        // is already held and std::shared_mutex cannot be locked again by the same thread.
        Implementation previous = lookup(name, operation, t);
        // The caller will call the answer as the previous behaviour, with the new one's
        // arguments: catch a mismatch here rather than at some later call.
        if (previous && !previous.sameSignature(impl))
            throw std::logic_error("replacement of " + std::string(name) + " " +
                                   std::string(operation) + " with another signature");
        table(*e, t)[std::string(operation)] = std::move(impl);
        // Empty also when the operation had no earlier implementation, although the new one is now
        // in place.
        return previous;
    }
};

// Made on first use and never destroyed, so it can be used from static initialisers and
// destructors in whatever order they run.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

std::string typeName(const std::type_info& type) {
    int status = 0;
    // Given a null buffer, __cxa_demangle allocates the result with malloc, so it is released with
    // free, which accepts null too. On failure the raw type name is used.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

// "orv::discovery::VXRSaleBrowserController (src/discovery/DiscoveryRegistration.cpp:55)"
std::string describe(const ClassRegistrant& registrant) {
    // Needs a registrant whose type is set.
    std::string text = typeName(*registrant.type);
    if (const char* file = registrant.where.file_name(); file && *file)
        text += " (" + std::string(file) + ":" + std::to_string(registrant.where.line()) + ")";
    return text;
}

}  // namespace

bool ClassRegistry::registerClass(const std::string& name, const std::string& parent,
                                  Factory factory) {
    // An empty registrant has no type, so this form skips the check for two C++ classes claiming
    // one name.
    return registerClass(name, parent, std::move(factory), ClassRegistrant{});
}

bool ClassRegistry::registerClass(const std::string& name, const std::string& parent,
                                  Factory factory, const ClassRegistrant& registrant) {
    if (name.empty()) return false;
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    if (ClassEntry* existing = r.find(name)) {
        // Which class a name makes must not hang on the order the libraries register in.
        if (registrant.type && existing->registrant && *existing->registrant->type != *registrant.type)
            throw std::logic_error("class " + name + " is registered twice: first by " +
                                   describe(*existing->registrant) + ", again by " +
                                   describe(registrant));
        if (existing->parent != parent) return false;
        // A repeated registration only fills gaps: a name first registered without a factory or
        // C++ type can gain them later, but those already present are kept.
        if (!existing->factory) existing->factory = std::move(factory);
        if (registrant.type && !existing->registrant) existing->registrant = registrant;
        return true;
    }
    // A parent that must exist already means no class can become its own ancestor.
    if (parent.empty() || !r.find(parent)) return false;
    ClassEntry entry;
    entry.parent = parent;
    entry.factory = std::move(factory);
    if (registrant.type) entry.registrant = registrant;
    r.classes.emplace(name, std::move(entry));
    return true;
}

bool ClassRegistry::classExists(std::string_view name) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return r.find(name) != nullptr;
}

std::shared_ptr<Object> ClassRegistry::create(std::string_view name) {
    Factory factory;
    {
        Registry& r = registry();
        std::shared_lock lock(r.mutex);
        const ClassEntry* e = r.find(name);
        if (!e || !e->factory) return nullptr;
        // Copied so that it can be called once the lock is gone; a constructor that registers a
        // class would otherwise wait for a lock its own thread holds.
        factory = e->factory;
    }
    // Outside the lock: a constructor may well look classes up itself.
    return factory();
}

// Empty both for the root and for an unknown name; classExists tells them apart.
std::string ClassRegistry::parentOf(std::string_view name) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    const ClassEntry* e = r.find(name);
    return e ? e->parent : std::string();
}

bool ClassRegistry::isSubclassOf(std::string_view name, std::string_view ancestor) {
    // Answered without a lookup, so an unregistered name also counts as a subclass of itself.
    if (name == ancestor) return true;
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    // Each round compares the parent's name, then climbs to it. The root has no parent, and an
    // unknown name gives no entry, so both end the loop with false.
    for (const ClassEntry* e = r.find(name); e && !e->parent.empty(); e = r.find(e->parent))
        if (e->parent == ancestor) return true;
    return false;
}

Implementation ClassRegistry::instanceImplementation(std::string_view className,
                                                     std::string_view operation) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return r.lookup(className, operation, Table::Instance);
}

Implementation ClassRegistry::classImplementation(std::string_view className,
                                                  std::string_view operation) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return r.lookup(className, operation, Table::Class);
}

bool ClassRegistry::addInstanceImplementation(std::string_view className,
                                              std::string_view operation,
                                              Implementation implementation) {
    return registry().add(className, operation, std::move(implementation), Table::Instance);
}

bool ClassRegistry::addClassImplementation(std::string_view className, std::string_view operation,
                                           Implementation implementation) {
    return registry().add(className, operation, std::move(implementation), Table::Class);
}

Implementation ClassRegistry::replaceInstanceImplementation(std::string_view className,
                                                            std::string_view operation,
                                                            Implementation implementation) {
    return registry().replace(className, operation, std::move(implementation), Table::Instance);
}

Implementation ClassRegistry::replaceClassImplementation(std::string_view className,
                                                         std::string_view operation,
                                                         Implementation implementation) {
    return registry().replace(className, operation, std::move(implementation), Table::Class);
}

bool respondsToOperation(const Object& self, std::string_view operation) {
    // Inherited instance operations count, since the lookup climbs the parents; class operations
    // are kept in the other table and do not.
    return static_cast<bool>(ClassRegistry::instanceImplementation(self.className(), operation));
}

}  // namespace orv
