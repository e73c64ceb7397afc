#pragma once
// The SDK's test scaffolding: a class that says in the log that it was loaded (when the SDK
// registers its classes, at the program's start) and answers `test` by name, and an array
// extension `testCategory`; each only writes its line to the log (debug level).
//
// Thread-safety: any thread (each call writes one log line).
#include "platform/foundation/Json.h"
#include "platform/foundation/Object.h"

namespace orv::sdk {

class TestClass : public orv::Object {
    ORV_CLASS(TestClass, orv::Object)
public:
    // Registers the class with its operation "test" and writes "load TestClass", once a
    // process.
    static void load();
    // Writes "test.....".
    void test() const;
};

// NSMutableArray(TestCategory): writes "testCategory....".
void testCategory(const orv::Json& array);

}  // namespace orv::sdk
