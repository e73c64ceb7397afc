// The manager's queue: the transition table, the running limit, the store and notifications.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

#include "guides/download/DownloadFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/WeakReference.h"
#include "support/LoggedLines.h"
#include "support/WaitBound.h"

#include "platform/foundation/JsonValue.h"

using namespace orv::guides;

// Checks the manager's queue by calling it directly and comparing the state numbers it reports by
// index: 0 new, 1 stopped, 2 running, 3 failed, 4 paused, 5 waiting, 6 finished. The first three
// tests run pure functions over tables of cases. The others use a fixture whose server stalls, so
// a task ends when the test itself calls the task's finished or failed callback. Making a second
// manager with the same catalog name reads the store the first one wrote. Store writes,
// notifications and loading happen later, so the tests wait for the writes or turn the main run
// loop before looking at their effects.
TEST(KSVDownloadManagerTable, TransitionTable) {
    // Next state per (current, requested), and which cells stop or start the task.
    const int next[7][7] = {
        {0, 1, 2, 3, 4, 5, 6}, {1, 1, 2, 3, 1, 5, 6}, {2, 1, 2, 3, 4, 5, 6},
        {3, 1, 2, 3, 3, 5, 6}, {4, 1, 2, 3, 4, 5, 6}, {5, 1, 2, 3, 5, 5, 6},
        {6, 6, 6, 6, 6, 6, 6},
    };
    // The table is flat, one row of seven per current state. An entry holds the next state above
    // two flag bits: bit 0 stops the task, bit 1 starts it. Running to paused is 4 * 4 + 1 = 17,
    // and waiting to running is 2 * 4 + 2 = 10.
    const auto& table = KSVDownloadManager::transitionTable();
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 7; ++r) {
            int e = table[c * 7 + r];
            EXPECT_EQ(e >> 2, next[c][r]) << c << "->" << r;
            // The stop bit belongs to a running task sent to stopped, paused or waiting. Running
            // to failed or finished changes the state without it.
            bool stops = c == 2 && (r == 1 || r == 4 || r == 5);
            // Asking a running task to run gives no start bit, so a repeated start does not begin
            // a second transfer; a finished task is not started either.
            bool starts = c != 2 && c != 6 && r == 2;
            EXPECT_EQ((e & 1) != 0, stops) << c << "->" << r;
            EXPECT_EQ((e & 2) != 0, starts) << c << "->" << r;
        }
}

// Stored paths made under a home folder that has moved since are read under today's.
TEST(KSVDownloadManagerTable, RehomedPaths) {
    // The space, the # and the non-ASCII character would come out altered if the home were treated
    // as a URL instead of a plain path.
    const std::string home = "/new/家 #1";
    // The old home is what stands before /Library/DownloadCache in the temporary path:
    // "/old/h/Library/DownloadCache/a.download" gives "/old/h". The destination moves along only
    // if it lies in that folder, so "/old/h2/a.zip" stays although its text begins the same way.
    // Without that cache folder, or with nothing before it, neither path changes.
    struct Case {
        const char* what;
        std::string temp, local;
        std::string wantTemp, wantLocal;
        bool changed;
    } cases[] = {
        {"moved home", "/old/h/Library/DownloadCache/pkg.zip-U.download",
         "/old/h/Library/workshop/down/book_pkg/101/pkg.zip",
         home + "/Library/DownloadCache/pkg.zip-U.download",
         home + "/Library/workshop/down/book_pkg/101/pkg.zip", true},
        {"same home", home + "/Library/DownloadCache/a.download", home + "/Documents/a",
         home + "/Library/DownloadCache/a.download", home + "/Documents/a", false},
        {"destination outside the old home", "/old/h/Library/DownloadCache/a.download", "/srv/a.zip",
         home + "/Library/DownloadCache/a.download", "/srv/a.zip", true},
        {"a name that only begins like the old home", "/old/h/Library/DownloadCache/a.download",
         "/old/h2/a.zip", home + "/Library/DownloadCache/a.download", "/old/h2/a.zip", true},
        {"temporary file of no download cache", "/old/h/tmp/a.download", "/old/h/a.zip",
         "/old/h/tmp/a.download", "/old/h/a.zip", false},
        {"no home before the cache folder", "/Library/DownloadCache/a.download", "/a.zip",
         "/Library/DownloadCache/a.download", "/a.zip", false},
    };
    for (const auto& c : cases) {
        KSVDownloadItem item;
        item.tempPath = c.temp;
        item.localPath = c.local;
        // The item is rewritten in place and the result says whether anything changed, so the
        // cases expecting false also compare both paths with what went in.
        EXPECT_EQ(KSVDownloadRehomeItem(item, home), c.changed) << c.what;
        EXPECT_EQ(item.tempPath, c.wantTemp) << c.what;
        EXPECT_EQ(item.localPath, c.wantLocal) << c.what;
    }
}

// A stored task's files stay in the download folder and the home; anything else is set aside.
TEST(KSVDownloadManagerTable, PathsOutsideAreSetAside) {
    const std::string home = orv::Sandbox::homeDirectory();
    const std::string cache = home + "/Library/DownloadCache";
    // A null result means success. This comes before the symlink because a link can only be made
    // in a folder that exists, here the home's Documents.
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    // By its text this folder is inside the home, yet linked-out/pkg.zip is really /tmp/pkg.zip.
    // Comparing path prefixes alone would accept it.
    const std::string linkedOut = home + "/Documents/linked-out";
    ASSERT_EQ(::symlink("/tmp", linkedOut.c_str()), 0);
    const std::string temp = cache + "/pkg.zip-U.download", local = home + "/Library/workshop/down/book_pkg/101/pkg.zip";
    // The replacement names come from the item's uuid, "101" here, and both lie directly in the
    // download folder, even when it is the destination that is replaced.
    const std::string newTemp = cache + "/101.download", newLocal = cache + "/101";
    // A replaced path leaves the state alone, with one exception: a finished item whose
    // destination is set aside becomes stopped, since the new destination does not hold the
    // finished file. Paused and failed items keep their state.
    struct Case {
        const char* what;
        std::string temp, local;
        int32_t state;
        std::string wantTemp, wantLocal;
        int32_t wantState;
        std::string said;  // "" when nothing is set aside
    } cases[] = {
        {"both in place", temp, local, KSVDownloadStateFinish, temp, local, KSVDownloadStateFinish, ""},
        {"temporary file outside", "/etc/pkg.zip-U.download", local, KSVDownloadStateStop, newTemp, local,
         KSVDownloadStateStop, "its temporary file /etc/pkg.zip-U.download lies outside"},
        {"temporary file climbing out", cache + "/../../../x.download", local, KSVDownloadStateStop, newTemp, local,
         KSVDownloadStateStop, "lies outside"},
        {"temporary file in a folder below", cache + "/sub/x.download", local, KSVDownloadStateStop, newTemp, local,
         KSVDownloadStateStop, "lies outside"},
        {"the download folder itself", cache, local, KSVDownloadStateStop, newTemp, local, KSVDownloadStateStop,
         "lies outside"},
        {"finished destination outside", temp, "/srv/pkg.zip", KSVDownloadStateFinish, temp, newLocal,
         KSVDownloadStateStop, "its destination /srv/pkg.zip lies outside"},
        {"destination in a folder linked out of the home", temp, linkedOut + "/pkg.zip", KSVDownloadStatePause, temp,
         newLocal, KSVDownloadStatePause, "its destination"},
        {"no destination", temp, "", KSVDownloadStateStop, temp, newLocal, KSVDownloadStateStop, "its destination"},
        {"both outside", "/tmp/a.download", "/tmp/a.zip", KSVDownloadStateError, newTemp, newLocal, KSVDownloadStateError,
         "its temporary file /tmp/a.download lies outside " + cache + ", its destination /tmp/a.zip lies outside " + home},
    };
    for (const auto& c : cases) {
        KSVDownloadItem item;
        item.uuid = "101";
        item.tempPath = c.temp;
        item.localPath = c.local;
        item.state = c.state;
        const std::string said = KSVDownloadConfineItem(item, home, cache);
        EXPECT_EQ(item.tempPath, c.wantTemp) << c.what;
        EXPECT_EQ(item.localPath, c.wantLocal) << c.what;
        EXPECT_EQ(item.state, c.wantState) << c.what;
        // This check is what covers the cases where nothing is set aside: searching for an empty
        // string succeeds in any text, so the next expectation could not fail for them.
        EXPECT_EQ(said.empty(), c.said.empty()) << c.what << ": " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    }
}

// Holds downloads in place so that the queue's decisions can be read as exact lists of states. The
// tests rely on the default limit of three running tasks.
class DownloadManagerTest : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        files.stall(1);  // nothing finishes by itself
        // File i is 100000 bytes of one letter, f0 all 'a' up to f4 all 'e'. A partial file of f0
        // can therefore be written by hand as a run of 'a'.
        for (int i = 0; i < 5; ++i) files.put("f" + std::to_string(i), std::string(100000, 'a' + i));
    }
    // Lists the states in index order. Asking for the count also brings in the tasks of a manager
    // that is still loading, so this works right after one is made.
    std::vector<int32_t> states(const std::shared_ptr<KSVDownloadManager>& m) const {
        std::vector<int32_t> out;
        for (uint64_t i = 0; i < m->getCount(); ++i) out.push_back(m->getStateByIndex(i));
        return out;
    }
    // Starts id_0 to id_4 in index order, which decides who runs and who waits. On a manager that
    // already has these ids it starts the existing tasks again instead of adding five more, and a
    // finished one stays finished.
    void startFive(const std::shared_ptr<KSVDownloadManager>& m) {
        for (int i = 0; i < 5; ++i)
            m->startDownloadFile(files.url("f" + std::to_string(i)), dest("f" + std::to_string(i)),
                                 "id_" + std::to_string(i));
    }
};

// A slot can be freed by a finish or by a delete, and in both cases the manager must fill it at
// once from the waiting tasks, in their order.
TEST_F(DownloadManagerTest, FiveStartsThreeRunTwoWaitAndFinishStartsFirstWaiting) {
    auto m = KSVDownloadManager::initWithCatalogName("queue");
    startFive(m);
    EXPECT_EQ(states(m), (std::vector<int32_t>{2, 2, 2, 5, 5}));
    EXPECT_TRUE(m->hasPercentTimer());
    // Called by hand in place of the task, whose transfer is stalled. Index 1 gives up its slot,
    // index 3 takes it as the first in line, and index 4 goes on waiting.
    m->KSVDownloadTaskFinished(m->getTaskByIndex(1));
    EXPECT_EQ(states(m), (std::vector<int32_t>{2, 6, 2, 2, 5}));
    // Deleting a running task hands its slot on.
    m->deleteByIndex(m->getIndexByUUID(m->group(KSVDownloadStateRunning).front()->item()->uuid), true);
    // Tasks 0, 2 and 3 were running; deleting one leaves two, and id_4 takes the free slot, which
    // makes three again and empties the waiting group.
    EXPECT_EQ(m->curConcurrentDownloadCount(), 3u);
    EXPECT_EQ(m->group(KSVDownloadStateWaiting).size(), 0u);
    // Finished stays finished whatever is asked.
    m->startByIndex(m->getIndexByUUID("id_1"));
    // Found by id because a delete moves the tasks behind it up by one index.
    EXPECT_EQ(m->getStateByIndex(m->getIndexByUUID("id_1")), KSVDownloadStateFinish);
    m->stopAll();
    // The timer lives only as long as something is running.
    EXPECT_FALSE(m->hasPercentTimer());
}

TEST_F(DownloadManagerTest, ResumeStartsPausedTasksBehindTheRunningLimit) {
    auto m = KSVDownloadManager::initWithCatalogName("resume");
    startFive(m);
    // Pausing the three running starts the two waiting in their place; a second pause takes them.
    m->pause();
    // A pause covers the tasks running when it is called, not those it lets in while freeing their
    // slots.
    EXPECT_EQ(states(m), (std::vector<int32_t>{4, 4, 4, 2, 2}));
    m->pause();
    EXPECT_EQ(states(m), (std::vector<int32_t>{4, 4, 4, 4, 4}));
    EXPECT_FALSE(m->hasPercentTimer());
    // Resume starts them as any start does: three run, the other two wait for a slot.
    m->resume();
    EXPECT_EQ(states(m), (std::vector<int32_t>{2, 2, 2, 5, 5}));
    EXPECT_EQ(m->curConcurrentDownloadCount(), 3u);
    EXPECT_TRUE(m->hasPercentTimer());
    m->KSVDownloadTaskFinished(m->getTaskByIndex(0));
    // Finishing index 0 frees one slot: index 3 gets it, and index 4 is still in line.
    EXPECT_EQ(states(m), (std::vector<int32_t>{6, 2, 2, 2, 5}));
    // A task paused beside running ones waits when it is resumed while all slots are taken.
    m->setTask(m->getTaskByIndex(1), KSVDownloadStatePause);
    // Pausing one task this way frees its slot too, so index 4 starts at once and three are
    // running again.
    EXPECT_EQ(states(m), (std::vector<int32_t>{6, 4, 2, 2, 2}));
    m->resume();
    // Indexes 2, 3 and 4 hold the three slots, so the resumed task queues up and pushes none of
    // them out.
    EXPECT_EQ(states(m), (std::vector<int32_t>{6, 5, 2, 2, 2}));
    m->stopAll();
}

// No transfer survives the end of a process, so tasks stored as running or waiting must come back
// stopped, while a finished one keeps its state.
TEST_F(DownloadManagerTest, NewManagerBringsUnfinishedTasksBackStopped) {
    {
        auto m = KSVDownloadManager::initWithCatalogName("restart");
        startFive(m);
        m->KSVDownloadTaskFailed(m->getTaskByIndex(0));
        m->setTask(m->getTaskByIndex(1), KSVDownloadStatePause);
        m->KSVDownloadTaskFinished(m->getTaskByIndex(2));
        // The failure of 0 lets 3 in and the pause of 1 lets 4 in; when 2 finishes nobody is
        // waiting any more.
        EXPECT_EQ(states(m), (std::vector<int32_t>{3, 4, 6, 2, 2}));
        m->stopAll();
        startFive(m);  // running and waiting again when the process ends
    }
    {
        // A task killed before its start's write reached the store: stored as new.
        KSVDownloadDBHelp store(orv::joinPath(KSVDownloadManager::cachePath(), "restart_download.sqlite"));
        KSVDownloadItem item;
        item.uuid = "id_new";
        item.url = files.url("f0");
        item.localPath = dest("new");
        item.tempPath = orv::joinPath(KSVDownloadManager::cachePath(), "new.download");
        store.addItem(item);
        // Adding an item only queues its write. Without this wait the manager made below could
        // read the store before id_new is in it.
        KSVDownloadDBHelp::waitForWrites();
    }
    auto m = KSVDownloadManager::initWithCatalogName("restart");
    // Tasks come back in the order they were added, so indexes stay the same across a restart and
    // id_new is last.
    EXPECT_EQ(m->getAllUUID(), (std::vector<std::string>{"id_0", "id_1", "id_2", "id_3", "id_4", "id_new"}));
    EXPECT_EQ(states(m), (std::vector<int32_t>{KSVDownloadStateStop, KSVDownloadStateStop, KSVDownloadStateFinish,
                                               KSVDownloadStateStop, KSVDownloadStateStop, KSVDownloadStateStop}));
    EXPECT_EQ(m->getUrlByIndex(4), files.url("f4"));
}

TEST_F(DownloadManagerTest, NotificationsCarryIndexAndIdOnALaterTurn) {
    auto m = KSVDownloadManager::initWithCatalogName("notify");
    auto observer = std::make_shared<int>(0);
    std::vector<orv::Json> seen;
    // The int is never read: it only serves as the observer, which is held weakly and so must stay
    // in scope for the whole test. The last argument limits the registration to notifications
    // posted by m.
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(observer), kKSVDownloadStateChangeNotify,
        [&](const orv::Notification& n) { seen.push_back(n.userInfo()); }, orv::WeakReference(m));
    // Goes through the same start and stop as m below. If notifications were not filtered by
    // manager, two would be seen instead of one.
    auto other = KSVDownloadManager::initWithCatalogName("notify_other");
    other->startDownloadFile(files.url("f4"), dest("f4"), "other");
    other->stopByIndex(0);

    auto index = m->startDownloadFile(files.url("f0"), dest("f0"), "id_0");
    EXPECT_EQ(m->getStateByIndex(index), KSVDownloadStateRunning);
    m->stopByIndex(index);
    EXPECT_TRUE(seen.empty());  // delivered later, not while posting
    orv::RunLoop::main().runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);  // 0 -> 2 is silent, the other manager is not heard
    EXPECT_EQ(seen[0][kKSVDownloadNotifyIndexKey], 0);
    EXPECT_EQ(seen[0][kKSVDownloadNotifyIDKey], "id_0");
}

TEST_F(DownloadManagerTest, PercentTicksWhileRunningAndStopWithIt) {
    auto m = KSVDownloadManager::initWithCatalogName("percent");
    auto observer = std::make_shared<int>(0);
    std::vector<std::string> ids;
    orv::NotificationCenter::defaultCenter().addObserver(
        orv::WeakReference(observer), kKSVDownloadPercentChangeNotify,
        [&](const orv::Notification& n) { ids.push_back(n.userInfo()[kKSVDownloadNotifyIDKey]); },
        orv::WeakReference(m));
    startFive(m);
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return ids.size() >= 3; }, orv::test::kWaitBound));
    // Only the first three are compared, as later ticks may have added more. They name the running
    // tasks in index order; the waiting id_3 and id_4 get no percent.
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
              (std::vector<std::string>{"id_0", "id_1", "id_2"}));
    // The pause alone would leave the timer on, because it lets id_3 and id_4 start; stopping
    // everything ends those as well.
    m->pause();
    m->stopAll();
    EXPECT_FALSE(m->hasPercentTimer());
}

// Ids go into file names, so one with a path separator or a space is refused with
// kKSVDownloadNoIndex and adds no task. That is why ok_id-1 is at index 0 below.
TEST_F(DownloadManagerTest, StoreBindsValuesAndRefusesUnsafeIds) {
    auto m = KSVDownloadManager::initWithCatalogName("store");
    EXPECT_EQ(m->startDownloadFile(files.url("f0"), dest("f0"), "../escape"), kKSVDownloadNoIndex);
    EXPECT_EQ(m->startDownloadFile(files.url("f0"), dest("f0"), "a b"), kKSVDownloadNoIndex);
    // The apostrophe would end a string literal if the path were pasted into the SQL text; bound
    // as a value it must come back unchanged.
    std::string quoted = dest("it's.zip");
    auto index = m->startDownloadFile(files.url("f0"), quoted, "ok_id-1");
    m->stopByIndex(index);
    KSVDownloadDBHelp::waitForWrites();  // the store is written on a queue of its own
    {
        auto db = orv::SqliteDatabase::open(orv::joinPath(KSVDownloadManager::cachePath(),
                                                          "store_download.sqlite"));
        ASSERT_TRUE(db);
        auto st = db->prepare("select LocalPath, State from DownloadTasks where ID='ok_id-1'");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.text(0).value_or(""), quoted);
        EXPECT_EQ(st.integer(1), KSVDownloadStateStop);
        // Written straight into the store, unknown to m, so that the next manager can only have
        // this value from reading the table.
        EXPECT_TRUE(db->exec("insert into UserInfo values('ok_id-1','name','泰国 guide','7')"));
    }
    auto again = KSVDownloadManager::initWithCatalogName("store");
    auto info = again->getUserInfoByIndex(0);
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["name"], "泰国 guide");
    again->deleteByIndex(0, true);
    // A third manager shows that the delete reached the store and not just the list in memory.
    EXPECT_EQ(KSVDownloadManager::initWithCatalogName("store")->getCount(), 0u);
}

#if ORV_THREAD_CHECKS_ON
// The manager's task lists have no lock: once its tasks are in, a worker asking even for their
// count stops at the call.
TEST(KSVDownloadManagerDeathTest, ItsTaskListsRefuseWorkerThreads) {
    // The threadsafe style runs the test binary again for each death check instead of only
    // forking, which matters in a process that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto m = KSVDownloadManager::initWithCatalogName("worker");
    // Besides checking the count, this call on the main thread brings the tasks in, as the next
    // assertion confirms.
    EXPECT_EQ(m->getCount(), 0u);
    ASSERT_TRUE(m->tasksLoaded());
    // Joining at once keeps what the lambda captured by reference alive until the worker is done.
    const auto onWorker = [](const std::function<void()>& work) { std::thread(work).join(); };
    EXPECT_DEATH(onWorker([&] { static_cast<void>(m->getCount()); }), "getCount .* must run on the main thread");
    EXPECT_DEATH(onWorker([&] { static_cast<void>(m->group(KSVDownloadStatePause)); }),
                 "group .* must run on the main thread");
    // The expected message names group because the running count is taken from the running group,
    // and the thread check stops there.
    EXPECT_DEATH(onWorker([&] { static_cast<void>(m->curConcurrentDownloadCount()); }),
                 "group .* must run on the main thread");
}
#endif

// Making a manager costs the main thread nothing per stored task: each task's paths are checked
// and its resume record read on another thread (what that work says in the log comes from
// there), and the tasks come in on a later turn, each as its row and record say.
TEST_F(DownloadManagerTest, StoredTasksAreCheckedAndTheirRecordsReadOffTheMainThread) {
    const std::string home = orv::Sandbox::homeDirectory();
    const std::string cache = KSVDownloadManager::cachePath();
    {
        KSVDownloadDBHelp store(KSVDownloadManager::storePath("offmain"));
        // Writes rows directly through the store, so states and paths can be set up that a manager
        // would not itself leave behind.
        auto add = [&](const std::string& id, const std::string& temp, const std::string& local, int32_t state) {
            KSVDownloadItem item;
            item.uuid = id;
            item.url = files.url("f0");
            item.tempPath = temp;
            item.localPath = local;
            item.state = state;
            store.addItem(item);
        };
        // Half of a 100000-byte file, its record saying so.
        add("half", cache + "/half.download", dest("half"), KSVDownloadStatePause);
        ASSERT_EQ(orv::writeFileAtomically(cache + "/half.download", std::string(50000, 'a')), nullptr);
        orv::Plist record = orv::Plist::dictionary();
        record.set("fileLength", orv::Plist::integer(100000));
        // Ranges are a flat list of offset and length pairs naming the bytes still to fetch.
        // 50000, 50000 is the second half of the file, which matches the 50000 bytes written to
        // the partial file above.
        orv::Plist ranges = orv::Plist::array();
        ranges.append(orv::Plist::integer(50000));
        ranges.append(orv::Plist::integer(50000));
        record.set("ranges", std::move(ranges));
        // The record is found by its name: the temporary path with .plist added.
        ASSERT_EQ(orv::writeFileAtomically(cache + "/half.download.plist", orv::PropertyList::serialize(record)), nullptr);
        // A record that does not read, a temporary file outside the download folder, and a
        // task made under a home folder that has moved since (left waiting when killed).
        add("damaged", cache + "/damaged.download", dest("damaged"), KSVDownloadStateStop);
        ASSERT_EQ(orv::writeFileAtomically(cache + "/damaged.download.plist", "no record"), nullptr);
        add("outside", home + "/Documents/outside.download", dest("outside"), KSVDownloadStatePause);
        add("moved", "/gone/home/Library/DownloadCache/moved.download", "/gone/home/Documents/moved.zip",
            KSVDownloadStateWaiting);
        KSVDownloadDBHelp::waitForWrites();
    }
    struct Said {
        bool onMain;
        std::string line;
    };
    // The log callback runs on whichever thread logs, so the list it fills is also read under this
    // lock.
    std::mutex mutex;
    std::vector<Said> said;
    orv::test::LoggedLines log([&](orv::LogLevel, const std::string&, const std::string& line) {
        std::lock_guard lock(mutex);
        said.push_back({orv::RunLoop::isMainThread(), line});
        return false;
    });

    auto m = KSVDownloadManager::initWithCatalogName("offmain");
    EXPECT_FALSE(m->tasksLoaded());
    ASSERT_TRUE(orv::RunLoop::main().runUntil([&] { return m->tasksLoaded(); }, orv::test::kWaitBound));
    // One line for each kind of work done per task: moving paths to today's home, setting a path
    // aside, and reading a record.
    for (const std::string& wanted :
         std::vector<std::string>{"read under " + home, "task outside: its temporary file", "damaged.download.plist"}) {
        std::lock_guard lock(mutex);
        auto found = std::find_if(said.begin(), said.end(), [&](const Said& s) { return s.line.find(wanted) != std::string::npos; });
        ASSERT_NE(found, said.end()) << wanted;
        EXPECT_FALSE(found->onMain) << found->line;
    }

    EXPECT_EQ(m->getAllUUID(), (std::vector<std::string>{"half", "damaged", "outside", "moved"}));
    // Only "moved" changes its state, from waiting to stopped; setting a path aside leaves
    // "outside" paused.
    EXPECT_EQ(states(m), (std::vector<int32_t>{KSVDownloadStatePause, KSVDownloadStateStop, KSVDownloadStatePause,
                                               KSVDownloadStateStop}));
    EXPECT_EQ(m->getProgressByIndex(0).totalLength, 100000u);
    // Of 100000 bytes 50000 are still to come, so (100000 - 50000) / 100000 = 0.5. The damaged
    // record counts as none, which leaves that task without a known length.
    EXPECT_FLOAT_EQ(m->getProgressByIndex(0).percent, 0.5f);
    EXPECT_EQ(m->getProgressByIndex(1).totalLength, 0u);
    EXPECT_EQ(m->getTaskByIndex(2)->item()->tempPath, cache + "/outside.download");
    EXPECT_EQ(m->getTaskByIndex(3)->item()->tempPath, cache + "/moved.download");
    EXPECT_EQ(m->getLocalPathByIndex(3), home + "/Documents/moved.zip");
    // The row set aside gets its new paths, the one left waiting its state; the moved home's
    // row stays as it was.
    KSVDownloadDBHelp::waitForWrites();
    auto db = orv::SqliteDatabase::open(KSVDownloadManager::storePath("offmain"));
    ASSERT_TRUE(db);
    auto rows = db->prepare("select ID, TempPath, State from DownloadTasks order by ID");
    std::vector<std::string> stored;
    while (rows.step())
        stored.push_back(rows.text(0).value_or("") + " " + rows.text(1).value_or("") + " " + std::to_string(rows.integer(2)));
    // Sorted by ID, so the order differs from the one the tasks were added in. The number at the
    // end is the state, 1 stopped and 4 paused.
    EXPECT_EQ(stored, (std::vector<std::string>{"damaged " + cache + "/damaged.download 1", "half " + cache + "/half.download 4",
                                                "moved /gone/home/Library/DownloadCache/moved.download 1",
                                                "outside " + cache + "/outside.download 4"}));
}

// Until its tasks are in, a manager answers that none runs or waits without waiting for them,
// and keeps a resume for when they are in. A change asked meanwhile waits for them (the resume
// asked before it goes first), so the read never overwrites what the main thread did.
TEST_F(DownloadManagerTest, WhatTheMainThreadDoesWhileTheTasksLoadIsKept) {
    {
        auto m = KSVDownloadManager::initWithCatalogName("during");
        startFive(m);
        m->pause();
        m->pause();
        m->stopByIndex(4);
        // The first pause lets 3 and 4 in and the second pauses them. Stopping 4 makes it the one
        // task that the resume below must not touch.
        EXPECT_EQ(states(m), (std::vector<int32_t>{4, 4, 4, 4, 1}));
        KSVDownloadDBHelp::waitForWrites();
    }
    orv::RunLoop::main().runUntilIdle();

    auto m = KSVDownloadManager::initWithCatalogName("during");
    m->resume();
    EXPECT_EQ(m->curConcurrentDownloadCount(), 0u);
    EXPECT_TRUE(m->group(KSVDownloadStateWaiting).empty());
    // The two questions above were answered without bringing the tasks in. The start below needs
    // the full list, so it loads them on the spot.
    EXPECT_FALSE(m->tasksLoaded());
    m->startDownloadFile(files.url("f0"), dest("new"), "new");
    EXPECT_TRUE(m->tasksLoaded());
    m->deleteByIndex(m->getIndexByUUID("id_4"), true);
    orv::RunLoop::main().runUntilIdle();  // the read's own turn comes, and takes nothing in
    const std::vector<std::string> ids{"id_0", "id_1", "id_2", "id_3", "new"};
    EXPECT_EQ(m->getAllUUID(), ids);
    // The kept resume ran first: id_0 to id_2 took the slots, id_3 waits, and "new" joined behind
    // it. Had the start gone first, "new" would be running and id_2 waiting.
    EXPECT_EQ(states(m), (std::vector<int32_t>{2, 2, 2, 5, 5}));
    m->stopAll();
    EXPECT_EQ(KSVDownloadManager::initWithCatalogName("during")->getAllUUID(), ids);
}
