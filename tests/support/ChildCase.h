#pragma once
// Tests that need a second process (a restart on the same home folder, a text that must come
// out the same in another process) run a child case: a named body that a new process of the
// same test binary runs instead of its tests. A child case is no test of its own: it is in no
// test list, and no summary shows it as skipped or disabled.
//
//     ORV_CHILD_CASE(RestoresTheUser) { EXPECT_EQ(...); }
//     EXPECT_EQ(orv::test::runChildCase("RestoresTheUser", {{"SOME_PATH", path}}), 0);
//
// The body runs on the main thread of the child, as a test body, with a fresh home folder of
// its own (the parent hands over anything else through the environment); a failed expectation
// makes the child's exit status non-zero.
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

using ChildCaseBody = void (*)();

// Registers a child case under its name (the macro below calls it while the program starts).
bool registerChildCase(const char* name, ChildCaseBody body);

// Runs the named child case in a new process of this test binary, with these variables added
// to the environment. Answers the child's exit status (0: the case passed), or -1 when the
// process could not be started or did not end by itself within the tests' bound (it is then
// killed). The child never outlives this process.
int runChildCase(const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});

// For the test main: when the environment names a child case, makes it the one test to run.
// False when it names a case this binary does not have.
bool selectChildCaseFromEnvironment();

}  // namespace orv::test

#define ORV_CHILD_CASE(name)                                                                 \
    static void orvChildCase_##name();                                                       \
    [[maybe_unused]] static const bool orvChildCaseRegistered_##name =                       \
        ::orv::test::registerChildCase(#name, &orvChildCase_##name);                         \
    static void orvChildCase_##name()
