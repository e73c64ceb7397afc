// The application launched on a machine where one of its stores is damaged, for every store it
// keeps and every damage a disk or a kill leaves: it starts and shows the tab bar, says in one
// line which store it set aside, keeps every other store's data, has the damaged store working
// again, loads the guide list from the service, and installs the guide whose download an
// earlier run paused part-way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "OrviantaApp.h"
#include "app/AppDelegate.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/download/KSVDownloadDBHelp.h"
#include "guides/download/KSVDownloadManager.h"
#include "guides/download/KSVDownloadTask.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkQuiet.h"
#include "platform/ui/UITabBarController.h"
#include "sdk/click/KSVClickPendingList.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/message/MSMessage.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "store/images/ImagePersistence.h"
#include "store/items/BookItem.h"
#include "sdk/utils/KSVJson.h"
#include "store/models/ListModels.h"
#include "support/ChildCase.h"
#include "support/FileModes.h"
#include "support/ReadOnlyMount.h"
#include "support/SmallDisk.h"
#include "support/StoreDamage.h"
#include "support/WaitBound.h"
#include "support/service/GuidePackages.h"
#include "support/service/SampleService.h"

using namespace orv::store;
using orv::test::StoreDamage;

namespace {

// A guide of the sample service, listed as installed.
constexpr const char* kGuideId = "101";
constexpr const char* kKeptKeyword = "故宫";
constexpr const char* kKeptMessageId = "kept-1";
constexpr const char* kKeptImage = "http://127.0.0.1:1/covers/kept.png";
constexpr const char* kKeychainService = "orvianta.test";
// A guide of the sample service whose download an earlier run paused part-way.
constexpr const char* kPausedGuideId = "102";

// The paused guide's package as the sample service serves it, and what its download left.
struct PausedGuide {
    const orv::test::GuidePackage* package = nullptr;
    orv::test::RangeFiles* files = nullptr;
    std::string url;
    std::string partialFile;  // its task's temporary file; the resume record lies beside it
};

PausedGuide& pausedGuide() {
    static PausedGuide guide;
    return guide;
}

std::string pausedGuideFolder() {
    return orv::joinPath(orv::joinPath(DataCenter::workshopPath(), "down/book_pkg"), kPausedGuideId);
}

std::string taskStorePath() {
    return orv::joinPath(orv::guides::KSVDownloadManager::cachePath(), "Default_download.sqlite");
}
std::string keptImagesPath() { return orv::Sandbox::libraryDirectory() + "/managed_image_ulrs.plist"; }

// ---- every store: how it is filled before the launch, and how the launch is seen to keep it --

struct Store {
    const char* name;
    std::function<std::string()> path;
    // Empty for a file that another store's filling makes.
    std::function<void()> fill;
    // Whether the data filled in before the launch is still there. Empty where the paused
    // guide shows it (it resumes from the bytes it had).
    std::function<bool()> keptItsData;
    // Whether the store takes and gives back a new value (after its damage). Empty where the
    // paused guide shows it (its download writes it anew).
    std::function<bool()> worksAgain;
    // Whether the paused guide starts its download over after this store's damage; nothing
    // when that depends on what of the store still reads.
    std::optional<bool> guideStartsOver = false;
    // A damaged store is set aside as "<path>.damaged" and said so in one line. A partial
    // download is not worth keeping: the download starts over and says why (a folder in its
    // place is set aside all the same).
    bool setAside = true;
    std::vector<StoreDamage> damages{orv::test::kStoreDamages.begin(), orv::test::kStoreDamages.end()};
};

// Every damage, and for a store of tables a page torn in the middle of its largest one, whose
// rows past that page it keeps.
std::vector<StoreDamage> tableDamages() {
    std::vector<StoreDamage> damages(orv::test::kStoreDamages.begin(), orv::test::kStoreDamages.end());
    damages.push_back(StoreDamage::MiddlePage);
    return damages;
}

// Set for a case whose damage is a page torn in the middle of a table: the SQLite stores are
// filled with rows of many pages before their kept data, which then lies past the torn page.
bool& fillManyRows() {
    static bool many = false;
    return many;
}
constexpr int kManyRows = 400;

void fillCatalog() {
    DataCenter::defaultCenter().createWorkingFolder();
    auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
    ASSERT_TRUE(db && orv::makeMissingTables(*db, DBHelper::mainTables()));
    for (int i = 0; fillManyRows() && i < kManyRows; ++i) {
        // Guides listed as not downloaded, before the user's.
        const std::string id = std::to_string(9000 + i);
        ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable(
            "t_book_down", id, orv::Json{{"id", id}, {"title", "攻略" + id}, {"intro", std::string(600, 'x')}}.dump(),
            {{"c_finish", "0"}, {"title", "攻略" + id}}, *db));
    }
    ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", kGuideId, R"({"id": "101", "title": "北京"})",
                                                     {{"c_finish", "1"}, {"title", "北京"}, {"ver", "3.2"}}, *db));
    const std::string package = DataCenter::workshopPath() + "/down/book_pkg/" + kGuideId + "/pkg";
    ASSERT_EQ(orv::makeDirectories(package), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(package + "/info.json", R"({"iPhoneHtmlCatalogFile": "catalog.json"})"), nullptr);
    // The paused guide: its catalog copy names its package, and its row is in the download
    // pipeline.
    const orv::test::GuidePackage& paused = *pausedGuide().package;
    const std::string book = orv::Json{{"id", paused.bookId}, {"data_type", "0"}, {"title", paused.title},
                                       {"ver", paused.ver}, {"file", pausedGuide().url}}
                                 .dump();
    ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book", kPausedGuideId, book,
                                                     {{"title", paused.title}, {"ver", paused.ver}}, *db));
    ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable(
        "t_book_down", kPausedGuideId, book, {{"c_finish", "2"}, {"title", paused.title}, {"ver", paused.ver}}, *db));
}

bool catalogKeptItsData() {
    auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
    return db && DBHelper::executeCountTable("t_book_down", {{"c_id", kGuideId}}, *db) == 1;
}

bool catalogWorksAgain() {
    CacheCenter::cacheJsonListMdd(orv::sdk::KSVJson(orv::Json::parse(R"([{"id": "10065", "name": "北京"}])")));
    return CacheCenter::getMddItem("10065") != nullptr;
}

void fillCache() {
    auto db = orv::SqliteDatabase::open(CacheDB::database());
    ASSERT_TRUE(db && orv::makeMissingTables(*db, DBHelper::cacheTables()));
    for (int i = 0; fillManyRows() && i < kManyRows; ++i)  // replies of the service
        ASSERT_TRUE(DBHelper::executeCacheSetValue(R"({"list": [], "note": ")" + std::string(600, 'x') + "\"}",
                                                   "ListBookModel_filler" + std::to_string(i), "2015-01-01 00:00:00", *db));
    ASSERT_TRUE(DBHelper::executeCacheSetValue(orv::Json::array({kKeptKeyword}).dump(), "HistoryKeyword",
                                               "2015-01-01 00:00:00", *db));
}

bool cacheKeptItsData() {
    auto history = VXRUserDefaults::listHistoryKeyword();
    return history == std::vector<std::string>{kKeptKeyword};
}

bool cacheWorksAgain() {
    EXPECT_TRUE(CacheDB::setValue("after", "DamagedStoresTest"));
    return CacheDB::valueForKey("DamagedStoresTest") == "after";
}

// The paused guide's download as an earlier run left it: every range of the package has its
// first bytes in the partial file, the resume record says what is missing, and the task
// store holds the task, stopped.
void fillTaskStore() {
    PausedGuide& guide = pausedGuide();
    if (fillManyRows()) {
        // Downloads finished long ago, before the paused one.
        orv::guides::KSVDownloadDBHelp store(taskStorePath());
        for (int i = 0; i < kManyRows; ++i) {
            orv::guides::KSVDownloadItem item;
            item.uuid = "done" + std::to_string(i);
            item.url = "http://127.0.0.1:1/done.zip?" + std::string(600, 'q');
            item.localPath = orv::Sandbox::documentsDirectory() + "/done.zip";
            item.tempPath = taskStorePath() + "-done.download";
            item.state = orv::guides::KSVDownloadStateFinish;
            store.addItem(item);
        }
        orv::guides::KSVDownloadDBHelp::waitForWrites();
    }
    const uint64_t stall = guide.package->bytes.size() / 6;  // half of each of three ranges
    guide.files->stall(stall);
    ASSERT_EQ(orv::makeDirectories(pausedGuideFolder()), nullptr);
    {
        // The earlier run's manager over the same store; the launch makes the application's own.
        auto manager = orv::guides::KSVDownloadManager::initWithCatalogName({});
        uint64_t index = manager->startDownloadFile(guide.url, orv::joinPath(pausedGuideFolder(), "pkg.zip"),
                                                    kPausedGuideId);
        ASSERT_TRUE(orv::RunLoop::main().runUntil(
            [&] { return manager->getProgressByIndex(index).downloadLength >= 3 * stall; }, orv::test::kWaitBound));
        manager->stopByIndex(index);
        guide.partialFile = manager->getTaskByIndex(index)->item()->tempPath;
        orv::RunLoop::main().runUntilIdle();  // its notifications, before it goes
    }
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    orv::guides::KSVDownloadTask::waitForRecords();  // the stop's record, written on the queue of syncs
    guide.files->release();
    ASSERT_TRUE(orv::fileSize(guide.partialFile).value_or(0) > 0);
    ASSERT_TRUE(orv::fileExists(guide.partialFile + ".plist"));
}

std::vector<std::string> taskIds() {
    orv::guides::KSVDownloadDBHelp store(taskStorePath());
    std::vector<std::string> ids;
    if (auto items = store.getAllItems())
        for (const auto& item : *items) ids.push_back(item->uuid);
    return ids;
}

bool taskStoreKeptItsData() {
    auto ids = taskIds();
    // With many rows, the last of the finished downloads lies past a page torn in the middle
    // (the paused guide's task would come back with its download).
    if (fillManyRows() && std::find(ids.begin(), ids.end(), "done" + std::to_string(kManyRows - 1)) == ids.end())
        return false;
    return std::find(ids.begin(), ids.end(), kPausedGuideId) != ids.end();
}

bool taskStoreWorksAgain() {
    orv::guides::KSVDownloadItem item;
    item.uuid = "after";
    item.url = "http://127.0.0.1:1/after.zip";
    orv::guides::KSVDownloadDBHelp(taskStorePath()).addItem(item);
    auto ids = taskIds();
    return std::find(ids.begin(), ids.end(), "after") != ids.end();
}

void fillDefaults() {
    orv::UserDefaults defaults(orv::UserDefaults::standardPath());
    defaults.setInteger(1, "BookDownloadPolicyKey");
    ASSERT_TRUE(defaults.synchronize());
}

bool defaultsKeptItsData() {
    return orv::UserDefaults::standardUserDefaults().integerForKey("BookDownloadPolicyKey") == 1;
}

bool defaultsWorkAgain() {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.setString("after", "DamagedStoresTest");
    return defaults.synchronize() &&
           orv::UserDefaults(orv::UserDefaults::standardPath()).stringForKey("DamagedStoresTest") == "after";
}

void fillMessageList() {
    orv::Json message = {{"msg_id", kKeptMessageId}, {"msg_type", "system"}, {"msg_content", "kept"}, {"timestamp", "5"}};
    ASSERT_EQ(orv::PropertyList::writeJsonFile(orv::sdk::KSVMessageCenter::messageListPath(), orv::Json::array({message})),
              nullptr);
}

bool messageListKeptItsData() {
    for (const auto& message : orv::sdk::KSVMessageCenter::sharedInstance()->arrayMessage())
        if (message->msgId() == kKeptMessageId) return true;
    return false;
}

bool messageListWorksAgain() {
    auto center = orv::sdk::KSVMessageCenter::sharedInstance();
    center->arrayMessage().push_back(center->messageWithDictionary(
        orv::Json{{"msg_id", "after"}, {"msg_type", "system"}, {"timestamp", "9"}}));
    if (center->saveArrayMessage()) return false;
    orv::Json list = orv::PropertyList::readJsonFile(orv::sdk::KSVMessageCenter::messageListPath());
    return list.is_array() && !list.empty() && list.back().value("msg_id", "") == "after";
}

void fillKeptImages() {
    ASSERT_EQ(orv::PropertyList::writeJsonFile(keptImagesPath(), orv::Json::array({kKeptImage})), nullptr);
}

bool keptImagesKeptTheirData() {
    auto urls = CachedImagePersistenceManager::sharedInstance().persistencedImageUrls();
    return std::find(urls.begin(), urls.end(), kKeptImage) != urls.end();
}

bool keptImagesWorkAgain() {
    const std::string after = "http://127.0.0.1:1/covers/after.png";
    if (!CachedImagePersistenceManager::sharedInstance().addPersistenceImageUrl(after)) return false;
    orv::Json list = orv::PropertyList::readJsonFile(keptImagesPath());
    return list.is_array() && std::find(list.begin(), list.end(), orv::Json(after)) != list.end();
}

void fillKeychain() {
    ASSERT_EQ(orv::Keychain(orv::Keychain::defaultPath()).write(kKeychainService, "kept", "v"), nullptr);
}

bool keychainKeptItsData() {
    return orv::Keychain::defaultKeychain().read(kKeychainService, "kept").value == "v";
}

bool keychainWorksAgain() {
    // The default token fetched at launch reached a keychain that reads back.
    auto token = orv::Keychain(orv::Keychain::defaultPath())
                     .read(orv::sdk::kWZKKeychainService, orv::sdk::kWZKKeychainDefaultUser);
    return token.error == nullptr && token.found();
}

const std::vector<Store>& stores() {
    static const std::vector<Store> all = {
        {"Catalog", DataCenter::mainDatabasePath, fillCatalog, catalogKeptItsData, catalogWorksAgain, false, true,
         tableDamages()},
        {"KeyValueCache", CacheDB::database, fillCache, cacheKeptItsData, cacheWorksAgain, false, true, tableDamages()},
        // Its task lost, the guide is queued again from nothing; a store cut in half may still
        // hold it.
        {"TaskStore", taskStorePath, fillTaskStore, taskStoreKeptItsData, taskStoreWorksAgain, std::nullopt, true,
         tableDamages()},
        // Bytes overwritten inside a partial file cannot be told from the served ones (a
        // package that does not unpack is then dropped at its install): the damages here are
        // a file cut short and a folder in its place.
        {"PartialFile", [] { return pausedGuide().partialFile; }, {}, {}, {}, true, false,
         {StoreDamage::Empty, StoreDamage::Half, StoreDamage::Folder, StoreDamage::Fifo}},
        {"ResumeRecord", [] { return pausedGuide().partialFile + ".plist"; }, {}, {}, {}, true},
        {"Defaults", orv::UserDefaults::standardPath, fillDefaults, defaultsKeptItsData, defaultsWorkAgain},
        {"MessageList", orv::sdk::KSVMessageCenter::messageListPath, fillMessageList, messageListKeptItsData,
         messageListWorksAgain},
        {"KeptImages", keptImagesPath, fillKeptImages, keptImagesKeptTheirData, keptImagesWorkAgain},
        {"Keychain", orv::Keychain::defaultPath, fillKeychain, keychainKeptItsData, keychainWorksAgain},
    };
    return all;
}

// ---- the table ------------------------------------------------------------------------------

class StoreLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sample_.start());
        std::string why;
        ASSERT_TRUE(orv::app::pointBundleAtService(sample_.baseUrl() + "/", &why)) << why;
        ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
        ASSERT_EQ(orv::makeDirectories(orv::guides::KSVDownloadManager::cachePath()), nullptr);
        PausedGuide& guide = pausedGuide();
        guide.package = sample_.guidePackages->package(kPausedGuideId);
        ASSERT_TRUE(guide.package);
        guide.files = &sample_.guidePackages->files();
        guide.url = sample_.guidePackages->url(kPausedGuideId);
    }
    // The keychain lives outside the home folder that the test main removes.
    void TearDown() override { EXPECT_EQ(orv::removeItem(orv::Keychain::defaultPath() + ".damaged"), nullptr); }

    static void fillEveryStore() {
        for (const Store& store : stores()) {
            SCOPED_TRACE(store.name);
            if (store.fill) store.fill();
        }
    }
    // Launches and waits for the tab bar and the default token.
    static void launch() {
        std::string why;
        ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor({}), &why)) << why;
        orv::RunLoop::main().runUntilIdle();
        auto tabs = orv::app::AppDelegate::sharedInstance()->tabbarController();
        ASSERT_TRUE(tabs);
        EXPECT_EQ(tabs->viewControllers().size(), 4u);
        ASSERT_TRUE(orv::RunLoop::main().runUntil(
            [] { return !orv::sdk::WZKLoginManager::sharedInstance()->defaultTokenRequest(); }, orv::test::kWaitBound));
    }

    // Waits until the paused guide is installed: resumed by the launch's check of paused
    // downloads, or queued again by the launch where its task was lost. A catalog made anew
    // may have lost the guide's row, and the user adds the guide again. Whether its download
    // started over is seen in what the package server was asked.
    static void installPausedGuide(const char* damaged, std::optional<bool> startsOver) {
        auto model = orv::guides::DownloadBookModel::defaultModel();
        if (model->bookStatus(kPausedGuideId) == orv::guides::BookStatusNone) {
            EXPECT_STREQ(damaged, "Catalog") << "the paused guide is no longer listed";
            EXPECT_TRUE(model->bookDownloadAdd(kPausedGuideId));
        }
        EXPECT_TRUE(orv::RunLoop::main().runUntil(
            [&] { return model->bookStatus(kPausedGuideId) == orv::guides::BookStatusInstalled; }, orv::test::kWaitBound))
            << "status " << model->bookStatus(kPausedGuideId);
        EXPECT_EQ(orv::test::GuidePackages::firstEntryNotInstalled(pausedGuideFolder(), pausedGuide().package->entries),
                  "");
        std::string asked;
        bool fromZero = false;
        for (const auto& hit : pausedGuide().files->hits()) {
            asked += hit.range + " ";
            fromZero = fromZero || hit.range.rfind("bytes=0-", 0) == 0;
        }
        if (startsOver) {
            EXPECT_EQ(fromZero, *startsOver) << "asked: " << asked;
        }
    }

    orv::test::SampleService sample_;
};

using Case = std::tuple<size_t, StoreDamage>;

// Every store with every damage it takes.
std::vector<Case> everyStoreTimesEveryDamage() {
    std::vector<Case> cases;
    for (size_t i = 0; i < stores().size(); ++i)
        for (StoreDamage damage : stores()[i].damages) cases.emplace_back(i, damage);
    return cases;
}

class DamagedStoreLaunch : public StoreLaunch, public ::testing::WithParamInterface<Case> {};

TEST_P(DamagedStoreLaunch, StartsSaysWhichStoreKeepsTheOthersLoadsTheGuideListAndInstallsThePausedGuide) {
    const Store& damaged = stores()[std::get<0>(GetParam())];
    const bool tornPage = std::get<1>(GetParam()) == StoreDamage::MiddlePage;
    fillManyRows() = tornPage;
    fillEveryStore();
    if (HasFatalFailure()) return;
    const std::string path = damaged.path();
    orv::test::damageStoreFile(path, std::get<1>(GetParam()));
    if (HasFatalFailure()) return;
    pausedGuide().files->clearHits();

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;

    for (const Store& store : stores()) {
        if (&store == &damaged || !store.keptItsData) continue;
        EXPECT_TRUE(store.keptItsData()) << store.name << " lost its data";
    }
    // A torn page costs the rows on it: the store's data lies past it.
    if (tornPage) {
        EXPECT_TRUE(damaged.keptItsData()) << damaged.name << " lost the rows past its torn page";
    }
    if (damaged.worksAgain) {
        EXPECT_TRUE(damaged.worksAgain()) << damaged.name << " does not work again";
    }

    // The guide list, from the service into the catalog.
    ListBookModel::managedModelInstance()->requestListByIds({kGuideId, kPausedGuideId}, nullptr);
    EXPECT_TRUE(orv::RunLoop::main().runUntil(
        [] { return CacheCenter::getBookItem(kGuideId) && CacheCenter::getBookItem(kPausedGuideId); }, orv::test::kWaitBound));
    ASSERT_TRUE(CacheCenter::getBookItem(kGuideId));
    EXPECT_EQ(CacheCenter::getBookItem(kGuideId)->ver(), "3.2");

    installPausedGuide(damaged.name, damaged.guideStartsOver);

    // One line names the damaged store; no other store was taken for damaged.
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    // A folder or a named pipe in place of a partial file is damage all the same (it could not
    // be written).
    const bool setAside = damaged.setAside || std::get<1>(GetParam()) == StoreDamage::Folder ||
                          std::get<1>(GetParam()) == StoreDamage::Fifo;
    const std::string said = setAside ? path + " is damaged" : "starting over: " + path;
    EXPECT_EQ(log.linesWith({said}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({" is damaged"}).size(), setAside ? 1u : 0u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(orv::fileExists(path + ".damaged"), setAside);
}

INSTANTIATE_TEST_SUITE_P(EveryStoreTimesEveryDamage, DamagedStoreLaunch,
                         ::testing::ValuesIn(everyStoreTimesEveryDamage()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(stores()[std::get<0>(info.param)].name) +
                                    orv::test::damageName(std::get<1>(info.param));
                         });

// Every store read whole at launch, ten times larger than its bound (a sparse file: nothing of
// it is written, and nothing of it may be read): the launch sets it aside unread in one line,
// the other stores keep their data, it works again, and the paused guide is installed.
class OversizedStoreLaunch : public StoreLaunch, public ::testing::WithParamInterface<std::string> {};

TEST_P(OversizedStoreLaunch, IsSetAsideUnreadAndTheOthersKeepTheirData) {
    const auto oversized =
        std::find_if(stores().begin(), stores().end(), [](const Store& s) { return s.name == GetParam(); });
    ASSERT_NE(oversized, stores().end());
    fillEveryStore();
    if (HasFatalFailure()) return;
    const std::string path = oversized->path();
    const uint64_t bound = GetParam() == "Defaults" ? orv::UserDefaults::kMaxFileBytes : orv::kMaxStoreFileBytes;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(10 * bound)), 0) << std::strerror(errno);
    pausedGuide().files->clearHits();

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    for (const Store& store : stores()) {
        if (&store == &*oversized || !store.keptItsData) continue;
        EXPECT_TRUE(store.keptItsData()) << store.name << " lost its data";
    }
    if (oversized->worksAgain) {
        EXPECT_TRUE(oversized->worksAgain()) << oversized->name << " does not work again";
    }
    installPausedGuide(oversized->name, oversized->guideStartsOver);
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    EXPECT_EQ(log.linesWith({path + " is damaged (larger than it may be"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({" is damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(orv::fileSize(path + ".damaged").value_or(0), 10 * bound);
}

INSTANTIATE_TEST_SUITE_P(StoresReadWhole, OversizedStoreLaunch,
                         ::testing::Values("Defaults", "MessageList", "KeptImages", "Keychain", "ResumeRecord"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- a full disk ---------------------------------------------------------------------------------

// The second half of a full-disk launch: a new process on the home its parent filled, on a disk
// with no room left. Every store reads (the databases in their logs, whose index cannot be made
// on the disk, and the stores read whole), the downloaded guides list, a write fails with one
// line for its store, and nothing is set aside.
ORV_CHILD_CASE(OnAFullDiskEveryStoreReads) {
    setenv("ORVIANTA_HOME", std::getenv("ORV_FULL_HOME"), 1);
    setenv("ORVIANTA_KEYCHAIN", std::getenv("ORV_FULL_KEYCHAIN"), 1);
    pausedGuide().partialFile = std::getenv("ORV_FULL_PARTIAL");
    const bool noRoom = std::string(std::getenv("ORV_FULL_ROOM")) == "0";
    std::string why;
    ASSERT_TRUE(orv::app::pointBundleAtService(std::getenv("ORV_FULL_SERVICE"), &why)) << why;
    orv::test::LogCapture log;
    ASSERT_TRUE(orv::app::launchApplication(orv::app::launchOptionsFor({}), &why)) << why;
    orv::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(orv::app::AppDelegate::sharedInstance()->tabbarController());

    for (const Store& store : stores()) {
        if (store.keptItsData) {
            EXPECT_TRUE(store.keptItsData()) << store.name << " does not read";
        }
    }
    std::vector<std::string> listed;
    for (const auto& book : orv::guides::DownloadBookModel::defaultModel()->getListDownload()) listed.push_back(book->id());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{kGuideId, kPausedGuideId})) << "the downloaded guides do not list";
    // Without a free block a write fails, and says so once however often it is tried.
    if (noRoom) {
        EXPECT_FALSE(catalogWorksAgain());
        EXPECT_FALSE(catalogWorksAgain());
        const std::string catalog = DataCenter::mainDatabasePath();
        EXPECT_EQ(log.linesWith({"cannot write " + catalog}).size(), 1u) << orv::test::joinLines(log.lines());
    }
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    orv::waitForSqliteCheckpoints();
    EXPECT_EQ(log.linesWith({" is damaged"}).size(), 0u) << orv::test::joinLines(log.lines());
    for (const Store& store : stores()) {
        EXPECT_FALSE(orv::fileExists(store.path() + ".damaged")) << store.name << " was set aside";
    }
    EXPECT_TRUE(orv::test::untilNetworkQuiet());
}

// The home on a disk that filled up after the last run, with 0, 4 or 16 KiB left (a tmpfs over
// the home, its keychain inside): the next launch reads every store (above), and once there is
// room again nothing was lost.
class FullDiskLaunch : public StoreLaunch, public ::testing::WithParamInterface<uint64_t> {
protected:
    void SetUp() override {
        // Over the home before anything is written there.
        std::string refused = disk_.mount(orv::Sandbox::homeDirectory(), 64 << 20);
        if (!refused.empty()) GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
        mounted_ = true;
        setenv("ORVIANTA_KEYCHAIN", orv::joinPath(orv::Sandbox::homeDirectory(), "keychain").c_str(), 1);
        StoreLaunch::SetUp();
    }
    void TearDown() override {
        if (!mounted_) return;
        StoreLaunch::TearDown();
        disk_.unmount();
    }

    orv::test::SmallDisk disk_;
    bool mounted_ = false;
};

TEST_P(FullDiskLaunch, ReadsEveryStoreAndListsTheGuidesWhileWritesFailOnce) {
    fillEveryStore();
    if (HasFatalFailure()) return;
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    orv::waitForSqliteCheckpoints();
    ASSERT_TRUE(disk_.resize(disk_.usedBytes() + GetParam()));
    EXPECT_EQ(orv::test::runChildCase("OnAFullDiskEveryStoreReads",
                                      {{"ORV_FULL_HOME", orv::Sandbox::homeDirectory()},
                                       {"ORV_FULL_KEYCHAIN", orv::Keychain::defaultPath()},
                                       {"ORV_FULL_SERVICE", sample_.baseUrl() + "/"},
                                       {"ORV_FULL_PARTIAL", pausedGuide().partialFile},
                                       {"ORV_FULL_ROOM", std::to_string(GetParam())}}),
              0);
    ASSERT_TRUE(disk_.resize(64 << 20));
    for (const Store& store : stores()) {
        if (store.keptItsData) {
            EXPECT_TRUE(store.keptItsData()) << store.name << " lost its data";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RoomLeft, FullDiskLaunch, ::testing::Values(0, 4 << 10, 16 << 10),
                         [](const ::testing::TestParamInfo<uint64_t>& info) {
                             return std::to_string(info.param >> 10) + "KiB";
                         });

// ---- links and paths out of the home, and stores of another version ----------------------------

// A folder outside the home folder (removed with the test's temporary files).
std::string outsideTheHome() {
    const std::string folder = (std::filesystem::temp_directory_path() / "outside").string();
    EXPECT_EQ(orv::makeDirectories(folder), nullptr);
    EXPECT_FALSE(orv::isInside(orv::Sandbox::homeDirectory(), folder));
    return folder;
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string()] = orv::readFile(entry.path().string()).value_or("");
    return files;
}

// A link where the paused guide's partial file was, to a file outside the home folder: the
// launch sets the link aside (one line), downloads the guide again from its first byte into a
// file of its own, installs it, and leaves the file the link named as it was.
TEST_F(StoreLaunch, APartialFileReplacedByALinkIsSetAsideAndNothingOutsideIsWritten) {
    fillEveryStore();
    if (HasFatalFailure()) return;
    const std::string partial = pausedGuide().partialFile;
    const std::string outside = outsideTheHome();
    ASSERT_EQ(orv::moveItem(partial, outside + "/partial"), nullptr);
    ASSERT_EQ(::symlink((outside + "/partial").c_str(), partial.c_str()), 0);
    const auto before = filesBelow(outside);
    pausedGuide().files->clearHits();

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    installPausedGuide("PartialFile", true);
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    EXPECT_EQ(log.linesWith({partial + " is damaged (a link in its place)"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({" is damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(std::filesystem::is_symlink(partial + ".damaged"));
    EXPECT_TRUE(filesBelow(outside) == before) << "written outside the home";
}

std::string userRecordPath() { return orv::sdk::KSVUserInfo::cachePathOfMyUserInfo(); }

// A link in place of a store, to a file outside the home folder (another home's store, a file
// of secrets elsewhere): the launch sets the link aside unread (one line), makes a store of its
// own that works, takes nothing of what the link named as its own, and leaves that file as it
// was. Every store alike: the databases, and every store read whole; the signed-in user's
// record (read at the launch) holds another account.
class LinkedStoreLaunch : public StoreLaunch, public ::testing::WithParamInterface<std::string> {};

TEST_P(LinkedStoreLaunch, IsSetAsideUnreadAndANewStoreWorksWhileNothingOutsideIsReadOrWritten) {
    const bool userRecord = GetParam() == "UserRecord";
    const auto store = std::find_if(stores().begin(), stores().end(), [](const Store& s) { return s.name == GetParam(); });
    ASSERT_TRUE(store != stores().end() || userRecord);
    fillEveryStore();
    if (HasFatalFailure()) return;
    if (userRecord) {
        orv::sdk::KSVUserInfo other;
        other.setUid("outsider");
        ASSERT_TRUE(other.synchronizeToDisk());
    }
    const std::string path = userRecord ? userRecordPath() : store->path();
    const std::string outside = outsideTheHome();
    const std::string target = outside + "/" + path.substr(path.find_last_of('/') + 1);
    ASSERT_EQ(orv::moveItem(path, target), nullptr);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    const auto before = filesBelow(outside);

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    // What the link named is no data of this home's (a database's rows may come back from
    // the service or the download list).
    const bool readWhole = GetParam() != "Catalog" && GetParam() != "KeyValueCache" && GetParam() != "TaskStore";
    if (userRecord) {
        EXPECT_EQ(orv::sdk::KSVSdkEnvironment::sharedInstance()->userInfo()->uid(), "");
    } else if (readWhole && store->keptItsData) {
        EXPECT_FALSE(store->keptItsData()) << store->name << " took the linked file as its own";
    }
    if (!userRecord && store->worksAgain) {
        EXPECT_TRUE(store->worksAgain()) << store->name << " does not work again";
    }
    if (GetParam() == "ResumeRecord") installPausedGuide("ResumeRecord", true);
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    EXPECT_EQ(log.linesWith({path + " is damaged (a link in its place)"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({" is damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".damaged"));
    const auto now = std::filesystem::symlink_status(path);
    EXPECT_TRUE(!std::filesystem::exists(now) || std::filesystem::is_regular_file(now));
    EXPECT_TRUE(filesBelow(outside) == before) << "written outside the home";
}

INSTANTIATE_TEST_SUITE_P(Stores, LinkedStoreLaunch,
                         ::testing::Values("Catalog", "KeyValueCache", "TaskStore", "Defaults", "Keychain", "MessageList",
                                           "KeptImages", "ResumeRecord", "UserRecord"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A hard link in place of a store, to a file outside the home folder (a backup snapshot of the
// user's makes such links): the launch sets the store's name aside (one line), makes a store of
// its own that works, and leaves the file of the other name as it was. The usage-event journal
// is taken with them: it is opened at every launch.
class HardLinkedStoreLaunch : public StoreLaunch, public ::testing::WithParamInterface<std::string> {};

TEST_P(HardLinkedStoreLaunch, IsSetAsideAndANewStoreWorksWhileTheOtherNameKeepsItsBytes) {
    fillEveryStore();
    if (HasFatalFailure()) return;
    const Store* store = nullptr;
    for (const Store& s : stores())
        if (s.name == GetParam()) store = &s;
    const std::string path = store ? store->path()
                                   : orv::sdk::KSVClickPendingList::journalPathFor(orv::UserDefaults::standardPath());
    const std::string outside = outsideTheHome() + "/snapshot";
    if (orv::fileExists(path)) ASSERT_EQ(orv::moveItem(path, outside), nullptr);
    else ASSERT_EQ(orv::writeFileAtomically(outside, "a file of the user's, kept by a backup snapshot\n"), nullptr);
    ASSERT_EQ(::link(outside.c_str(), path.c_str()), 0) << std::strerror(errno);
    const auto before = filesBelow(orv::parentDirectory(outside));

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    if (store && store->worksAgain) {
        EXPECT_TRUE(store->worksAgain()) << store->name << " does not work again";
    }
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    EXPECT_EQ(log.linesWith({path + " is damaged (a hard link in its place)"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({" is damaged"}).size(), 1u) << orv::test::joinLines(log.lines());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << "links: " << st.st_nlink;
    EXPECT_TRUE(filesBelow(orv::parentDirectory(outside)) == before) << "written outside the home";
}

INSTANTIATE_TEST_SUITE_P(Stores, HardLinkedStoreLaunch,
                         ::testing::Values("Journal", "Defaults", "Keychain", "Catalog", "KeyValueCache", "TaskStore"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The paused guide's task row names its partial file and its package outside the home folder,
// with the partial file and its record there: the launch sets both paths aside (one line),
// downloads the guide again into the home, installs it, writes nothing outside, and mends the
// row.
TEST_F(StoreLaunch, ATaskRowNamingPathsOutsideTheHomeIsSetAsideAndNothingOutsideIsWritten) {
    fillEveryStore();
    if (HasFatalFailure()) return;
    const std::string partial = pausedGuide().partialFile;
    const std::string outside = outsideTheHome();
    const std::string outsidePartial = outside + "/partial.download";
    ASSERT_EQ(orv::moveItem(partial, outsidePartial), nullptr);
    ASSERT_EQ(orv::moveItem(partial + ".plist", outsidePartial + ".plist"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(outside + "/pkg.zip", "not the application's"), nullptr);
    {
        auto db = orv::SqliteDatabase::open(taskStorePath());
        ASSERT_TRUE(db);
        auto row = db->prepare("update DownloadTasks set TempPath = ?, LocalPath = ? where ID = ?");
        row.bindText(1, outsidePartial).bindText(2, outside + "/pkg.zip").bindText(3, kPausedGuideId);
        ASSERT_TRUE(row.execute());
    }
    const auto before = filesBelow(outside);
    pausedGuide().files->clearHits();

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    installPausedGuide("TaskStore", true);
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    EXPECT_EQ(log.linesWith({std::string("task ") + kPausedGuideId, outsidePartial, outside + "/pkg.zip", "set aside"}).size(),
              1u)
        << orv::test::joinLines(log.lines());
    EXPECT_TRUE(log.linesWith({" is damaged"}).empty()) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(filesBelow(outside) == before) << "written outside the home";
    auto db = orv::SqliteDatabase::open(taskStorePath());
    auto row = db->prepare("select TempPath, LocalPath from DownloadTasks where ID = ?");
    row.bindText(1, kPausedGuideId);
    ASSERT_TRUE(row.step());
    EXPECT_TRUE(orv::isInside(orv::guides::KSVDownloadManager::cachePath(), row.text(0).value_or(""))) << *row.text(0);
    EXPECT_TRUE(orv::isInside(orv::Sandbox::homeDirectory(), row.text(1).value_or(""))) << *row.text(1);
}

// Stores written by another version of the application (tables with other columns, another
// key): the launch rebuilds each to this version's layout with its rows, says so in one line
// each, loads the guide list, keeps the listed guide, and a guide added to the list installs.
TEST_F(StoreLaunch, StoresOfAnotherLayoutAreRebuiltWithTheUsersRowsAndTheListWorks) {
    DataCenter::defaultCenter().createWorkingFolder();
    const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
        {DataCenter::mainDatabasePath(),
         {"create table t_book(c_id text primary key, c_json text)",
          "create table t_book_down(c_id text, c_json text, c_finish tinyint)",
          std::string("insert into t_book_down values('") + kGuideId + R"(', '{"id": "101", "title": "北京"}', 1))"}},
        {CacheDB::database(),
         {"create table t_cache(c_key text primary key, c_value text)",
          "insert into t_cache values('HistoryKeyword', '" + orv::Json::array({kKeptKeyword}).dump() + "')"}},
        {taskStorePath(),
         {"CREATE TABLE DownloadTasks(ID text primary key, URL text, LocalPath text, TempPath text)",
          "insert into DownloadTasks values('old', 'http://127.0.0.1:1/old.zip', '" +
              orv::Sandbox::documentsDirectory() + "/old.zip', '" + taskStorePath() + "-old.download')"}},
    };
    for (const auto& [path, statements] : files) {
        auto db = orv::SqliteDatabase::open(path);
        ASSERT_TRUE(db) << path;
        for (const auto& statement : statements) ASSERT_TRUE(db->exec(statement)) << statement;
    }

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    orv::guides::KSVDownloadDBHelp::waitForWrites();
    for (const auto& [path, statements] : files)
        EXPECT_EQ(log.linesWith({path + " had tables of another layout", "rebuilt"}).size(), 1u)
            << path << "\n" << orv::test::joinLines(log.lines());
    EXPECT_TRUE(log.linesWith({" is damaged"}).empty()) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(catalogKeptItsData());
    EXPECT_TRUE(cacheKeptItsData());
    auto ids = taskIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), "old"), ids.end());

    ListBookModel::managedModelInstance()->requestListByIds({kGuideId, kPausedGuideId}, nullptr);
    ASSERT_TRUE(orv::RunLoop::main().runUntil(
        [] { return CacheCenter::getBookItem(kGuideId) && CacheCenter::getBookItem(kPausedGuideId); }, orv::test::kWaitBound));
    auto model = orv::guides::DownloadBookModel::defaultModel();
    EXPECT_EQ(model->bookStatus(kGuideId), orv::guides::BookStatusInstalled);
    EXPECT_TRUE(model->bookDownloadAdd(kPausedGuideId));
    EXPECT_TRUE(orv::RunLoop::main().runUntil(
        [&] { return model->bookStatus(kPausedGuideId) == orv::guides::BookStatusInstalled; }, orv::test::kWaitBound))
        << "status " << model->bookStatus(kPausedGuideId);
}

// Writes cut short by a kill (between a temporary's making and its rename) leave hidden
// temporaries beside the stores: the launch removes them, and every store keeps its data.
TEST_F(StoreLaunch, TemporariesOfWritesCutShortAreRemovedAtLaunch) {
    fillEveryStore();
    if (HasFatalFailure()) return;
    std::vector<std::string> leftovers;
    for (const Store& store : stores()) {
        // SQLite and the partial file of a download write in place, through no temporary; the
        // mark a check leaves beside an SQLite store is written through one.
        const std::string name0 = store.name;
        if (name0 == "PartialFile") continue;
        const bool sqlite = name0 == "Catalog" || name0 == "KeyValueCache" || name0 == "TaskStore";
        std::string name = orv::writeTemporaryPatternFor(sqlite ? orv::unsoundMarkPathFor(store.path()) : store.path());
        const int fd = ::mkstemp(name.data());
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, "cut", 3), 3);
        ::close(fd);
        leftovers.push_back(name);
    }

    launch();
    if (HasFatalFailure()) return;
    for (const std::string& leftover : leftovers) EXPECT_FALSE(orv::fileExists(leftover)) << leftover;
    for (const Store& store : stores()) {
        if (store.keptItsData) {
            EXPECT_TRUE(store.keptItsData()) << store.name;
        }
    }
}

// Only the temporaries of the files this program writes go at launch, each said in one line;
// a file of another program that merely looks like a temporary stays, wherever it lies.
TEST_F(StoreLaunch, OnlyTheTemporariesOfOurOwnFilesAreRemovedAtLaunch) {
    const std::string digest(32, 'a');
    const std::string keychainFolder = orv::parentDirectory(orv::Keychain::defaultPath());
    struct Leftover {
        std::string folder, name;  // the name of a temporary: "." + the file's name + ".tmp-" + 6
        bool ours;
    };
    const std::vector<Leftover> leftovers = {
        {orv::Sandbox::preferencesDirectory(), ".orvianta.plist.tmp-Ab12Cd", true},
        {orv::Sandbox::preferencesDirectory(), ".com.other.app.plist.tmp-xYz789", false},
        {keychainFolder, "." + orv::Keychain::defaultPath().substr(keychainFolder.size() + 1) + ".tmp-Ab12Cd", true},
        {keychainFolder, ".settings.ini.tmp-Ab12Cd", false},
        {orv::Sandbox::libraryDirectory(), ".managed_image_ulrs.plist.tmp-Ab12Cd", true},
        {orv::Sandbox::libraryDirectory(), ".app_has_installed.tmp-Ab12Cd", true},
        {orv::Sandbox::libraryDirectory(), ".bookmarks.html.tmp-Ab12Cd", false},
        {orv::Sandbox::documentsDirectory(), ".user.data.tmp-Ab12Cd", true},
        {orv::Sandbox::documentsDirectory(), ".my-thesis.docx.tmp-abc123", false},
        {orv::Sandbox::temporaryDirectory(), ".MSAllMessageList.plist.tmp-Ab12Cd", true},
        {orv::Sandbox::temporaryDirectory(), ".MSMessageListCache.plist.tmp-Ab12Cd", true},
        {orv::Sandbox::temporaryDirectory(), ".book_correct_0F4E.png.tmp-Ab12Cd", true},
        {orv::Sandbox::temporaryDirectory(), ".draft.txt.tmp-Ab12Cd", false},
        {orv::Sandbox::managedImageCacheDirectory(), "." + digest + ".tmp-Ab12Cd", true},
        {orv::Sandbox::managedImageCacheDirectory(), ".photo.jpg.tmp-Ab12Cd", false},
        {orv::Sandbox::cachesDirectory() + "/ImageCache", "." + digest + ".tmp-Ab12Cd", true},
        {orv::Sandbox::cachesDirectory() + "/ImageCache", ".AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.tmp-Ab12Cd", false},
        {orv::Sandbox::cachesDirectory(), ".photo.jpg.tmp-000000", false},
        {orv::guides::KSVDownloadManager::cachePath(), ".pkg.zip-1.download.plist.tmp-Ab12Cd", true},
        {orv::guides::KSVDownloadManager::cachePath(), ".movie.mkv.tmp-Ab12Cd", false},
        {orv::Sandbox::luaDirectory() + "/patch_cache", "." + digest + ".tmp-Ab12Cd", true},
        {orv::Sandbox::luaDirectory() + "/patch_cache", ".notes.lua.tmp-Ab12Cd", false},
        {orv::Sandbox::homeDirectory(), ".travel-notes.txt.tmp-Q1w2E3", false},
        {orv::Sandbox::workshopDirectory(), ".maindb.sqlite.tmp-Ab12Cd", false},  // SQLite writes none
    };
    for (const Leftover& leftover : leftovers) {
        ASSERT_EQ(orv::makeDirectories(leftover.folder), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(orv::joinPath(leftover.folder, leftover.name), "kept"), nullptr);
    }

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    for (const Leftover& leftover : leftovers) {
        const std::string path = orv::joinPath(leftover.folder, leftover.name);
        EXPECT_EQ(orv::fileExists(path), !leftover.ours) << path;
        if (!leftover.ours) {
            EXPECT_EQ(orv::readFile(path), "kept") << path;
        }
        EXPECT_EQ(log.linesWith({"removed " + path}).size(), leftover.ours ? 1u : 0u)
            << path << "\n" << orv::test::joinLines(log.lines());
    }
    for (const Leftover& leftover : leftovers)
        if (!leftover.ours) {  // the keychain's folder
            EXPECT_EQ(orv::removeItem(orv::joinPath(leftover.folder, leftover.name)), nullptr);
        }
}

// ---- a read-only home ------------------------------------------------------------------------

// File modes bind this process, root too (support/FileModes.h): entered before the sample
// service starts its threads.
class FileModesLaunch : public StoreLaunch {
protected:
    void SetUp() override {
        std::string why;
        if (!orv::test::makeFileModesBind(&why)) GTEST_SKIP() << why;
        StoreLaunch::SetUp();
    }
};

// The home on a disk the system remounted read-only (support/ReadOnlyMount.h: root too), in a
// mount namespace entered before the sample service starts its threads.
class ReadOnlyHomeLaunch : public StoreLaunch {
protected:
    void SetUp() override {
        if (std::string why = orv::test::ReadOnlyMount::enter(); !why.empty()) GTEST_SKIP() << why;
        StoreLaunch::SetUp();
    }
    void TearDown() override {
        disk_.unmount();
        StoreLaunch::TearDown();
    }
    orv::test::ReadOnlyMount disk_;
};

TEST_F(ReadOnlyHomeLaunch, StartsAndSaysOnceForEachStoreThatItCannotBeWritten) {
    fillEveryStore();
    // The catalog and the cache as a run leaves them: in a log whose last commit is not copied
    // into the file.
    for (const auto& [path, rewrite] : {std::pair{DataCenter::mainDatabasePath(), "UPDATE t_book_down SET c_id = c_id"},
                                        std::pair{CacheDB::database(), "UPDATE t_cache SET c_key = c_key"}}) {
        auto db = orv::SqliteDatabase::open(path);
        ASSERT_TRUE(db && db->useWriteAheadLog()) << path;
        ASSERT_TRUE(db->exec(rewrite)) << path << ": " << orv::reasonOf(db->lastError());
    }
    // The lock file an earlier run left.
    ASSERT_EQ(orv::writeFileAtomically(orv::Sandbox::homeDirectory() + "/.lock", "", 0600), nullptr);
    orv::waitForSqliteCheckpoints();
    ASSERT_EQ(disk_.mount(orv::Sandbox::homeDirectory()), "");
    ASSERT_NE(::access(DataCenter::workshopPath().c_str(), W_OK), 0) << "the home is still writable";
    ASSERT_GT(orv::fileSize(DataCenter::mainDatabasePath() + "-wal").value_or(0), 0u);

    orv::test::LogCapture log;
    std::string why;
    EXPECT_TRUE(orv::Sandbox::lockHome(&why)) << why;
    launch();
    if (HasFatalFailure()) return;
    // What the launch reads is all there: the installed guide is listed as installed.
    for (const Store& store : stores()) {
        if (store.keptItsData) {
            EXPECT_TRUE(store.keptItsData()) << store.name;
        }
    }
    EXPECT_EQ(orv::guides::DownloadBookModel::defaultModel()->bookStatus(kGuideId), orv::guides::BookStatusInstalled);
    EXPECT_FALSE(CacheDB::setValue("after", "DamagedStoresTest")) << "a read-only home keeps no change";
    bool replied = false;
    ListBookModel::managedModelInstance()->requestListByIds(
        {kGuideId}, [&](const auto&, const auto&, const orv::ErrorPtr&) { replied = true; });
    EXPECT_TRUE(orv::RunLoop::main().runUntil([&] { return replied; }, orv::test::kWaitBound));  // its catalog write was tried

    for (const std::string& path : {DataCenter::mainDatabasePath(), CacheDB::database(), taskStorePath()})
        EXPECT_EQ(log.linesWith({"cannot write " + path}).size(), 1u) << path << "\n" << orv::test::joinLines(log.lines());
    for (const Store& store : stores())
        EXPECT_LE(log.linesWith({"cannot write " + store.path()}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(log.linesWith({" is damaged"}).empty()) << "a read-only store is no damaged one";
    EXPECT_TRUE(log.linesWith({"without the lock"}).empty()) << "the lock file is locked read-only";
    EXPECT_EQ(log.linesWith({orv::Sandbox::homeDirectory() + " cannot be written", "cannot be kept"}).size(), 1u)
        << orv::test::joinLines(log.lines());
}

// A keychain this user may not read (a file left by a run under another user): the launch
// says so in one line, runs signed out, and leaves the file where it is as it was, so that
// the next launch that may read it has its items back.
TEST_F(FileModesLaunch, AKeychainTheUserMayNotReadIsKeptAsItIsAndTheLaunchRunsWithoutIt) {
    fillEveryStore();
    if (HasFatalFailure()) return;
    const std::string keychain = orv::Keychain::defaultPath();
    const auto bytes = orv::readFile(keychain);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(::chmod(keychain.c_str(), 0), 0);
    ASSERT_FALSE(orv::readFile(keychain)) << "the keychain still reads";

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(orv::sdk::WZKLoginManager::sharedInstance()->hasLogin());
    ListBookModel::managedModelInstance()->requestListByIds({kGuideId}, nullptr);
    EXPECT_TRUE(orv::RunLoop::main().runUntil([] { return CacheCenter::getBookItem(kGuideId) != nullptr; },
                                              orv::test::kWaitBound));
    for (const Store& store : stores()) {
        if (store.keptItsData && std::string(store.name) != "Keychain") {
            EXPECT_TRUE(store.keptItsData()) << store.name;
        }
    }
    EXPECT_EQ(log.linesWith({"cannot read " + keychain}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(log.linesWith({" is damaged"}).empty()) << orv::test::joinLines(log.lines());
    EXPECT_FALSE(orv::fileExists(keychain + ".damaged"));

    ASSERT_EQ(::chmod(keychain.c_str(), 0600), 0);
    EXPECT_EQ(orv::readFile(keychain), bytes) << "written over";
    EXPECT_EQ(orv::Keychain(keychain).read(kKeychainService, "kept").value, "v");
}

// A keychain of another user that this one may read (a run as root over a user's files): the
// launch reads its items, says so in one line, and leaves the file as it was, its owner's.
TEST_F(StoreLaunch, AKeychainOfAnotherUserIsReadButNeverWrittenOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    fillEveryStore();
    if (HasFatalFailure()) return;
    const std::string keychain = orv::Keychain::defaultPath();
    constexpr uid_t kOtherUser = 4242;
    ASSERT_EQ(::chown(keychain.c_str(), kOtherUser, kOtherUser), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(keychain.c_str(), 0644), 0);
    const auto bytes = orv::readFile(keychain);
    ASSERT_TRUE(bytes);

    orv::test::LogCapture log;
    launch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(keychainKeptItsData());
    const orv::ErrorPtr refused = orv::Keychain(keychain).write(kKeychainService, "after", "v");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, EPERM);
    EXPECT_EQ(log.linesWith({keychain + " belongs to another user"}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(log.linesWith({" is damaged"}).empty()) << orv::test::joinLines(log.lines());
    struct stat st {};
    ASSERT_EQ(::stat(keychain.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(orv::readFile(keychain), bytes) << "written over";
}

}  // namespace
