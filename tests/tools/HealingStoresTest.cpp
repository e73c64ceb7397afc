// Each store that keeps the user's rows (the guide list of the catalog, the download tasks,
// the key-value cache's own keys), healed through its own opener after its check found the
// damage a disk leaves: every row that reads is kept, whether the healing is cut short by a
// kill at any point of its copy, a row id reads out of order, a leaf holds the bytes of another,
// or torn leaves lie on both sides of the rows kept; and the opening after says nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "guides/download/KSVDownloadDBHelp.h"
#include "guides/download/KSVDownloadManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "store/db/CacheDB.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "support/ChildCase.h"
#include "support/StoreDamage.h"

using namespace orv::store;

// Named apart: the test programs are compiled in batches of files.
namespace healed_stores {

// Rows of a page or so each, so that a store of them is past the size checked at its opening
// and its leaves hold a few rows each.
constexpr int kRows = 3000;
// The user's own rows among a cache's replies: the four favourite and wish lists at row ids
// 1000 to 1003, the other keys of the user's at 10 to 12.
constexpr int kFirstFavouriteRow = 1000;
constexpr int kFirstOtherOwnRow = 10;

struct HealedStore {
    const char* name;
    const char* table;
    std::function<std::string()> path;
    // Writes kRows rows (row ids 1 to kRows) into a store made by its own opener.
    std::function<void()> fill;
    // Opens it as the application does, and waits until it is open.
    std::function<void()> open;
    // The rows the store keeps, by row id in the filled store.
    std::function<bool(int64_t rowId)> keeps;
    // The user's rows it holds now.
    std::function<int64_t()> keptRows;
    // A statement that writes the row of a row id anew, in place (a later version of it, shorter
    // than the first), and how many of the user's rows hold such a version now.
    const char* rewrite;
    std::function<int64_t()> rewritten;
};

// The user's own keys of the cache, as a list of SQL strings.
std::string ownCacheKeys() {
    std::string keys;
    for (const auto& key : CacheDB::usersOwnKeys()) keys += (keys.empty() ? "'" : ",'") + key + "'";
    return keys;
}

int64_t countOf(const std::string& path, const std::string& query) {
    auto db = orv::SqliteDatabase::openReadOnly(path);
    auto count = db ? db->prepare(query) : orv::SqliteStatement();
    return count.step() ? count.integer(0) : -1;
}

std::string taskStorePath() {
    return orv::joinPath(orv::guides::KSVDownloadManager::cachePath(), "Default_download.sqlite");
}

void openTaskStore() {
    orv::guides::KSVDownloadDBHelp store(taskStorePath());
    (void)store.getAllItems();
    orv::guides::KSVDownloadDBHelp::waitForWrites();
}

// The key of the user's own at the row id, or "".
std::string ownCacheKeyAt(int64_t rowId) {
    const auto& own = CacheDB::usersOwnKeys();  // three keys, then the four lists
    if (rowId >= kFirstOtherOwnRow && rowId < kFirstOtherOwnRow + 3) return own[static_cast<size_t>(rowId - kFirstOtherOwnRow)];
    if (rowId >= kFirstFavouriteRow && rowId < kFirstFavouriteRow + 4) return own[static_cast<size_t>(rowId - kFirstFavouriteRow + 3)];
    return {};
}

bool isOwnCacheRow(int64_t rowId) { return !ownCacheKeyAt(rowId).empty(); }

const std::vector<HealedStore>& healedStores() {
    static const std::vector<HealedStore> stores = {
        {"Catalog", "t_book_down", DataCenter::mainDatabasePath,
         [] {
             DataCenter::defaultCenter().createWorkingFolder();
             ASSERT_TRUE(DataCenter::defaultCenter().createDatabase());
             auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
             orv::SqliteTransaction transaction(*db);
             for (int i = 1; i <= kRows; ++i) {
                 const std::string id = std::to_string(10000 + i);
                 ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable(
                     "t_book_down", id, orv::Json{{"id", id}, {"title", "攻略" + id}, {"intro", std::string(600, 'x')}}.dump(),
                     {{"c_finish", "1"}, {"title", "攻略" + id}}, *db));
             }
             ASSERT_TRUE(transaction.commit());
         },
         [] { EXPECT_TRUE(DataCenter::defaultCenter().createDatabase()); }, [](int64_t) { return true; },
         [] { return countOf(DataCenter::mainDatabasePath(), "SELECT count(*) FROM t_book_down"); },
         "UPDATE t_book_down SET title = '新标题', ver = '2' WHERE rowid = ?",
         [] {
             return countOf(DataCenter::mainDatabasePath(),
                            "SELECT count(*) FROM t_book_down WHERE title = '新标题' AND ver = '2'");
         }},
        {"TaskStore", "DownloadTasks", taskStorePath,
         [] {
             ASSERT_EQ(orv::makeDirectories(orv::guides::KSVDownloadManager::cachePath()), nullptr);
             orv::guides::KSVDownloadDBHelp store(taskStorePath());
             for (int i = 1; i <= kRows; ++i) {
                 orv::guides::KSVDownloadItem item;
                 item.uuid = "task" + std::to_string(i);
                 item.url = "http://127.0.0.1:1/" + item.uuid + ".zip?" + std::string(600, 'q');
                 item.tempPath = taskStorePath() + "-" + item.uuid + ".download";
                 item.state = 2;
                 store.addItem(item);
             }
             orv::guides::KSVDownloadDBHelp::waitForWrites();
         },
         openTaskStore, [](int64_t) { return true; },
         [] { return countOf(taskStorePath(), "SELECT count(*) FROM DownloadTasks"); },
         "UPDATE DownloadTasks SET State = 4 WHERE rowid = ?",
         [] { return countOf(taskStorePath(), "SELECT count(*) FROM DownloadTasks WHERE State = 4"); }},
        {"KeyValueCache", "t_cache", CacheDB::database,
         [] {
             { CacheDB made(CacheDB::database()); }
             auto db = orv::SqliteDatabase::open(CacheDB::database());
             orv::SqliteTransaction transaction(*db);
             ASSERT_EQ(CacheDB::usersOwnKeys().size(), 7u);
             for (int i = 1; i <= kRows; ++i) {
                 const std::string own = ownCacheKeyAt(i);
                 const std::string key = !own.empty() ? own : "ListBookModel_reply" + std::to_string(i);
                 ASSERT_TRUE(DBHelper::executeCacheSetValue("[\"" + std::string(1000, 'v') + "\"]", key,
                                                            "2026-12-01 00:00:00", *db));
             }
             ASSERT_TRUE(transaction.commit());
         },
         [] { CacheDB opened(CacheDB::database()); }, isOwnCacheRow,
         [] { return countOf(CacheDB::database(), "SELECT count(*) FROM t_cache WHERE c_key IN (" + ownCacheKeys() + ")"); },
         "UPDATE t_cache SET c_value = '[\"新\"]' WHERE rowid = ?",
         [] {
             return countOf(CacheDB::database(), "SELECT count(*) FROM t_cache WHERE c_value = '[\"新\"]' AND c_key IN (" +
                                                     ownCacheKeys() + ")");
         }},
    };
    return stores;
}

// How a case damages the store's table, and where.
enum class Damage { TornMiddle, RowIdOutOfOrder, LeafOfALeafFurtherOn, OlderImageOfALeafFurtherOn, TornAroundTheKeptRows };

struct Case {
    const char* name;
    Damage damage;
    // The healing's step at which a child process is killed before the store is opened here;
    // none: opened here only.
    std::optional<orv::HealingStep> killedAt = std::nullopt;
    int64_t afterRows = 0;
};

const Case kCases[] = {
    {"KilledWhileItCopiesRows", Damage::TornMiddle, orv::HealingStep::RowCopied, 2},
    {"KilledWithItsCopyCommitted", Damage::TornMiddle, orv::HealingStep::CopyCommitted},
    {"KilledWithItsCopyWhole", Damage::TornMiddle, orv::HealingStep::CopyComplete},
    {"KilledAfterItWasSetAside", Damage::TornMiddle, orv::HealingStep::SetAside},
    {"ARowIdOutOfOrder", Damage::RowIdOutOfOrder},
    {"ALeafHoldingTheBytesOfAnother", Damage::LeafOfALeafFurtherOn},
    {"ALeafHoldingAnOlderImageOfALaterOne", Damage::OlderImageOfALeafFurtherOn},
    {"TornLeavesAroundTheKeptRows", Damage::TornAroundTheKeptRows},
};

constexpr const char* kHomeVariable = "ORV_HEALED_HOME";
constexpr const char* kStoreVariable = "ORV_HEALED_STORE";
constexpr const char* kStepVariable = "ORV_HEALED_KILL_STEP";
constexpr const char* kRowsVariable = "ORV_HEALED_KILL_ROWS";

// Opens the store of the parent's home as the application does, and is killed at the step.
ORV_CHILD_CASE(OpensAStoreAndIsKilledWhileItHeals) {
    setenv("ORVIANTA_HOME", std::getenv(kHomeVariable), 1);
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    const int step = std::atoi(std::getenv(kStepVariable));
    const int64_t afterRows = std::atoll(std::getenv(kRowsVariable));
    std::atomic<int64_t> copied{0};
    orv::setHealingStepObserver([&](orv::HealingStep at, const std::string&) {
        if (static_cast<int>(at) != step) return;
        if (at == orv::HealingStep::RowCopied && ++copied < afterRows) return;
        ::kill(::getpid(), SIGKILL);
    });
    healedStores()[static_cast<size_t>(std::atoi(std::getenv(kStoreVariable)))].open();
    ADD_FAILURE() << "the healing ended without the step";
}

using Param = std::tuple<size_t, size_t>;

class HealedStoreTest : public ::testing::TestWithParam<Param> {};

TEST_P(HealedStoreTest, KeepsEveryRowThatReadsAndTheNextOpeningSaysNothing) {
    ASSERT_EQ(orv::Sandbox::prepare(), nullptr);
    const HealedStore& store = healedStores()[std::get<0>(GetParam())];
    const Case& c = kCases[std::get<1>(GetParam())];
    store.fill();
    if (HasFatalFailure()) return;
    const std::string path = store.path();
    orv::test::foldStoreLog(path);
    ASSERT_GT(orv::fileSize(path).value_or(0), uint64_t{1} << 20) << "checked after its opening";

    std::set<int64_t> lost;  // row ids that no longer read
    int64_t rewritten = 0;   // the user's rows written anew that still read
    {
        orv::test::StorePages pages(path);
        std::vector<int64_t> leafOf(kRows + 1);
        for (int64_t id = 1; id <= kRows; ++id) leafOf[static_cast<size_t>(id)] = pages.leafHolding(store.table, id);
        auto rowsOf = [&](int64_t leaf) {
            std::vector<int64_t> ids;
            for (int64_t id = 1; id <= kRows; ++id)
                if (leafOf[static_cast<size_t>(id)] == leaf) ids.push_back(id);
            return ids;
        };
        auto tear = [&](int64_t leaf) {
            pages.tear(leaf);
            for (int64_t id : rowsOf(leaf)) lost.insert(id);
        };
        switch (c.damage) {
            case Damage::TornMiddle: tear(leafOf[kRows / 2]); break;
            case Damage::RowIdOutOfOrder: pages.flipRowId(leafOf[kRows / 3], kRows / 3); break;
            case Damage::LeafOfALeafFurtherOn: {
                const int64_t overwritten = leafOf[kRows / 3];
                pages.copy(leafOf[2 * kRows / 3], overwritten);
                for (int64_t id : rowsOf(overwritten)) lost.insert(id);
                break;
            }
            case Damage::OlderImageOfALeafFurtherOn: {
                // A leaf's bytes, then its rows written anew; the older image written over a leaf
                // before it, as a write of an earlier version that went to the wrong page leaves it.
                // Of the cache, the leaf of the favourite lists; of the others, one two thirds in.
                const bool cache = store.table == std::string("t_cache");
                const int64_t later = leafOf[cache ? kFirstFavouriteRow : 2 * kRows / 3];
                const int64_t overwritten = leafOf[cache ? kFirstFavouriteRow / 2 : kRows / 3];
                const std::string image = pages.page(later);
                {
                    auto db = orv::SqliteDatabase::open(path);
                    for (int64_t id : rowsOf(later)) {
                        auto st = db->prepare(store.rewrite);
                        st.bindInt(1, id);
                        ASSERT_TRUE(st.execute());
                    }
                }
                orv::test::StorePages after(path);
                ASSERT_EQ(after.leafHolding(store.table, rowsOf(later).front()), later) << "written in place";
                after.put(image, overwritten);
                for (int64_t id : rowsOf(overwritten)) lost.insert(id);
                for (int64_t id : rowsOf(later)) rewritten += store.keeps(id);
                ASSERT_GT(rewritten, 0);
                break;
            }
            case Damage::TornAroundTheKeptRows: {
                // The leaves on either side of the leaves that hold row ids 1000 to 1003.
                const int64_t first = leafOf[kFirstFavouriteRow], last = leafOf[kFirstFavouriteRow + 3];
                tear(leafOf[static_cast<size_t>(rowsOf(first).front() - 1)]);
                tear(leafOf[static_cast<size_t>(rowsOf(last).back() + 1)]);
                break;
            }
        }
    }
    int64_t keptThatRead = 0;
    for (int64_t id = 1; id <= kRows; ++id) keptThatRead += store.keeps(id) && !lost.count(id);

    // The run that opens it has its check find the damage after the opening.
    store.open();
    orv::waitForSqliteCheckpoints();
    ASSERT_TRUE(orv::fileExists(path + ".unsound")) << "the check found no damage";

    if (c.killedAt) {
        ASSERT_EQ(orv::test::runChildCase("OpensAStoreAndIsKilledWhileItHeals",
                                          {{kHomeVariable, orv::Sandbox::homeDirectory()},
                                           {kStoreVariable, std::to_string(std::get<0>(GetParam()))},
                                           {kStepVariable, std::to_string(static_cast<int>(*c.killedAt))},
                                           {kRowsVariable, std::to_string(c.afterRows)}}),
                  -1)
            << "not killed at the step";
    }

    orv::test::LogCapture log;
    store.open();
    EXPECT_EQ(store.keptRows(), keptThatRead);
    EXPECT_EQ(store.rewritten(), rewritten) << "the rows written anew hold what they were written";
    EXPECT_EQ(log.linesWith({path, "kept " + std::to_string(keptThatRead) + " of the user's rows"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    for (const char* left : {".healing", ".healed", ".unsound"}) EXPECT_FALSE(orv::fileExists(path + left)) << left;

    log.clear();
    store.open();
    orv::waitForSqliteCheckpoints();
    EXPECT_EQ(store.keptRows(), keptThatRead);
    EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
}

std::vector<Param> everyStoreTimesEveryCase() {
    std::vector<Param> params;
    for (size_t s = 0; s < healedStores().size(); ++s)
        for (size_t c = 0; c < std::size(kCases); ++c) params.emplace_back(s, c);
    return params;
}

INSTANTIATE_TEST_SUITE_P(EveryStore, HealedStoreTest, ::testing::ValuesIn(everyStoreTimesEveryCase()),
                         [](const auto& info) {
                             return std::string(healedStores()[std::get<0>(info.param)].name) +
                                    kCases[std::get<1>(info.param)].name;
                         });

}  // namespace healed_stores
