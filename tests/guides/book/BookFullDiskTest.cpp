// Guides on a disk that fills up, and on one that takes no writes: a tmpfs mounted over the
// test's home, given just the room each case needs once the fixture has written its databases.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/foundation/StorageFault.h"
#include "support/LoggedLines.h"
#include "support/ReadOnlyMount.h"
#include "support/SmallDisk.h"
#include "support/StoreDamage.h"
#include "guides/book/BookFixture.h"
#include "support/service/ZipArchive.h"

using namespace orv::guides;

namespace {

class FullDiskBookTest : public booktest::BookFixture {
protected:
    void SetUp() override {
        std::string refused = disk.mount(orv::Sandbox::homeDirectory(), kRoomy);
        if (!refused.empty()) GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
        mounted = true;
        BookFixture::SetUp();
        logged.emplace();
    }
    void TearDown() override {
        if (!mounted) return;
        readOnly.unmount();
        logged.reset();
        BookFixture::TearDown();
        disk.unmount();
    }

    // Serves guide 101 as a package with `extraBytes` more that do not compress.
    std::vector<orv::test::ZipFileEntry> servePackage(size_t extraBytes) {
        auto entries = booktest::packageEntries("101", extraBytes);
        zip = orv::test::zipArchive(entries);
        packages->files().put(packages->package("101")->fileName, zip);
        packages->files().clearHits();
        return entries;
    }
    // Room for `bytes` more than the home holds now.
    void leaveFree(uint64_t bytes) { ASSERT_TRUE(disk.resize(disk.usedBytes() + bytes)); }
    bool loggedHas(const std::string& text) const { return logged && logged->has(text); }
    std::string zipPath() { return orv::joinPath(folder("101"), "pkg.zip"); }

    static constexpr uint64_t kRoomy = 64 << 20;
    orv::test::SmallDisk disk;
    // The home made read-only over the disk (files opened before stay as they were).
    orv::test::ReadOnlyMount readOnly;
    bool mounted = false;
    std::string zip;
    std::optional<orv::test::LoggedLines> logged;
};

}  // namespace

// The download fails on the first block the disk refuses: the guide shows failed (as after
// any failed download) and its task says why, after the probe and the three ranges alone.
// With room again, a start goes on from what was written and installs the whole package.
TEST_F(FullDiskBookTest, APackageLargerThanTheRoomEndsFailedAndInstallsOnceThereIsRoom) {
    loadCatalog();
    auto entries = servePackage(6 << 20);
    leaveFree(3 << 20);
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusFailed));
    settle();
    EXPECT_EQ(model->bookStatus("101"), BookStatusFailed);
    auto manager = KSVDownloadManager::defaultManager();
    auto* task = manager->getTaskByIndex(manager->getIndexByUUID("101"));
    ASSERT_NE(task, nullptr);
    EXPECT_NE(task->failureReason().find(std::strerror(ENOSPC)), std::string::npos) << task->failureReason();
    EXPECT_TRUE(loggedHas(std::strerror(ENOSPC)));
    EXPECT_LE(packages->files().hitCount(), 4u);
    uint64_t written = manager->getProgressByIndex(manager->getIndexByUUID("101")).downloadLength;
    EXPECT_GT(written, 0u);

    ASSERT_TRUE(disk.resize(kRoomy));
    ASSERT_TRUE(packages->files().waitUntilNoReplyUnderWay(orv::test::kWaitBound));
    packages->files().takeBodyBytesSent();
    EXPECT_TRUE(model->bookDownloadStart("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));
    EXPECT_EQ(orv::test::GuidePackages::firstEntryNotInstalled(folder("101"), entries), "");
    EXPECT_FALSE(orv::fileExists(zipPath()));
    EXPECT_LE(packages->files().takeBodyBytesSent(), zip.size() - written + 1) << "written bytes fetched again";
}

// The package arrives whole, but the disk has no room to unpack it: the install fails (the
// guide shows failed) and says why, and the package stays, since nothing is wrong with it.
// A start once there is room installs it without downloading it again.
TEST_F(FullDiskBookTest, APackageWithoutRoomToUnpackIsKeptAndInstallsOnceThereIsRoom) {
    loadCatalog();
    auto entries = servePackage(3 << 20);
    leaveFree(zip.size() + (1 << 20));
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusFailed));
    settle();
    EXPECT_EQ(finishText("101"), "4");
    EXPECT_TRUE(orv::readFile(zipPath()) == zip) << "the package was not kept whole";
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("101"), "pkg")));
    EXPECT_TRUE(loggedHas("free on the disk"));

    ASSERT_TRUE(disk.resize(kRoomy));
    packages->files().clearHits();
    EXPECT_TRUE(model->bookDownloadStart("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));
    EXPECT_EQ(orv::test::GuidePackages::firstEntryNotInstalled(folder("101"), entries), "");
    EXPECT_FALSE(orv::fileExists(zipPath()));
    EXPECT_EQ(packages->files().hitCount(), 0u) << "downloaded again";
}

// A person removes a guide to make room on a full disk: the catalog's log has no room for the
// row's deletion, so the guide's files go first and the row's deletion follows in the room they
// leave. The guide is off the list and off the disk.
TEST_F(FullDiskBookTest, ARemovalOnAFullDiskFreesTheGuideFirstAndTakesItOff) {
    loadCatalog();
    servePackage(3 << 20);
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));
    settle();
    // The catalog's log folded into its file: a deletion needs a new block.
    orv::waitForSqliteCheckpoints();
    orv::test::foldStoreLog(DataCenter::mainDatabasePath());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(disk.resize(disk.usedBytes()));

    orv::ErrorPtr why;
    EXPECT_TRUE(model->bookDownloadRemove("101", &why)) << orv::reasonOf(why);
    EXPECT_EQ(finishText("101"), "") << "the guide is still listed";
    EXPECT_EQ(model->bookStatus("101"), BookStatusNone);
    EXPECT_FALSE(orv::fileExists(folder("101")));
    auto manager = KSVDownloadManager::defaultManager();
    EXPECT_EQ(manager->getIndexByUUID("101"), kKSVDownloadNoIndex);
}

// On a disk that takes no writes a paused guide neither downloads nor goes: a start asks no
// server and a removal changes nothing (its row, its task and its files stay), each saying
// why. Once the disk takes writes again, the guide downloads where it was.
TEST_F(FullDiskBookTest, OnADiskThatTakesNoWritesAPausedGuideStaysAsItIsAndSaysWhy) {
    loadCatalog();
    servePackage(1 << 20);
    listPausedWithoutARequest("101");
    if (HasFatalFailure()) return;
    settle();
    ASSERT_EQ(readOnly.mount(orv::Sandbox::homeDirectory()), "");

    orv::ErrorPtr why;
    EXPECT_FALSE(model->bookDownloadStart("101", &why));
    EXPECT_EQ(orv::storageFaultOf(why), orv::StorageFault::ReadOnly) << orv::reasonOf(why);
    why = nullptr;
    EXPECT_FALSE(model->bookDownloadRemove("101", &why));
    EXPECT_EQ(orv::storageFaultOf(why), orv::StorageFault::ReadOnly) << orv::reasonOf(why);
    settle();
    EXPECT_EQ(packages->files().hitCount(), 0u) << "a download that cannot be written asked its server";
    EXPECT_EQ(model->bookStatus("101"), BookStatusPaused);
    EXPECT_EQ(finishText("101"), "2");
    auto manager = KSVDownloadManager::defaultManager();
    EXPECT_NE(manager->getIndexByUUID("101"), kKSVDownloadNoIndex) << "the task is gone";

    readOnly.unmount();
    EXPECT_TRUE(model->bookDownloadStart("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));
}
