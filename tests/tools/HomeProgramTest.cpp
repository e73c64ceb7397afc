// The program on homes it cannot use as usual: one it may not write (a read-only mount, a home
// left by another user) and one whose path is too long for its databases. It runs, ends
// normally, and says what stands in its way in one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "support/ReadOnlyMount.h"

extern char** environ;

namespace {

struct HomeProgramRun {
    int status = -1;
    std::string errors;  // what it said on its standard error
    std::string output;  // what it said on its standard output
};

// Runs the program on `home` with no command (its input at its end), or with the commands of
// `script`: it launches, runs them and ends.
HomeProgramRun runProgramOn(const std::string& home, const std::string& script = "") {
    HomeProgramRun run;
    const std::string errors = std::string(std::getenv("ORVIANTA_HOME")) + ".program-errors";  // removed below
    const std::string output = std::string(std::getenv("ORVIANTA_HOME")) + ".program-output";
    const std::string commands = std::string(std::getenv("ORVIANTA_HOME")) + ".program-script";
    if (!script.empty() && orv::writeFileAtomically(commands, script)) return run;
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v)
        if (std::string(*v).rfind("ORVIANTA_HOME=", 0) != 0) variables.emplace_back(*v);
    variables.push_back("ORVIANTA_HOME=" + home);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = {const_cast<char*>(ORV_PROGRAM)};
    if (!script.empty()) {
        argv.push_back(const_cast<char*>("--script"));
        argv.push_back(const_cast<char*>(commands.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, ORV_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) ::waitpid(pid, &run.status, 0);
    run.errors = orv::readFile(errors).value_or("");
    run.output = orv::readFile(output).value_or("");
    for (const std::string& file : {errors, output, commands}) std::remove(file.c_str());
    return run;
}

std::vector<std::string> saidLinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

bool programEndedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A home an earlier run left, on a disk the system then remounted read-only (root too: support/
// ReadOnlyMount.h): the program locks it read-only, runs, ends normally, says once that the
// run's changes cannot be kept and for each store once that it cannot write it; nothing ends it
// early, and no store is taken for a damaged one.
TEST(HomeProgram, RunsOnAHomeItCannotWrite) {
    if (std::string why = orv::test::ReadOnlyMount::enter(); !why.empty()) GTEST_SKIP() << why;
    const std::string home = std::string(std::getenv("ORVIANTA_HOME")) + "/read-only";
    HomeProgramRun first = runProgramOn(home);
    ASSERT_TRUE(programEndedWell(first.status)) << first.status << "\n" << first.errors;
    ASSERT_TRUE(orv::fileExists(home + "/.lock"));
    ASSERT_TRUE(orv::fileExists(home + "/Library/workshop/maindb.sqlite-wal")) << "the run left no log";
    orv::test::ReadOnlyMount disk;
    ASSERT_EQ(disk.mount(home), "");
    ASSERT_NE(::access(home.c_str(), W_OK), 0) << "the home is still writable";

    HomeProgramRun run = runProgramOn(home);
    disk.unmount();
    EXPECT_TRUE(programEndedWell(run.status)) << run.status << "\n" << run.errors;
    EXPECT_TRUE(saidLinesWith(run.errors, "this one ends").empty()) << run.errors;
    EXPECT_TRUE(saidLinesWith(run.errors, "without the lock").empty()) << run.errors;
    EXPECT_EQ(saidLinesWith(run.errors, "cannot be kept").size(), 1u) << run.errors;
    EXPECT_FALSE(saidLinesWith(run.errors, "cannot write " + home).empty()) << run.errors;
    EXPECT_TRUE(saidLinesWith(run.errors, " is damaged").empty()) << run.errors;
    // Once per store.
    std::vector<std::string> said = saidLinesWith(run.errors, "cannot write ");
    for (const auto& line : said) EXPECT_EQ(saidLinesWith(run.errors, line).size(), 1u) << line;
}

// A home on a disk the system remounted read-only: the window says so once, as the launch's
// first screen shows, before any change fails; a home it can write shows no such line.
TEST(HomeProgram, SaysInTheWindowThatAHomeItCannotWriteKeepsNoChange) {
    if (std::string why = orv::test::ReadOnlyMount::enter(); !why.empty()) GTEST_SKIP() << why;
    const std::string home = std::string(std::getenv("ORVIANTA_HOME")) + "/read-only";
    const std::string script = "idle\ndump\nquit\n";
    HomeProgramRun first = runProgramOn(home, script);
    ASSERT_TRUE(programEndedWell(first.status)) << first.status << "\n" << first.errors;
    EXPECT_TRUE(saidLinesWith(first.output, "本次的改动").empty()) << first.output;
    orv::test::ReadOnlyMount disk;
    ASSERT_EQ(disk.mount(home), "");

    HomeProgramRun run = runProgramOn(home, script);
    disk.unmount();
    EXPECT_TRUE(programEndedWell(run.status)) << run.status << "\n" << run.errors;
    EXPECT_EQ(saidLinesWith(run.output, "存储为只读：本次的改动都无法保存").size(), 1u) << run.output;
}

// A home about 640 characters deep: SQLite opens none of its databases. The program says so
// in one line at its start and runs on.
TEST(HomeProgram, SaysAtStartThatAHomeTooLongAPathKeepsNoDatabase) {
    std::string home = std::getenv("ORVIANTA_HOME");
    while (home.size() < 640) home += "/" + std::string(100, 'd');
    HomeProgramRun run = runProgramOn(home);
    EXPECT_TRUE(programEndedWell(run.status)) << run.status << "\n" << run.errors;
    EXPECT_EQ(saidLinesWith(run.errors, "too long a path").size(), 1u) << run.errors;
    EXPECT_TRUE(saidLinesWith(run.errors, "cannot write").empty()) << run.errors;
    EXPECT_TRUE(saidLinesWith(run.errors, " is damaged").empty()) << run.errors;
}

}  // namespace
