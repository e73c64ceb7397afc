/*
 * Exercises the key-value cache kept in the SQLite table t_cache: through the static CacheDB
 * calls, through CacheDB objects opened on a path, and through the search history stored under one
 * of its keys. The fixture prepares the storage tree, a test writes through the cache, and a
 * second connection to the same file often inspects or alters the rows directly. Where a test
 * spoils the file, it does so before its first static call, since the repair and its log line are
 * expected from the calls that follow.
 */
#include "store/db/CacheDB.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "store/db/CatalogDatabase.h"
#include "store/db/DBHelper.h"
#include "support/DeepJson.h"
#include "support/StoreDamage.h"

using namespace orv::store;

using orv::Json;

namespace {

class CacheDBTest : public testing::Test {
protected:
    // The storage folders come first: the empty-file test writes straight to the database path,
    // which needs its folder to be there.
    void SetUp() override { DataCenter::defaultCenter().initStrorageStruct(); }
};

}  // namespace

TEST_F(CacheDBTest, TheTableIsMadeWithItsFixedStatement) {
    // Called for its effect alone: the table has to be in the file before the second connection
    // looks for it.
    CacheDB::defaultCacheDB();
    auto db = orv::SqliteDatabase::open(CacheDB::database());
    auto s = db->prepare("select sql from sqlite_master where name='t_cache'");
    ASSERT_TRUE(s.step());
    // SQLite stores the statement with its head normalized to CREATE TABLE, without "if not
    // exists", so that prefix is cut off by its length before the texts are compared.
    const std::string prefix = "create table if not exists ";
    EXPECT_EQ(s.text(0), "CREATE TABLE " + DBHelper::cacheCreateStatement().substr(prefix.size()));
}

TEST_F(CacheDBTest, ValuesRoundTripAndAMissingValueDeletesTheKey) {
    // Spliced into a statement, the quote would end the text and the rest would run as SQL or
    // become a comment. Coming back unchanged shows that the value is treated as data.
    const std::string tricky = "it's \"quoted\"; DROP TABLE t_cache; -- 中文";
    EXPECT_TRUE(CacheDB::setValue(tricky, "k'1"));
    EXPECT_TRUE(CacheDB::setValue("other", "k2"));
    EXPECT_EQ(CacheDB::valueForKey("k'1"), tricky);
    auto item = CacheDB::cacheItemForKey("k'1");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->key(), "k'1");
    EXPECT_EQ(item->value(), tricky);
    EXPECT_TRUE(item->ctime());
    EXPECT_TRUE(item->utime());

    // A missing value is the request to delete: the row of k'1 goes, and k2 beside it stays.
    EXPECT_TRUE(CacheDB::setValue(std::nullopt, "k'1"));
    EXPECT_EQ(CacheDB::valueForKey("k'1"), std::nullopt);
    EXPECT_FALSE(CacheDB::cacheItemForKey("k'1"));
    EXPECT_EQ(CacheDB::valueForKey("k2"), "other");

    // An empty key is neither written nor deleted.
    EXPECT_FALSE(CacheDB::setValue("x", ""));
    EXPECT_EQ(CacheDB::valueForKey(""), std::nullopt);
    EXPECT_EQ(CacheDB::valueForKey("missing"), std::nullopt);
}

TEST_F(CacheDBTest, WritingAKeyAgainKeepsItsCreationTime) {
    EXPECT_TRUE(CacheDB::setValue("v1", "key"));
    {
        auto db = orv::SqliteDatabase::open(CacheDB::database());
        // Backdating the row makes the check possible: otherwise both writes would fall within
        // moments of each other, and a kept creation time would look like a rewritten one.
        EXPECT_TRUE(db->exec("update t_cache set c_ctime='2001-02-03 04:05:06', c_utime='2001-02-03 04:05:06'"));
    }
    EXPECT_TRUE(CacheDB::setValue("v2", "key"));
    auto item = CacheDB::cacheItemForKey("key");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(), "v2");
    ASSERT_TRUE(item->ctime());
    ASSERT_TRUE(item->utime());
    // The creation time is still in 2001 while the update time is the present, so they must lie
    // more than a year of seconds apart.
    EXPECT_GT(*item->utime(), *item->ctime() + 3600.0 * 24 * 365);
    // Without a key there is no item at all, whereas a time that cannot be read only leaves that
    // one field empty.
    EXPECT_FALSE(CacheItem::initWithDict(Json::object()));
    auto bad = CacheItem::initWithDict({{"c_key", "k"}, {"c_ctime", "yesterday"}});
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->ctime());
}

// Row times are written and read in the application's zone and clock, whatever zone the C
// library (and with it SQLite's 'localtime') is in: the two apart by 12 hours here.
TEST_F(CacheDBTest, RowTimesAreWrittenInTheZoneTheyAreReadIn) {
    // At the instant used below, 12:00 UTC, Shanghai shows 20:00 and New York, on summer time,
    // 08:00. A row written in the C library's zone would therefore read 20:00 instead of 08:00.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    auto newYork = orv::TimeZone::withName("America/New_York");
    ASSERT_TRUE(newYork);
    orv::TimeZone::setDefaultTimeZone(newYork);
    const orv::Date written = 1433160000.75;  // 2015-06-01 12:00:00.75 UTC
    orv::Clock::setNow(written);
    EXPECT_TRUE(CacheDB::setValue("v", "key"));
    // One hour passes between the writes, so the two columns must differ and a creation time
    // overwritten by the second write would show.
    orv::Clock::advance(3600);
    EXPECT_TRUE(CacheDB::setValue("w", "key"));

    auto item = CacheDB::cacheItemForKey("key");
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->ctime());
    ASSERT_TRUE(item->utime());
    // The stored text has whole seconds, so the fraction is lost: 1433160000.75 reads back as
    // 1433160000.0, and the write an hour later as 1433163600.0.
    EXPECT_EQ(*item->ctime(), 1433160000.0);
    EXPECT_EQ(*item->utime(), 1433163600.0);
    auto db = orv::SqliteDatabase::open(CacheDB::database());
    auto row = db->prepare("select c_ctime, c_utime from t_cache where c_key = 'key'");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "2015-06-01 08:00:00");  // the text format stays
    EXPECT_EQ(row.text(1), "2015-06-01 09:00:00");
    // Clock and default zone are static state shared with later tests in the same process, so both
    // are put back.
    orv::Clock::reset();
    orv::TimeZone::setDefaultTimeZone(std::nullopt);
}

TEST_F(CacheDBTest, ArraysAreStoredAsJsonListsOnly) {
    CacheDB::setValueArray(Json::parse(R"(["a", 1, {"b": "c"}])"), "list");
    EXPECT_EQ(CacheDB::valueArrayForKey("list")->dump(), R"(["a",1,{"b":"c"}])");
    // The plain setter takes these texts as they are; the refusal comes on reading. An object, a
    // text that is not JSON, a list nested too deep and a missing key all answer with no list.
    EXPECT_TRUE(CacheDB::setValue(R"({"a":1})", "dict"));
    EXPECT_TRUE(CacheDB::setValue("not json", "text"));
    EXPECT_TRUE(CacheDB::setValue(orv::test::deeplyNestedJson(orv::test::kHostileDepth), "deep"));
    EXPECT_FALSE(CacheDB::valueArrayForKey("deep"));
    EXPECT_FALSE(CacheDB::valueArrayForKey("dict"));
    EXPECT_FALSE(CacheDB::valueArrayForKey("text"));
    EXPECT_FALSE(CacheDB::valueArrayForKey("none"));
    CacheDB::setValueArray(Json::object(), "list");  // not a list: nothing changes
    EXPECT_TRUE(CacheDB::valueArrayForKey("list"));
}

TEST_F(CacheDBTest, SearchHistoryKeepsTwentyListsTenAndMovesRepeatsToTheFront) {
    // Each save goes to the front. After 25 of them the list is cut to 20, so kw1 to kw5 have
    // dropped off the end and kw6 is last.
    for (int i = 1; i <= 25; ++i) VXRUserDefaults::saveHistoryKeyword("kw" + std::to_string(i));
    auto stored = CacheDB::valueArrayForKey("HistoryKeyword");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 20u);
    EXPECT_EQ(stored->front(), "kw25");
    EXPECT_EQ(stored->back(), "kw6");
    // Listing gives the first 10 of the 20 stored keywords, kw25 down to kw16.
    auto listed = VXRUserDefaults::listHistoryKeyword();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed.front(), "kw25");
    EXPECT_EQ(listed.back(), "kw16");

    // kw20 is already stored, so it moves rather than being added and the size stays 20. The empty
    // keyword after it changes nothing.
    VXRUserDefaults::saveHistoryKeyword("kw20");
    VXRUserDefaults::saveHistoryKeyword("");
    stored = CacheDB::valueArrayForKey("HistoryKeyword");
    EXPECT_EQ(stored->size(), 20u);
    EXPECT_EQ((*stored)[0], "kw20");
    EXPECT_EQ((*stored)[1], "kw25");
    EXPECT_EQ(std::count(stored->begin(), stored->end(), "kw20"), 1);

    // Clearing removes the key itself instead of storing an empty list under it.
    VXRUserDefaults::clearHistoryKeyword();
    EXPECT_TRUE(VXRUserDefaults::listHistoryKeyword().empty());
    EXPECT_EQ(CacheDB::valueForKey("HistoryKeyword"), std::nullopt);
}

TEST_F(CacheDBTest, UseFromSeveralThreadsLosesNothing) {
    std::vector<std::thread> threads;
    // Four threads with 25 keys each make the 100 rows counted at the end. The thread's number is
    // part of the key, so no two threads write the same row.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
                EXPECT_TRUE(CacheDB::setValue(key, key));
                EXPECT_EQ(CacheDB::valueForKey(key), key);
            }
        });
    for (auto& t : threads) t.join();
    auto db = orv::SqliteDatabase::open(CacheDB::database());
    // In a glob pattern the underscore stands for itself, unlike in LIKE, so this matches the
    // threads' keys only.
    auto s = db->prepare("select count(*) from t_cache where c_key glob 't[0-3]_*'");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), 100);
}

// Nine rows go in and seven must come out: the history, the visited books, the transfer flag and
// the four lists of type 0. The book reply and the list of type 1 are left behind.
TEST_F(CacheDBTest, ADamagedCacheIsMadeAnewWithTheUsersOwnKeysOnly) {
    {
        // Filled as an earlier launch left it.
        CacheDB earlier(CacheDB::database());
        EXPECT_TRUE(earlier.setKVCacheValue(R"(["故宫", "it's"])", "HistoryKeyword"));
        EXPECT_TRUE(earlier.setKVCacheValue(R"(["7"])", "ListBookId_Visited"));
        EXPECT_TRUE(earlier.setKVCacheValue("1", "DataTransferred"));
        EXPECT_TRUE(earlier.setKVCacheValue(R"({"list": []})", "ListBookModel_mddid=1"));
        // The favourite lists: the user's own changes, which the service took.
        for (const char* model : {"ListMddModel", "ListSaleModel", "ListTravelNoteModel", "ListPoiModel"})
            EXPECT_TRUE(earlier.setKVCacheValue(std::string(R"({"list": [{"id": "9101"}]})"),
                                                std::string(model) + R"(_{"type":"0"})"));
        EXPECT_TRUE(earlier.setKVCacheValue(R"({"list": []})", R"(ListMddModel_{"type":"1"})"));
    }
    // Garbage in the key index: the quick check fails, the rows still read.
    orv::test::corruptSqlitePage(CacheDB::database(), "sqlite_autoindex_t_cache_1");

    orv::test::LogCapture log;
    EXPECT_EQ(VXRUserDefaults::listHistoryKeyword(), (std::vector<std::string>{"故宫", "it's"}));
    EXPECT_EQ(CacheDB::valueForKey("ListBookId_Visited"), R"(["7"])");
    EXPECT_EQ(CacheDB::valueForKey("DataTransferred"), "1");
    EXPECT_EQ(CacheDB::valueForKey("ListBookModel_mddid=1"), std::nullopt) << "replies refill from the service";
    EXPECT_EQ(CacheDB::valueForKey(R"(ListMddModel_{"type":"1"})"), std::nullopt);
    for (const char* model : {"ListMddModel", "ListSaleModel", "ListTravelNoteModel", "ListPoiModel"})
        EXPECT_EQ(CacheDB::valueForKey(std::string(model) + R"(_{"type":"0"})"), R"({"list": [{"id": "9101"}]})") << model;
    // A single line has to carry the path, the name of the file set aside and the number of rows
    // kept.
    EXPECT_EQ(log.linesWith({CacheDB::database(), "damaged", "cachedb.sqlite.damaged", "kept 7"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());

    EXPECT_TRUE(CacheDB::setValue("v", "k"));
    EXPECT_EQ(CacheDB::valueForKey("k"), "v");
}

TEST_F(CacheDBTest, AnEmptyCacheFileGetsItsTableAndSaysSo) {
    // SQLite accepts a file of zero bytes as a database without tables, so the opening succeeds
    // and the table must still be made before the first write.
    ASSERT_EQ(orv::writeFileAtomically(CacheDB::database(), ""), nullptr);
    orv::test::LogCapture log;
    EXPECT_TRUE(CacheDB::setValue("v", "k"));
    EXPECT_EQ(CacheDB::valueForKey("k"), "v");
    EXPECT_EQ(log.linesWith({CacheDB::database(), "an empty file"}).size(), 1u) << orv::test::joinLines(log.lines());
}

// The cache may be opened before the catalog has made its folder (a home of a tool, a fresh
// one): it makes the folder rather than failing every write.
TEST_F(CacheDBTest, ACacheInAFolderNotMadeYetMakesItAndKeepsValues) {
    // Two levels are missing, so making only the last folder would not be enough.
    const std::string folder = orv::Sandbox::libraryDirectory() + "/not-made-yet/deeper";
    ASSERT_FALSE(orv::isDirectory(folder));
    CacheDB cache(folder + "/cachedb.sqlite");
    EXPECT_TRUE(cache.setKVCacheValue(std::string("kept"), "key"));
    EXPECT_EQ(cache.getKVCacheValueForKey("key"), "kept");
}
