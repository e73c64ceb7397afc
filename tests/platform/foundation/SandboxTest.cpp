/*
 * Checks that the home folder is laid out with its subfolders, and that its lock can be taken
 * whatever stands in the lock's place. The first test removes the home and prepares it twice. The
 * lock cases share one body: it prepares the home, puts an obstacle at the lock's path or makes
 * the home read-only, takes the lock, and then judges the files and the captured log lines. A
 * folder beside the home serves as the outside that must stay untouched.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "support/ReadOnlyMount.h"
#include "support/StoreDamage.h"

TEST(Sandbox, PrepareMakesThePhoneLayoutUnderTheHomeFromTheEnvironment) {
    // The variable must be set before the test runs, since a std::string cannot be built from a
    // null pointer.
    const std::string home = std::getenv("ORVIANTA_HOME");
    EXPECT_EQ(orv::Sandbox::homeDirectory(), home);
    ASSERT_EQ(orv::removeItem(home), nullptr);  // even a removed home comes back

    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    const std::vector<std::pair<std::string, std::string>> layout = {
        {orv::Sandbox::workshopDirectory(), "Library/workshop"},
        {orv::Sandbox::downloadCacheDirectory(), "Library/DownloadCache"},
        {orv::Sandbox::luaDirectory(), "Library/.lua"},
        {orv::Sandbox::managedImageCacheDirectory(), "Library/managed_image_cache"},
        {orv::Sandbox::preferencesDirectory(), "Library/Preferences"},
        {orv::Sandbox::cachesDirectory(), "Library/Caches"},
        {orv::Sandbox::documentsDirectory(), "Documents"},
        {orv::Sandbox::temporaryDirectory(), "tmp"},
    };
    for (const auto& [path, relative] : layout) {
        EXPECT_EQ(path, home + "/" + relative);
        EXPECT_TRUE(orv::isDirectory(path)) << path;
    }
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    // 077 picks out the permissions of group and others: 0700 leaves 0, while 0755 would leave 055
    // and fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the home folder is the owner's only";

    // A second run keeps what the application stored.
    std::string kept = orv::joinPath(orv::Sandbox::workshopDirectory(), "maindb.sqlite");
    // Any content will do, as only its survival is checked; the file need not be a real database.
    ASSERT_EQ(orv::writeFileAtomically(kept, "db"), nullptr);
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    EXPECT_EQ(orv::readFile(kept), "db");
}

// ---- the home's lock ------------------------------------------------------------------------

namespace {

// What stands at "<home>/.lock" before the lock is taken. The lock is taken once per process
// (ctest runs each case in a process of its own).
enum class AtTheLock { Folder, DanglingLink, LinkToAFileOutside, NamedPipe, ReadOnlyHomeWithLock, ReadOnlyHome };

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct LockCase {
    AtTheLock at;
    const char* name;
};

class HomeLock : public ::testing::TestWithParam<LockCase> {
protected:
    // Also runs when the body stops early at a failed ASSERT, so neither the mount nor the outside
    // folder is left for a later case.
    void TearDown() override {
        disk_.unmount();
        EXPECT_EQ(orv::removeItem(outside_), nullptr);
    }

    // Whether another holder would be kept out: a lock of another open file is refused.
    bool lockIsHeld() const {
        // O_NOFOLLOW makes a symbolic link at the path fail to open, which counts as not held, and
        // O_NONBLOCK keeps a named pipe from waiting for a writer.
        const int fd = ::open(lock_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        // flock() belongs to the open file and not to the process, so this second open conflicts
        // even with a lock taken in the same process. LOCK_NB gives EWOULDBLOCK instead of
        // waiting; if the lock was free after all, close() lets it go again.
        const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return refused;
    }

    // Must stay declared before lock_ and outside_, which are built from it in declaration order.
    const std::string home_ = orv::Sandbox::homeDirectory();
    const std::string lock_ = home_ + "/.lock";
    const std::string outside_ = home_ + ".outside";  // beside the home, not in it
    orv::test::ReadOnlyMount disk_;
};

TEST_P(HomeLock, AnythingButAFileIsSetAsideNothingOutsideIsWrittenAndAHomeThatCannotBeWrittenRuns) {
    const AtTheLock at = GetParam().at;
    const bool readOnly = at == AtTheLock::ReadOnlyHomeWithLock || at == AtTheLock::ReadOnlyHome;
    // A read-only home is one on a disk the system remounted read-only (root too).
    if (readOnly)
        if (std::string why = orv::test::ReadOnlyMount::enter(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    ASSERT_EQ(orv::makeDirectories(outside_), nullptr);
    const std::string outsideFile = outside_ + "/file";
    ASSERT_EQ(orv::writeFileAtomically(outsideFile, "the user's", 0600), nullptr);
    // All of this has to be in place before the mount below, after which the home takes no more
    // writes.
    switch (at) {
        case AtTheLock::Folder:
            ASSERT_EQ(orv::makeDirectories(lock_ + "/inside"), nullptr);
            break;
        // The target does not exist. Opening the lock with creation through the link would make
        // it, which the check for "made" below would catch.
        case AtTheLock::DanglingLink: ASSERT_EQ(::symlink((outside_ + "/made").c_str(), lock_.c_str()), 0); break;
        case AtTheLock::LinkToAFileOutside: ASSERT_EQ(::symlink(outsideFile.c_str(), lock_.c_str()), 0); break;
        case AtTheLock::NamedPipe: ASSERT_EQ(::mkfifo(lock_.c_str(), 0600), 0); break;
        case AtTheLock::ReadOnlyHomeWithLock: ASSERT_EQ(orv::writeFileAtomically(lock_, "", 0400), nullptr); break;
        case AtTheLock::ReadOnlyHome: break;
    }
    if (readOnly) {
        ASSERT_EQ(disk_.mount(home_), "");
        // Root passes ordinary permission bits, but a read-only file system refuses even root, so
        // this check holds for any user.
        ASSERT_NE(::access(home_.c_str(), W_OK), 0) << "the home is still writable";
    }

    // Starts after the preparations, so the line counts below cover just the two lockHome() calls;
    // the second must add no line.
    orv::test::LogCapture log;
    std::string why;
    ASSERT_TRUE(orv::Sandbox::lockHome(&why)) << why;  // returns at all: a named pipe holds no one
    EXPECT_TRUE(orv::Sandbox::lockHome(&why)) << "again in the same process";

    // Nothing outside the home was made or changed.
    EXPECT_FALSE(orv::fileExists(outside_ + "/made"));
    EXPECT_EQ(orv::readFile(outsideFile), "the user's");
    // Said once: the run's changes cannot be kept.
    const std::string cannotBeKept = home_ + " cannot be written (Read-only file system)";
    // No lock file can be made here, yet lockHome() succeeds. One line tells of the missing lock
    // and one of the changes that will be lost, and there is no file left to examine.
    if (at == AtTheLock::ReadOnlyHome) {
        EXPECT_FALSE(orv::fileExists(lock_));
        EXPECT_EQ(log.lines().size(), 2u) << orv::test::joinLines(log.lines());
        EXPECT_EQ(log.linesWith({"cannot make " + lock_, "without the lock"}).size(), 1u)
            << orv::test::joinLines(log.lines());
        EXPECT_EQ(log.linesWith({cannotBeKept, "cannot be kept"}).size(), 1u) << orv::test::joinLines(log.lines());
        return;
    }
    struct stat st {};
    // lstat() looks at the entry itself, so a link still standing here would not pass for the file
    // it points to.
    ASSERT_EQ(::lstat(lock_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(lockIsHeld());
    // An existing lock file can be locked without writing to it, so only the line about the
    // changes remains.
    if (readOnly) {
        EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
        EXPECT_EQ(log.linesWith({cannotBeKept, "cannot be kept"}).size(), 1u) << orv::test::joinLines(log.lines());
        return;
    }
    EXPECT_TRUE(log.linesWith({"cannot be kept"}).empty()) << orv::test::joinLines(log.lines());
    // Set aside beside itself, as a damaged store is, in one line.
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({lock_ + " is damaged", ".lock.damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
    // The obstacle is moved and not replaced by a copy: what lies under the new name is still a
    // folder, link or pipe. lstat() is needed because stat() would fail on the dangling link.
    ASSERT_EQ(::lstat((lock_ + ".damaged").c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, HomeLock,
                         ::testing::Values(LockCase{AtTheLock::Folder, "Folder"},
                                           LockCase{AtTheLock::DanglingLink, "DanglingLink"},
                                           LockCase{AtTheLock::LinkToAFileOutside, "LinkToAFileOutside"},
                                           LockCase{AtTheLock::NamedPipe, "NamedPipe"},
                                           LockCase{AtTheLock::ReadOnlyHomeWithLock, "ReadOnlyHomeWithLock"},
                                           LockCase{AtTheLock::ReadOnlyHome, "ReadOnlyHome"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
