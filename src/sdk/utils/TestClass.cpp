/*
 * Registers a class whose operation "test" can be called by name and forwards to the C++ method,
 * so both ways write the same log line; a once flag keeps repeated loads from registering again.
 */
#include "sdk/utils/TestClass.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"

namespace orv::sdk {

namespace {
const char kTag[] = "TestClass";
}

void TestClass::load() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<TestClass>();
        orv::defineInstanceOperation<TestClass, void()>("test", [](TestClass& self) { self.test(); });
        orv::logDebug(kTag, "load TestClass");
    });
}

void TestClass::test() const { orv::logDebug(kTag, "test....."); }

void testCategory(const orv::Json&) { orv::logDebug(kTag, "testCategory...."); }

}  // namespace orv::sdk
