// Downloads on a disk that fills up, and on one that takes no writes: a tmpfs of a few MiB
// mounted over the test's home.
#include <cstring>

#include "support/LoggedLines.h"
#include "support/HomeOnASmallDisk.h"
#include "guides/download/DownloadFixture.h"
#include "platform/foundation/PropertyList.h"
#include "support/WaitBound.h"

using namespace orv::guides;

namespace {

class FullDiskDownloadTest : public orv::test::HomeOnASmallDisk<DownloadFixture, 4 << 20> {
protected:
    // Starts the task again once the replies of its last run are over: it finishes with the
    // served file after the probe's byte and the `missing` bytes, no more.
    void resumeFetchingOnly(const std::shared_ptr<KSVDownloadManager>& m, uint64_t index, uint64_t missing) {
        ASSERT_TRUE(files.waitUntilNoReplyUnderWay(orv::test::kWaitBound));
        files.clearHits();
        files.takeBodyBytesSent();
        m->startByIndex(index);
        ASSERT_TRUE(waitEnded(m, index));
        ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateFinish);
        EXPECT_TRUE(orv::readFile(dest()).value_or("") == content) << "the saved file is not the served one";
        EXPECT_LE(files.takeBodyBytesSent(), missing + 1) << "written bytes fetched again";
    }
};

uint64_t missingInRecord(const std::string& config) {
    KSVDownloadTask::waitForRecords();  // written on the queue of syncs
    auto read = orv::PropertyList::readFile(config);
    const auto* list = read.error ? nullptr : read.value.find("ranges");
    if (!list) return 0;
    uint64_t missing = 0;
    const auto& numbers = list->arrayValue();
    for (size_t i = 1; i < numbers.size(); i += 2) missing += static_cast<uint64_t>(numbers[i].integerValue());
    return missing;
}

}  // namespace

// A file of 9 MB on a disk of 4 MiB: the first block the disk refuses ends the task, with the
// system's reason, after the probe and the three ranges it had asked for (not a stream of new
// requests for as long as the application runs). What was written and its record stay, and
// once there is room the download goes on from them to the whole file.
TEST_F(FullDiskDownloadTest, FullDiskFailsTheTaskWithItsReasonAndResumesOnceThereIsRoom) {
    auto m = KSVDownloadManager::initWithCatalogName("full");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_full");
    ASSERT_TRUE(waitEnded(m, index));
    ASSERT_EQ(m->getStateByIndex(index), KSVDownloadStateError);
    auto* task = m->getTaskByIndex(index);
    EXPECT_NE(task->failureReason().find(std::strerror(ENOSPC)), std::string::npos) << task->failureReason();
    orv::RunLoop::main().runUntilIdle();
    EXPECT_LE(files.hitCount(), 4u) << ::testing::PrintToString(rangesAsked());
    EXPECT_TRUE(orv::fileExists(task->item()->tempPath));
    uint64_t missing = missingInRecord(task->configFile());
    ASSERT_GT(missing, 0u);
    ASSERT_LT(missing, kSize) << "the record kept nothing of what was written";

    ASSERT_TRUE(disk.resize(32 << 20));
    resumeFetchingOnly(m, index, missing);
}

// The disk fills up between two records: the stop's record still lands (it replaces the one
// written when the run began, within that one's blocks), and it counts the bytes written.
// Without any record, a start in the same process goes on from what the task knows it wrote.
TEST_F(FullDiskDownloadTest, WithoutRoomForANewRecordTheWrittenBytesAreKept) {
    files.stall(1200000);  // each range pauses at about 40% of its bytes
    auto m = KSVDownloadManager::initWithCatalogName("tight");
    auto index = m->startDownloadFile(files.url("pkg.zip"), dest(), "guide_tight");
    // Every range written up to its pause: nothing is on its way to the disk any more.
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return m->getProgressByIndex(index).downloadLength >= 3 * 1200000; }, orv::test::kWaitBound));
    auto* task = m->getTaskByIndex(index);
    ASSERT_TRUE(disk.resize(disk.usedBytes()));  // not one block more
    m->stopByIndex(index);
    uint64_t missing = missingInRecord(task->configFile());
    EXPECT_GT(missing, 0u);
    EXPECT_EQ(missing, kSize - m->getProgressByIndex(index).downloadLength) << "the stop's record did not land";

    ASSERT_TRUE(disk.resize(32 << 20));
    ASSERT_FALSE(orv::removeItem(task->configFile()));
    files.release();
    resumeFetchingOnly(m, index, missing);
}

// On a disk that takes no writes a download would only fail, after asking its server: however
// many are started (a launch resuming hundreds), none is, none asks the server, each keeps its
// state, and the log says it once. Once the disk takes writes again they start as before.
TEST_F(FullDiskDownloadTest, OnADiskThatTakesNoWritesNoDownloadStartsAndEachKeepsItsState) {
    files.put("small.bin", downloadTestBytes(1000, 3));
    auto m = KSVDownloadManager::initWithCatalogName("readonly");
    // Stopped tasks that never ran: queued behind a limit of none, then stopped.
    m->setMaxConcurrentDownloadCount(0);
    constexpr uint64_t kTasks = 12;
    for (uint64_t i = 0; i < kTasks; ++i)
        ASSERT_EQ(m->startDownloadFile(files.url("small.bin"), dest(std::to_string(i)), "guide_ro_" + std::to_string(i)), i);
    m->stopAll();
    m->setMaxConcurrentDownloadCount(3);
    orv::RunLoop::main().runUntilIdle();
    ASSERT_EQ(files.hitCount(), 0u);

    ASSERT_EQ(readOnly.mount(orv::Sandbox::homeDirectory()), "");
    orv::test::LoggedLines said("cannot be written");
    m->startAll();
    const uint64_t added = m->startDownloadFile(files.url("small.bin"), dest("added"), "guide_ro_added");
    orv::RunLoop::main().runUntilIdle();
    EXPECT_EQ(files.hitCount(), 0u) << "a download that cannot be written asked its server";
    for (uint64_t i = 0; i < kTasks; ++i) EXPECT_EQ(m->getStateByIndex(i), KSVDownloadStateStop) << i;
    EXPECT_EQ(m->getStateByIndex(added), KSVDownloadStateNew);
    EXPECT_EQ(said.lines().size(), 1u);

    readOnly.unmount();
    m->startByIndex(added);
    ASSERT_TRUE(waitEnded(m, added));
    EXPECT_EQ(m->getStateByIndex(added), KSVDownloadStateFinish);
}
