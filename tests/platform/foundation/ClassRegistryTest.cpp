/*
 * Exercises a registry that maps class names to parents and factories, the operations looked up
 * along that parent chain, values attached to objects under address keys, and a helper that builds
 * one shared instance per type. The registry and its operation tables belong to the whole process,
 * so a name or operation added by one test is still there for the next. The registry tests
 * therefore call registerTestClasses() before they rely on its names, and it can be repeated
 * without effect. The associated-value tests work on objects they create themselves, so nothing
 * attached in one test is seen in another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Object.h"

namespace {

// Root of the small tree used below: RegDog and RegCat are siblings under it, and RegPuppy sits
// under RegDog. The siblings supply the negative cases, since neither is a kind of the other.
class RegAnimal : public orv::Object {
    ORV_CLASS(RegAnimal, orv::Object)
    std::string name = "animal";
};
class RegDog : public RegAnimal {
    ORV_CLASS(RegDog, RegAnimal)
};
class RegPuppy : public RegDog {
    ORV_CLASS(RegPuppy, RegDog)
};
class RegCat : public RegAnimal {
    ORV_CLASS(RegCat, RegAnimal)
};
// No default constructor: registered with a factory of its own.
class RegNamed : public orv::Object {
    // Registered as "UIRegNamed", so lookups by the C++ name "RegNamed" find nothing.
    ORV_CLASS_NAMED(RegNamed, "UIRegNamed", orv::Object)
    explicit RegNamed(int v) : value(v) {}
    int value;
};

// Can be called any number of times, also from several threads at once. RegPuppy brings in its
// parents, so RegDog and RegAnimal need no line of their own. RegNamed has to pass a factory
// because it cannot be built without an argument; the 7 is what the creation test looks for.
void registerTestClasses() {
    orv::registerClass<RegPuppy>();  // registers RegDog and RegAnimal first
    orv::registerClass<RegCat>();
    orv::registerClass<RegNamed>([] { return std::make_shared<RegNamed>(7); });
}

}  // namespace

TEST(ClassRegistry, NamesParentsAndKinds) {
    registerTestClasses();
    EXPECT_EQ(orv::Object().className(), "NSObject");
    EXPECT_EQ(orv::ClassRegistry::parentOf("RegPuppy"), "RegDog");
    EXPECT_EQ(orv::ClassRegistry::parentOf("RegAnimal"), "NSObject");
    // The root and an unknown name both give an empty parent, so an empty result does not tell
    // whether the class exists; classExists() does.
    EXPECT_EQ(orv::ClassRegistry::parentOf("NSObject"), "");
    EXPECT_EQ(orv::ClassRegistry::parentOf("Nobody"), "");
    EXPECT_TRUE(orv::ClassRegistry::classExists("UIRegNamed"));
    EXPECT_FALSE(orv::ClassRegistry::classExists("RegNamed"));  // the registered name counts
    EXPECT_TRUE(orv::ClassRegistry::isSubclassOf("RegPuppy", "RegAnimal"));
    // A class counts as a subclass of itself, while the relation does not run downwards or across
    // to a sibling.
    EXPECT_TRUE(orv::ClassRegistry::isSubclassOf("RegPuppy", "RegPuppy"));
    EXPECT_FALSE(orv::ClassRegistry::isSubclassOf("RegAnimal", "RegDog"));
    EXPECT_FALSE(orv::ClassRegistry::isSubclassOf("RegCat", "RegDog"));

    RegPuppy puppy;
    // Reading the name through the base type shows that it follows the object's real class, not
    // the type of the reference.
    const orv::Object& asObject = puppy;
    EXPECT_EQ(asObject.className(), "RegPuppy");
    EXPECT_TRUE(puppy.isKindOfClass("RegDog"));
    EXPECT_TRUE(puppy.isKindOfClass("NSObject"));
    EXPECT_FALSE(puppy.isKindOfClass("RegCat"));
    EXPECT_TRUE(puppy.isMemberOfClass("RegPuppy"));
    // Membership asks for the exact class, so the parent that passed isKindOfClass() above fails
    // here.
    EXPECT_FALSE(puppy.isMemberOfClass("RegDog"));
}

TEST(ClassRegistry, CreatesByNameThroughTheFactory) {
    registerTestClasses();
    auto dog = orv::ClassRegistry::create("RegDog");
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->className(), "RegDog");
    // The first dog is still held here, so its address cannot be reused and differing pointers do
    // mean two objects.
    EXPECT_NE(dog, orv::ClassRegistry::create("RegDog"));  // a new instance each time
    auto named = orv::ClassRegistry::create<RegNamed>("UIRegNamed");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->value, 7);
    EXPECT_EQ(orv::ClassRegistry::create("Nobody"), nullptr);
    // The name exists and has a factory, but the object made is not a RegCat, so the typed form
    // gives null just as an unknown name does.
    EXPECT_EQ(orv::ClassRegistry::create<RegCat>("RegDog"), nullptr);
}

TEST(ClassRegistry, RegistrationIsIdempotentAndRefusesConflicts) {
    registerTestClasses();
    registerTestClasses();
    // Repeating a name with the same parent succeeds. This call carries no factory, and the one
    // already stored must not be lost through it.
    EXPECT_TRUE(orv::ClassRegistry::registerClass("RegDog", "RegAnimal"));
    EXPECT_TRUE(orv::ClassRegistry::create("RegDog"));  // the factory stayed
    // Same name with a different parent is a conflict: the call returns false and the first parent
    // stays in place.
    EXPECT_FALSE(orv::ClassRegistry::registerClass("RegDog", "RegCat"));
    EXPECT_EQ(orv::ClassRegistry::parentOf("RegDog"), "RegAnimal");
    // A parent has to be registered before its children, and a refused call leaves no entry
    // behind, as the classExists() check below shows.
    EXPECT_FALSE(orv::ClassRegistry::registerClass("RegOrphan", "NoSuchParent"));
    EXPECT_FALSE(orv::ClassRegistry::registerClass("", "NSObject"));
    // An empty parent is refused too, so a new root cannot be added beside NSObject this way.
    EXPECT_FALSE(orv::ClassRegistry::registerClass("RegRootless", ""));
    EXPECT_FALSE(orv::ClassRegistry::classExists("RegOrphan"));
    // A class made at run time under a registered parent (as a script would).
    EXPECT_TRUE(orv::ClassRegistry::registerClass("RegScripted", "RegCat"));
    // The chain is walked through the run-time name: RegScripted, RegCat, RegAnimal.
    EXPECT_TRUE(orv::ClassRegistry::isSubclassOf("RegScripted", "RegAnimal"));
    // RegCat's factory is not inherited; otherwise this would return a cat under the wrong name.
    EXPECT_EQ(orv::ClassRegistry::create("RegScripted"), nullptr);  // no factory
}

namespace {
// Left out of registerTestClasses() on purpose of the declared-name test, which needs the name to
// have no class behind it at first. Registering it elsewhere would break that test.
class RegDeclared : public RegAnimal {
    ORV_CLASS(RegDeclared, RegAnimal)
};

namespace other {
// Other classes under the names above, as a second library's stand-ins would be.
class RegCat : public RegAnimal {
    ORV_CLASS(RegCat, RegAnimal)
};
// Shares both name and parent with the outer RegDeclared, so the C++ type is the difference the
// registry has to notice.
class RegDeclared : public RegAnimal {
    ORV_CLASS(RegDeclared, RegAnimal)
};
}  // namespace other
}  // namespace

// The template form reports a clash by throwing, unlike the string form of registerClass(), which
// returns false.
TEST(ClassRegistry, AnotherClassUnderARegisteredNameFailsLoudlyNamingBoth) {
    registerTestClasses();
    try {
        orv::registerClass<other::RegCat>();
        // Reached only if nothing was thrown; without it a silently accepted duplicate would pass
        // the test.
        ADD_FAILURE() << "a second class took the name";
    } catch (const std::logic_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("class RegCat is registered twice"), std::string::npos) << message;
        // Each registration by its C++ class and the file it was made from.
        const size_t first = message.find("(anonymous namespace)::RegCat (");
        // The two searches cannot hit the same text: "other::" stands between the namespace and
        // the class name in the second, so the first pattern does not match inside it.
        const size_t again = message.find("(anonymous namespace)::other::RegCat (");
        // Both must be checked against npos before the order is compared. npos is the largest
        // size_t, so a missing second name would otherwise still satisfy the "less than" below.
        EXPECT_NE(first, std::string::npos) << message;
        EXPECT_NE(again, std::string::npos) << message;
        EXPECT_LT(first, again) << message;
        EXPECT_NE(message.find("ClassRegistryTest.cpp:"), std::string::npos) << message;
    }
    // The first class keeps the name; registering it again (a repeated registerAll) is harmless.
    EXPECT_TRUE(orv::ClassRegistry::create<RegCat>("RegCat"));
    EXPECT_NO_THROW(registerTestClasses());
}

TEST(ClassRegistry, ADeclaredNameIsTakenByTheFirstClassRegisteredUnderIt) {
    registerTestClasses();
    // A name declared alone (no class behind it), then a class brings its factory.
    ASSERT_TRUE(orv::ClassRegistry::registerClass("RegDeclared", "RegAnimal"));
    EXPECT_EQ(orv::ClassRegistry::create("RegDeclared"), nullptr);
    // The class supplies the factory that the bare declaration lacked, which turns the null result
    // above into an object.
    orv::registerClass<RegDeclared>();
    EXPECT_TRUE(orv::ClassRegistry::create<RegDeclared>("RegDeclared"));
    // Declaring it again changes nothing; another class under it is refused.
    EXPECT_TRUE(orv::ClassRegistry::registerClass("RegDeclared", "RegAnimal"));
    // The parent matches here, so the refusal rests on the C++ class. The check after it shows
    // that the first factory survived the failed attempt.
    EXPECT_THROW(orv::registerClass<other::RegDeclared>(), std::logic_error);
    EXPECT_TRUE(orv::ClassRegistry::create<RegDeclared>("RegDeclared"));
}

// Eight threads repeat known registrations, add new names and create objects at the same time.
// Results are counted in an atomic and checked after the joins.
TEST(ClassRegistry, ConcurrentRegistrationLookupAndCreation) {
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &made] {
            for (int i = 0; i < 100; ++i) {
                registerTestClasses();
                // Thread and turn make each name unique, such as "RegThread3_42", so the table
                // grows by up to 800 entries while other threads are reading it.
                orv::ClassRegistry::registerClass("RegThread" + std::to_string(t) + "_" + std::to_string(i),
                                                  "RegDog");
                if (auto p = orv::ClassRegistry::create("RegPuppy"); p && p->isKindOfClass("RegAnimal")) ++made;
            }
        });
    for (auto& th : threads) th.join();
    // 8 threads times 100 turns; one failed creation or one broken parent chain would leave the
    // count short.
    EXPECT_EQ(made.load(), 800);
    EXPECT_TRUE(orv::ClassRegistry::isSubclassOf("RegThread7_99", "RegAnimal"));
}

TEST(ClassRegistry, OperationsAreCalledByNameThroughTheParents) {
    registerTestClasses();
    // The extra parentheses are needed because the preprocessor would split the macro argument at
    // the comma in the template list. The same holds for the definitions below.
    EXPECT_TRUE((orv::defineInstanceOperation<RegAnimal, std::string()>(
        "speak", [](RegAnimal& self) { return self.name + " speaks"; })));
    EXPECT_TRUE((orv::defineInstanceOperation<RegDog, std::string()>(
        "speak", [](RegDog&) { return std::string("woof"); })));
    EXPECT_TRUE((orv::defineInstanceOperation<RegAnimal, int(int, int)>(
        "add", [](RegAnimal&, int a, int b) { return a + b; })));
    // A second definition (a repeated registerAll) changes nothing.
    EXPECT_FALSE((orv::defineInstanceOperation<RegDog, std::string()>(
        "speak", [](RegDog&) { return std::string("other"); })));

    RegPuppy puppy;
    RegCat cat;
    const RegCat& constCat = cat;
    // Lookup starts at the object's class and goes up, so the puppy meets RegDog's "speak" before
    // RegAnimal's. A cat has no RegDog above it and gets the general one.
    EXPECT_EQ(orv::callOperation<std::string()>(puppy, "speak"), "woof");
    // A const object can be called too, although the operation takes a plain reference.
    EXPECT_EQ(orv::callOperation<std::string()>(constCat, "speak"), "animal speaks");
    EXPECT_EQ(orv::callOperation<int(int, int)>(puppy, "add", 2, 3), 5);
    EXPECT_TRUE(orv::respondsToOperation(cat, "add"));
    // Nobody answers: the zero value.
    EXPECT_FALSE(orv::respondsToOperation(cat, "fly"));
    EXPECT_EQ(orv::callOperation<std::string()>(cat, "fly"), "");
    // "speak" belongs to RegAnimal, below Object, so nothing is found. The differing signature
    // therefore does not matter and the result is zero instead of an exception.
    EXPECT_EQ(orv::callOperation<int()>(orv::Object(), "speak"), 0);
    orv::callOperation<void()>(cat, "fly");
    // The wrong signature is a programming error, not a reinterpretation.
    EXPECT_THROW(orv::callOperation<int()>(puppy, "speak"), std::logic_error);
    // An operation of one class forced onto an object of another.
    auto dogOnly = orv::Implementation::forInstanceOf<RegDog, std::string()>(
        [](RegDog&) { return std::string("dog"); });
    EXPECT_EQ(dogOnly.callInstance<std::string()>(puppy), "dog");
    // A puppy passed because it is a RegDog; a cat is not, and the receiver is checked before the
    // function could treat it as one.
    EXPECT_THROW(dogOnly.callInstance<std::string()>(cat), std::logic_error);
}

TEST(ClassRegistry, ClassOperationsActForTheReceivingClass) {
    registerTestClasses();
    orv::defineClassOperation<RegAnimal, std::string()>(
        "categoryName", [](const std::string& cls) { return cls; });
    // The function is defined once on RegAnimal but is given the name of the class that was
    // called, so an inherited call sees "RegPuppy".
    EXPECT_EQ(orv::callClassOperation<std::string()>("RegPuppy", "categoryName"), "RegPuppy");
    EXPECT_EQ(orv::callClassOperation<std::string()>("RegAnimal", "categoryName"), "RegAnimal");
    // Lookup does not go down to subclasses: NSObject is above RegAnimal and has no such
    // operation, which gives the empty value.
    EXPECT_EQ(orv::callClassOperation<std::string()>("NSObject", "categoryName"), "");
    // Instance and class tables are apart.
    EXPECT_FALSE(orv::respondsToOperation(RegAnimal(), "categoryName"));
}

// ---- associated values -----------------------------------------------------------------------

namespace {
// Two named arrays are separate objects with different addresses even when their text is equal,
// which two equal string literals need not be.
const char kKeyA[] = "key";
const char kKeyB[] = "key";  // equal text, another address

// Counts how often it is copied. The counter is static and shared by all instances, so a test must
// set it to zero before measuring.
struct Counter {
    explicit Counter(int v) : value(v) {}
    Counter(const Counter& o) : value(o.value) { ++copies; }
    int value;
    static inline int copies = 0;
};
}  // namespace

TEST(Associative, AssignDoesNotKeepTheValueAliveRetainDoes) {
    auto owner = std::make_shared<RegDog>();
    auto assigned = std::make_shared<Counter>(1);
    auto retained = std::make_shared<Counter>(2);
    std::weak_ptr<Counter> retainedWatch = retained;
    owner->setAssignProperty(assigned, &kKeyA);
    owner->setRetainNonatomicProperty(retained, &kKeyB);
    // From here the owner's reference is the one that keeps the second value alive; the first
    // still depends on the local pointer.
    retained.reset();

    EXPECT_EQ(owner->getAssociativeValue<Counter>(&kKeyA)->value, 1);
    EXPECT_EQ(owner->getAssociativeValue<Counter>(&kKeyB)->value, 2);  // kept alive
    assigned.reset();
    EXPECT_EQ(owner->getAssociativeValue(&kKeyA), nullptr);  // gone, not dangling

    // Replacing releases the retained value.
    owner->setRetainAtomicProperty(std::make_shared<Counter>(3), &kKeyB);
    EXPECT_TRUE(retainedWatch.expired());
    // The shared pointer returned by the read ends with this statement, so the watch does not
    // extend the value's life and the expiry check below is meaningful.
    std::weak_ptr<void> thirdWatch = owner->getAssociativeValue(&kKeyB);
    // A null value removes; the object going releases what it still holds.
    owner->setRetainAtomicProperty(nullptr, &kKeyB);
    EXPECT_EQ(owner->getAssociativeValue(&kKeyB), nullptr);
    EXPECT_TRUE(thirdWatch.expired());
    owner->setRetainNonatomicProperty(std::make_shared<Counter>(4), &kKeyB);
    std::weak_ptr<void> fourthWatch = owner->getAssociativeValue(&kKeyB);
    owner.reset();
    EXPECT_TRUE(fourthWatch.expired());
}

TEST(Associative, KeysAreAddressesAndReadsAreTyped) {
    // Makes sure the texts really are equal; if they differed, the test could not tell keys
    // compared by address from keys compared by content.
    ASSERT_STREQ(kKeyA, kKeyB);
    RegCat cat;
    cat.setRetainNonatomicProperty(std::make_shared<std::string>("a"), &kKeyA);
    cat.setRetainNonatomicProperty(std::make_shared<std::string>("b"), &kKeyB);
    EXPECT_EQ(*cat.getAssociativeValue<std::string>(&kKeyA), "a");
    EXPECT_EQ(*cat.getAssociativeValue<std::string>(&kKeyB), "b");
    EXPECT_EQ(cat.getAssociativeValue<int>(&kKeyA), nullptr);  // not an int

    // Objects read as their own class or a base of it, never as an unrelated class.
    cat.setRetainNonatomicProperty(std::make_shared<RegPuppy>(), &kKeyA);
    EXPECT_TRUE(cat.getAssociativeValue<RegDog>(&kKeyA));
    EXPECT_TRUE(cat.getAssociativeValue<orv::Object>(&kKeyA));
    EXPECT_EQ(cat.getAssociativeValue<RegCat>(&kKeyA), nullptr);
    // Stored through a base pointer, yet readable as RegPuppy: for Objects the read goes by the
    // real class, not by the pointer type used when storing.
    std::shared_ptr<orv::Object> asBase = std::make_shared<RegPuppy>();
    cat.setRetainNonatomicProperty(asBase, &kKeyB);
    EXPECT_EQ(cat.getAssociativeValue<RegPuppy>(&kKeyB), asBase);

    // Values never travel with a copy of the object.
    RegCat copy = cat;
    EXPECT_EQ(copy.getAssociativeValue(&kKeyA), nullptr);
}

TEST(Associative, CopyPoliciesKeepAPrivateCopy) {
    RegCat cat;
    auto value = std::make_shared<Counter>(5);
    Counter::copies = 0;
    cat.setCopyNonatomicProperty(value, &kKeyA);
    cat.setCopyAtomicProperty(value, &kKeyB);
    // One copy for each setter, and the reads that follow do not change that the original and the
    // stored values are separate.
    EXPECT_EQ(Counter::copies, 2);
    value->value = 6;
    EXPECT_EQ(cat.getAssociativeValue<Counter>(&kKeyA)->value, 5);
    EXPECT_NE(cat.getAssociativeValue<Counter>(&kKeyB), value);
    // A null value removes the entry under a copy policy as well; there is nothing to copy.
    cat.setCopyNonatomicProperty(std::shared_ptr<Counter>(), &kKeyA);
    EXPECT_EQ(cat.getAssociativeValue(&kKeyA), nullptr);
}

TEST(Associative, ReleasedValueMayTouchItsOwner) {
    // A value whose destructor reads the same object: the release must happen outside the lock.
    struct Toucher {
        // A raw pointer, so the value does not own the object that owns it. The cat must outlive
        // it, and null makes the destructor do nothing.
        orv::Object* owner = nullptr;
        ~Toucher() { if (owner) owner->getAssociativeValue(&kKeyB); }
    };
    RegCat cat;
    auto toucher = std::make_shared<Toucher>();
    toucher->owner = &cat;
    cat.setRetainNonatomicProperty(toucher, &kKeyA);
    // Leaves the cat as the last holder, so the replacement on the next line is what runs the
    // destructor, inside the setter's call.
    toucher.reset();
    cat.setRetainNonatomicProperty(std::make_shared<int>(1), &kKeyA);  // releases the Toucher
    EXPECT_EQ(*cat.getAssociativeValue<int>(&kKeyA), 1);
}

TEST(Associative, ManyThreadsOnOneObject) {
    RegCat cat;
    // Four distinct addresses to serve as keys; the contents are not used.
    static const char keys[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&cat, t] {
            for (int i = 0; i < 500; ++i) {
                // Threads four apart meet on the same key in the same turn: t = 1 and t = 5 with i
                // = 2 both give 3.
                const void* key = &keys[(t + i) % 4];
                cat.setRetainAtomicProperty(std::make_shared<int>(i), key);
                auto v = cat.getAssociativeValue<int>(key);
                // Another thread may have removed the value since it was set, so null is a valid
                // result. A value that is found may come from any thread, hence the loose check on
                // its range.
                if (v) {
                    EXPECT_GE(*v, 0);
                }
                if (i % 7 == 0) cat.setRetainAtomicProperty(nullptr, key);
            }
        });
    for (auto& th : threads) th.join();
}

// The local type belongs to this test alone, so no other test can have created its instance
// earlier.
TEST(Singleton, OneInstanceEvenWhenFirstAskedFromManyThreads) {
    struct Shared { int id = 0; };
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element and the vector never
    // reallocates under them. The pointers are only compared, not followed.
    std::vector<const Shared*> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            seen[t] = orv::sharedSingleton<Shared>([&] {
                ++made;
                return std::make_shared<Shared>();
            }).get();
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(made.load(), 1);
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}
