// The task store's file: one left without its tables, or damaged, works again at the next
// open, with the tasks that still read. Tasks read ahead are what the file holds when taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "guides/download/KSVDownloadDBHelp.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/ThreadCheck.h"
#include "support/StoreDamage.h"

using namespace orv::guides;

namespace {

std::string storePath() {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    return orv::joinPath(orv::Sandbox::homeDirectory(), "Test_download.sqlite");
}

KSVDownloadItem task(const std::string& id, int32_t state) {
    KSVDownloadItem item;
    item.uuid = id;
    item.url = "http://127.0.0.1:1/" + id + ".zip";
    item.localPath = "/p/" + id;
    item.tempPath = "/t/" + id;
    item.state = state;
    return item;
}

std::vector<std::string> ids(KSVDownloadDBHelp& store) {
    std::vector<std::string> out;
    auto items = store.getAllItems();
    if (!items) return {"<no store>"};
    for (const auto& item : *items) out.push_back(item->uuid + ":" + std::to_string(item->state));
    return out;
}

TEST(TaskStoreFile, AnEmptyFileLeftByAFullDiskGetsItsTablesAndTakesTasks) {
    const std::string path = storePath();
    ASSERT_EQ(orv::writeFileAtomically(path, ""), nullptr);
    orv::test::LogCapture log;
    KSVDownloadDBHelp store(path);
    store.addItem(task("a", 0));
    store.updateState(4, "a");
    EXPECT_EQ(ids(store), std::vector<std::string>{"a:4"});
    EXPECT_EQ(log.linesWith({path, "an empty file"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
}

TEST(TaskStoreFile, ADamagedStoreIsMadeAnewWithTheTasksThatStillRead) {
    const std::string path = storePath();
    {
        KSVDownloadDBHelp store(path);
        store.addItem(task("a", 4));
        store.addItem(task("b", 6));
        KSVDownloadDBHelp::waitForWrites();
    }
    // Garbage in the id index: the quick check fails, the rows still read.
    orv::test::corruptSqlitePage(path, "sqlite_autoindex_DownloadTasks_1");

    orv::test::LogCapture log;
    KSVDownloadDBHelp store(path);
    EXPECT_EQ(ids(store), (std::vector<std::string>{"a:4", "b:6"}));
    store.removeByID("a");
    EXPECT_EQ(ids(store), std::vector<std::string>{"b:6"});
    EXPECT_EQ(log.linesWith({path, "damaged", "Test_download.sqlite.damaged", "kept 2"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
}

// A page torn in the middle of the tasks: the store made anew keeps the tasks on either side.
TEST(TaskStoreFile, ATornPageOfTasksCostsOnlyTheTasksOnIt) {
    const std::string path = storePath();
    constexpr int kTasks = 300;
    {
        KSVDownloadDBHelp store(path);
        for (int i = 0; i < kTasks; ++i) {
            KSVDownloadItem item = task("t" + std::to_string(i), 6);
            item.url += "?" + std::string(400, 'q');  // a few tasks to a page
            store.addItem(item);
        }
        KSVDownloadDBHelp::waitForWrites();
    }
    const int lost = orv::test::damageMiddleLeafOf(path, "DownloadTasks");
    ASSERT_GT(lost, 0);

    orv::test::LogCapture log;
    KSVDownloadDBHelp store(path);
    const auto kept = ids(store);
    EXPECT_EQ(kept.size(), static_cast<size_t>(kTasks - lost));
    EXPECT_NE(std::find(kept.begin(), kept.end(), "t" + std::to_string(kTasks - 1) + ":6"), kept.end())
        << "the tasks past the torn page";
    EXPECT_EQ(log.linesWith({path, "Test_download.sqlite.damaged", "kept " + std::to_string(kTasks - lost)}).size(), 1u)
        << orv::test::joinLines(log.lines());
}

TEST(TaskStoreFile, TasksReadAheadAreWhatTheFileHoldsWhenTheyAreTaken) {
    const std::string path = storePath();
    KSVDownloadDBHelp writer(path);
    writer.addItem(task("a", 4));
    writer.addItem(task("b", 6));
    KSVDownloadDBHelp::waitForWrites();

    // Read ahead, nothing written since: the helper made later takes that read.
    KSVDownloadDBHelp::prefetchAllItems(path);
    KSVDownloadDBHelp taker(path);
    EXPECT_EQ(ids(taker), (std::vector<std::string>{"a:4", "b:6"}));

    // A write asked for after the read ahead, by another helper of the file: the read is
    // dropped and the next helper reads behind the write.
    KSVDownloadDBHelp::prefetchAllItems(path);
    writer.removeByID("a");
    KSVDownloadDBHelp later(path);
    EXPECT_EQ(ids(later), std::vector<std::string>{"b:6"});

    // A helper's own write after its read ahead: its next read is behind the write.
    KSVDownloadDBHelp own(path);
    own.updateState(5, "b");
    EXPECT_EQ(ids(own), std::vector<std::string>{"b:5"});

    // A file that is neither there nor queued reads as empty, and takes tasks.
    const std::string none = path + ".new";
    KSVDownloadDBHelp::prefetchAllItems(none);
    KSVDownloadDBHelp fresh(none);
    EXPECT_EQ(ids(fresh), std::vector<std::string>{});
    fresh.addItem(task("c", 0));
    EXPECT_EQ(ids(fresh), std::vector<std::string>{"c:0"});
}

#if ORV_THREAD_CHECKS_ON
// The store keeps its bookkeeping without locks: a call from a worker stops the program there.
TEST(TaskStoreFileDeathTest, AStoreEnteredFromAWorkerStopsThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = storePath();
    KSVDownloadDBHelp store(path);
    const auto onWorker = [](const std::function<void()>& work) {
        std::thread worker(work);
        worker.join();
    };
    EXPECT_DEATH(onWorker([&] { store.getAllItems(); }), "getAllItems .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { store.addItem(task("a", 0)); }), "addItem .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { KSVDownloadDBHelp other(path); }), "prefetchAllItems .* must run on the main thread");
    // On the main thread the same calls go through.
    store.addItem(task("a", 0));
    EXPECT_EQ(ids(store), (std::vector<std::string>{"a:0"}));
}
#endif

}  // namespace
