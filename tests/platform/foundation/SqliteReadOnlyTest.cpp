// Stores on a disk that cannot be written (the system remounted it read-only after an error):
// each is read as it stands, with the commits its log still holds, and none is changed.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "platform/foundation/StoreHealing.h"
#include "support/ReadOnlyMount.h"
#include "support/StoreDamage.h"

using orv::SqliteDatabase;

namespace {

class ReadOnlyDisk : public ::testing::Test {
protected:
    // Before the test makes its first thread.
    void SetUp() override {
        if (std::string why = orv::test::ReadOnlyMount::enter(); !why.empty()) GTEST_SKIP() << why;
        folder_ = orv::Sandbox::homeDirectory() + "/stores";
        ASSERT_EQ(orv::makeDirectories(folder_), nullptr);
    }

    std::string folder_;
    orv::test::ReadOnlyMount disk_;
};

struct LeftStore {
    const char* name;
    // How an earlier run left it: in a log whose commits were not copied into it yet, in a log
    // copied in and gone (another program's close), in a rollback journal.
    enum class Left { InItsLog, LogGone, Journal } left;
};

constexpr LeftStore kLeftStores[] = {
    {"in-its-log.sqlite", LeftStore::Left::InItsLog},
    {"log-gone.sqlite", LeftStore::Left::LogGone},
    {"journal.sqlite", LeftStore::Left::Journal},
};

constexpr int kRows = 50;

void leave(const std::string& path, LeftStore::Left left) {
    {
        auto db = SqliteDatabase::open(path);
        ASSERT_TRUE(db);
        if (left != LeftStore::Left::Journal) {
            ASSERT_TRUE(db->useWriteAheadLog());
        }
        ASSERT_TRUE(db->exec("create table t(k integer primary key, v text)"));
        for (int i = 0; i < kRows; ++i)
            ASSERT_TRUE(db->exec("insert into t(v) values('row " + std::to_string(i) + "')"));
        if (left == LeftStore::Left::LogGone) {
            ASSERT_EQ(sqlite3_wal_checkpoint_v2(db->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr),
                      SQLITE_OK);
        }
    }
    if (left == LeftStore::Left::LogGone) {
        ASSERT_EQ(orv::removeItem(path + "-wal"), nullptr);
    }
    if (left == LeftStore::Left::InItsLog) {
        ASSERT_GT(orv::fileSize(path + "-wal").value_or(0), 0u) << "the rows are not in the log";
    }
}

// Every store is read with all its rows, by the writers' opening and the readers' alike; its
// writes fail as writes of a read-only store; nothing is made beside it.
TEST_F(ReadOnlyDisk, EveryStoreReadsWithWhatItsLogHoldsAndRefusesWrites) {
    for (const LeftStore& store : kLeftStores) {
        SCOPED_TRACE(store.name);
        leave(folder_ + "/" + store.name, store.left);
        if (HasFatalFailure()) return;
    }
    const auto before = orv::listDirectory(folder_);
    ASSERT_TRUE(before);
    ASSERT_EQ(disk_.mount(folder_), "");
    ASSERT_NE(::access(folder_.c_str(), W_OK), 0) << "the folder is still writable";

    for (const LeftStore& store : kLeftStores) {
        SCOPED_TRACE(store.name);
        const std::string path = folder_ + "/" + store.name;
        orv::ErrorPtr error;
        auto db = SqliteDatabase::open(path, &error);
        ASSERT_TRUE(db) << (error ? error->description() : "");
        EXPECT_TRUE(db->readOnly());
        auto count = db->prepare("select count(*), max(v) from t");
        ASSERT_TRUE(count.step()) << orv::reasonOf(db->lastError());
        EXPECT_EQ(count.integer(0), kRows);
        EXPECT_EQ(count.text(1), "row 9");
        count = orv::SqliteStatement();
        EXPECT_FALSE(db->exec("insert into t(v) values('new')"));
        ASSERT_TRUE(db->lastError());
        EXPECT_EQ(db->lastError()->code, SQLITE_READONLY);
        EXPECT_FALSE(db->useWriteAheadLog());

        auto reader = SqliteDatabase::openReadOnly(path, &error);
        ASSERT_TRUE(reader) << (error ? error->description() : "");
        auto rows = reader->prepare("select count(*) from t");
        ASSERT_TRUE(rows.step()) << orv::reasonOf(reader->lastError());
        EXPECT_EQ(rows.integer(0), kRows);
    }
    // A store that is not there is not made.
    orv::ErrorPtr error;
    EXPECT_FALSE(SqliteDatabase::open(folder_ + "/missing.sqlite", &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(orv::listDirectory(folder_), before);
}

// On a read-only disk a folder where a store's mark goes (a person's files in it) can be
// neither moved nor removed: one line says so and that the store opens as it is, nothing says
// it was removed, and the store reads.
TEST_F(ReadOnlyDisk, AFolderWhereAMarkGoesIsSaidInOneLineAndLeftAsItIs) {
    const std::string path = folder_ + "/notes.sqlite";
    leave(path, LeftStore::Left::InItsLog);
    if (HasFatalFailure()) return;
    const std::string mark = orv::unsoundMarkPathFor(path);
    ASSERT_EQ(orv::makeDirectories(mark + "/sub"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(mark + "/sub/y.txt", "mine"), nullptr);
    ASSERT_EQ(disk_.mount(folder_), "");

    orv::test::LogCapture log;
    orv::SqliteStoreLayout layout;
    layout.tables = {{"t", "create table t(k integer primary key, v text)"}};
    auto db = orv::openSqliteStore(path, layout);
    ASSERT_TRUE(db);
    auto count = db->prepare("select count(*) from t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), kRows);
    EXPECT_EQ(log.linesWith({mark, "no mark of a check of ours (a folder in its place)", "left as it is",
                             "Read-only file system", "opened as it is"})
                  .size(),
              1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({mark}).size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({"removed"}).size(), 0u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(orv::readFile(mark + "/sub/y.txt").value_or(""), "mine");
}

}  // namespace
