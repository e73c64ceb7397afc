#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "platform/foundation/WeakReference.h"

namespace {

using orv::WeakArray;
using orv::WeakDictionary;
using orv::WeakReference;
using orv::WeakSet;

struct Thing {
    int value = 0;
};

// Memory that outlives the objects "living" in it: a dead reference and a new object at the
// same address, as when the allocator hands the address of a gone observer to a new one.
struct ReusedAddress {
    std::shared_ptr<Thing> storage = std::make_shared<Thing>();
    // An object at storage's address with an owner of its own; reset() makes it go.
    std::shared_ptr<Thing> first() { return {std::make_shared<int>(0), storage.get()}; }
};

TEST(WeakReference, ComparesAndHashesByTheAddressItWasMadeFor) {
    auto a = std::make_shared<Thing>();
    auto b = std::make_shared<Thing>();
    WeakReference ra = WeakReference::weakReferenceWithObject(a);
    EXPECT_EQ(ra, WeakReference(a));
    EXPECT_NE(ra, WeakReference(b));
    EXPECT_EQ(ra.originalObjectValue(), a.get());

    std::unordered_set<WeakReference> set{ra};
    EXPECT_EQ(set.count(WeakReference(a)), 1u);  // a fresh reference finds the stored one

    const void* address = a.get();
    a.reset();
    EXPECT_EQ(ra.originalObjectValue(), address);
    EXPECT_EQ(set.count(ra), 1u);
}

TEST(WeakReference, YieldsTheObjectOnlyWhileItLivesAndOnlyAsItsType) {
    auto a = std::make_shared<Thing>();
    a->value = 7;
    WeakReference r(a);
    ASSERT_NE(r.nonretainedObjectValue<Thing>(), nullptr);
    EXPECT_EQ(r.nonretainedObjectValue<Thing>()->value, 7);
    EXPECT_EQ(r.nonretainedObjectValue<void>().get(), a.get());
    EXPECT_EQ(r.nonretainedObjectValue<std::string>(), nullptr);  // not reinterpreted

    auto held = r.nonretainedObjectValue<Thing>();
    a.reset();
    EXPECT_TRUE(r.isAlive()) << "the read keeps the object alive";
    held.reset();
    EXPECT_FALSE(r.isAlive());
    EXPECT_EQ(r.nonretainedObjectValue<Thing>(), nullptr);
    EXPECT_EQ(WeakReference().nonretainedObjectValue(), nullptr);
}

TEST(WeakArray, ReadsAndCountsOnlyLivingObjects) {
    WeakArray<Thing> list;
    auto a = std::make_shared<Thing>();
    auto b = std::make_shared<Thing>();
    list.insertWeakObject(a, 0);  // into an empty list: the only element
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.lastWeakObject(), a);

    list.addWeakObject(b);
    EXPECT_EQ(list.aliveCount(), 2u);
    b.reset();
    EXPECT_EQ(list.aliveCount(), 1u);
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(list.lastWeakObject(), nullptr);
    EXPECT_EQ(list.weakObjectAtIndex(0), a);
    EXPECT_EQ(list.weakObjectAtIndex(1), nullptr);

    auto c = std::make_shared<Thing>();
    list.replaceWeakObjectAtIndex(1, c);
    EXPECT_EQ(list.lastWeakObject(), c);
    EXPECT_TRUE(list.containsWeakObject(c));
    list.removeWeakObject(c);
    EXPECT_FALSE(list.containsWeakObject(c));
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(WeakArray<Thing>().lastWeakObject(), nullptr);
}

TEST(WeakArray, IndexesBeyondTheEndAreProgrammingErrors) {
    WeakArray<Thing> list;
    auto a = std::make_shared<Thing>();
    EXPECT_THROW(list.weakObjectAtIndex(0), std::out_of_range);
    EXPECT_THROW(list.replaceWeakObjectAtIndex(0, a), std::out_of_range);
    EXPECT_THROW(list.insertWeakObject(a, 1), std::out_of_range);
}

// An observer that takes itself out from its destructor, as the engine's observers do.
struct SelfRemoving {
    WeakArray<SelfRemoving>* list = nullptr;
    WeakSet<SelfRemoving>* set = nullptr;
    ~SelfRemoving() {
        if (list) list->removeWeakObject(this);
        if (set) set->removeWeakObject(this);
    }
};

TEST(WeakArray, RemovalFromTheObjectsOwnTeardownFindsItsReference) {
    WeakArray<SelfRemoving> list;
    WeakSet<SelfRemoving> set;
    auto keep = std::make_shared<SelfRemoving>();
    auto observer = std::make_shared<SelfRemoving>();
    observer->list = &list;
    observer->set = &set;
    list.addWeakObject(keep);
    list.addWeakObject(observer);
    set.addWeakObject(observer);
    observer.reset();  // no reference reads as the object any more, yet it is found
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.lastWeakObject(), keep);
    EXPECT_EQ(set.count(), 0u);
}

TEST(WeakArray, ANewObjectAtAGoneObjectsAddressIsNotMistakenForIt) {
    ReusedAddress memory;
    WeakArray<Thing> list;
    WeakSet<Thing> set;
    auto gone = memory.first();
    list.addWeakObject(gone);
    set.addWeakObject(gone);
    gone.reset();

    auto fresh = memory.storage;  // lives where `gone` lived
    EXPECT_FALSE(list.containsWeakObject(fresh));
    EXPECT_FALSE(set.containsWeakObject(fresh));
    list.addWeakObject(fresh);  // the dead reference is dropped, the new one kept
    set.addWeakObject(fresh);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.lastWeakObject(), fresh);
    EXPECT_EQ(set.count(), 1u);
    EXPECT_EQ(set.anyWeakObject(), fresh);
}

TEST(WeakArray, ElementTypeFixesTheAddressOfObjectsWithSeveralBases) {
    struct Other {
        virtual ~Other() = default;
        int pad = 0;
    };
    struct Observer {
        virtual ~Observer() = default;
    };
    struct Both : Other, Observer {};
    WeakArray<Observer> list;
    auto both = std::make_shared<Both>();
    list.addWeakObject(both);
    EXPECT_TRUE(list.containsWeakObject(both.get()));  // as Observer*, not as Both*
    list.removeWeakObject(both.get());
    EXPECT_EQ(list.count(), 0u);
}

TEST(WeakSet, HoldsOneReferencePerObject) {
    WeakSet<void> senders;  // any kind of object
    auto a = std::make_shared<Thing>();
    auto b = std::make_shared<std::string>("b");
    senders.addWeakObject(a);
    senders.addWeakObject(a);
    senders.addWeakObject(b);
    EXPECT_EQ(senders.count(), 2u);
    EXPECT_TRUE(senders.containsWeakObject(a));
    senders.removeWeakObject(a);
    EXPECT_FALSE(senders.containsWeakObject(a));
    EXPECT_EQ(senders.anyWeakObject(), b);
    b.reset();
    EXPECT_EQ(senders.anyWeakObject(), nullptr);
}

TEST(WeakDictionary, LooksUpLivingObjectsByKey) {
    WeakDictionary<std::string, Thing> dict;
    auto a = std::make_shared<Thing>();
    dict.setWeakObject(a, "a");
    dict.setWeakObject(a, "@count");
    EXPECT_EQ(dict.weakObjectForKey("a"), a);
    EXPECT_EQ(dict.weakValueForKey("a"), a);
    EXPECT_EQ(dict.weakObjectForKey("missing"), nullptr);
    EXPECT_EQ(dict.weakObjectForKey("@count"), a);
    EXPECT_EQ(dict.weakValueForKey("@count"), nullptr);  // a property of the dictionary itself
    a.reset();
    EXPECT_EQ(dict.weakObjectForKey("a"), nullptr);
    EXPECT_EQ(dict.weakValueForKey("a"), nullptr);
}

}  // namespace
