// What the guide download list answers from its table, the catalog cache and the key-value
// cache: the need of an update, the daily refresh, the visited list and the list queries.
#include "app/NetStatusManager.h"
#include "guides/book/BookFixture.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/UserDefaults.h"
#include "store/db/CacheDB.h"
#include "support/MainThreadStatements.h"

using namespace orv::store;
using namespace orv::app;
using namespace orv::guides;

using booktest::BookFixture;

namespace {

std::vector<std::string> idsOf(const std::vector<std::shared_ptr<BookItem>>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item->id());
    return ids;
}

}  // namespace

TEST_F(BookFixture, NeedOfUpdateTable) {
    struct Case {
        const char* catalogVer;
        const char* listedVer;
        const char* skip;
        const char* finish;
        bool need;
    };
    const Case cases[] = {
        {"12", "10", "2", "1", false},
        {"13", "10", "2", "1", true},
        {"10", "10", "0", "3", true},  // must be updated, whatever the versions say
        {"", "10", "", "3", true},
        {"11", "10", "", "1", true},   // a missing skip counts 0
        {"", "", "", "1", false},      // missing versions count 0
        {"9", "10", "-2", "1", true},  // signed: -1 > -2
        {"3.9", "3.2", "0", "1", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string id = "n" + std::to_string(n++);
        SCOPED_TRACE(id);
        cacheBook(id, c.catalogVer, c.skip);
        listRow(id, c.listedVer, c.finish);
        EXPECT_EQ(model->bookDownloadNeedUpdate(id), c.need);
        EXPECT_EQ(BookItem::withDictionary<BookItem>(orv::Json{{"id", id}})->needUpdate(), c.need);
    }
    // The list's answers, which read the table once for all guides, agree with each guide's.
    const std::vector<std::string> needing = {"n1", "n2", "n3", "n4", "n6"};
    auto local = idsOf(model->bookDownloadCheckUpdateLocal());
    std::sort(local.begin(), local.end());
    EXPECT_EQ(local, needing);
    auto listed = idsOf(model->booksNeedingUpdate(model->getListDownload()));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, needing);
}

// The list's update check reads the versions of every listed guide beside its catalog records at
// once: it agrees with each guide's own check whichever record the catalog holds (the full one,
// the simple one, both, a broken one), with versions as numbers or texts and a listed copy that
// is no object, and it asks the catalog nothing guide by guide.
TEST_F(BookFixture, TheListsUpdateCheckReadsTheCatalogOnceAndAgreesWithEachGuides) {
    auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
    ASSERT_TRUE(db);
    auto put = [&](const std::string& table, const std::string& id, const std::string& json) {
        auto insert = db->prepare("INSERT OR REPLACE INTO " + table + " (c_id, c_json) VALUES (?, ?)");
        insert.bindText(1, id).bindText(2, json);
        ASSERT_TRUE(insert.execute());
    };
    struct Case {
        const char* listed;  // the list row's c_json
        const char* book;    // the catalog's full record, "" for none
        const char* simple;  // its simple record, "" for none
        bool need;
    };
    const Case cases[] = {
        {R"({"id":"c0","ver":"3"})", "", R"({"ver":"5"})", true},                     // the simple record alone
        {R"({"id":"c1","ver":"4"})", R"({"ver":"4"})", R"({"ver":"6"})", true},         // the simple one is newer
        {R"({"id":"c2","ver":"5"})", R"({"ver":"7","num_skip_version":"3"})", R"({"ver":"6"})", false},  // the full one
        {R"({"id":"c3","ver":10})", R"({"ver":12,"num_skip_version":1})", "", true},   // numbers
        {R"([1])", R"({"ver":"1"})", "", true},                               // no listed copy: version 0
        {R"({"id":"c5","ver":"2"})", R"({"ver":)", R"([])", false},                    // no readable record
        {R"({"id":"c6","ver":" 7 "})", R"({"ver":"9x"})", "", true},                    // texts read as numbers
    };
    std::vector<std::string> needing;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "c" + std::to_string(i);
        put("t_book_down", id, cases[i].listed);
        if (*cases[i].book) put("t_book", id, cases[i].book);
        if (*cases[i].simple) put("t_book_simple", id, cases[i].simple);
        EXPECT_EQ(model->bookDownloadNeedUpdate(id), cases[i].need) << id;
        // A row whose copy is no object is no guide of the list.
        if (cases[i].need && cases[i].listed[0] == '{') needing.push_back(id);
    }
    // Many guides the catalog does not hold: none is looked up there on its own.
    {
        orv::SqliteTransaction many(*db);
        for (int i = 0; i < 300; ++i) {
            const std::string id = "m" + std::to_string(i);
            put("t_book_down", id, R"({"id":")" + id + R"(","ver":"1"})");
        }
        EXPECT_TRUE(many.commit());
    }
    std::vector<std::string> lookups;
    orv::setLogLevel(orv::LogLevel::Debug);
    orv::setLogSink([&](orv::LogLevel, const std::string&, const std::string& line) {
        if (line.find("无攻略数据") != std::string::npos) lookups.push_back(line);
    });
    auto listed = idsOf(model->booksNeedingUpdate(model->getListDownload()));
    auto local = idsOf(model->bookDownloadCheckUpdateLocal());
    orv::setLogSink({});
    orv::setLogLevel(orv::LogLevel::Info);
    EXPECT_TRUE(lookups.empty()) << lookups.size() << " guides looked up one by one";
    std::sort(listed.begin(), listed.end());
    std::sort(local.begin(), local.end());
    EXPECT_EQ(listed, needing);
    EXPECT_EQ(local, needing);
    // By id, as a list screen asks: the same guides in the list's order, and each id's item.
    const auto ids = idsOf(model->getListDownload());
    auto byIds = model->idsNeedingUpdate(ids);
    // The ids with their update check, read together as a screen opens: the same answers.
    const auto together = model->getListDownloadIdsNeedingUpdate();
    EXPECT_EQ(together.ids, ids);
    EXPECT_EQ(together.needingUpdate, byIds);
    std::sort(byIds.begin(), byIds.end());
    EXPECT_EQ(byIds, needing);
    const auto items = model->getBookItems({"c3", "c4", "nowhere", "m7"});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0] ? items[0]->id() : "", "c3");
    EXPECT_FALSE(items[1]);  // its copy is no object
    EXPECT_FALSE(items[2]);
    EXPECT_EQ(items[3] ? items[3]->id() : "", "m7");
    EXPECT_EQ(model->titlesOf({"m7", "nowhere"}), (std::vector<std::string>{"", ""}));
}

TEST_F(BookFixture, OnlineCheckReloadsTheCatalogFirst) {
    // A stale catalog copy says 101 needs an update; the service's current one says it does not.
    cacheBook("101", "9", "0");
    listRow("101", "3.2", "1");
    listRow("102", "2.8", "1");
    ASSERT_EQ(idsOf(model->bookDownloadCheckUpdateLocal()), (std::vector<std::string>{"101"}));
    bool called = false;
    std::vector<std::string> answered = {"?"};
    model->bookDownloadCheckUpdateOnlineCompletion([&](const std::vector<std::shared_ptr<BookItem>>& items) {
        called = true;
        answered = idsOf(items);
    });
    ASSERT_TRUE(spin([&] { return called; }));
    EXPECT_TRUE(answered.empty());
    // Only the guides that seemed to need an update were asked for.
    EXPECT_EQ(service.lastRequest("/nb/orvianta/book.php").param("ids"), "101");
    EXPECT_EQ(CacheCenter::getBookItem("101")->ver(), "3.2");
}

TEST_F(BookFixture, StatusFromRowAndTask) {
    const std::pair<const char*, int32_t> rows[] = {{"1", BookStatusInstalled}, {"2", BookStatusWaiting},
                                                    {"3", BookStatusMustUpdate}, {"4", BookStatusFailed},
                                                    {"9", BookStatusNone}, {"0", BookStatusNone}};
    int n = 0;
    for (const auto& [finish, status] : rows) {
        std::string id = "s" + std::to_string(n++);
        listRow(id, "1", finish);
        EXPECT_EQ(model->bookStatus(id), status) << finish;
        EXPECT_EQ(model->bookDownloadStatus(id), BookDownloadStatusNoTask);
    }
    EXPECT_EQ(model->bookStatus("unlisted"), BookStatusNone);
    EXPECT_EQ(model->bookFinishStatus("unlisted"), 0);
}

TEST_F(BookFixture, DailyRefreshAsksOncePerCalendarDay) {
    orv::TimeZone::setDefaultTimeZone(orv::TimeZone::forSecondsFromGMT(8 * 3600));
    orv::RunLoop::main().setVirtualClock(true);
    // 2026-03-14 23:58:00 in UTC+8.
    orv::Clock::setNow(orv::civil::daysFromCivil(2026, 3, 14) * 86400.0 + 23 * 3600 + 58 * 60 - 8 * 3600);
    const std::string path = "/nb/orvianta/book.php";

    // An empty list asks nothing, but the day counts as done.
    model->refreshAllDownloadListItem();
    settle();
    EXPECT_EQ(service.requestCount(path), 0u);
    orv::UserDefaults::standardUserDefaults().removeObject(kUserBookModelLastUpdateKey);

    listRow("101", "3.2", "1");
    listRow("102", "2.8", "1");
    model->refreshAllDownloadListItem();
    model->refreshAllDownloadListItem();
    settle();
    EXPECT_EQ(service.requestCount(path), 1u);
    EXPECT_EQ(orv::UserDefaults::standardUserDefaults().stringForKey(kUserBookModelLastUpdateKey), "20260314");
    auto asked = service.lastRequest(path);
    EXPECT_EQ(asked.param("type"), "1");
    EXPECT_NE(asked.param("ids").find("101"), std::string::npos);
    EXPECT_NE(asked.param("ids").find("102"), std::string::npos);

    orv::RunLoop::main().advance(3 * 60);  // past midnight
    model->refreshAllDownloadListItem();
    model->refreshAllDownloadListItem();
    settle();
    EXPECT_EQ(service.requestCount(path), 2u);
    EXPECT_EQ(orv::UserDefaults::standardUserDefaults().stringForKey(kUserBookModelLastUpdateKey), "20260315");
    // The reply reloaded the catalog copies.
    EXPECT_NE(CacheCenter::getBookItem("101"), nullptr);
    orv::RunLoop::main().setVirtualClock(false);
    orv::Clock::reset();
}

// The day counts as done only once the reply is in the catalog: a write that fails (a full
// disk; here a catalog that refuses the rows) leaves the day to be asked again.
TEST_F(BookFixture, DailyRefreshMarksTheDayOnlyOnceTheCatalogHoldsTheReply) {
    const std::string path = "/nb/orvianta/book.php";
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    defaults.removeObject(kUserBookModelLastUpdateKey);
    listRow("101", "3.2", "1");
    auto refuse = [](bool on) {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        for (std::string when : {"INSERT", "UPDATE"})
            ASSERT_TRUE(db->exec(on ? "CREATE TRIGGER refuse_" + when + " BEFORE " + when +
                                          " ON t_book BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"
                                    : "DROP TRIGGER refuse_" + when));
    };
    refuse(true);
    model->refreshAllDownloadListItem();
    model->refreshAllDownloadListItem();  // while the first ask is under way: no second one
    settle();
    EXPECT_EQ(service.requestCount(path), 1u);
    EXPECT_EQ(CacheCenter::getBookItem("101"), nullptr);
    EXPECT_EQ(defaults.stringForKey(kUserBookModelLastUpdateKey), std::nullopt);

    refuse(false);  // room again
    model->refreshAllDownloadListItem();
    settle();
    EXPECT_EQ(service.requestCount(path), 2u);
    EXPECT_NE(CacheCenter::getBookItem("101"), nullptr);
    EXPECT_EQ(defaults.stringForKey(kUserBookModelLastUpdateKey),
              orv::DateFormatter("yyyyMMdd").stringFromDate(orv::Clock::now()));
    model->refreshAllDownloadListItem();
    settle();
    EXPECT_EQ(service.requestCount(path), 2u);
}

// The launch's daily refresh and its guide count read the list on a worker: the main thread
// runs no statement on the list until the ids are back, and then asks for every listed guide.
TEST_F(BookFixture, TheDailyRefreshAndTheGuideCountReadTheListOffTheMainThread) {
    constexpr int kGuides = 120;
    orv::UserDefaults::standardUserDefaults().removeObject(kUserBookModelLastUpdateKey);
    {
        auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
        ASSERT_TRUE(db);
        orv::SqliteTransaction many(*db);
        for (int i = 0; i < kGuides; ++i) {
            const std::string id = std::to_string(5000 + i);
            ASSERT_TRUE(DBHelper::executeInsertOrUpdateTable("t_book_down", id, orv::Json{{"id", id}}.dump(), {{"c_finish", "1"}}, *db));
        }
        ASSERT_TRUE(many.commit());
    }
    // Every reader opened anew from here, the main thread's too.
    orv::test::MainThreadStatements statements;
    ASSERT_TRUE(DataCenter::defaultCenter().createDatabase());

    model->refreshAllDownloadListItem();
    int64_t counted = -1;
    model->countListDownloadThen([&](int64_t count) { counted = count; });
    EXPECT_EQ(orv::test::MainThreadStatements::holding("FROM t_book_down"), std::vector<std::string>{});
    settle();
    ASSERT_TRUE(spin([&] { return counted >= 0; }));
    EXPECT_EQ(counted, kGuides);
    EXPECT_EQ(orv::test::MainThreadStatements::holding("FROM t_book_down"), std::vector<std::string>{});
    const std::string path = "/nb/orvianta/book.php";
    ASSERT_EQ(service.requestCount(path), 1u);
    const std::string asked = service.lastRequest(path).param("ids");
    for (int i : {0, kGuides / 2, kGuides - 1})
        EXPECT_NE(asked.find(std::to_string(5000 + i)), std::string::npos) << i;
}

TEST_F(BookFixture, VisitedListKeepsTheTenNewest) {
    EXPECT_FALSE(model->getListVisited().has_value());
    model->visitBookId("");
    EXPECT_FALSE(CacheDB::valueArrayForKey(kListBookIdVisitedKey).has_value());

    for (const char* id : {"101", "x9", "103"}) model->visitBookId(id);
    model->visitBookId("101");  // third in the list: to the front
    EXPECT_EQ(*CacheDB::valueArrayForKey(kListBookIdVisitedKey), (orv::Json{"101", "103", "x9"}));

    // Only guides the catalog cache holds come back, in list order.
    loadCatalog({"101", "103"});
    EXPECT_EQ(idsOf(*model->getListVisited()), (std::vector<std::string>{"101", "103"}));

    for (int i = 1; i <= 11; ++i) model->visitBookId("v" + std::to_string(i));
    auto visited = *CacheDB::valueArrayForKey(kListBookIdVisitedKey);
    ASSERT_EQ(visited.size(), 10u);
    EXPECT_EQ(visited.front(), "v11");
    EXPECT_EQ(visited.back(), "v2");  // the eleventh pushed out the oldest
}

TEST_F(BookFixture, ListQueriesNewestFirstAndByKeyword) {
    listRow("k1", "1", "1");
    listRow("k2", "1", "1");
    // Rows made in the same second: set their creation times apart.
    auto db = orv::SqliteDatabase::open(DataCenter::mainDatabasePath());
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2020-01-01 00:00:00' where c_id = 'k1'"));
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2021-01-01 00:00:00', "
                         "c_json = '{\"id\":\"k2\"}' where c_id = 'k2'"));
    ASSERT_TRUE(db->exec("insert into t_book_down(c_id, c_json, c_finish) values ('k3', '[1]', '1')"));
    EXPECT_EQ(idsOf(model->getListDownload()), (std::vector<std::string>{"k2", "k1"}));
    EXPECT_EQ(model->bookDownloadCountTotal(), 3);
    // "书k1" holds the keyword; k2 has no title and always matches.
    EXPECT_EQ(idsOf(model->getListDownloadByKeyword("k1")), (std::vector<std::string>{"k2", "k1"}));
    EXPECT_EQ(idsOf(model->getListDownloadByKeyword("K1")), (std::vector<std::string>{"k2"}));
    EXPECT_EQ(idsOf(model->getListDownloadByKeyword("")).size(), 2u);
    EXPECT_EQ(model->getBookItem(""), nullptr);
    EXPECT_EQ(model->getBookItem("nope"), nullptr);

    // Rows of one second: the later written comes first.
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2021-01-01 00:00:00'"));
    listRow("k4", "1", "1");
    listRow("k5", "1", "1");
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2022-01-01 00:00:00' where c_id in ('k4', 'k5')"));
    EXPECT_EQ(idsOf(model->getListDownload()), (std::vector<std::string>{"k5", "k4", "k2", "k1"}));

    // What the launch, the life-cycle checks and the screens read instead of the items: the
    // same guides, counted and in the same order; the rows' ids from their columns alone hold
    // the row whose record is no object (k3) in its place.
    const std::vector<std::string> listed{"k5", "k4", "k2", "k1"};
    EXPECT_EQ(model->countListDownload(), 4);
    EXPECT_EQ(model->getListDownloadIds(), listed);
    EXPECT_EQ(model->getListDownloadIdsNeedingUpdate().ids, listed);
    EXPECT_EQ(model->getListDownloadRowIds(), (std::vector<std::string>{"k5", "k4", "k3", "k2", "k1"}));
    // Creation times out of the order of the rows (a clock put back), and some that are no text,
    // which SQLite orders by their types: SQLite's order each time.
    auto sqliteOrder = [&] {
        std::vector<std::string> ids;
        auto rows = db->prepare("SELECT c_id FROM t_book_down ORDER BY c_ctime DESC, rowid DESC");
        while (rows.step()) ids.push_back(rows.text(0).value_or(""));
        return ids;
    };
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2019-06-01 00:00:00' where c_id = 'k5'"));
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = '2023-06-01 00:00:00' where c_id = 'k1'"));
    EXPECT_EQ(model->getListDownloadRowIds(), sqliteOrder());
    EXPECT_EQ(model->getListDownloadRowIds().front(), "k1");
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = 5 where c_id = 'k4'"));
    ASSERT_TRUE(db->exec("update t_book_down set c_ctime = NULL where c_id = 'k2'"));
    EXPECT_EQ(model->getListDownloadRowIds(), sqliteOrder());
    EXPECT_EQ(model->getListDownloadRowIds().back(), "k2");
}

TEST_F(BookFixture, PolicyAndNetworkReaction) {
    EXPECT_EQ(model->bookDownloadPolicy(), 2);
    model->setBookDownloadPolicy(0);
    EXPECT_EQ(model->bookDownloadPolicy(), 0);

    loadCatalog();
    packages->files().stall(100);
    ASSERT_TRUE(model->bookDownloadAdd("101"));
    ASSERT_TRUE(waitStatus("101", BookStatusDownloading));
    model->startListenNetWorkAndAutoRun();
    auto watcher = Reachability::reachabilityWithHostName("127.0.0.1");
    watcher->startNotifier();
    Reachability::setDeviceNetworkStatus(NotReachable);
    EXPECT_TRUE(waitStatus("101", BookStatusPaused));
    Reachability::setDeviceNetworkStatus(ReachableViaWWAN);
    settle();
    EXPECT_EQ(model->bookStatus("101"), BookStatusPaused);
    Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
    EXPECT_TRUE(waitStatus("101", BookStatusDownloading));
    model->stopListenNetWorkAndAutoRun();
    Reachability::setDeviceNetworkStatus(NotReachable);
    settle();
    EXPECT_EQ(model->bookStatus("101"), BookStatusDownloading);
    watcher->stopNotifier();
    Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
}
