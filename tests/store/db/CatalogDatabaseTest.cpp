/*
 * Exercises the SQLite catalog, from making its folders and tables to writing, reading, deleting
 * and repairing its rows. Records enter as JSON lists through CacheCenter or DBEngine, land as one
 * row per identifier with the JSON text and some columns taken from it, and come back as items
 * built from that text. DBHelper is also driven directly on a connection. Tests of the tables call
 * launch() first, because the tables must exist before a write, and open further connections to
 * the same file to check, alter or lock it from outside.
 */
#include "store/db/CatalogDatabase.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "sdk/utils/KSVJson.h"
#include "sdk/utils/KSVJsonUtils.h"
#include "store/StoreRegistration.h"
#include "store/db/DBHelper.h"
#include "store/items/BookItem.h"
#include "store/items/MddItem.h"
#include "store/items/PoiItem.h"
#include "support/LoggedLines.h"
#include "support/SmallDisk.h"
#include "support/StoreDamage.h"

using namespace orv::sdk;
using namespace orv::store;

using orv::Json;

namespace {

// Helpers shared by the catalog tests. schema() and cell() each open a connection of their own and
// drop it on return, so they report what is in the file and leave no lock behind for the calls
// under test.
class CatalogTest : public testing::Test {
protected:
    void SetUp() override { orv_store_registerAll(); }

    // The caller owns the connection, which is separate from those the store uses; it closes when
    // the pointer goes out of scope.
    static std::unique_ptr<orv::SqliteDatabase> open() {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        EXPECT_TRUE(db);
        return db;
    }
    // name -> sql of every table in the catalog.
    static std::vector<std::pair<std::string, std::string>> schema() {
        auto db = open();
        // Ordering by rowid gives the tables in the order they were made, which lets the
        // first-launch test compare them with the list of statements by position.
        auto rows = db->prepare("select name, sql from sqlite_master where type='table' order by rowid");
        std::vector<std::pair<std::string, std::string>> out;
        while (rows.step()) out.emplace_back(*rows.text(0), *rows.text(1));
        return out;
    }
    // Returns the first column of the first row, with id bound to the one placeholder in sql. A
    // null cell and a missing row give different marks, so a test can tell them apart. Queries
    // that count a whole table still carry "c_id <> ?" to give the bound value its place.
    static std::string cell(const std::string& sql, const std::string& id) {
        auto db = open();
        auto s = db->prepare(sql);
        s.bindText(1, id);
        return s.step() ? s.text(0).value_or("<null>") : "<no row>";
    }
    // Acts as an application start, and may be called again within a test to act as the next one.
    static void launch() { DataCenter::defaultCenter().initStrorageStruct(); }
};

KSVJson list(const char* json) { return KSVJson(Json::parse(json)); }

}  // namespace

TEST_F(CatalogTest, FirstLaunchMakesTheTreeAndTheTablesWithTheirFixedStatements) {
    // The fixture registers classes but makes no folders, so whatever is found after launch() was
    // made by it.
    ASSERT_FALSE(orv::fileExists(DataCenter::workshopPath()));
    std::string warnings;
    orv::setLogSink([&](orv::LogLevel level, const std::string&, const std::string& line) {
        if (level >= orv::LogLevel::Warning) warnings += line + "\n";
    });
    launch();
    // The sink refers to the local text, so it has to be taken out before that text goes out of
    // scope.
    orv::setLogSink({});
    for (const char* folder : {"", "/down", "/down/book_pkg"})
        EXPECT_TRUE(orv::isDirectory(DataCenter::workshopPath() + folder)) << folder;
    char mark = 0;
    // getxattr answers with the attribute's length or with -1 and errno. A folder that took the
    // mark therefore gives n = 1, and the one byte read is itself 1.
    ssize_t n = getxattr(DataCenter::workshopPath().c_str(), "user.com.apple.MobileBackup", &mark, 1);
    if (n < 0 && errno == ENOTSUP) {
        // A file system without user attributes cannot keep the mark: the launch says so.
        EXPECT_NE(warnings.find("Error excluding workshop from backup"), std::string::npos) << warnings;
    } else {
        EXPECT_EQ(n, 1);
        EXPECT_EQ(mark, 1);
    }

    auto tables = schema();
    const auto& statements = DBHelper::mainCreateStatements();
    // The index tested further down is not counted here, because schema() asks for rows of type
    // table only.
    ASSERT_EQ(tables.size(), 5u);
    const char* names[] = {"t_mdd", "t_book", "t_book_simple", "t_book_down", "t_poi"};
    const std::string prefix = "create table if not exists ";
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tables[i].first, names[i]);
        // SQLite keeps the statement's text after "CREATE TABLE", without the final ";".
        std::string body = statements[i].substr(prefix.size());
        body.pop_back();
        EXPECT_EQ(tables[i].second, "CREATE TABLE " + body);
    }
    // The launch finds the guides still downloading among thousands by an index, not a scan.
    {
        auto db = open();
        // SQLite can search an index on an expression only where the query spells the same
        // expression, so changing the CAST on one side alone can turn this into a scan. Column 3
        // of the plan holds the readable description of the step.
        auto plan = db->prepare("EXPLAIN QUERY PLAN SELECT c_id FROM t_book_down WHERE CAST(c_finish AS INTEGER) IN (2, 4)");
        ASSERT_TRUE(plan.step());
        EXPECT_NE(plan.text(3).value_or("").find("USING INDEX i_book_down_finish"), std::string::npos)
            << plan.text(3).value_or("");
    }

    // A second launch changes nothing; a launch that finds the folder without the database
    // makes the tables again.
    CacheCenter::cacheJsonListPoi(list(R"([{"id":"p1"}])"));
    launch();
    EXPECT_EQ(schema(), tables);
    EXPECT_TRUE(CacheCenter::getPoiItem("p1"));

    EXPECT_EQ(orv::removeItem(DataCenter::mainDatabasePath()), nullptr);
    launch();
    EXPECT_EQ(schema(), tables);
    // Writing and reading again after the file was removed shows that the store works on the new
    // file. A connection still holding the removed one would put p2 where no later opening could
    // find it.
    CacheCenter::cacheJsonListPoi(list(R"([{"id":"p2"}])"));
    EXPECT_TRUE(CacheCenter::getPoiItem("p2"));
}

TEST_F(CatalogTest, InitCacheResourceSeedsOnlyAnExistingFolderAndNeverReplaces) {
    const std::string home = orv::Sandbox::homeDirectory();
    ASSERT_EQ(orv::makeDirectories(home + "/seed"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(home + "/seed/a.png", "seed a"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(home + "/seed/b.png", "seed b"), nullptr);
    // A missing target folder is no error: the null answer means success, yet nothing is copied
    // and the folder is not made.
    EXPECT_EQ(DataCenter::defaultCenter().initCacheResourceFrom(home + "/seed", home + "/cache"), nullptr);
    EXPECT_FALSE(orv::fileExists(home + "/cache"));

    ASSERT_EQ(orv::makeDirectories(home + "/cache"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(home + "/cache/a.png", "mine"), nullptr);
    // a.png exists on both sides, so the target's "mine" must survive; b.png is only in the seed
    // folder and is copied over.
    EXPECT_EQ(DataCenter::defaultCenter().initCacheResourceFrom(home + "/seed", home + "/cache"), nullptr);
    EXPECT_EQ(orv::readFile(home + "/cache/a.png"), "mine");
    EXPECT_EQ(orv::readFile(home + "/cache/b.png"), "seed b");
}

// A picture the disk has no room for is answered and logged once with its reason, leaves no
// part behind, and the pictures that fit are still seeded.
TEST_F(CatalogTest, InitCacheResourceSaysWhatTheDiskRefused) {
    const std::string home = orv::Sandbox::homeDirectory();
    const std::string cache = home + "/cache";
    ASSERT_EQ(orv::makeDirectories(home + "/seed"), nullptr);
    ASSERT_EQ(orv::makeDirectories(cache), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(home + "/seed/a.png", std::string(256 << 10, 'a')), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(home + "/seed/b.png", std::string(512 << 10, 'b')), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(home + "/seed/c.png", "small"), nullptr);
    orv::test::SmallDisk disk;
    // The disk holds 128 KiB in all, so neither a.png with 256 KiB nor b.png with 512 KiB can fit,
    // while the five bytes of c.png can. The mount answers with the reason for a refusal, empty on
    // success, and the test is skipped where mounting is not possible.
    const std::string refused = disk.mount(cache, 128 << 10);
    if (!refused.empty()) GTEST_SKIP() << "needs a tmpfs of its own: " << refused;
    orv::test::LoggedLines logged("cannot write " + cache);

    orv::ErrorPtr error = DataCenter::defaultCenter().initCacheResourceFrom(home + "/seed", cache);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, ENOSPC);
    // Two pictures are refused but only one line is logged, and the listing below shows that the
    // copying went on past the failures to reach c.png.
    ASSERT_EQ(logged.lines().size(), 1u);
    EXPECT_NE(logged.lines()[0].find(std::strerror(ENOSPC)), std::string::npos) << logged.lines()[0];
    EXPECT_EQ(orv::listDirectory(cache), std::vector<std::string>{"c.png"});
}

TEST_F(CatalogTest, ARecordWrittenTwiceKeepsItsFirstCreationTimeAndTakesTheNewJson) {
    launch();
    CacheCenter::cacheJsonListMdd(list(R"([{"id":"10065","name":"北京","type":"1"}])"));
    {
        auto db = open();
        // Both times are moved far back, so that after the second write a kept creation time and a
        // renewed update time can be told from each other.
        EXPECT_TRUE(db->exec("update t_mdd set c_ctime='2000-01-01 00:00:00', c_utime='2000-01-01 00:00:00'"));
    }
    // The identifier is a number this time. It must still meet the row written under the text
    // "10065" instead of making a second one.
    CacheCenter::cacheJsonListMdd(list(R"([{"id":10065,"name":"北京市","type":2}])"));
    const std::string row = " from t_mdd where c_id = ?";
    EXPECT_EQ(cell("select c_ctime" + row, "10065"), "2000-01-01 00:00:00");
    EXPECT_NE(cell("select c_utime" + row, "10065"), "2000-01-01 00:00:00");
    EXPECT_EQ(cell("select c_json" + row, "10065"), R"({"id":10065,"name":"北京市","type":2})");
    EXPECT_EQ(cell("select name" + row, "10065"), "北京市");
    EXPECT_EQ(cell("select type" + row, "10065"), "2");
    // No row is called x, so this counts the whole table: one record, although it was written
    // twice.
    EXPECT_EQ(cell("select count(*) from t_mdd where c_id <> ?", "x"), "1");
    EXPECT_EQ(CacheCenter::getMddItem("10065")->name(), "北京市");
}

TEST_F(CatalogTest, IdentifiersWithQuotesAndSemicolonsAreValuesNotSql) {
    launch();
    // Placed in the statement's text, the first would break its quoting, the second would drop the
    // table and the third would match every row. The last one covers identifiers outside ASCII.
    const std::vector<std::string> ids = {"it's", "a;DROP TABLE t_poi;--", "x' OR '1'='1", "普通"};
    Json records = Json::array();
    for (const auto& id : ids) records.push_back({{"id", id}, {"name", "n " + id}});
    CacheCenter::cacheJsonListPoi(KSVJson(records));
    CacheCenter::cacheJsonListPoi(list(R"([{"id":"other","name":"untouched"}])"));

    for (const auto& id : ids) {
        auto poi = CacheCenter::getPoiItem(id);
        ASSERT_TRUE(poi) << id;
        EXPECT_EQ(poi->id(), id);
        EXPECT_EQ(poi->name(), "n " + id);
    }
    // "x" is what one identifier would shrink to if it were cut at its quote, so finding a row
    // here would mean that the text had been split.
    EXPECT_FALSE(CacheCenter::getPoiItem("x"));
    // Deleting the quoted ones leaves the other row alone.
    EXPECT_TRUE(DBEngine::sharedInstance().dbDeleteTable("t_poi", {"x' OR '1'='1", "it's"}));
    // Four identifiers are asked for and two of them were just deleted, which leaves "other" and
    // "普通".
    auto rest = CacheCenter::getListByPoiIds({"it's", "other", "x' OR '1'='1", "普通"});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->size(), 2u);
    EXPECT_EQ(CacheCenter::getPoiItem("other")->name(), "untouched");
}

TEST_F(CatalogTest, GetBookItemPrefersTBookUnlessItsVersionIsLower) {
    launch();
    // data_type selects the table, as text or as number: 0 is the full record in t_book, 1 the
    // simple one. For b1 the full version 3 is below the simple 5, so the simple one is returned;
    // for b2 both are 4, and a tie goes to the full one.
    CacheCenter::cacheJsonListBook(list(R"([
        {"id":"b1","data_type":"0","ver":"3","title":"full"},
        {"id":"b1","data_type":"1","ver":"5","title":"simple"},
        {"id":"b2","data_type":0,"ver":"4","title":"full"},
        {"id":"b2","data_type":"1","ver":"4","title":"simple"},
        {"id":"b3","data_type":"1","ver":"1","title":"only simple"},
        {"id":"b4","data_type":"2","ver":"1"},
        {"id":"","data_type":"0"}])"));
    EXPECT_EQ(CacheCenter::getBookItem("b1")->title(), "simple");
    EXPECT_EQ(CacheCenter::getBookItem("b2")->title(), "full");
    EXPECT_EQ(CacheCenter::getBookItem("b3")->title(), "only simple");
    EXPECT_FALSE(CacheCenter::getBookItem("b4"));  // data_type 2 is stored nowhere
    EXPECT_FALSE(CacheCenter::getBookItem(""));
    EXPECT_EQ(cell("select title from t_book where c_id = ?", "b2"), "full");
    // Only b1 and b2 have a full record. The one with an empty identifier left no row, or it would
    // be counted here too.
    EXPECT_EQ(cell("select count(*) from t_book where c_id <> ?", "-"), "2");

    // b1 has a row in both tables, so a delete that reached just one of them would still let
    // getBookItem find the other.
    CacheCenter::cacheDeleteByBookIds({"b1", "b3"});
    EXPECT_FALSE(CacheCenter::getBookItem("b1"));
    EXPECT_FALSE(CacheCenter::getBookItem("b3"));
    EXPECT_TRUE(CacheCenter::getBookItem("b2"));
}

TEST_F(CatalogTest, ListReadsByIdentifiers) {
    launch();
    CacheCenter::cacheJsonListMdd(list(R"([{"id":"1","name":"a"},{"id":"2","name":"b"},{"name":"no id"}])"));
    auto twice = CacheCenter::getListByMddIds({"2", "1", "2", "missing"});
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->size(), 2u);  // one item per identifier
    // Asking for nothing gives no list at all. That differs from asking for identifiers that are
    // not there, which gives an empty list.
    EXPECT_FALSE(CacheCenter::getListByMddIds({}));
    EXPECT_FALSE(CacheCenter::getMddItem(std::nullopt));
    // The record without an identifier was passed over while the two beside it were stored.
    EXPECT_EQ(cell("select count(*) from t_mdd where c_id <> ?", "-"), "2");

    // A long list of identifiers (more than a compound SELECT may hold) still reads.
    Json many = Json::array();
    std::vector<std::string> ids;
    // SQLite allows 500 terms in a compound SELECT by default, so 600 identifiers go past what one
    // such statement could take.
    for (int i = 0; i < 600; ++i) {
        ids.push_back("p" + std::to_string(i));
        many.push_back({{"id", ids.back()}});
    }
    CacheCenter::cacheJsonListPoi(KSVJson(many));
    auto places = CacheCenter::getListByPoiIds(ids);
    ASSERT_TRUE(places);
    EXPECT_EQ(places->size(), 600u);
}

TEST_F(CatalogTest, HelperBindsFilterValuesAndRefusesUnknownNames) {
    launch();
    auto db = open();
    // The quotes in the identifier and the title must arrive as plain text, and a c_id among the
    // extra values must not upset the write: the row's key comes from the separate argument.
    EXPECT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", "d'1", R"({"id":"d'1"})",
                                                     {{"c_finish", "1"}, {"title", "t'"}, {"c_id", "ignored"}}, *db));
    EXPECT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", "d2", "{}", {{"c_finish", "0"}}, *db));
    EXPECT_EQ(DBHelper::executeCountTable("t_book_down", {{"c_finish", "1"}}, *db), 1);
    EXPECT_EQ(DBHelper::executeCountTable("t_book_down", {{"title", "t'"}}, *db), 1);
    EXPECT_EQ(DBHelper::executeCountTable("t_book_down", {}, *db), 2);
    // The tinyint column keeps numbers, as the quoted texts stored them.
    auto finish = db->prepare("select typeof(c_finish) from t_book_down where c_id='d2'");
    ASSERT_TRUE(finish.step());
    EXPECT_EQ(finish.text(0), "integer");

    // Descending order by c_id puts d2 first, since the character 2 sorts after the apostrophe in
    // d'1.
    auto rows = DBHelper::executeSelectTable("t_book_down", {"c_id", "title"}, {}, "c_id", true, *db);
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.text("c_id"), "d2");
    EXPECT_TRUE(DBHelper::executeUpdateTable("t_book_down", "d2", {{"c_finish", "5"}}, *db));
    // With no columns to set, or with no identifier to pick the row, the update is refused. The
    // count two lines down shows that only the valid call took effect.
    EXPECT_FALSE(DBHelper::executeUpdateTable("t_book_down", "d2", {}, *db));
    EXPECT_FALSE(DBHelper::executeUpdateTable("t_book_down", "", {{"c_finish", "5"}}, *db));
    EXPECT_EQ(DBHelper::executeCountTable("t_book_down", {{"c_finish", "5"}}, *db), 1);

    // Names that are not the catalog's own never reach the statement text.
    EXPECT_FALSE(DBHelper::executeDeleteTable("t_book_down; drop table t_poi", DBColumnValues{}, *db));
    EXPECT_FALSE(DBHelper::executeDeleteTable("t_book_down", DBColumnValues{{"1=1 or c_id", "x"}}, *db));
    EXPECT_FALSE(DBHelper::executeSelectTable("t_book_down", {"*,sql"}, {}, "", false, *db).valid());
    EXPECT_FALSE(DBHelper::executeSelectTable("t_book_down", {}, {}, "c_id;", false, *db).valid());
    EXPECT_FALSE(DBHelper::executeInsertTable("t_x", "1", "{}", {}, *db));
    EXPECT_TRUE(db->tableIsExist("t_poi"));

    // An empty list of identifiers succeeds and deletes nothing; it must not be read as a delete
    // without a condition.
    EXPECT_TRUE(DBHelper::executeDeleteTable("t_book_down", std::vector<std::string>{}, *db));
    EXPECT_EQ(DBHelper::executeCountTable("t_book_down", {}, *db), 2);
    // d'1 still has c_finish 1 and goes, while d2 was set to 5 above and is the one row left.
    EXPECT_TRUE(DBHelper::executeDeleteTable("t_book_down", DBColumnValues{{"c_finish", "1"}}, *db));
    EXPECT_EQ(DBHelper::executeCountTable("t_book_down", {}, *db), 1);

    // SQL writes a quote inside a text by doubling it, so b' becomes 'b''', the last mark being
    // the closing one.
    EXPECT_EQ(DBHelper::stringWithQuotes("it's"), "'it''s'");
    EXPECT_EQ(DBHelper::sqlInArray({"a", "b'"}), "'a','b'''");
    EXPECT_EQ(DBHelper::sqlInArray({}), "");
}

TEST_F(CatalogTest, ArrayOfItemClassSkipsRowsThatAreNotJsonObjects) {
    launch();
    auto db = open();
    EXPECT_TRUE(db->exec("insert into t_poi(c_id, c_json) values('a', '{\"name\":\"A\"}'), ('b', '[1]'),"
             "('c', 'not json'), ('d', null), ('e', '{\"name\":\"E\"}')"));
    auto rows = db->prepare("select * from t_poi order by c_id");
    auto items = arrayOfItemClass<PoiItem>(rows);
    // Of the five rows only a and e hold objects. The array, the broken text and the null are
    // skipped one by one without spoiling the rest of the read.
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[1]->name(), "E");
    auto again = db->prepare("select * from t_poi");
    // With this class name the answer is no list at all, whereas rows that were merely skipped
    // above still left one.
    EXPECT_FALSE(arrayOfItemClass(again, "KSVJson"));
}

TEST_F(CatalogTest, WritesFromSeveralThreadsWhileReadingAllLand) {
    launch();
    constexpr int kThreads = 4, kPerThread = 50;
    // The reading thread only counts its misses, and the verdict comes after the join; the counter
    // is atomic because it is shared between threads.
    std::atomic<int> failedReads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            Json records = Json::array();
            for (int i = 0; i < kPerThread; ++i)
                records.push_back({{"id", std::to_string(t) + "-" + std::to_string(i)}, {"name", "m"}});
            // Each thread sends its 50 records as five lists of 10, giving the threads' writes and
            // the reads several chances to fall between one another.
            for (int i = 0; i < kPerThread; i += 10) {
                Json slice(records.begin() + i, records.begin() + i + 10);
                CacheCenter::cacheJsonListMdd(KSVJson(slice));
            }
        });
    }
    threads.emplace_back([&] {
        // This row is written before the reads begin and is never removed, so each later read has
        // to find it, whatever the other threads are writing.
        CacheCenter::cacheJsonListMdd(list(R"([{"id":"always","name":"here"}])"));
        for (int i = 0; i < 100; ++i)
            if (!CacheCenter::getMddItem("always")) ++failedReads;
    });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failedReads, 0);
    // Leaving out the reader's own row, 4 threads with 50 records each must give 200.
    EXPECT_EQ(cell("select count(*) from t_mdd where c_id <> ?", "always"),
              std::to_string(kThreads * kPerThread));
}

TEST_F(CatalogTest, ADamagedCatalogIsMadeAnewWithTheUsersGuideListAndTheServiceRowsRefill) {
    launch();
    auto& engine = DBEngine::sharedInstance();
    // "id" names the field that supplies the row's key, and the last argument lists the fields
    // that are also copied into columns.
    ASSERT_TRUE(engine.dbInsertOrUpdateTable(
        "t_book_down", Json::parse(R"([{"id": "7", "title": "北京", "ver": "2"}, {"id": "it's", "title": "x"}])"),
        "id", {"title", "ver"}));
    {
        auto db = open();
        // c_finish is set in its column and does not appear in the JSON text, so a repair that
        // rebuilt rows from c_json alone would lose it.
        ASSERT_TRUE(DBHelper::executeUpdateTable("t_book_down", "7", {{"c_finish", "1"}}, *db));
    }
    CacheCenter::cacheJsonListBook(list(R"([{"id": "7", "data_type": "0", "ver": "2"}])"));
    CacheCenter::cacheJsonListMdd(list(R"([{"id": "10065", "name": "北京"}])"));
    // Garbage where the service's books are: the quick check fails, the guide list still reads.
    orv::test::corruptSqlitePage(DataCenter::mainDatabasePath(), "t_book");

    orv::test::LogCapture log;
    // Making the database again opens the file once more, which is where the damage is noticed and
    // the rows are carried over.
    EXPECT_TRUE(DataCenter::defaultCenter().createDatabase());
    const std::string path = DataCenter::mainDatabasePath();
    // The two rows kept are the guides 7 and it's from t_book_down. Rows of t_book and t_mdd are
    // not part of the count.
    EXPECT_EQ(log.linesWith({path, "damaged", "maindb.sqlite.damaged", "kept 2"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(orv::fileExists(path + ".damaged"));

    EXPECT_EQ(cell("select c_finish from t_book_down where c_id = ?", "7"), "1");
    EXPECT_EQ(cell("select title from t_book_down where c_id = ?", "it's"), "x");
    EXPECT_EQ(CacheCenter::getBookItem("7"), nullptr) << "the service's rows come again from the service";
    // This table was not the one spoiled, yet its row is gone as well: what is carried over
    // depends on whose data it is, not on whether it could still be read.
    EXPECT_EQ(CacheCenter::getMddItem("10065"), nullptr);
    CacheCenter::cacheJsonListBook(list(R"([{"id": "7", "data_type": "0", "ver": "3"}])"));
    ASSERT_TRUE(CacheCenter::getBookItem("7"));
    EXPECT_EQ(CacheCenter::getBookItem("7")->ver(), "3");

    // Sound again: the next launch says nothing.
    log.clear();
    EXPECT_TRUE(DataCenter::defaultCenter().createDatabase());
    EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
}

// A catalog of 5,000 installed guides whose list has one leaf page torn in the middle (its
// cell pointers): the check after the opening finds it, the run goes on and lists a guide it
// downloads, and the next opening keeps every guide that still reads, that one too.
TEST_F(CatalogTest, ADamagedPageOfTheGuideListCostsOnlyItsGuidesAndAGuideListedAfterTheCheckIsKept) {
    launch();
    constexpr int kGuides = 5000;
    {
        auto db = open();
        // One transaction spans the 5,000 writes. Without it each insert would be a transaction of
        // its own, with its own commit to the disk, and the setup would be far slower.
        orv::SqliteTransaction many(*db);
        for (int i = 0; i < kGuides; ++i) {
            const std::string id = std::to_string(1000 + i);
            // The intro of 60 characters is padding that helps the file grow past the 1 MiB
            // asserted below.
            const Json book = {{"id", id}, {"title", "攻略 " + id}, {"ver", "3.2"},
                               {"file", "http://127.0.0.1:1/packages/" + id + ".zip"}, {"intro", std::string(60, 'x')}};
            ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, book.dump(),
                                                             {{"c_finish", "1"}, {"title", "攻略 " + id}, {"ver", "3.2"}}, *db));
        }
        ASSERT_TRUE(many.commit());
    }
    const std::string path = DataCenter::mainDatabasePath();
    // The helper answers with the number of guides on the torn page, from which the expected
    // number of kept rows is worked out later.
    const int lost = orv::test::damageMiddleLeafOf(path, "t_book_down");
    ASSERT_GT(lost, 0);
    ASSERT_GT(orv::fileSize(path).value_or(0), uint64_t{1} << 20) << "checked after its opening";

    orv::test::LogCapture log;
    EXPECT_TRUE(DataCenter::defaultCenter().createDatabase());
    // The check goes on after createDatabase has returned, so the test waits before looking for
    // its result: a file ending in .unsound, which marks the catalog for the next opening.
    orv::waitForSqliteCheckpoints();
    ASSERT_TRUE(orv::fileExists(path + ".unsound")) << orv::test::joinLines(log.lines());
    {
        // The guide downloaded in the run whose check found the damage.
        auto db = open();
        // The seeded identifiers run from 1000 to 5999, so 101 is a new row and not an update of
        // one of them.
        ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", "101", R"({"id": "101", "title": "北京"})",
                                                         {{"c_finish", "1"}, {"title", "北京"}}, *db));
    }

    log.clear();
    EXPECT_TRUE(DataCenter::defaultCenter().createDatabase());
    // The seeded guides plus the one listed later, less those on the torn page: if 20 were lost,
    // 5000 + 1 - 20 = 4981 would be kept. The lower bound of 4980 further down thus allows for at
    // most 21 lost guides.
    const int64_t kept = kGuides + 1 - lost;
    EXPECT_EQ(log.linesWith({path, "maindb.sqlite.damaged", "kept " + std::to_string(kept) + " of the user's rows"}).size(),
              1u)
        << orv::test::joinLines(log.lines());
    EXPECT_GE(kept, 4980);
    EXPECT_EQ(cell("select count(*) from t_book_down where c_id != ?", ""), std::to_string(kept));
    EXPECT_EQ(cell("select c_finish from t_book_down where c_id = ?", "101"), "1");
    // Guide 5999 was written last, well beyond the damage in the middle, so finding it shows that
    // the rescue goes on after the torn page instead of stopping there.
    EXPECT_EQ(cell("select title from t_book_down where c_id = ?", std::to_string(1000 + kGuides - 1)),
              "攻略 " + std::to_string(1000 + kGuides - 1));
    RecordProperty("guides_kept", std::to_string(kept) + " of " + std::to_string(kGuides + 1));
    orv::waitForSqliteCheckpoints();
}

TEST_F(CatalogTest, AFolderInPlaceOfTheCatalogIsSetAsideAndTheCatalogMadeAnew) {
    launch();
    const std::string path = DataCenter::mainDatabasePath();
    // The folder takes the very name of the database file, so no catalog can be opened or made
    // there until it is moved out of the way.
    orv::test::damageStoreFile(path, orv::test::StoreDamage::Folder);
    orv::test::LogCapture log;
    launch();
    EXPECT_TRUE(orv::isDirectory(path + ".damaged"));
    EXPECT_EQ(log.linesWith({path, "a folder in its place"}).size(), 1u) << orv::test::joinLines(log.lines());
    // schema() opens the same path, so five tables here mean that a real database stands where the
    // folder was.
    EXPECT_EQ(schema().size(), 5u);
    CacheCenter::cacheJsonListPoi(list(R"([{"id": "p1"}])"));
    EXPECT_TRUE(CacheCenter::getPoiItem("p1"));
}

TEST_F(CatalogTest, AFailedCatalogWriteIsLoggedWithItsReasonAndReportedOnceUntilAWriteLands) {
    launch();
    {
        auto db = open();
        ASSERT_TRUE(db->exec("drop table t_poi"));  // every write of places now fails
    }
    orv::test::LogCapture log;
    auto& engine = DBEngine::sharedInstance();
    const Json places = Json::parse(R"([{"id": "p1"}, {"id": "p2"}])");
    // Both attempts answer false to their caller, but the second has the same cause as the first
    // and adds no line to the log.
    EXPECT_FALSE(engine.dbInsertOrUpdateTable("t_poi", places, "id", {}));
    EXPECT_FALSE(engine.dbInsertOrUpdateTable("t_poi", places, "id", {}));
    EXPECT_EQ(log.linesWith({"cannot write " + DataCenter::mainDatabasePath(), "no such table: t_poi"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());

    // A write that lands ends the quiet time: the next failure is news again.
    EXPECT_TRUE(engine.dbInsertOrUpdateTable("t_mdd", Json::parse(R"([{"id": "1"}])"), "id", {"name", "type"}));
    EXPECT_FALSE(engine.dbDeleteTable("t_poi", {"p1"}));
    // The log was not cleared in between, so two lines are the first failed write and this failed
    // delete.
    EXPECT_EQ(log.linesWith({"no such table: t_poi"}).size(), 2u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(engine.dbInsertOrUpdateTable("t_poi", Json::array(), "id", {})) << "nothing to write is no failure";
}

TEST_F(CatalogTest, KeptReadStatementsHoldNoLockAndSeeOtherConnectionsWrites) {
    launch();
    Json places = Json::array();
    std::vector<std::string> nine;
    for (int i = 0; i < 9; ++i) {
        nine.push_back("k" + std::to_string(i));
        places.push_back({{"id", nine.back()}, {"name", "old"}});
    }
    CacheCenter::cacheJsonListPoi(KSVJson(places));
    // Reads of one, several (kept statements) and many identifiers (one of their own), found or not.
    const std::vector<std::pair<std::vector<std::string>, size_t>> reads = {
        {{"k0"}, 1}, {{"missing"}, 0}, {{"k1", "k2", "missing"}, 2}, {nine, 9}};
    for (const auto& [ids, found] : reads) {
        auto items = CacheCenter::getListByPoiIds(ids);
        ASSERT_TRUE(items);
        EXPECT_EQ(items->size(), found) << ids.front() << " and " << ids.size() - 1 << " more";
        // A statement left unfinished would keep a shared lock: an exclusive one would wait.
        auto other = orv::SqliteDatabase::open(DataCenter::mainDatabasePath(), nullptr, 0);
        ASSERT_TRUE(other);
        // Taking the exclusive lock and giving it straight back is only a probe, made after each
        // kind of read in turn.
        EXPECT_TRUE(other->exec("BEGIN EXCLUSIVE; COMMIT;")) << ids.front();
    }
    {
        auto other = open();
        // There is no condition, so all nine rows receive the same JSON from outside the store. k1
        // and k2 must therefore read "new" as well, although statements kept from the earlier
        // reads may be used again.
        ASSERT_TRUE(other->exec(R"(update t_poi set c_json = '{"id":"k0","name":"new"}')"));
    }
    EXPECT_EQ(CacheCenter::getPoiItem("k0")->name(), "new");
    EXPECT_EQ(CacheCenter::getListByPoiIds({"k1", "k2"})->front()->name(), "new");
}

TEST_F(CatalogTest, PointReadsFindOnlyObjectRowsAndHoldNoLock) {
    launch();
    CacheCenter::cacheJsonListPoi(list(R"([{"id":"p1","name":"P"}])"));
    CacheCenter::cacheJsonListMdd(list(R"([{"id":"m1","name":"M"}])"));
    {
        auto db = open();
        // Three kinds of rows that are present but give no item: p2 holds JSON that is not an
        // object, p3 holds no text, and the text of p4 breaks off.
        ASSERT_TRUE(db->exec("insert into t_poi(c_id, c_json) values('p2', '[1]'), ('p3', null), ('p4', '{')"));
    }
    // m1 does exist, but among the mdd rows; asking for it here checks that a read stays within
    // its own table.
    const std::vector<std::pair<std::string, const char*>> places = {
        {"p1", "P"}, {"p2", nullptr}, {"p3", nullptr}, {"p4", nullptr}, {"missing", nullptr}, {"m1", nullptr}};
    for (const auto& [id, name] : places) {
        auto poi = CacheCenter::getPoiItem(id);
        EXPECT_EQ(poi != nullptr, name != nullptr) << id;
        if (poi && name) {
            EXPECT_EQ(poi->name(), name);
        }
        // A statement left unfinished would keep a shared lock: an exclusive one would wait.
        auto other = orv::SqliteDatabase::open(DataCenter::mainDatabasePath(), nullptr, 0);
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->exec("BEGIN EXCLUSIVE; COMMIT;")) << id;
    }
    EXPECT_EQ(CacheCenter::getMddItem("m1")->name(), "M");
    EXPECT_FALSE(CacheCenter::getMddItem("p1"));
}

TEST_F(CatalogTest, PointReadsOnSeveralThreadsWhileListsAreWrittenAllFindTheirRows) {
    launch();
    // Written before any reader starts, so a read that fails to find it later cannot be blamed on
    // timing.
    CacheCenter::cacheJsonListPoi(list(R"([{"id":"fixed","name":"here"}])"));
    constexpr int kReaders = 3, kReads = 200, kLists = 20;
    std::atomic<int> failedReads{0};
    std::vector<std::thread> readers;
    // Each thread reads through a connection of its own while the writer's list transactions
    // come and go.
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            for (int i = 0; i < kReads; ++i) {
                auto poi = CacheCenter::getPoiItem(std::string("fixed"));
                if (!poi || poi->name() != "here") ++failedReads;
            }
        });
    for (int l = 0; l < kLists; ++l) {
        Json records = Json::array();
        // Every list rewrites the same 50 identifiers and uses its own number as the name, so the
        // rows keep changing while their count stays the same.
        for (int i = 0; i < 50; ++i) records.push_back({{"id", "w" + std::to_string(i)}, {"name", std::to_string(l)}});
        CacheCenter::cacheJsonListPoi(KSVJson(records));
    }
    for (auto& t : readers) t.join();
    EXPECT_EQ(failedReads, 0);
    // The lists are numbered from 0 and written in order by one thread, so the name left in the
    // end is 19.
    EXPECT_EQ(CacheCenter::getPoiItem(std::string("w49"))->name(), std::to_string(kLists - 1));
}

TEST_F(CatalogTest, AListsRowsAreStoredAsTheirCompactJsonText) {
    launch();
    // A long row before short ones, texts that need escapes, numbers of every kind, nesting and
    // a text that is not UTF-8 (written with replacement characters).
    Json records = Json::array();
    // The row of 3,000 characters comes first on purpose: if text were left over from one row to
    // the next, it would show in the short rows that follow.
    records.push_back({{"id", "long"}, {"name", std::string(3000, 'x')}, {"nested", {{"a", {1, 2, {{"b", nullptr}}}}}}});
    records.push_back({{"id", "short"}});
    records.push_back({{"id", "escapes"}, {"name", "quote \" back \\ line\n tab\t \x01 中文 😀"}});
    // The last number is the largest an unsigned 64-bit integer can hold. It does not fit a signed
    // one, so a conversion on the way would change its digits.
    records.push_back({{"id", "numbers"}, {"f", 0.1}, {"big", 1e300}, {"neg", -7}, {"u", 18446744073709551615ull}});
    // The bytes FF and FE cannot occur in UTF-8, so this text cannot be stored as it stands.
    records.push_back({{"id", "bad"}, {"name", std::string("ok \xFF\xFE end")}});
    records.push_back({{"id", 42}, {"name", "numbered"}});
    CacheCenter::cacheJsonListPoi(KSVJson(records));
    for (const auto& record : records) {
        // A numeric identifier is looked up by its JSON text: 42 was stored under "42".
        const std::string id = record["id"].is_string() ? record["id"].get<std::string>() : record["id"].dump();
        // The expected text comes from encoding each record by itself, so a row written as part of
        // a list must match it character for character.
        EXPECT_EQ(cell("select c_json from t_poi where c_id = ?", id),
                  KSVJsonUtils::stringEncodingJsonObject(record).value_or("<none>")) << id;
    }
    EXPECT_EQ(CacheCenter::getPoiItem("42")->name(), "numbered");
}

TEST_F(CatalogTest, RowsWithDifferentExtraColumnsInOneListEachKeepTheirOwn) {
    launch();
    // A null value leaves its column out of the row's write: rows of one list differ in shape.
    const char* first = R"([{"id":"a","name":"A1","type":"1"},{"id":"b","name":null,"type":"2"},
                            {"id":"c","name":"C1"},{"id":"d"}])";
    // The second list names the rows in reverse order and gives them other columns, so values
    // bound by the previous row's shape would land in the wrong place. b takes the name B2 and
    // keeps type 2, while d takes type 4 and still has no name.
    const char* second = R"([{"id":"d","type":"4"},{"id":"c","name":"C2","type":"3"},
                             {"id":"b","name":"B2"},{"id":"a","type":null}])";
    CacheCenter::cacheJsonListMdd(list(first));
    CacheCenter::cacheJsonListMdd(list(second));
    struct Expected {
        const char* id;
        const char* name;
        const char* type;
    };
    for (const Expected& e : {Expected{"a", "A1", "1"}, Expected{"b", "B2", "2"}, Expected{"c", "C2", "3"},
                              Expected{"d", "<null>", "4"}}) {
        EXPECT_EQ(cell("select name from t_mdd where c_id = ?", e.id), e.name) << e.id;
        EXPECT_EQ(cell("select type from t_mdd where c_id = ?", e.id), e.type) << e.id;
    }
    // Columns and JSON text follow different rules: the null left the type column at 1 and the
    // absent name left A1, but c_json is replaced as a whole and shows only what the second list
    // sent.
    EXPECT_EQ(cell("select c_json from t_mdd where c_id = ?", "a"), R"({"id":"a","type":null})");
}
