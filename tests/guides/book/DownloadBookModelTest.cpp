// The guide download list over loopback HTTP, real SQLite and real zip packages: adding,
// installing, failing, removing, updating, and the ids it refuses.
#include <algorithm>
#include <future>
#include <optional>
#include <thread>

#include "app/AppDelegate.h"
#include "app/NetStatusManager.h"
#include "guides/book/BookFixture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "support/LoggedLines.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/UIApplication.h"
#include "sdk/patch/ZipBuilder.h"
#include "support/WaitBound.h"
#include "support/service/RangeFiles.h"

using namespace orv::sdk;
using namespace orv::app;
using namespace orv::guides;

using booktest::BookFixture;

TEST_F(BookFixture, AddingDownloadsAndInstallsThePackage) {
    loadCatalog();
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));

    // The queue notice first, then the status changes: waiting or downloading, then being
    // installed, then installed.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().name, kNotifyBookDidAddToDownloadQueue);
    EXPECT_EQ(heard.front().bookId, "101");
    auto statuses = heardOf(kNotificationBookStatusChanged);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_TRUE(statuses.front().status == BookStatusWaiting || statuses.front().status == BookStatusDownloading);
    EXPECT_EQ(statuses.back().status, BookStatusInstalled);
    auto installing = std::find_if(statuses.begin(), statuses.end(),
                                   [](const booktest::Heard& h) { return h.status == BookStatusInstalling; });
    ASSERT_NE(installing, statuses.end());
    for (auto it = statuses.begin(); it != installing; ++it)
        EXPECT_TRUE(it->status == BookStatusWaiting || it->status == BookStatusDownloading) << it->status;
    for (const auto& h : statuses) EXPECT_EQ(h.bookId, "101");

    // The package is unpacked whole, names with blanks, "#" and "?" included, and gone.
    std::string pkg = orv::joinPath(folder("101"), "pkg");
    const auto* package = packages->package("101");
    for (const auto& entry : package->entries)
        EXPECT_EQ(orv::readFile(orv::joinPath(pkg, entry.name)).value_or("?"), entry.content) << entry.name;
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("101"), "pkg.zip")));
    EXPECT_EQ(finishText("101"), "1");
    EXPECT_EQ(model->bookDownloadStatus("101"), BookDownloadStatusFinish);
    EXPECT_EQ(model->getBookItem("101")->ver(), "3.2");
    EXPECT_EQ(model->bookDownloadCountTotal(), 1);

    // A listed guide is not added twice, and nothing is posted for it.
    heard.clear();
    EXPECT_TRUE(model->bookDownloadAdd("101"));
    settle();
    EXPECT_TRUE(heard.empty());
}

TEST_F(BookFixture, CorruptPackageFailsTheInstall) {
    loadCatalog();
    const auto* package = packages->package("102");
    packages->files().put(package->fileName, package->bytes.substr(0, package->bytes.size() / 2));
    ASSERT_TRUE(model->bookDownloadAdd("102"));
    ASSERT_TRUE(waitStatus("102", BookStatusFailed));
    EXPECT_EQ(finishText("102"), "4");
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("102"), "pkg")));
    // The package is dropped, so a new start fetches it again.
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("102"), "pkg.zip")));
}

TEST_F(BookFixture, EntryLeavingThePackageWritesNothingOutside) {
    loadCatalog();
    const auto* package = packages->package("103");
    packages->files().put(package->fileName,
                          orv::test::zipArchive({{"info.json", "{}"}, {"../escaped.txt", "x"}, {"../../escaped.txt", "x"}}));
    ASSERT_TRUE(model->bookDownloadAdd("103"));
    ASSERT_TRUE(waitStatus("103", BookStatusFailed));
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("103"), "escaped.txt")));
    EXPECT_FALSE(orv::fileExists(orv::joinPath(orv::parentDirectory(folder("103")), "escaped.txt")));
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("103"), "pkg")));
}

TEST_F(BookFixture, APackageThatWouldUnpackTooLargeFailsAndInstallsNothing) {
    auto& bundle = orv::Bundle::mainBundle();
    const char* key = orv::info_keys::kBookPackageMaxUnpackedBytes;
    orv::Json kept = bundle.objectForInfoDictionaryKey(key);
    std::optional<orv::test::LoggedLines> logged(std::in_place);
    std::vector<orv::test::ZipFileEntry> empties;
    for (int i = 0; i < 4096; ++i) empties.push_back({"page" + std::to_string(i) + ".html", ""});
    struct Case {
        const char* id;
        std::string zip;
        int64_t limit;
        const char* reason;
        bool kept;  // a lack of room is the disk's fault, not the package's
    } cases[] = {
        // 4 MiB of zeros in a few kilobytes, past a setting of 1 MiB.
        {"101", orv::test::zipArchive({{"info.json", "{}"}, {"big.bin", std::string(4 << 20, '\0')}}), 1 << 20,
         "more than the limit of 1048576", false},
        // Entries that claim almost 4 GiB each, 16 TiB in all: past the disk.
        {"102", patchtest::declaringSize(orv::test::zipArchive(empties), 0xFFFFFFF0u), int64_t{1} << 62,
         "free on the disk", true},
    };
    loadCatalog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        bundle.setInfoValue(key, c.limit);
        packages->files().put(packages->package(c.id)->fileName, c.zip);
        ASSERT_TRUE(model->bookDownloadAdd(c.id));
        ASSERT_TRUE(waitStatus(c.id, BookStatusFailed));
        EXPECT_EQ(finishText(c.id), "4");
        EXPECT_FALSE(orv::fileExists(orv::joinPath(folder(c.id), "pkg")));
        EXPECT_EQ(orv::fileExists(orv::joinPath(folder(c.id), "pkg.zip")), c.kept);
        EXPECT_TRUE(logged->has(c.reason));
    }
    logged.reset();
    bundle.setInfoValue(key, kept);
}

// A download that fails says so: the guide shows failed (its row offers to download again),
// not paused. One that failed for want of a network (the package server unreachable) starts
// again by itself when Wi-Fi comes back; one the server refused (an error status) waits for
// the user's start.
TEST_F(BookFixture, AFailedDownloadShowsFailedAndOneForWantOfANetworkResumesWhenItComesBack) {
    loadCatalog();
    auto watcher = Reachability::reachabilityWithHostName("127.0.0.1");
    watcher->startNotifier();
    const auto* refused = packages->package("102");
    packages->files().setStatus(refused->fileName, 500);
    ASSERT_TRUE(model->bookDownloadAdd("102"));
    ASSERT_TRUE(waitStatus("102", BookStatusFailed));
    EXPECT_EQ(model->bookDownloadStatus("102"), BookDownloadStatusError);
    EXPECT_EQ(finishText("102"), "2");

    // Guide 101's package lies on a server that is not there yet.
    orv::test::RangeFiles later;
    ASSERT_TRUE(later.start());
    const int port = later.port();
    later.stop();
    const auto* package = packages->package("101");
    cacheBook("101", package->ver, "", "http://127.0.0.1:" + std::to_string(port) + "/files/" + package->fileName);
    Reachability::setDeviceNetworkStatus(NotReachable);
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusFailed));
    EXPECT_EQ(finishText("101"), "2");

    orv::test::RangeFiles back;
    back.put(package->fileName, package->bytes);
    ASSERT_TRUE(back.start(port));
    packages->files().setStatus(refused->fileName, 0);
    Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
    EXPECT_TRUE(waitStatus("101", BookStatusInstalled));
    EXPECT_EQ(orv::test::GuidePackages::firstEntryNotInstalled(folder("101"), package->entries), "");
    EXPECT_EQ(model->bookStatus("102"), BookStatusFailed);

    // A start (a tap on its row) downloads the refused one again; it installs.
    EXPECT_TRUE(model->bookDownloadStart("102"));
    EXPECT_TRUE(waitStatus("102", BookStatusInstalled));
    watcher->stopNotifier();
    back.stop();
}

// The service goes down while a guide downloads, then comes back: the network never changed,
// so no network notice starts the guide again. The application's return to the screen does (its
// activation's check, a second later), as it goes on with a paused guide, and the guide installs.
TEST_F(BookFixture, ADownloadCutByTheServiceGoingDownGoesOnWhenTheApplicationIsActiveAgain) {
    loadCatalog();
    const auto* package = packages->package("101");
    orv::test::RangeFiles down;
    down.put(package->fileName, package->bytes);
    down.stall(256);
    ASSERT_TRUE(down.start());
    const int port = down.port();
    cacheBook("101", package->ver, "", down.url(package->fileName));
    auto app = orv::UIApplication::sharedApplication();
    app->setDelegate(AppDelegate::sharedInstance());
    NetStatusManager::defaultManager()->startNotifier();
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    auto manager = KSVDownloadManager::defaultManager();
    ASSERT_TRUE(spin([&] { return manager->getProgressByIndex(manager->getIndexByUUID("101")).percent > 0; }));
    down.stop();
    ASSERT_TRUE(waitStatus("101", BookStatusFailed));

    orv::test::RangeFiles back;
    back.put(package->fileName, package->bytes);
    ASSERT_TRUE(back.start(port));
    app->setApplicationState(orv::UIApplicationState::Background);
    app->setApplicationState(orv::UIApplicationState::Active);
    EXPECT_TRUE(waitStatus("101", BookStatusInstalled));
    EXPECT_EQ(orv::test::GuidePackages::firstEntryNotInstalled(folder("101"), package->entries), "");
    back.stop();
}

// A package sent compressed that inflates far past its declared size is a bad package: the
// download fails and the guide shows failed, nothing of the inflation stays on the disk, and the
// main thread never waits for the inflation.
TEST_F(BookFixture, ACompressedPackageInflatingPastItsDeclaredSizeFailsAndLeavesNothing) {
    loadCatalog();
    // The catalog declares the real package's size (tens of kilobytes); 8 MiB of zeros come as
    // a few kilobytes of gzip.
    const auto* package = packages->package("101");
    packages->files().put(package->fileName, std::string(8 << 20, '\0'));
    packages->files().setGzip(package->fileName, true);
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    auto manager = KSVDownloadManager::defaultManager();
    auto* task = manager->getTaskByIndex(manager->getIndexByUUID("101"));
    ASSERT_NE(task, nullptr);
    auto state = [&] { return manager->getStateByIndex(manager->getIndexByUUID("101")); };
    // Once every byte is in, the inflation has begun; the task has not ended with it.
    ASSERT_TRUE(spin([&] {
        return (task->totalLength() > 0 && task->requestCount() == 0) || state() == KSVDownloadStateError ||
               state() == KSVDownloadStateFinish;
    }));
    EXPECT_EQ(state(), KSVDownloadStateRunning);

    ASSERT_TRUE(waitStatus("101", BookStatusFailed));
    EXPECT_NE(task->failureReason().find("inflates to more than"), std::string::npos) << task->failureReason();
    const std::string zip = orv::joinPath(folder("101"), "pkg.zip");
    EXPECT_FALSE(orv::fileExists(zip));
    EXPECT_FALSE(orv::fileExists(zip + ".inflating"));
    EXPECT_FALSE(orv::fileExists(task->item()->tempPath));
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("101"), "pkg")));
}

// A package server that trickles a byte at a time never goes silent, yet the download does not
// run for ever: it stays under the speed floor, fails for want of a network, and the guide
// shows failed.
TEST_F(BookFixture, ATricklingPackageServerFailsTheDownloadForWantOfANetwork) {
    loadCatalog();
    packages->files().setPace(packages->package("102")->fileName, 10);
    ASSERT_TRUE(model->bookDownloadAdd("102"));
    auto manager = KSVDownloadManager::defaultManager();
    auto* task = manager->getTaskByIndex(manager->getIndexByUUID("102"));
    ASSERT_NE(task, nullptr);
    // A floor the test can reach soon; the ranges start once the probe's reply is in.
    task->setTimeLimits({.probeSeconds = 40, .floorBytesPerSecond = 1000, .floorSeconds = 1});
    ASSERT_TRUE(waitStatus("102", BookStatusFailed));
    EXPECT_EQ(model->bookDownloadStatus("102"), BookDownloadStatusError);
    EXPECT_TRUE(task->failedForWantOfNetwork()) << task->failureReason();
}

TEST_F(BookFixture, RemovingADownloadingGuideLeavesNothing) {
    loadCatalog();
    packages->files().stall(100);
    ASSERT_TRUE(model->bookDownloadAdd("102"));
    ASSERT_TRUE(waitStatus("102", BookStatusDownloading));
    auto manager = KSVDownloadManager::defaultManager();
    std::string temp = manager->getTaskByIndex(manager->getIndexByUUID("102"))->item()->tempPath;
    ASSERT_TRUE(spin([&] { return orv::fileExists(temp); }));
    ASSERT_TRUE(orv::isDirectory(folder("102")));
    // While it runs, the list passes the downloader's progress on for the guide.
    ASSERT_TRUE(spin([&] { return !heardOf(kNotificationBookPrecentChanged).empty(); }));
    EXPECT_EQ(heardOf(kNotificationBookPrecentChanged).front().bookId, "102");

    heard.clear();
    EXPECT_TRUE(model->bookDownloadRemove("102"));
    packages->files().release();
    settle();
    EXPECT_EQ(finishText("102"), "");
    EXPECT_EQ(model->bookStatus("102"), BookStatusNone);
    EXPECT_EQ(manager->getIndexByUUID("102"), kKSVDownloadNoIndex);
    EXPECT_FALSE(orv::fileExists(temp));
    EXPECT_FALSE(orv::fileExists(folder("102")));
    EXPECT_TRUE(heardOf(kNotificationBookStatusChanged).empty());
}

// The guide is removed at two moments of its unzip: before a worker has picked the unzip up
// (the package is gone by then, so no staging folder is ever made) and after the worker has
// unpacked into its staging folder but before the main thread took the result. Either way
// the guide stays gone and nothing is left in the staging area. The moments are fixed by
// holding the worker pool, not by timing.
TEST_F(BookFixture, RemovalDuringTheUnzipKeepsTheGuideGone) {
    std::string staging = orv::joinPath(orv::Sandbox::temporaryDirectory(), "book_unzip");
    auto stagingEntries = [&] { return orv::listDirectory(staging).value_or(std::vector<std::string>{}); };
    for (bool unpacked : {false, true}) {
        SCOPED_TRACE(unpacked ? "removed after the unpack" : "removed before the unzip began");
        listRow("104", "4.0", "2");
        EXPECT_EQ(orv::makeDirectories(folder("104")), nullptr);
        ASSERT_FALSE(orv::writeFileAtomically(orv::joinPath(folder("104"), "pkg.zip"),
                                              orv::test::GuidePackages::buildPackage("104", "东京", "4.0").bytes));
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        if (!unpacked) {
            // More waiting tasks than the pool has workers: the unzip queues behind them all.
            unsigned blockers = std::max(4u, std::thread::hardware_concurrency()) + 4;
            for (unsigned i = 0; i < blockers; ++i) orv::dispatchGlobal([opened] { opened.wait(); });
        }
        model->startInstallBook("104");
        if (unpacked) {
            // The unzip's result now waits on the main loop, which is not turning.
            ASSERT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));
            EXPECT_EQ(stagingEntries().size(), 1u);
        }
        EXPECT_TRUE(model->bookDownloadRemove("104"));
        heard.clear();
        gate.set_value();
        ASSERT_TRUE(spin([] { return orv::waitForBackgroundWork(0); }));
        settle();
        EXPECT_FALSE(orv::fileExists(folder("104")));
        EXPECT_EQ(finishText("104"), "");
        EXPECT_TRUE(stagingEntries().empty()) << stagingEntries().front();
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(BookFixture, StartingWithoutACatalogPackageMakesNoTask) {
    listRow("998", "1", "3");
    EXPECT_FALSE(model->bookDownloadStart("998"));
    EXPECT_FALSE(model->bookDownloadAdd("999"));
    auto manager = KSVDownloadManager::defaultManager();
    EXPECT_EQ(manager->getIndexByUUID("998"), kKSVDownloadNoIndex);
    EXPECT_EQ(manager->getIndexByUUID("999"), kKSVDownloadNoIndex);
    EXPECT_EQ(model->bookStatus("999"), BookStatusNone);
    // A catalog copy without a package URL is no better.
    cacheBook("997", "1", "0");
    EXPECT_FALSE(model->bookDownloadAdd("997"));
    EXPECT_EQ(finishText("997"), "");
}

TEST_F(BookFixture, UpdateKeepsAGuideThatCannotBeAddedAgain) {
    listRow("998", "1", "3");
    EXPECT_EQ(orv::makeDirectories(orv::joinPath(folder("998"), "pkg")), nullptr);
    EXPECT_FALSE(model->bookDownloadUpdate("998"));
    EXPECT_EQ(finishText("998"), "3");
    EXPECT_TRUE(orv::isDirectory(orv::joinPath(folder("998"), "pkg")));
    EXPECT_EQ(model->bookDownloadUpdateAll(), 0);
    EXPECT_EQ(finishText("998"), "3");
}

TEST_F(BookFixture, UpdateReplacesAnInstalledGuideByTheCatalogVersion) {
    loadCatalog();
    listRow("101", "1.0", "1");
    EXPECT_EQ(orv::makeDirectories(orv::joinPath(folder("101"), "pkg")), nullptr);
    ASSERT_FALSE(orv::writeFileAtomically(orv::joinPath(folder("101"), "pkg/old.html"), "old"));
    ASSERT_TRUE(model->bookDownloadNeedUpdate("101"));
    EXPECT_EQ(model->bookDownloadUpdateAll(), 1);
    ASSERT_TRUE(waitStatus("101", BookStatusInstalled));
    EXPECT_EQ(model->getBookItem("101")->ver(), "3.2");
    EXPECT_FALSE(orv::fileExists(orv::joinPath(folder("101"), "pkg/old.html")));
    EXPECT_TRUE(orv::fileExists(orv::joinPath(folder("101"), "pkg/info.json")));
    EXPECT_FALSE(model->bookDownloadNeedUpdate("101"));
}

TEST_F(BookFixture, IdsThatAreNoFolderNamesAreRefused) {
    // A folder a crafted id would reach.
    std::string victim = orv::joinPath(orv::parentDirectory(folder("101")), "victim");
    EXPECT_EQ(orv::makeDirectories(victim), nullptr);
    cacheBook("../victim", "1", "0", packages->url("101"));
    listRow("../victim", "1", "1");
    for (std::string id : {"", "../victim", "..", "a/b", "a b", "x.y", "101\n", "书"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(model->bookDownloadPath(id).has_value());
        EXPECT_FALSE(model->bookDownloadAdd(id));
        EXPECT_FALSE(model->bookDownloadStart(id));
        EXPECT_FALSE(model->bookDownloadRemove(id));
        EXPECT_FALSE(model->bookDownloadUpdate(id));
        EXPECT_EQ(model->bookStatus(id), BookStatusNone);
    }
    EXPECT_TRUE(orv::isDirectory(victim));
    EXPECT_EQ(KSVDownloadManager::defaultManager()->getCount(), 0u);
    EXPECT_TRUE(model->bookDownloadPath("Ab_9-z").has_value());
}

TEST_F(BookFixture, OtherManagersAndGoneTasksAreNotHeard) {
    listRow("105", "3.5", "2");
    auto other = KSVDownloadManager::initWithCatalogName("other");
    orv::NotificationCenter::defaultCenter().post(
        kKSVDownloadStateChangeNotify, std::static_pointer_cast<void>(other),
        orv::Json{{kKSVDownloadNotifyIndexKey, 0}, {kKSVDownloadNotifyIDKey, "105"}});
    // The default manager's word for a task it no longer has.
    orv::NotificationCenter::defaultCenter().post(
        kKSVDownloadStateChangeNotify, std::static_pointer_cast<void>(KSVDownloadManager::defaultManager()),
        orv::Json{{kKSVDownloadNotifyIndexKey, 0}, {kKSVDownloadNotifyIDKey, "105"}});
    EXPECT_TRUE(heard.empty());
}

TEST_F(BookFixture, RegistrationInstallsTheListForTheLowerLayers) {
    EXPECT_EQ(DownloadBookModelInterface::defaultModel().get(),
              static_cast<DownloadBookModelInterface*>(model.get()));
    EXPECT_EQ(orv::ClassRegistry::create<DownloadBookModel>("DownloadBookModel"), model);
    orv_guides_registerAll();
    EXPECT_EQ(DownloadBookModel::defaultModel(), model);
}
