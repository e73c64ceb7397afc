// Every test binary starts here. CTest runs each test case in its own process, so each case
// gets a fresh, empty home folder (removed afterwards) and reads the bundle from the source tree.
// A process that a test started for a child case (support/ChildCase.h) runs that case alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "support/ChildCase.h"
#include "support/WaitBound.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "orvianta-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    if (!made) return 2;
    fs::path home(made);
    setenv("ORVIANTA_HOME", home.c_str(), 1);
    // The keychain file lives outside the home folder; keep tests from sharing one.
    setenv("ORVIANTA_KEYCHAIN", (home.string() + ".keychain").c_str(), 1);
    // Tests talk only to services on this machine.
    setenv("ORVIANTA_LOOPBACK_ONLY", "1", 1);
    if (!getenv("ORVIANTA_RESOURCES")) setenv("ORVIANTA_RESOURCES", ORV_RESOURCES_DIR, 1);
    testing::InitGoogleTest(&argc, argv);
    int rc = orv::test::selectChildCaseFromEnvironment() ? RUN_ALL_TESTS() : 2;
    // Library clean-up at exit must not run under a task still busy on a worker. Work that
    // does not end is a fault of its own (a worker blocked on a loop that has stopped): the
    // process fails, and skips the clean-up that would run under that worker.
    const bool idle = orv::waitForBackgroundWork(orv::test::kWaitBound);
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::remove(home.string() + ".keychain", ec);
    if (!idle) {
        std::fprintf(stderr, "FAILED: background work still running %.0f s after the tests ended\n",
                     orv::test::kWaitBound);
        std::fflush(nullptr);
        std::quick_exit(3);  // still stops the helper processes it started
    }
    return rc;
}
