/*
 * Runs the SQLite wrapper against real database files under the sandbox's home, checking values,
 * errors, transactions, locks and statement reuse. Most tests begin with openFresh, which makes
 * table t in a file named after the running test; a second connection reaches the same file by
 * asking dbPath for "t.sqlite" again. Statements go through bind, then step or execute, then reset
 * before the next use. Failures come back as return values, with the reason in the connection's
 * lastError, so the tests check both.
 */
#include "platform/foundation/Sqlite.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "support/WaitBound.h"

using orv::SqliteDatabase;
using orv::SqliteStatement;
using orv::SqliteTransaction;

namespace {

// Must be called while a test runs, as current_test_info() is null outside one. In
// TransactionRollsBackUnlessCommitted, "t.sqlite" becomes
// "TransactionRollsBackUnlessCommitted-t.sqlite" in the home directory.
std::string dbPath(const std::string& name) {
    // One file per test case, so that a run of the whole binary in one process works too.
    return orv::Sandbox::homeDirectory() + "/" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
}

std::unique_ptr<SqliteDatabase> openFresh() {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    auto db = SqliteDatabase::open(dbPath("t.sqlite"));
    EXPECT_TRUE(db);
    // There is no "if not exists" here, so a file left in the same home by an earlier run of the
    // test fails this expectation instead of lending its old rows.
    EXPECT_TRUE(db->exec("create table t(k text primary key, i integer, r real, b blob)"));
    return db;
}

}  // namespace

TEST(SqliteTest, BoundValuesOfEveryKindRoundTripAndRowsReadByName) {
    auto db = openFresh();
    const std::string nasty = "it's; DROP TABLE t; --\xE4\xB8\xAD";
    // The length is given because the first byte is NUL: built from the pointer alone, the string
    // would be empty.
    const std::string bytes("\x00\x01\xFF", 3);
    auto ins = db->prepare("insert into t(k,i,r,b) values(?,?,?,?)");
    ASSERT_TRUE(ins.valid());
    // Parameters count from 1 and columns from 0, so the blob bound at 4 is read back with
    // blob(3). The integer does not fit in 32 bits, so a narrowing on the way in or out would
    // show.
    ins.bindText(1, nasty).bindInt(2, -9000000000LL).bindReal(3, 2.5).bindBlob(4, bytes);
    EXPECT_TRUE(ins.execute());
    // SQLite refuses new bindings on a statement that has stepped and was not reset. All four
    // parameters are then set again, so nothing here rests on what reset does with old values.
    ins.reset();
    ins.bindText(1, "n").bindNull(2).bindNull(3).bindNull(4);
    EXPECT_TRUE(ins.execute());

    auto sel = db->prepare("select k, i, r, b from t where k = ?");
    sel.bindText(1, nasty);
    ASSERT_TRUE(sel.step());
    EXPECT_EQ(sel.text("k"), nasty);
    EXPECT_EQ(sel.integer("i"), -9000000000LL);
    EXPECT_DOUBLE_EQ(sel.real("r"), 2.5);
    EXPECT_EQ(sel.blob(3), bytes);
    EXPECT_EQ(sel.columnIndex("missing"), -1);
    EXPECT_EQ(sel.text("missing"), std::nullopt);
    // step() answers false both at the end of the rows and on an error; failed() tells the two
    // apart.
    EXPECT_FALSE(sel.step());
    EXPECT_FALSE(sel.failed());

    auto n = db->prepare("select * from t where k = 'n'");
    ASSERT_TRUE(n.step());
    EXPECT_TRUE(n.isNull(1));
    EXPECT_EQ(n.text(1), std::nullopt);
    orv::Json row = n.rowDictionary();
    EXPECT_EQ(row.dump(), R"({"k":"n","i":null,"r":null,"b":null})");
    EXPECT_TRUE(db->tableIsExist("t"));
    // Pasted unescaped into a quoted SQL literal, this name would make the condition true for any
    // table; it has to be compared as a plain value.
    EXPECT_FALSE(db->tableIsExist("t' or '1'='1"));
}

TEST(SqliteTest, ErrorsAreValuesAndInvalidStatementsAreHarmless) {
    auto db = openFresh();
    auto bad = db->prepare("selec nonsense");
    EXPECT_FALSE(bad.valid());
    ASSERT_TRUE(db->lastError());
    EXPECT_EQ(db->lastError()->domain, orv::kSqliteErrorDomain);
    EXPECT_FALSE(db->lastError()->infoString("message").empty());
    // A statement that did not compile can still be used: the step answers false and the integer
    // read gives 0.
    bad.bindText(1, "x");
    EXPECT_FALSE(bad.step());
    EXPECT_EQ(bad.integer(0), 0);

    auto dup = db->prepare("insert into t(k) values('a')");
    EXPECT_TRUE(dup.execute());
    // The same insert runs a second time with its literal key 'a', which the primary key now
    // refuses.
    dup.reset();
    EXPECT_FALSE(dup.execute());
    EXPECT_TRUE(dup.failed());
    ASSERT_TRUE(db->lastError());
    EXPECT_EQ(db->lastError()->code, 19);  // constraint

    EXPECT_FALSE(db->exec("insert into nowhere values(1)"));
    EXPECT_TRUE(db->lastError());
    // A call that succeeds clears the error of the one before, so lastError() has to be read
    // before the connection is used again.
    EXPECT_TRUE(db->exec("select 1"));
    EXPECT_FALSE(db->lastError());

    orv::ErrorPtr error;
    // Opening makes the database file but not the folders above it.
    EXPECT_FALSE(SqliteDatabase::open(dbPath("no/such/folder/x.sqlite"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, orv::kSqliteErrorDomain);
}

// A link in a database file's place is never opened, for writing or reading, so nothing reaches
// the file it names; links in the folders above the file are followed as any path's are.
TEST(SqliteTest, ALinkInTheFilesPlaceIsRefusedAndLinkedFoldersAreFollowed) {
    // The returned connection is a temporary and closes at the end of this statement, so the bytes
    // read below are those of a closed database.
    openFresh();  // the target: a database with a table
    const std::string target = dbPath("t.sqlite");
    const auto bytes = orv::readFile(target);
    ASSERT_TRUE(bytes);
    const std::string link = dbPath("link.sqlite");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    orv::ErrorPtr error;
    EXPECT_FALSE(SqliteDatabase::open(link, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->infoString("message"), "a link in its place");
    EXPECT_FALSE(SqliteDatabase::openReadOnly(link));
    EXPECT_EQ(orv::readFile(target), bytes);

    const std::string folder = dbPath("folder");
    ASSERT_EQ(orv::makeDirectories(folder), nullptr);
    const std::string linkedFolder = dbPath("linked-folder");
    ASSERT_EQ(::symlink(folder.c_str(), linkedFolder.c_str()), 0);
    {
        auto db = SqliteDatabase::open(linkedFolder + "/x.sqlite", &error);
        ASSERT_TRUE(db) << (error ? error->description() : "");
        EXPECT_TRUE(db->exec("create table x(k text)"));
    }
    // Read back through the real folder's name, which shows that the open through the link made
    // its file there.
    auto reread = SqliteDatabase::openReadOnly(folder + "/x.sqlite");
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->tableIsExist("x"));
}

TEST(SqliteTest, TransactionRollsBackUnlessCommitted) {
    auto db = openFresh();
    {
        // Left without a commit: the destructor at the closing brace rolls the insert back.
        SqliteTransaction tx(*db);
        ASSERT_TRUE(tx.active());
        EXPECT_TRUE(db->exec("insert into t(k) values('gone')"));
    }
    {
        SqliteTransaction tx(*db);
        EXPECT_TRUE(db->exec("insert into t(k) values('kept')"));
        EXPECT_TRUE(tx.commit());
    }
    // The count alone would also be 1 if the wrong row had survived; max(k) shows which one did.
    auto count = db->prepare("select count(*), max(k) from t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 1);
    EXPECT_EQ(count.text(1), "kept");
}

TEST(SqliteTest, BusyTimeoutLetsAReaderWaitForAWriter) {
    auto writer = openFresh();
    // The bound only ends a hang: the writer commits as soon as its thread runs.
    auto reader = SqliteDatabase::open(dbPath("t.sqlite"), nullptr, static_cast<int>(orv::test::kWaitBound * 1000));
    ASSERT_TRUE(reader);
    auto quick = SqliteDatabase::open(dbPath("t.sqlite"), nullptr, 0);
    ASSERT_TRUE(quick);

    // Held by pointer so that the commit can run on another thread while this one is blocked in
    // the reader's insert. The write lock is taken by the inserts below and kept until that
    // commit.
    auto tx = std::make_unique<SqliteTransaction>(*writer);
    EXPECT_TRUE(writer->exec("insert into t(k) values('w')"));
    EXPECT_TRUE(writer->exec("create table lockit(x)"));
    // A connection without a timeout fails at once against the write lock...
    EXPECT_FALSE(quick->exec("insert into t(k) values('q')"));
    ASSERT_TRUE(quick->lastError());
    EXPECT_EQ(quick->lastError()->code, 5);  // busy
    // ...while a connection with one waits until the writer commits on another thread.
    std::thread committer([&] {
        // This only makes it likelier that the reader is already waiting. If the commit lands
        // first, the insert finds no lock and the test still passes.
        std::this_thread::yield();
        EXPECT_TRUE(tx->commit());
    });
    EXPECT_TRUE(reader->exec("insert into t(k) values('r')"));
    // The thread uses tx by reference, so it has to end before tx goes out of scope.
    committer.join();
    EXPECT_TRUE(reader->tableAndColNameIsExist("t", "r real"));
    EXPECT_FALSE(reader->tableAndColNameIsExist("t", "zzz"));
}

// Texts bound without a copy are read when the statement steps: a buffer reused for the next
// row after that leaves the rows written before as they were.
TEST(SqliteTest, TextsBoundWithoutACopyAreWrittenAsTheyWereAtTheStep) {
    auto db = openFresh();
    auto* ins = db->prepareCached("insert into t(k, b) values(?, ?)");
    ASSERT_TRUE(ins);
    // The cases where a length or a pointer goes wrong: an empty text, a NUL in the middle, bytes
    // outside ASCII, and a text far too long for a string's inline storage.
    const std::vector<std::string> keys = {"plain", "", std::string("a\0b", 3),
                                           "it's \xE4\xB8\xAD", std::string(100000, 'x')};
    std::string buffer;
    for (const auto& key : keys) {
        buffer = key;  // the same storage each row, overwritten once the row is in
        ins->reset();
        ins->bindTextNoCopy(1, buffer).bindTextNoCopy(2, buffer);
        EXPECT_TRUE(ins->execute()) << key.size();
        // Same length, so the storage stays where it is and only its bytes change: a read later
        // than the step would find '#' characters in the row.
        buffer.assign(buffer.size(), '#');
    }
    auto sel = db->prepare("select k, typeof(b) from t where k = ?");
    for (const auto& key : keys) {
        sel.reset();
        sel.bindTextNoCopy(1, key);
        ASSERT_TRUE(sel.step()) << key.size();
        EXPECT_EQ(sel.text(0), key);
        EXPECT_EQ(sel.text(1), "text");  // an empty text is not NULL
    }
}

TEST(SqliteTest, CachedStatementsComeBackResetWithBindingsCleared) {
    auto db = openFresh();
    auto* ins = db->prepareCached("insert into t(k, i) values(?, ?)");
    ASSERT_TRUE(ins);
    ins->bindText(1, "a").bindInt(2, 1);
    EXPECT_TRUE(ins->execute());
    // The same SQL gives the same statement object, reset. A pointer kept from an earlier call
    // therefore loses its position and bindings when anyone asks for that SQL again.
    auto* again = db->prepareCached("insert into t(k, i) values(?, ?)");
    EXPECT_EQ(again, ins);
    again->bindText(1, "b");  // i left unbound: NULL, not the previous 1
    EXPECT_TRUE(again->execute());
    auto sel = db->prepare("select i from t where k = 'b'");
    ASSERT_TRUE(sel.step());
    EXPECT_TRUE(sel.isNull(0));
    // Unlike prepare, which returns an invalid statement, this gives null, so callers must check
    // the pointer.
    EXPECT_EQ(db->prepareCached("not sql"), nullptr);
}

TEST(SqliteTest, TextViewsGiveTheSameValuesAsTextsOnAConnectionWithoutItsOwnLock) {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    auto db = SqliteDatabase::open(dbPath("t.sqlite"), nullptr, orv::kSqliteDefaultBusyTimeoutMs,
                                   orv::SqliteThreading::OneThreadAtATime);
    ASSERT_TRUE(db);
    // Column v has no declared type, so SQLite stores values as they come: -12.5 stays a number
    // and becomes text only when read.
    ASSERT_TRUE(db->exec("create table t(k text primary key, v)"));
    // Six bytes: a, NUL, b and a character of three bytes.
    const std::string withNul("a\0b\xE4\xB8\xAD", 6);
    auto ins = db->prepare("insert into t(k, v) values(?, ?)");
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
        {"text", withNul}, {"empty", ""}, {"null", std::nullopt}};
    for (const auto& [key, value] : rows) {
        ins.reset();
        ins.bindText(1, key).bindOptionalText(2, value);
        EXPECT_TRUE(ins.execute()) << key;
    }
    ASSERT_TRUE(db->exec("insert into t(k, v) values('number', -12.5)"));
    auto sel = db->prepare("select k, v from t order by rowid");
    std::vector<std::optional<std::string>> viewed;
    while (sel.step()) {
        auto view = sel.textView(1);
        EXPECT_EQ(view.has_value(), sel.text(1).has_value());
        // Copied at once, because SQLite's column text lasts only until the next step or reset of
        // the statement.
        viewed.push_back(view ? std::optional<std::string>(std::string(*view)) : std::nullopt);
    }
    const std::vector<std::optional<std::string>> expected = {withNul, "", std::nullopt, "-12.5"};
    EXPECT_EQ(viewed, expected);
    // A column index out of range reads as no value.
    EXPECT_EQ(sel.textView(-1), std::nullopt);
}

TEST(SqliteTest, SlottedStatementsAreTheCachedOnesAndComeBackReadyAfterAnyUse) {
    auto db = openFresh();
    ASSERT_TRUE(db->exec("insert into t(k, i) values('a', 1), ('b', 2), ('c', 3)"));
    static const orv::SqliteStatementSlot bySlot("select i from t where k >= ? order by k");
    static const orv::SqliteStatementSlot broken("select nothing from nowhere");
    auto* s = db->prepareCached(bySlot);
    ASSERT_TRUE(s);
    // Slot and text lead to one cache entry, so a caller using the SQL text shares the statement
    // with those using the slot.
    EXPECT_EQ(s, db->prepareCached(bySlot.sql()));
    EXPECT_EQ(db->prepareCached(broken), nullptr);
    // Left after its first row, then after a failed step: the next use starts from the top.
    s->bindText(1, "a");
    ASSERT_TRUE(s->step());
    // The select still stands on row 'a'. Asking again rewinds it, so binding 'b' is allowed and
    // the first row then gives 2.
    EXPECT_EQ(db->prepareCached(bySlot), s);
    s->bindText(1, "b");
    ASSERT_TRUE(s->step());
    EXPECT_EQ(s->integer(0), 2);
    s->reset();
    s->bindInt(2, 1);  // no such parameter: the statement fails
    EXPECT_TRUE(s->failed());
    // Asking again also clears the failure: with 'c' bound, the only row left is the one with 3.
    auto* again = db->prepareCached(bySlot);
    again->bindText(1, "c");
    ASSERT_TRUE(again->step());
    EXPECT_EQ(again->integer(0), 3);
    again->reset();
    // Another connection keeps a statement of its own for the same slot.
    auto other = SqliteDatabase::open(dbPath("t.sqlite"));
    ASSERT_TRUE(other);
    // The slot is static and shared, but the statement belongs to the connection that prepared it.
    EXPECT_NE(other->prepareCached(bySlot), s);
}

TEST(SqliteTest, TableAndColumnChecksUseTheCreateStatementText) {
    auto db = openFresh();
    // The column is given as name and type together, written as in openFresh's create statement; a
    // change of wording there must be followed here and in the busy test.
    EXPECT_TRUE(db->tableAndColNameIsExist("t", "i integer"));
    EXPECT_FALSE(db->tableAndColNameIsExist("missing", "k"));
    EXPECT_FALSE(db->tableIsExist("missing"));
}
