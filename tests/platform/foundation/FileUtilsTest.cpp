#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "support/LoopTest.h"

namespace {

// A fresh folder inside the test's own home folder.
std::string scratch(const std::string& name) {
    std::string folder = orv::joinPath(orv::Sandbox::homeDirectory(), name);
    EXPECT_EQ(orv::makeDirectories(folder), nullptr);
    return folder;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

}  // namespace

TEST(FileUtils, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    std::string bytes("a\0b\xff", 4);
    // However long it waits for the disk, a replacement is whole and leaves nothing beside it.
    for (auto sync : {orv::FileSync::Full, orv::FileSync::Content, orv::FileSync::None}) {
        SCOPED_TRACE(static_cast<int>(sync));
        std::string folder = scratch("atomic" + std::to_string(static_cast<int>(sync)));
        std::string path = orv::joinPath(folder, "名 #?.bin");
        ASSERT_EQ(orv::writeFileAtomically(path, std::string(100000, 'x'), 0644, sync), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(path, bytes, 0600, sync), nullptr);
        EXPECT_EQ(orv::readFile(path), bytes);
        EXPECT_EQ(orv::fileSize(path), 4u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(orv::listDirectory(folder), std::vector<std::string>{"名 #?.bin"});
    }
    std::string folder = scratch("atomic");
    std::string path = orv::joinPath(folder, "名 #?.bin");
    ASSERT_EQ(orv::writeFileAtomically(path, bytes), nullptr);

    // A write that cannot happen leaves nothing, and says why.
    orv::ErrorPtr error = orv::writeFileAtomically(orv::joinPath(folder, "missing/x"), "y");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, orv::kFileErrorDomain);
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_EQ(orv::listDirectory(folder)->size(), 1u);

    orv::ErrorPtr readError;
    EXPECT_EQ(orv::readFile(orv::joinPath(folder, "none"), &readError), std::nullopt);
    ASSERT_NE(readError, nullptr);
    EXPECT_EQ(readError->code, ENOENT);
    EXPECT_EQ(orv::readFile(folder), std::nullopt);  // a folder is not a file
}

// What a write killed between making its temporary and renaming it leaves is removed; nothing
// else is, and no link is followed.
// The main thread never waits for the disk: a whole-file write there is whole at its rename
// when it returns, and its syncs (the file's, its folder's) follow on the queue of syncs, in
// order. Any other thread syncs before the write returns. A descriptor handed to syncFile()
// on the main thread may be closed at once.
TEST(FileUtils, AWriteOnTheMainThreadLeavesItsSyncsToTheQueue) {
    ASSERT_TRUE(orv::RunLoop::isMainThread());
    const std::string path = orv::joinPath(orv::Sandbox::homeDirectory(), "whole.txt");
    const uint64_t mine = orv::fileSyncsOnThisThread();
    const uint64_t all = orv::fileSyncsInAll();
    ASSERT_EQ(orv::writeFileAtomically(path, "one"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(path, "two", 0600, orv::FileSync::Content), nullptr);
    EXPECT_EQ(orv::readFile(path), "two");
    EXPECT_EQ(orv::listDirectory(orv::Sandbox::homeDirectory()).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"whole.txt"});
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(orv::syncFile(fd, orv::FileSyncKind::Data));
    ::close(fd);
    EXPECT_EQ(orv::fileSyncsOnThisThread(), mine);
    // In the queue's order: the file's, the folder's, the second file's, the descriptor's.
    std::atomic<bool> after{false};
    orv::afterFileSyncs([&] { after = true; });
    ASSERT_TRUE(orv::test::LoopTest::spin([&] { return after.load(); }));
    EXPECT_GE(orv::fileSyncsInAll(), all + 4);

    uint64_t worker = 0;
    std::thread([&] {
        const uint64_t start = orv::fileSyncsOnThisThread();
        EXPECT_EQ(orv::writeFileAtomically(path, "three"), nullptr);
        worker = orv::fileSyncsOnThisThread() - start;
    }).join();
    EXPECT_EQ(worker, 2u) << "the file's and its folder's, before it returned";
    EXPECT_EQ(orv::fileSyncsOnThisThread(), mine);
}

// A burst of writes on the main thread while the disk is slow (here the queue of syncs held
// up) keeps a bounded number of descriptors for their syncs: thousands of files written in one
// turn would otherwise run the process out of descriptors, its other opens failing with them.
// Each write succeeds, and each is durable once the queue has caught up.
TEST(FileUtils, ABurstOfWritesOnTheMainThreadHoldsBoundedDescriptorsForItsSyncs) {
    ASSERT_TRUE(orv::RunLoop::isMainThread());
    const std::string folder = scratch("burst");
    auto descriptors = [] { return orv::listDirectory("/proc/self/fd").value_or(std::vector<std::string>{}).size(); };
    std::promise<void> disk;
    std::shared_future<void> slow = disk.get_future().share();
    orv::afterFileSyncs([slow] { slow.wait(); });
    const size_t before = descriptors();
    constexpr int kFiles = 1500;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_EQ(orv::writeFileAtomically(orv::joinPath(folder, std::to_string(i)), std::to_string(i)), nullptr) << i;
    const size_t during = descriptors();
    disk.set_value();
    EXPECT_LE(during, before + 300) << "descriptors held for the syncs of " << kFiles << " files";
    const uint64_t all = orv::fileSyncsInAll();
    std::atomic<bool> caughtUp{false};
    orv::afterFileSyncs([&] { caughtUp = true; });
    ASSERT_TRUE(orv::test::LoopTest::spin([&] { return caughtUp.load(); }));
    EXPECT_GT(orv::fileSyncsInAll(), all);
    EXPECT_LE(descriptors(), before);
    for (int i : {0, 299, kFiles - 1})
        EXPECT_EQ(orv::readFile(orv::joinPath(folder, std::to_string(i))), std::to_string(i));
}

TEST(FileUtils, TemporariesOfWritesCutShortAreRemovedAndNothingElse) {
    const std::string folder = scratch("leftovers");
    const std::string outside = orv::joinPath(scratch("elsewhere"), "file");
    ASSERT_EQ(orv::writeFileAtomically(outside, "theirs"), nullptr);
    // The temporaries as writes make them.
    std::vector<std::string> cutShort;
    for (const char* target : {"orvianta.plist", "keychain"}) {
        std::string name = orv::writeTemporaryPatternFor(orv::joinPath(folder, target));
        const int fd = ::mkstemp(name.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
        cutShort.push_back(name.substr(folder.size() + 1));
    }
    const std::vector<std::string> others = {"orvianta.plist", ".orvianta.plist.tmp-abc", "orvianta.plist.tmp-AbC123",
                                             ".orvianta.plist.tmp-AbC12_", ".tmp-AbC123", ".a.tmp-AbC123x"};
    for (const auto& name : others) ASSERT_EQ(orv::writeFileAtomically(orv::joinPath(folder, name), "x"), nullptr);
    ASSERT_EQ(::symlink(outside.c_str(), orv::joinPath(folder, ".link.tmp-AbC123").c_str()), 0);
    ASSERT_EQ(orv::makeDirectories(orv::joinPath(folder, ".folder.tmp-AbC123")), nullptr);

    auto only = [](std::string_view target) { return [target](std::string_view name) { return name == target; }; };
    EXPECT_EQ(orv::removeWriteTemporaries(folder, only("other")), std::vector<std::string>{});
    EXPECT_EQ(orv::removeWriteTemporaries(folder, only("keychain")), std::vector<std::string>{cutShort[1]});
    // The shape alone is never enough: a temporary of a file nobody named stays.
    EXPECT_EQ(orv::removeWriteTemporaries(folder, nullptr), std::vector<std::string>{});
    EXPECT_EQ(orv::removeWriteTemporaries(folder, [](std::string_view) { return true; }),
              std::vector<std::string>{cutShort[0]});
    std::vector<std::string> left = others;
    left.insert(left.end(), {".link.tmp-AbC123", ".folder.tmp-AbC123"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(orv::listDirectory(folder), left);
    EXPECT_EQ(orv::readFile(outside), "theirs");
}

TEST(FileUtils, FoldersAreMadeListedMovedAndRemoved) {
    std::string root = scratch("tree");
    std::string deep = orv::joinPath(root, "a/b/c");
    ASSERT_EQ(orv::makeDirectories(deep), nullptr);
    EXPECT_EQ(orv::makeDirectories(deep), nullptr);  // already there
    EXPECT_TRUE(orv::isDirectory(deep));
    ASSERT_EQ(orv::writeFileAtomically(orv::joinPath(deep, "f"), "1"), nullptr);
    EXPECT_NE(orv::makeDirectories(orv::joinPath(deep, "f/g")), nullptr);  // a file is in the way

    for (const char* name : {"b", "a", "C", "a.txt"})
        ASSERT_EQ(orv::writeFileAtomically(orv::joinPath(root, std::string("x") + name), ""), nullptr);
    EXPECT_EQ(orv::listDirectory(root),
              (std::vector<std::string>{"a", "xC", "xa", "xa.txt", "xb"}));  // byte order
    EXPECT_EQ(orv::listDirectory(orv::joinPath(root, "none")), std::nullopt);

    std::string moved = orv::joinPath(root, "moved");
    ASSERT_EQ(orv::moveItem(orv::joinPath(root, "a"), moved), nullptr);
    EXPECT_EQ(orv::readFile(orv::joinPath(moved, "b/c/f")), "1");
    EXPECT_FALSE(orv::fileExists(orv::joinPath(root, "a")));
    EXPECT_NE(orv::moveItem(orv::joinPath(root, "a"), moved), nullptr);

    ASSERT_EQ(orv::removeItem(moved), nullptr);
    EXPECT_FALSE(orv::fileExists(moved));
    EXPECT_EQ(orv::removeItem(moved), nullptr);  // gone already: fine
    EXPECT_EQ(orv::fileSize(root), std::nullopt);
}

TEST(FileUtils, SafeJoinKeepsOutsideNamesInsideTheFolder) {
    std::string folder = scratch("pkg");
    struct Case {
        std::string component;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a.html", true},
        {"pages/a.html", true},
        {"名 #?.html", true},
        {"..a", true},  // only a whole ".." part climbs
        {"", false},
        {"/etc/passwd", false},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/../b", false},
        {"a//b", false},
        {"a/", false},
        {".", false},
        {"./a", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        auto joined = orv::safeJoin(folder, c.component);
        EXPECT_EQ(joined.has_value(), c.accepted) << "component: " << c.component;
        if (joined) {
            EXPECT_EQ(*joined, folder + "/" + c.component);
            EXPECT_TRUE(orv::isInside(folder, *joined));
        }
    }

    // A link already in the folder cannot be used to reach out of it.
    std::string outside = scratch("outside");
    ASSERT_EQ(::symlink(outside.c_str(), orv::joinPath(folder, "link").c_str()), 0);
    EXPECT_EQ(orv::safeJoin(folder, "link/secret"), std::nullopt);
    EXPECT_FALSE(orv::isInside(folder, orv::joinPath(folder, "link/secret")));

    EXPECT_TRUE(orv::isInside(folder, folder));
    EXPECT_TRUE(orv::isInside(folder + "/", folder + "/./x/../y"));
    EXPECT_FALSE(orv::isInside(folder, folder + "-sibling/x"));  // a shared prefix is not inside
    EXPECT_FALSE(orv::isInside(folder, folder + "/.."));
    EXPECT_FALSE(orv::isInside(folder, ""));
}

// Only a regular file is read, links followed: a named pipe nothing writes to, a folder and a
// device are refused at once (the read returns at all), never waited on.
TEST(FileUtils, ReadFileRefusesAnythingButARegularFileWithoutWaiting) {
    const std::string folder = scratch("kinds");
    const std::string file = folder + "/file";
    ASSERT_EQ(orv::writeFileAtomically(file, "bytes"), nullptr);
    ASSERT_EQ(::symlink(file.c_str(), (folder + "/link").c_str()), 0);
    EXPECT_EQ(orv::readFile(folder + "/link"), "bytes");

    ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((folder + "/pipe").c_str(), (folder + "/link-to-pipe").c_str()), 0);
    for (const std::string& path : {folder + "/pipe", folder + "/link-to-pipe", folder, std::string("/dev/zero")}) {
        orv::ErrorPtr error;
        EXPECT_FALSE(orv::readFile(path, &error)) << path;
        EXPECT_NE(error, nullptr) << path;
    }
}
