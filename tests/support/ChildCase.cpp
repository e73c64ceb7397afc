/*
 * Runs a named test body in a process of its own, started from the same test binary. Bodies wait
 * in a map under their names; the parent starts its own executable with a name in the environment,
 * and the child, finding it there, registers that body as a gtest test and filters the run down to
 * it. The selection has to come after the bodies are registered and before gtest runs its tests.
 * The outcome travels back as the child's exit status.
 */
#include "support/ChildCase.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "support/ChildProcess.h"

extern char** environ;

namespace orv::test {

namespace {

constexpr const char* kChildCaseVariable = "ORV_TEST_CHILD";
// The process id of the test that started the child, which the child does not outlive.
constexpr const char* kParentVariable = "ORV_TEST_CHILD_PARENT";
constexpr const char* kChildSuite = "ChildCase";

// Made on the first call, so a registration during another file's static initialization finds the
// map constructed.
std::map<std::string, ChildCaseBody>& childCases() {
    static std::map<std::string, ChildCaseBody> cases;
    return cases;
}

class ChildCaseTest : public ::testing::Test {
public:
    explicit ChildCaseTest(ChildCaseBody body) : body_(body) {}
    void TestBody() override { body_(); }

private:
    ChildCaseBody body_;
};

}  // namespace

// A later body under the same name replaces the earlier one.
bool registerChildCase(const char* name, ChildCaseBody body) {
    childCases()[name] = body;
    return true;
}

// Gives the child's exit status, or -1 when it could not be started or did not exit by itself, as
// when a signal ended it.
int runChildCase(const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        // An inherited entry that is set anew below is dropped, so that the child does not see two
        // values for one key: with {"HOME", "/tmp/a"} given, the inherited HOME=/root goes and
        // HOME=/tmp/a is added.
        bool replaced = key == kChildCaseVariable || key == kParentVariable;
        for (const auto& [k, v] : environment) replaced = replaced || k == key;
        if (!replaced) variables.push_back(entry);
    }
    for (const auto& [k, v] : environment) variables.push_back(k + "=" + v);
    variables.push_back(std::string(kChildCaseVariable) + "=" + name);
    variables.push_back(std::string(kParentVariable) + "=" + std::to_string(getpid()));
    std::vector<char*> envp;
    // These pointers reach into the strings of variables, which must not change until the spawn is
    // done.
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return -1;
    // Only the program's path is passed on, so flags from the parent's command line do not reach
    // the child.
    char* argv[] = {self.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    ChildProcess child(pid);
    const auto status = child.wait();
    if (!status || !WIFEXITED(*status)) return -1;
    return WEXITSTATUS(*status);
}

// True without the variable, as in an ordinary run; false for an unknown name, where no filter has
// been set.
bool selectChildCaseFromEnvironment() {
    const char* named = std::getenv(kChildCaseVariable);
    if (!named) return true;
    // Copied, since unsetting the variable below may invalidate the pointer from getenv.
    const std::string name = named;
    if (const char* parent = std::getenv(kParentVariable)) endWithParent(static_cast<pid_t>(std::atoll(parent)));
    // Processes this child starts in turn run their own tests, not this case again.
    unsetenv(kChildCaseVariable);
    unsetenv(kParentVariable);
    auto found = childCases().find(name);
    if (found == childCases().end()) {
        std::fprintf(stderr, "no child case named %s in this test binary\n", name.c_str());
        return false;
    }
    const ChildCaseBody body = found->second;
    ::testing::RegisterTest(kChildSuite, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [body]() -> ::testing::Test* { return new ChildCaseTest(body); });
    GTEST_FLAG_SET(filter, std::string(kChildSuite) + "." + name);
    return true;
}

}  // namespace orv::test
