// The guide list across launches: each launch is a child process that makes the stores and
// the list as the application does at launch, against the package server of this process
// (which itself never makes the application's shared objects, so that each child starts them
// afresh, with the home folder it is given). Between launches a child is killed (kill -9), its
// task store damaged, or its home folder moved.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "guides/book/BookFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "sdk/SdkRegistration.h"
#include "store/StoreRegistration.h"
#include "store/db/CatalogDatabase.h"
#include "support/ChildCase.h"
#include "support/ChildProcess.h"
#include "support/MainThreadStatements.h"
#include "support/WaitBound.h"
#include "support/service/RangeFiles.h"
#include "support/service/ZipArchive.h"

using namespace orv::store;
using namespace orv::guides;

namespace {

namespace fs = std::filesystem;

constexpr const char* kBook = "101";

using Step = std::function<std::string()>;  // "" when it got where it should, else what went wrong

std::string statusText(const std::string& what, int32_t status) {
    return what + " (status " + std::to_string(status) + ")";
}

class BookLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.start());
        root = std::getenv("ORVIANTA_HOME");
    }
    void TearDown() override { files.stop(); }

    // Serves the guide's package with `extraBytes` that do not compress.
    void servePackage(size_t extraBytes) {
        entries = booktest::packageEntries(kBook, extraBytes);
        zip = orv::test::zipArchive(entries);
        files.put("101_3.2.zip", zip);
    }

    // One launch with its home at `home`: `before` runs once the stores are made and before
    // the list is (so before the list looks at what earlier launches left), `body` after.
    // With `killed`, the child is killed (SIGKILL) right after its body; otherwise it exits.
    // What the child answered, or why it answered nothing.
    std::string launch(const std::string& home, const Step& before, const Step& body, bool killed) {
        int fds[2];
        if (pipe(fds) != 0) return "no pipe";
        auto child = orv::test::ChildProcess::fork();
        if (!child.started()) return "no fork";
        if (child.isChild()) {
            close(fds[0]);
            setenv("ORVIANTA_HOME", home.c_str(), 1);
            std::string said = [&]() -> std::string {
                if (auto error = orv::Sandbox::prepare()) return "no home: " + error->description();
                orv::sdk::orv_sdk_registerAll();
                orv_store_registerAll();
                DataCenter::defaultCenter().initStrorageStruct();
                if (before) {
                    std::string wrong = before();
                    if (!wrong.empty()) return wrong;
                }
                orv_guides_registerAll();
                return body ? body() : std::string();
            }();
            said.push_back('\0');
            if (write(fds[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) _exit(3);
            if (killed)
                for (;;) pause();
            _exit(0);
        }
        close(fds[1]);
        std::string said;
        bool complete = false;
        char buffer[512];
        pollfd ready{fds[0], POLLIN, 0};
        while (!complete && poll(&ready, 1, static_cast<int>(orv::test::kWaitBound * 1000)) == 1) {
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            said.append(buffer, static_cast<size_t>(n));
            complete = !said.empty() && said.back() == '\0';
        }
        close(fds[0]);
        const int status = killed || !complete ? child.kill() : child.wait().value_or(-1);
        if (!complete) return "the launch answered nothing (wait status " + std::to_string(status) + ")";
        said.pop_back();
        return said;
    }

    // The catalog copy of the guide, naming the package served here.
    Step catalogued() const {
        std::string url = files.url("101_3.2.zip");
        return [url]() -> std::string {
            orv::Json book = {{"id", kBook}, {"data_type", "0"}, {"title", "书101"}, {"ver", "3.2"}, {"file", url}};
            DBEngine::sharedInstance().dbInsertOrUpdateTable("t_book", orv::Json::array({book}), "id", {"title", "ver"});
            return CacheCenter::getBookItem(kBook) ? "" : "the catalog copy was not written";
        };
    }

    // Adds the guide and waits until its download runs and the task store holds it.
    static std::string addAndRun() {
        auto model = DownloadBookModel::defaultModel();
        if (!model->bookDownloadAdd(kBook)) return "not added";
        if (!orv::RunLoop::main().runUntil([&] { return model->bookStatus(kBook) == BookStatusDownloading; }, orv::test::kWaitBound))
            return statusText("never downloading", model->bookStatus(kBook));
        KSVDownloadDBHelp::waitForWrites();
        return {};
    }

    // Waits until the guide is installed from the package served here, and nothing of the
    // install is left over.
    Step installed() const {
        auto wanted = entries;
        return [wanted]() -> std::string {
            auto model = DownloadBookModel::defaultModel();
            if (!orv::RunLoop::main().runUntil([&] { return model->bookStatus(kBook) == BookStatusInstalled; }, orv::test::kWaitBound))
                return statusText("never installed", model->bookStatus(kBook));
            std::string folder = *model->bookDownloadPath(kBook);
            std::string missing = orv::test::GuidePackages::firstEntryNotInstalled(folder, wanted);
            if (!missing.empty()) return "not installed whole: " + missing;
            if (orv::fileExists(orv::joinPath(folder, "pkg.zip"))) return "the package is still there";
            auto staged = orv::listDirectory(orv::joinPath(orv::Sandbox::temporaryDirectory(), "book_unzip"));
            if (staged && !staged->empty()) return "left in the unzip staging area: " + staged->front();
            // What a killed unzip left is moved aside at the launch and removed on a worker.
            if (!orv::waitForBackgroundWork(orv::test::kWaitBound)) return "the workers never went idle";
            if (orv::fileExists(orv::joinPath(orv::Sandbox::temporaryDirectory(), "book_unzip.discarded")))
                return "a killed unzip's leftovers are still there";
            return {};
        };
    }

    std::string storePath(const std::string& home) const {
        return home + "/Library/DownloadCache/Default_download.sqlite";
    }

    orv::test::RangeFiles files;
    std::string root;
    std::vector<orv::test::ZipFileEntry> entries;
    std::string zip;
};

// Every file below a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out[entry.path().string()] = entry.is_regular_file() ? orv::readFile(entry.path().string()).value_or("?") : "";
    return out;
}

}  // namespace

// Killed while the package unpacks, or before its download's end reached the task store, or
// with a task store that the next launch cannot read: that launch installs the guide from the
// package it finds (or, without one, downloads it again, from the URL its own row kept when
// the catalog no longer has the guide), and never leaves it "installing".
TEST_F(BookLaunchTest, AKilledOrDamagedLaunchLeavesNoGuideStuck) {
    servePackage(512 * 1024);
    enum Moment { Unpacking, UnzipHeld, Downloading };
    enum Store { AsLeft, Deleted, Garbage };
    struct Case {
        const char* what;
        Moment moment;
        Store store;
        bool catalogKept;
        bool installs;  // else the guide is no longer listed
    } cases[] = {
        {"killed while unpacking", Unpacking, AsLeft, true, true},
        {"killed before the download's end reached the store", UnzipHeld, AsLeft, true, true},
        {"killed while unpacking, task store lost", Unpacking, Deleted, true, true},
        {"killed while unpacking, task store unreadable, no catalog copy", Unpacking, Garbage, false, true},
        {"killed while downloading, task store unreadable", Downloading, Garbage, true, true},
        {"killed while unpacking, task store lost, no catalog copy", Unpacking, Deleted, false, true},
        {"killed while downloading, task store lost, no catalog copy", Downloading, Deleted, false, true},
        {"killed while downloading, task store unreadable, no catalog copy", Downloading, Garbage, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string home = root + "/家 " + std::to_string(n++);
        if (c.moment == Downloading) files.stall(64 * 1024);
        Step untilKilled = [&]() -> std::string {
            std::string wrong = addAndRun();
            if (!wrong.empty()) return wrong;
            auto model = DownloadBookModel::defaultModel();
            auto& loop = orv::RunLoop::main();
            if (c.moment == UnzipHeld) {
                // Every worker busy: the end of the download cannot reach the task store, nor
                // can the unzip begin.
                static std::promise<void> never;
                static std::shared_future<void> held = never.get_future().share();
                unsigned blockers = std::max(4u, std::thread::hardware_concurrency()) + 4;
                for (unsigned i = 0; i < blockers; ++i) orv::dispatchGlobal([] { held.wait(); });
                if (!loop.runUntil([&] { return model->bookStatus(kBook) == BookStatusInstalling; }, orv::test::kWaitBound))
                    return statusText("never downloaded", model->bookStatus(kBook));
                loop.runUntilIdle();  // the list has heard the end and asked for the unzip
            } else if (c.moment == Unpacking) {
                // Once the unzip has begun, the main loop stops turning: the unpacked guide
                // waits in the staging area for a main thread that never takes it.
                std::string staging = orv::joinPath(orv::Sandbox::temporaryDirectory(), "book_unzip");
                if (!loop.runUntil([&] { return !orv::listDirectory(staging).value_or(std::vector<std::string>{}).empty(); }, orv::test::kWaitBound))
                    return statusText("never unpacking", model->bookStatus(kBook));
                if (!orv::waitForBackgroundWork(orv::test::kWaitBound)) return "the unzip never ended";
            }
            return {};
        };
        ASSERT_EQ(launch(home, catalogued(), untilKilled, true), "");
        files.release();

        if (c.store == Deleted) fs::remove(storePath(home));
        if (c.store == Garbage) {
            // Without a sync, which the main thread would hand to a worker: this process starts
            // no thread before its forks.
            ASSERT_FALSE(orv::writeFileAtomically(storePath(home), std::string(4096, '\x5a'), 0644, orv::FileSync::None));
        }
        Step before = c.catalogKept ? Step() : []() -> std::string {
            CacheCenter::cacheDeleteByBookIds({kBook});
            return CacheCenter::getBookItem(kBook) ? "the catalog copy is still there" : "";
        };
        Step after = c.installs ? installed() : []() -> std::string {
            auto model = DownloadBookModel::defaultModel();
            orv::RunLoop::main().runUntilIdle();
            if (model->bookStatus(kBook) != BookStatusNone) return statusText("still listed", model->bookStatus(kBook));
            return orv::fileExists(*model->bookDownloadPath(kBook)) ? "its folder is still there" : "";
        };
        EXPECT_EQ(launch(home, before, after, false), "");
    }
}

// The list is made whole before anyone is handed it: as it starts, it installs a package an
// earlier run left, and a receiver of that status change asks for the list again. It gets the
// same list, which goes on to install the guide. A launch of its own, forked before this
// process has started any thread (a thread busy at the fork could leave a lock held).
TEST(BookLaunch, TheListsFirstStatusChangeReachesReceiversThatAskForTheList) {
    const std::string zip = orv::test::zipArchive(booktest::packageEntries(kBook, 1024));
    auto child = orv::test::ChildProcess::fork();
    ASSERT_TRUE(child.started());
    if (child.isChild()) {
        setenv("ORVIANTA_HOME", (std::string(std::getenv("ORVIANTA_HOME")) + "/whole").c_str(), 1);
        if (orv::Sandbox::prepare()) _exit(10);
        orv::sdk::orv_sdk_registerAll();
        orv_store_registerAll();
        DataCenter::defaultCenter().initStrorageStruct();
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        if (!db || !DBHelper::executeInsertOrUpdateTable("t_book_down", kBook, R"({"id": "101", "title": "书101"})",
                                                         {{"c_finish", "2"}, {"title", "书101"}, {"ver", "3.2"}}, *db))
            _exit(11);
        db.reset();
        const std::string folder = DataCenter::workshopPath() + "/down/book_pkg/" + kBook;
        if (orv::makeDirectories(folder) || orv::writeFileAtomically(folder + "/pkg.zip", zip)) _exit(12);
        // Each status change: whether the list it asks for is the one that posted it.
        std::vector<bool> same;
        auto receiver = std::make_shared<int>(0);
        orv::NotificationCenter::defaultCenter().addObserver(
            receiver, kNotificationBookStatusChanged, [&same](const orv::Notification& n) {
                same.push_back(n.object().get() == DownloadBookModel::defaultModel().get());
            });
        orv_guides_registerAll();
        auto model = DownloadBookModel::defaultModel();
        if (!orv::RunLoop::main().runUntil([&] { return model->bookStatus(kBook) == BookStatusInstalled; },
                                           orv::test::kWaitBound))
            _exit(13);
        if (same.empty()) _exit(14);
        if (std::count(same.begin(), same.end(), false)) _exit(15);
        orv::waitForBackgroundWork(orv::test::kWaitBound);
        _exit(0);
    }
    // 13: never installed; 14: no status change was heard; 15: a receiver got another list.
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// A guide paused halfway, then the home folder moves (or is copied, the old one staying)
// before the next launch: the guide resumes from the bytes in the new place, installs there,
// and the old folder is left as it was.
TEST_F(BookLaunchTest, APausedGuideResumesAfterTheHomeFolderMoved) {
    servePackage(4 << 20);
    for (bool oldStays : {false, true}) {
        SCOPED_TRACE(oldStays ? "copied, the old home stays" : "moved");
        std::string from = root + "/旧 home #" + std::to_string(oldStays);
        std::string to = root + "/新 home #" + std::to_string(oldStays);
        files.stall(1 << 20);
        Step paused = []() -> std::string {
            std::string wrong = addAndRun();
            if (!wrong.empty()) return wrong;
            auto model = DownloadBookModel::defaultModel();
            auto manager = KSVDownloadManager::defaultManager();
            uint64_t index = manager->getIndexByUUID(kBook);
            // Each range has written its first blocks.
            if (!orv::RunLoop::main().runUntil([&] { return manager->getProgressByIndex(index).percent > 0.5f; }, orv::test::kWaitBound))
                return "never halfway";
            model->bookDownloadPause(kBook);
            if (model->bookStatus(kBook) != BookStatusPaused) return statusText("not paused", model->bookStatus(kBook));
            orv::RunLoop::main().runUntilIdle();
            KSVDownloadDBHelp::waitForWrites();
            KSVDownloadTask::waitForRecords();  // the pause's record, written on the queue of syncs
            return {};
        };
        ASSERT_EQ(launch(from, catalogued(), paused, false), "");
        files.release();
        if (oldStays)
            fs::copy(from, to, fs::copy_options::recursive);
        else
            fs::rename(from, to);
        auto old = oldStays ? snapshot(from) : std::map<std::string, std::string>{};

        files.clearHits();
        auto install = installed();
        Step resumed = [install]() -> std::string {
            if (!DownloadBookModel::defaultModel()->bookDownloadStart(kBook)) return "not started";
            return install();
        };
        EXPECT_EQ(launch(to, {}, resumed, false), "");
        for (const auto& hit : files.hits())
            EXPECT_NE(hit.range.rfind("bytes=0-", 0), 0u) << "started over: " << hit.range;
        EXPECT_GT(files.hitCount(), 1u);
        if (oldStays) {
            EXPECT_TRUE(snapshot(from) == old) << "the old home changed";
        } else {
            EXPECT_FALSE(fs::exists(from)) << "the old home was made again";
        }
    }
}

// A launch on a list whose downloads were left paused: eight by the downloader (as when the
// network went), which the list resumes as it starts, and eight stopped (as the user's pause
// leaves them), which the activation's check starts one by one. However many there are, no
// more run at once than the downloader allows and the rest show waiting; and the list takes
// their state changes without a statement on the list per guide on the main thread. The
// launch runs in a process of its own, against the package server of the test's process
// (ORV_TEST_PACKAGE_URL), which never ends a transfer.
ORV_CHILD_CASE(PausedDownloadsAtALaunch) {
    constexpr int kPaused = 8, kStopped = 8;
    const std::string url = std::getenv("ORV_TEST_PACKAGE_URL");
    auto idOf = [](int i) { return "p" + std::to_string(i); };
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    orv::sdk::orv_sdk_registerAll();
    orv_store_registerAll();
    DataCenter::defaultCenter().initStrorageStruct();
    {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        KSVDownloadDBHelp store(KSVDownloadManager::storePath());
        for (int i = 0; i < kPaused + kStopped; ++i) {
            const std::string id = idOf(i);
            const std::string book = orv::Json{{"id", id}, {"data_type", "0"}, {"title", "书" + id}, {"file", url}}.dump();
            ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book", id, book, {}, *db));
            ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, book, {{"c_finish", "2"}}, *db));
            KSVDownloadItem item;
            item.uuid = id;
            item.state = i < kPaused ? KSVDownloadStatePause : KSVDownloadStateStop;
            item.url = url;
            item.localPath = DataCenter::workshopPath() + "/down/book_pkg/" + id + "/pkg.zip";
            item.tempPath = KSVDownloadManager::cachePath() + "/pkg.zip-" + id + ".download";
            store.addItem(item);
        }
        KSVDownloadDBHelp::waitForWrites();
    }
    // The main thread's statements from here on, its reader opened anew.
    orv::test::MainThreadStatements statements;
    ASSERT_TRUE(DataCenter::defaultCenter().createDatabase());
    // The reads and writes of the list's rows (not the catalog's making).
    auto onTheList = [] {
        std::vector<std::string> rows;
        for (auto& text : orv::test::MainThreadStatements::holding("t_book_down")) {
            const std::string verb = orv::asciiLowercase(text.substr(0, 6));
            if (verb == "select" || verb == "update" || verb == "insert" || verb == "delete") rows.push_back(text);
        }
        return rows;
    };
    auto listed = [](const std::vector<std::string>& texts, size_t from) {
        std::string out;
        for (size_t i = from; i < texts.size(); ++i) out += "\n  " + texts[i];
        return out;
    };
    // The running downloads, those waiting, and how many guides show each status.
    auto expectQueue = [&](const char* when, size_t waiting, int paused) {
        SCOPED_TRACE(when);
        auto model = DownloadBookModel::defaultModel();
        auto manager = KSVDownloadManager::defaultManager();
        EXPECT_EQ(manager->curConcurrentDownloadCount(), manager->MaxConcurrentDownloadCount());
        EXPECT_EQ(manager->group(KSVDownloadStateWaiting).size(), waiting);
        std::map<int32_t, int> shown;
        for (int i = 0; i < kPaused + kStopped; ++i) ++shown[model->bookStatus(idOf(i))];
        EXPECT_EQ(shown[BookStatusDownloading], 3);
        EXPECT_EQ(shown[BookStatusWaiting], int(waiting));
        EXPECT_EQ(shown[BookStatusPaused], paused);
    };

    // Each progress tick of a running download (every 0.3 s) reads its guide's row once: those
    // reads are the running downloads', however many are paused, and are left out below.
    size_t ticks = 0;
    auto tickCounter = std::make_shared<int>(0);
    orv::NotificationCenter::defaultCenter().addObserver(tickCounter, kKSVDownloadPercentChangeNotify,
                                                         [&ticks](const orv::Notification&) { ++ticks; });

    orv_guides_registerAll();
    // The list's tasks are read off the main thread: the launch takes none of them in before
    // it turns the loop.
    auto manager = KSVDownloadManager::defaultManager();
    EXPECT_FALSE(manager->tasksLoaded());
    auto& loop = orv::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&] { return manager->tasksLoaded(); }, orv::test::kWaitBound));
    loop.runUntilIdle();
    // The list's look for interrupted downloads reads it once, and the state changes of all the
    // resumed downloads are taken in one more read.
    const auto atLaunch = onTheList();
    EXPECT_LE(atLaunch.size(), 2 + ticks) << "statements on the list at the launch:" << listed(atLaunch, 0);
    expectQueue("at the launch", kPaused - 3, kStopped);

    const size_t beforeStarts = onTheList().size();
    const size_t ticksBeforeStarts = ticks;
    auto model = DownloadBookModel::defaultModel();
    for (int i = kPaused; i < kPaused + kStopped; ++i) model->bookDownloadStart(idOf(i));
    loop.runUntilIdle();
    const auto started = onTheList();
    EXPECT_LE(started.size(), beforeStarts + 1 + (ticks - ticksBeforeStarts))
        << "statements on the list for the starts:" << listed(started, beforeStarts);
    expectQueue("after the starts", kPaused + kStopped - 3, 0);
    KSVDownloadManager::defaultManager()->stopAll();
    KSVDownloadDBHelp::waitForWrites();
}

TEST_F(BookLaunchTest, PausedDownloadsResumeBehindTheRunningLimitWithoutAReadOfTheListEach) {
    files.put("pkg.zip", std::string(100000, 'p'));
    files.stall(1);  // nothing finishes by itself
    EXPECT_EQ(orv::test::runChildCase("PausedDownloadsAtALaunch", {{"ORV_TEST_PACKAGE_URL", files.url("pkg.zip")}}), 0);
    files.release();
}
