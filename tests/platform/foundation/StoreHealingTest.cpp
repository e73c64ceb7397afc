// Stores that heal: damaged files set aside and made anew with the user's rows that still
// read, and failed writes logged with their reason, once per store and reason.
#include "platform/foundation/StoreHealing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Sqlite.h"
#include "support/ChildCase.h"
#include "support/FileOperationKill.h"
#include "support/LoopTest.h"
#include "support/SmallDisk.h"
#include "support/SqliteSyncCount.h"
#include "support/StoreDamage.h"

using orv::StoreFileState;

// File operations are counted, and a process killed at one, in this program's child cases.
ORV_FILE_OPERATION_KILL_DEFINITIONS
using orv::test::StoreDamage;

namespace {

std::string homePath(const std::string& name) {
    EXPECT_EQ(orv::Sandbox::prepare(), nullptr);
    return orv::joinPath(orv::Sandbox::homeDirectory(), name);
}

// ---- property-list stores ------------------------------------------------------------------

class PropertyListStoreDamage : public ::testing::TestWithParam<StoreDamage> {};

TEST_P(PropertyListStoreDamage, IsSetAsideLoggedOnceAndReadsAsANewStore) {
    const std::string path = homePath("list.plist");
    ASSERT_EQ(orv::PropertyList::writeJsonFile(path, orv::Json::array({"a", "b", "c", "d"})), nullptr);
    orv::test::damageStoreFile(path, GetParam());
    const bool folder = GetParam() == StoreDamage::Folder;
    const auto damagedBytes = folder ? std::nullopt : orv::readFile(path);

    orv::test::LogCapture log;
    orv::Json value = orv::Json::array({"untouched"});
    orv::ErrorPtr why;
    EXPECT_EQ(orv::readPropertyListStore(path, /*wantArray=*/true, value, &why), StoreFileState::SetAside);
    EXPECT_NE(why, nullptr);
    EXPECT_EQ(value, orv::Json::array({"untouched"})) << "nothing of the damaged bytes is kept";
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({path, "damaged", "list.plist.damaged"}).size(), 1u) << orv::test::joinLines(log.lines());

    EXPECT_FALSE(orv::fileExists(path));
    if (folder) EXPECT_TRUE(orv::isDirectory(path + ".damaged"));
    else EXPECT_EQ(orv::readFile(path + ".damaged"), damagedBytes);

    // The next save writes a sound store, read back at the next start without a word.
    ASSERT_EQ(orv::PropertyList::writeJsonFile(path, orv::Json::array({"new"})), nullptr);
    log.clear();
    EXPECT_EQ(orv::readPropertyListStore(path, true, value), StoreFileState::Read);
    EXPECT_EQ(value, orv::Json::array({"new"}));
    EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, PropertyListStoreDamage, ::testing::ValuesIn(orv::test::kStoreDamages),
                         [](const auto& info) { return orv::test::damageName(info.param); });

// What stands in a store's place, as its damage line says it, links followed or not, by path
// and by an open descriptor.
TEST(StoreHealing, WhatStandsInAStoresPlaceIsNamedWithoutOpeningIt) {
    const std::string folder = homePath("kinds");
    ASSERT_EQ(orv::makeDirectories(folder), nullptr);
    const std::string file = folder + "/file";
    ASSERT_EQ(orv::writeFileAtomically(file, "bytes"), nullptr);
    ASSERT_EQ(::symlink(file.c_str(), (folder + "/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((folder + "/pipe").c_str(), (folder + "/link-to-pipe").c_str()), 0);
    const std::string linked = folder + "/linked";
    ASSERT_EQ(orv::writeFileAtomically(linked, "bytes"), nullptr);
    ASSERT_EQ(::link(linked.c_str(), (folder + "/hard-link").c_str()), 0);
    const struct {
        std::string path;
        const char* followed;
        const char* itself;
    } kinds[] = {
        {file, "", ""},
        {folder + "/none", "", ""},
        {folder + "/link", "", "a link in its place"},
        {folder, "a folder in its place", "a folder in its place"},
        {folder + "/pipe", "a named pipe in its place", "a named pipe in its place"},
        {folder + "/link-to-pipe", "a named pipe in its place", "a link in its place"},
        {"/dev/null", "a device in its place", "a device in its place"},
        // A file with two names: either of them is a hard link.
        {linked, "a hard link in its place", "a hard link in its place"},
        {folder + "/hard-link", "a hard link in its place", "a hard link in its place"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.path);
        EXPECT_EQ(orv::otherThanARegularFile(kind.path), kind.followed);
        EXPECT_EQ(orv::otherThanARegularFile(kind.path, false), kind.itself);
    }
    for (const std::string& path : {file, folder, std::string("/dev/null"), linked}) {
        SCOPED_TRACE(path);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(orv::otherThanARegularFile(fd), orv::otherThanARegularFile(path));
        ::close(fd);
    }
}

// A store read whole is read up to its bound and no further: one larger is damage, set aside
// unread in one line (a sparse file of ten times the bound costs nothing to make or to refuse).
TEST(StoreHealing, AStoreLargerThanItsBoundIsSetAsideUnread) {
    const std::string path = homePath("bounded.plist");
    ASSERT_EQ(orv::PropertyList::writeJsonFile(path, orv::Json::array({"a"})), nullptr);
    const uint64_t size = orv::fileSize(path).value_or(0);
    orv::Json value;
    EXPECT_EQ(orv::readPropertyListStore(path, true, value, nullptr, size), StoreFileState::Read);
    EXPECT_EQ(value, orv::Json::array({"a"}));

    for (uint64_t bytes : {size + 1, 10 * orv::kMaxStoreFileBytes}) {
        SCOPED_TRACE(bytes);
        ASSERT_EQ(orv::PropertyList::writeJsonFile(path, orv::Json::array({"a"})), nullptr);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
        orv::test::LogCapture log;
        bool accepted = false;
        EXPECT_EQ(orv::readStoreFile(path,
                                     [&](const std::string&) -> orv::ErrorPtr {
                                         accepted = true;
                                         return nullptr;
                                     },
                                     nullptr, orv::DeniedStoreFile::SetAside,
                                     bytes == size + 1 ? size : orv::kMaxStoreFileBytes),
                  StoreFileState::SetAside);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(log.linesWith({path, "is damaged (larger than it may be", "set aside"}).size(), 1u)
            << orv::test::joinLines(log.lines());
        EXPECT_EQ(orv::fileSize(path + ".damaged").value_or(0), bytes);
    }
    ASSERT_EQ(orv::removeItem(path + ".damaged"), nullptr);
}

TEST(StoreHealing, AStoreOfTheWrongShapeIsDamageAndAMissingOneIsNew) {
    const std::string path = homePath("flags.plist");
    orv::Json value;
    orv::test::LogCapture log;
    EXPECT_EQ(orv::readPropertyListStore(path, /*wantArray=*/false, value), StoreFileState::Missing);
    EXPECT_TRUE(log.lines().empty());

    ASSERT_EQ(orv::PropertyList::writeJsonFile(path, orv::Json::array({1})), nullptr);
    EXPECT_EQ(orv::readPropertyListStore(path, false, value), StoreFileState::SetAside);
    EXPECT_EQ(log.linesWith({path, "no dictionary"}).size(), 1u) << orv::test::joinLines(log.lines());
}

TEST(StoreHealing, AnEmptyFileNeverReplacesAnOlderSetAsideCopy) {
    // A full disk leaves the store made anew empty; the older copy still holds the user's rows.
    const std::string path = homePath("store.sqlite");
    ASSERT_EQ(orv::writeFileAtomically(path + ".damaged", "older"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(path, ""), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(path + "-journal", "stale"), nullptr);
    EXPECT_EQ(orv::moveDamagedStoreAside(path), nullptr);
    EXPECT_EQ(orv::readFile(path + ".damaged"), "older");
    EXPECT_FALSE(orv::fileExists(path));
    EXPECT_FALSE(orv::fileExists(path + "-journal")) << "a journal must never meet the store made anew";

    // A damaged file with bytes replaces the older copy, and takes its journal along.
    ASSERT_EQ(orv::writeFileAtomically(path, "newer"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(path + "-journal", "its journal"), nullptr);
    EXPECT_EQ(orv::moveDamagedStoreAside(path), nullptr);
    EXPECT_EQ(orv::readFile(path + ".damaged"), "newer");
    EXPECT_EQ(orv::readFile(path + ".damaged-journal"), "its journal");
    EXPECT_FALSE(orv::fileExists(path + "-journal"));
}

// ---- writes --------------------------------------------------------------------------------

TEST(StoreHealing, AFailedWriteIsLoggedWithItsReasonOncePerStoreUntilAWriteLands) {
    orv::test::LogCapture log;
    auto full = orv::makeError(orv::kFileErrorDomain, 28, orv::Json{{"message", "No space left on device"}});
    auto other = orv::makeError(orv::kFileErrorDomain, 5, orv::Json{{"message", "Input/output error"}});
    EXPECT_EQ(orv::storeWriteFailed("/h/a.sqlite", full), full);
    orv::storeWriteFailed("/h/a.sqlite", full);
    orv::storeWriteFailed("/h/b.plist", full);
    EXPECT_EQ(log.lines().size(), 2u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({"cannot write /h/a.sqlite", "No space left on device"}).size(), 1u);

    orv::storeWriteFailed("/h/a.sqlite", other);  // one cause often fails with several reasons
    EXPECT_EQ(log.linesWith({"/h/a.sqlite"}).size(), 1u) << orv::test::joinLines(log.lines());
    orv::storeWritten("/h/a.sqlite");
    orv::storeWriteFailed("/h/a.sqlite", other);  // a failure after a success is news
    EXPECT_EQ(log.linesWith({"/h/a.sqlite", "Input/output error"}).size(), 1u) << orv::test::joinLines(log.lines());

    auto unknown = orv::storeWriteFailed("/h/c", nullptr);
    ASSERT_NE(unknown, nullptr) << "a failure is never reported as success";
    EXPECT_EQ(log.linesWith({"/h/c", "unknown reason"}).size(), 1u);
}

TEST(StoreHealing, AStoreWhoseFolderCannotTakeFilesIsReportedAsNotWritable) {
    const std::string file = homePath("plain-file");
    ASSERT_EQ(orv::writeFileAtomically(file, "x"), nullptr);
    orv::test::LogCapture log;
    EXPECT_TRUE(orv::checkStoreWritable(homePath("store.sqlite")));
    EXPECT_FALSE(orv::checkStoreWritable(file + "/store.sqlite"));  // its "folder" is a file
    EXPECT_EQ(log.linesWith({"cannot write " + file + "/store.sqlite", "its folder"}).size(), 1u)
        << orv::test::joinLines(log.lines());
}

// ---- SQLite stores -------------------------------------------------------------------------

orv::SqliteStoreLayout notesLayout() {
    orv::SqliteStoreLayout layout;
    layout.tables = {{"notes", "create table if not exists notes(id text primary key, body text, n integer)"},
                     {"replies", "create table if not exists replies(id text primary key, body text)"}};
    layout.indexes = {{"notes_by_n", "create index if not exists notes_by_n on notes(n)"}};
    layout.kept = {{"notes", ""}};
    layout.writeAheadLog = true;
    return layout;
}

bool hasIndex(orv::SqliteDatabase& db, const std::string& name) {
    auto st = db.prepare("select count(*) from sqlite_master where type = 'index' and name = ?");
    st.bindText(1, name);
    return st.step() && st.integer(0) == 1;
}

int64_t countRows(orv::SqliteDatabase& db, const std::string& table) {
    auto st = db.prepare("select count(*) from " + table);
    return st.step() ? st.integer(0) : -1;
}

// The child cases below: a new process of this binary (a fork of a process whose threads may
// hold a lock, the allocator's among them, could leave it held in the child for good). The
// notes store they open is named by this variable.
constexpr const char* kNotesPathVariable = "ORV_NOTES_PATH";

// Commits a note, then is killed before it can do anything else.
ORV_CHILD_CASE(CommitsANoteAndIsKilled) {
    auto killed = orv::SqliteDatabase::open(std::getenv(kNotesPathVariable));
    ASSERT_TRUE(killed && killed->exec("insert into notes values('killed', 'b', 1)"));
    ::kill(::getpid(), SIGKILL);
}

// Opens the notes store on a full disk, reads it whole and fails a write in one line.
ORV_CHILD_CASE(OpensNotesOnAFullDiskAndFailsAWrite) {
    const std::string path = std::getenv(kNotesPathVariable);
    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 50);
    EXPECT_EQ(countRows(*db, "replies"), 50);
    orv::SqliteTransaction transaction(*db);
    auto big = db->prepare("insert into replies values('big', zeroblob(65536))");
    EXPECT_FALSE(big.execute() && transaction.commit()) << "the write landed";
    orv::storeWriteFailed(path, db->lastError());
    orv::storeWriteFailed(path, db->lastError());
    // The line gives the commit's own reason, not that of the rollback after it.
    EXPECT_EQ(log.linesWith({"cannot write " + path, "database or disk is full"}).size(), 1u);
    EXPECT_EQ(log.linesWith({"cannot write " + path}).size(), 1u);
    EXPECT_EQ(log.linesWith({"damaged"}).size(), 0u);
    EXPECT_FALSE(orv::fileExists(path + ".damaged"));
}

// A store with `count` notes and as many replies.
void fillNotes(const std::string& path, int count) {
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    orv::SqliteTransaction transaction(*db);
    for (int i = 0; i < count; ++i) {
        auto st = db->prepare("insert into notes values(?, ?, ?)");
        st.bindText(1, "n" + std::to_string(i)).bindText(2, std::string(300, 'x')).bindInt(3, i);
        ASSERT_TRUE(st.execute());
        auto reply = db->prepare("insert into replies values(?, 'r')");
        reply.bindText(1, "r" + std::to_string(i));
        ASSERT_TRUE(reply.execute());
    }
    ASSERT_TRUE(transaction.commit());
}

class SqliteStoreDamage : public ::testing::TestWithParam<StoreDamage> {};

TEST_P(SqliteStoreDamage, IsSetAsideMadeAnewAndLoggedInOneLine) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 50);
    orv::test::damageStoreFile(path, GetParam());

    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "replies"), 0);
    EXPECT_GE(countRows(*db, "notes"), 0);
    auto insert = db->prepare("insert into notes values('after', 'b', 1)");
    EXPECT_TRUE(insert.execute()) << "the store made anew takes writes";
    ASSERT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({path, "damaged", "notes.sqlite.damaged", "made anew", "of the user's rows"}).size(), 1u)
        << log.lines()[0];
    EXPECT_TRUE(orv::fileExists(path + ".damaged"));

    // Sound now: the next launch opens it without a word.
    db.reset();
    log.clear();
    EXPECT_TRUE(orv::openSqliteStore(path, notesLayout()));
    EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, SqliteStoreDamage, ::testing::ValuesIn(orv::test::kStoreDamages),
                         [](const auto& info) { return orv::test::damageName(info.param); });

TEST(StoreHealing, TheUsersRowsThatStillReadAreCopiedIntoTheStoreMadeAnew) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 50);
    // The replies' index is garbage: the quick check fails, the notes all still read.
    orv::test::corruptSqlitePage(path, "sqlite_autoindex_replies_1");

    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 50);
    EXPECT_EQ(countRows(*db, "replies"), 0) << "the service's rows refill from the service";
    auto row = db->prepare("select body, n, typeof(n) from notes where id = 'n7'");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), std::string(300, 'x'));
    EXPECT_EQ(row.integer(1), 7);
    EXPECT_EQ(row.text(2), "integer") << "values keep their type";
    EXPECT_EQ(log.linesWith({"kept 50 of the user's rows"}).size(), 1u) << orv::test::joinLines(log.lines());
}

TEST(StoreHealing, RowsOnEitherSideOfADamagedPageAreKeptAndOnlyTheKeptRowsOfATableAreCopied) {
    // Notes of about a page each, so that a page in the middle of the file holds notes in the
    // middle of the table.
    const std::string broken = homePath("broken.sqlite");
    {
        auto db = orv::SqliteDatabase::open(broken);
        ASSERT_TRUE(db->exec("create table notes(id text primary key, body text, n integer)"));
        orv::SqliteTransaction transaction(*db);
        for (int i = 0; i < 200; ++i) {
            auto st = db->prepare("insert into notes values(?, ?, ?)");
            st.bindText(1, "n" + std::to_string(i)).bindText(2, std::string(3000, 'x')).bindInt(3, i);
            ASSERT_TRUE(st.execute());
        }
        ASSERT_TRUE(transaction.commit());
    }
    orv::test::foldStoreLog(broken);  // the rows in the file itself, where the damage goes
    auto bytes = orv::readFile(broken);
    ASSERT_TRUE(bytes);
    const size_t middle = bytes->size() / 4096 / 2;
    for (size_t i = middle * 4096; i < (middle + 1) * 4096; ++i) (*bytes)[i] = '\x5A';
    ASSERT_EQ(orv::writeFileAtomically(broken, *bytes), nullptr);

    const std::string target = homePath("target.sqlite");
    auto to = orv::openSqliteStore(target, notesLayout());
    ASSERT_TRUE(to);
    ASSERT_TRUE(to->exec("insert into notes values('n3', 'mine', 0)"));
    const int64_t copied = orv::copyKeptRows(broken, *to, {{"notes", "n % 2 = 1"}, {"missing_table", ""}});
    EXPECT_GE(copied, 98) << "only the note on the damaged page is lost (n3 was there already)";
    auto last = to->prepare("select count(*) from notes where id in ('n197', 'n199')");
    ASSERT_TRUE(last.step());
    EXPECT_EQ(last.integer(0), 2) << "the walk goes on past the damaged page";
    auto even = to->prepare("select count(*) from notes where n % 2 = 0 and id != 'n3'");
    ASSERT_TRUE(even.step());
    EXPECT_EQ(even.integer(0), 0) << "only the rows the condition picks";
    auto mine = to->prepare("select body from notes where id = 'n3'");
    ASSERT_TRUE(mine.step());
    EXPECT_EQ(mine.text(0), "mine") << "a row already in the new store stays as it is";

    EXPECT_EQ(orv::copyKeptRows(homePath("absent.sqlite"), *to, {{"notes", ""}}), 0);
    EXPECT_FALSE(orv::fileExists(homePath("absent.sqlite"))) << "the set-aside file is only read";
}

// Leaves of a table damaged as a disk damages them: torn where the table begins, in its middle
// and where it ends, one or several; a row id with a bit flipped, which the leaf then gives out
// of order; a leaf holding the bytes of one further on, as they are or as they were before its
// rows changed (a write of an older version that went to the wrong page), before or after the
// real one, in a table with a key or without; torn leaves on both sides of the only rows a
// condition picks. Every row on the other leaves is walked once, whatever the row ids, with the
// values the table holds now.
TEST(StoreHealing, AWalkPastDamagedPagesReadsEveryRowOfTheOtherPages) {
    enum class Damage { Torn, RowIdFlipped, HoldsALeafFurtherOn, HoldsAnOlderImageOfAnother, TornOnBothSidesOfThePicked };
    struct Case {
        const char* name;
        int64_t firstRowId, rowIdStep;
        Damage damage;
        std::vector<int> damagedAt;  // notes whose leaves are damaged (0..499)
        std::vector<int> tornToo = {};  // notes whose leaves are torn besides
        int imageOf = 200;  // HoldsAnOlderImageOfAnother: the leaf of the note this many further on
        bool keyed = true;  // the table has a primary key of its own
    };
    const std::vector<Case> cases = {
        {"the middle", 1, 1, Damage::Torn, {250}},
        {"the first and the last", 1, 1, Damage::Torn, {0, 499}},
        {"three", 1, 1, Damage::Torn, {100, 250, 400}},
        {"two side by side", 1, 1, Damage::Torn, {250, 255}},
        {"row ids far apart, some below zero", -4'000'000'000'000'000'000, 1'500'000'000'000'000, Damage::Torn, {250}},
        {"a row id out of order", 1, 1, Damage::RowIdFlipped, {250}},
        {"a row id out of order before a torn leaf", 1, 1, Damage::RowIdFlipped, {250}, {300}},
        // Note 10's row id 960 read as 16320, note 250's.
        {"a row id out of order, the same as another's", 320, 64, Damage::RowIdFlipped, {10}},
        {"a leaf holding the bytes of one further on", 1, 1, Damage::HoldsALeafFurtherOn, {150}},
        {"torn leaves on both sides of the rows picked", 1, 1, Damage::TornOnBothSidesOfThePicked, {250}},
        {"an older image of a leaf further on", 1, 1, Damage::HoldsAnOlderImageOfAnother, {150}},
        {"an older image of a leaf before it", 1, 1, Damage::HoldsAnOlderImageOfAnother, {350}, {}, -200},
        {"an older image of a leaf further on, no key", 1, 1, Damage::HoldsAnOlderImageOfAnother, {150}, {}, 200, false},
        {"an older image of a leaf before it, no key", 1, 1, Damage::HoldsAnOlderImageOfAnother, {350}, {}, -200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = homePath("walked.sqlite");
        ASSERT_EQ(orv::removeItem(path), nullptr);
        auto rowIdOf = [&](int n) { return c.firstRowId + n * c.rowIdStep; };
        {
            auto db = orv::SqliteDatabase::open(path);
            ASSERT_TRUE(db->exec(c.keyed ? "create table notes(id text primary key, body text, n integer)"
                                         : "create table notes(id text, body text, n integer)"));
            orv::SqliteTransaction transaction(*db);
            for (int i = 0; i < 500; ++i) {
                auto st = db->prepare("insert into notes(rowid, id, body, n) values(?, ?, ?, ?)");
                st.bindInt(1, rowIdOf(i)).bindText(2, "n" + std::to_string(i));
                st.bindText(3, std::string(700, 'x')).bindInt(4, i);
                ASSERT_TRUE(st.execute());
            }
            ASSERT_TRUE(transaction.commit());
        }
        // Five notes to a leaf: a hundred leaves.
        std::vector<int64_t> leafOf(500);
        std::map<int, std::string> bodies;  // the notes whose body is no longer the first one's
        std::string olderImage;             // HoldsAnOlderImageOfAnother: the leaf's bytes before
        if (c.damage == Damage::HoldsAnOlderImageOfAnother) {
            // The leaf's bytes, then its notes written anew (as long as before, in place).
            orv::test::StorePages before(path);
            const int of = c.damagedAt.front() + c.imageOf;
            const int64_t leaf = before.leafHolding("notes", rowIdOf(of));
            olderImage = before.page(leaf);
            auto db = orv::SqliteDatabase::open(path);
            for (int i = 0; i < 500; ++i) {
                if (before.leafHolding("notes", rowIdOf(i)) != leaf) continue;
                auto st = db->prepare("update notes set body = ? where n = ?");
                st.bindText(1, std::string(700, 'y')).bindInt(2, i);
                ASSERT_TRUE(st.execute());
                bodies[i] = std::string(700, 'y');
            }
        }
        orv::test::StorePages pages(path);
        for (int i = 0; i < 500; ++i) leafOf[static_cast<size_t>(i)] = pages.leafHolding("notes", rowIdOf(i));
        std::set<int64_t> lostLeaves;
        std::string where;
        int pickedFrom = 0, pickedTo = 499;
        for (int at : c.damagedAt) {
            const int64_t leaf = leafOf[static_cast<size_t>(at)];
            switch (c.damage) {
                case Damage::Torn: lostLeaves.insert(leaf); break;
                case Damage::RowIdFlipped: pages.flipRowId(leaf, rowIdOf(at)); break;
                case Damage::HoldsALeafFurtherOn:
                    pages.copy(leafOf[static_cast<size_t>(at + 200)], leaf);
                    lostLeaves.insert(leaf);
                    break;
                case Damage::HoldsAnOlderImageOfAnother:
                    ASSERT_EQ(pages.page(leafOf[static_cast<size_t>(at + c.imageOf)]).size(), olderImage.size());
                    ASSERT_NE(pages.page(leafOf[static_cast<size_t>(at + c.imageOf)]), olderImage) << "written in place";
                    pages.put(olderImage, leaf);
                    lostLeaves.insert(leaf);
                    break;
                case Damage::TornOnBothSidesOfThePicked:
                    // The rows of one leaf picked; the leaves before and after it torn.
                    pickedFrom = pickedTo = at;
                    while (pickedFrom > 0 && leafOf[static_cast<size_t>(pickedFrom - 1)] == leaf) --pickedFrom;
                    while (pickedTo < 499 && leafOf[static_cast<size_t>(pickedTo + 1)] == leaf) ++pickedTo;
                    lostLeaves.insert(leafOf[static_cast<size_t>(pickedFrom - 1)]);
                    lostLeaves.insert(leafOf[static_cast<size_t>(pickedTo + 1)]);
                    where = "n BETWEEN " + std::to_string(pickedFrom) + " AND " + std::to_string(pickedTo);
                    break;
            }
        }
        std::set<int64_t> torn;
        for (int at : c.tornToo) torn.insert(leafOf[static_cast<size_t>(at)]);
        if (c.damage != Damage::HoldsALeafFurtherOn && c.damage != Damage::HoldsAnOlderImageOfAnother)
            torn.insert(lostLeaves.begin(), lostLeaves.end());
        for (int64_t leaf : torn) {
            pages.tear(leaf);
            lostLeaves.insert(leaf);
        }
        std::vector<int> expected;
        for (int i = pickedFrom; i <= pickedTo; ++i)
            if (!lostLeaves.count(leafOf[static_cast<size_t>(i)])) expected.push_back(i);
        ASSERT_FALSE(expected.empty());

        auto db = orv::SqliteDatabase::openReadOnly(path);
        ASSERT_TRUE(db);
        std::vector<int> read;
        int oldValues = 0;
        const orv::RowsWalked walked = orv::walkRowsPastDamage(*db, "notes", "n, body", where, [&](const auto& row) {
            const int n = static_cast<int>(row.integer(0));
            oldValues += row.text(1) != (bodies.count(n) ? bodies[n] : std::string(700, 'x'));
            read.push_back(n);
        });
        EXPECT_EQ(oldValues, 0) << "rows read with values the table no longer holds";
        EXPECT_EQ(walked.damaged, !torn.empty()) << "a page that does not read";
        EXPECT_EQ(walked.rows, static_cast<int64_t>(read.size()));
        std::sort(read.begin(), read.end());
        EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end()) << "a row read twice";
        EXPECT_EQ(read, expected) << read.size() << " read of " << expected.size();
    }
}

// ---- a healing cut short -------------------------------------------------------------------

// Where the child below is killed: the step's number and, for a copied row, how many rows in.
constexpr const char* kKillStepVariable = "ORV_KILL_AT_STEP";
constexpr const char* kKillAfterRowsVariable = "ORV_KILL_AFTER_ROWS";

// Heals the notes store and is killed at a step of the healing.
ORV_CHILD_CASE(HealsNotesAndIsKilledAtAStep) {
    const int step = std::atoi(std::getenv(kKillStepVariable));
    const int64_t afterRows = std::atoll(std::getenv(kKillAfterRowsVariable));
    int64_t copied = 0;
    orv::setHealingStepObserver([&](orv::HealingStep at, const std::string&) {
        if (static_cast<int>(at) != step) return;
        if (at == orv::HealingStep::RowCopied && ++copied < afterRows) return;
        ::kill(::getpid(), SIGKILL);
    });
    (void)orv::openSqliteStore(std::getenv(kNotesPathVariable), notesLayout());
    ADD_FAILURE() << "the healing ended without the step";
}

// The process ends at any step of a healing (a kill, a power cut's end of the process): the
// next opening keeps every row that reads, whether it finishes what was cut short or heals the
// store again, and leaves no copy behind; the opening after says nothing.
TEST(StoreHealing, AHealingEndedAtAnyStepLosesNoRowAndTheNextOpeningFinishesIt) {
    using Step = orv::HealingStep;
    struct Case {
        const char* name;
        Step step;
        int64_t afterRows = 0;
        bool marked = true;  // a large store damaged as its check found it; else checked at its opening
    };
    const std::vector<Case> cases = {
        {"the copy made", Step::CopyMade},
        {"the first row copied", Step::RowCopied, 1},
        {"half the rows copied", Step::RowCopied, 2000},
        {"the rows committed", Step::CopyCommitted},
        {"the copy whole", Step::CopyComplete},
        {"the store set aside", Step::SetAside},
        {"the mark removed", Step::MarkRemoved},
        {"the copy in place", Step::InPlace},
        {"a small store, half its rows copied", Step::RowCopied, 600, false},
    };
    const std::string path = homePath("notes.sqlite");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", ".damaged", ".damaged-wal", ".healing", ".healed", ".unsound"})
            ASSERT_EQ(orv::removeItem(path + suffix), nullptr);
        const int notes = c.marked ? 4000 : 2000;
        fillNotes(path, notes);
        const int onPage = orv::test::damageMiddleLeafOf(path, "notes");
        ASSERT_GT(onPage, 0);
        ASSERT_EQ(orv::fileSize(path).value_or(0) > (uint64_t{1} << 20), c.marked);
        if (c.marked) {
            ASSERT_EQ(orv::writeFileAtomically(path + ".unsound", "quick check: Tree 2 page 40 cell 0: ..."), nullptr);
        }

        ASSERT_EQ(orv::test::runChildCase("HealsNotesAndIsKilledAtAStep",
                                          {{kNotesPathVariable, path},
                                           {kKillStepVariable, std::to_string(static_cast<int>(c.step))},
                                           {kKillAfterRowsVariable, std::to_string(c.afterRows)}}),
                  -1)
            << "not killed at the step";

        orv::test::LogCapture log;
        {
            auto db = orv::openSqliteStore(path, notesLayout());
            ASSERT_TRUE(db);
            EXPECT_EQ(countRows(*db, "notes"), notes - onPage) << "every note that reads";
            EXPECT_TRUE(db->exec("insert into notes values('after', 'b', 1)")) << "the store takes writes";
            orv::waitForSqliteCheckpoints();
        }
        // One line says the rows kept; a kill after the copy took the store's place left nothing
        // more to do or say.
        const std::string kept = "kept " + std::to_string(notes - onPage) + " of the user's rows";
        EXPECT_EQ(log.linesWith({path, kept}).size(), c.step == Step::InPlace ? 0u : 1u) << orv::test::joinLines(log.lines());
        EXPECT_EQ(log.lines().size(), c.step == Step::InPlace ? 0u : 1u) << orv::test::joinLines(log.lines());
        for (const char* left : {".healing", ".healed", ".unsound"}) EXPECT_FALSE(orv::fileExists(path + left)) << left;
        EXPECT_TRUE(orv::fileExists(path + ".damaged"));

        log.clear();
        {
            auto db = orv::openSqliteStore(path, notesLayout());
            ASSERT_TRUE(db);
            EXPECT_EQ(countRows(*db, "notes"), notes - onPage + 1);
            orv::waitForSqliteCheckpoints();
        }
        EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
    }
}

// ---- a kill at any file operation, and what a power cut leaves -----------------------------

// The files of the store at `path` and of its healing (its name and anything after it), by
// name, with their bytes: a home as a step of a healing leaves it, to start from again.
using StoreFiles = std::map<std::string, std::string>;

StoreFiles storeFilesOf(const std::string& path) {
    StoreFiles files;
    const std::string folder = orv::parentDirectory(path);
    const std::string name = path.substr(folder.size() + 1);
    for (const std::string& entry : orv::listDirectory(folder).value_or(std::vector<std::string>{}))
        if (entry.rfind(name, 0) == 0) files[entry] = orv::readFile(orv::joinPath(folder, entry)).value_or("");
    return files;
}

void restoreStoreFiles(const std::string& path, const StoreFiles& files) {
    orv::waitForSqliteCheckpoints();
    const std::string folder = orv::parentDirectory(path);
    for (const auto& [entry, bytes] : storeFilesOf(path)) ASSERT_EQ(orv::removeItem(orv::joinPath(folder, entry)), nullptr);
    for (const auto& [entry, bytes] : files)
        ASSERT_EQ(orv::writeFileAtomically(orv::joinPath(folder, entry), bytes, 0644, orv::FileSync::None), nullptr);
}

// The ids of the notes that read in the SQLite file at `path` (with its own log), past damage.
std::set<std::string> noteIdsIn(const std::string& path) {
    std::set<std::string> ids;
    if (!orv::otherThanARegularFile(path, false).empty() || !orv::fileSize(path)) return ids;
    auto db = orv::SqliteDatabase::openReadOnly(path);
    if (db) orv::walkRowsPastDamage(*db, "notes", "id", "", [&](const auto& row) { ids.insert(row.text(0).value_or("")); });
    return ids;
}

// A store as a killed run leaves it: notes (the user's) and replies (the service's), the last
// of each only in its log; a torn leaf among the notes in the file, and a mark of its check.
// The number of notes that read.
int makeDamagedStoreWithALog(const std::string& path, int inFile, int inLog) {
    fillNotes(path, inFile);
    const int onPage = orv::test::damageMiddleLeafOf(path, "notes");  // the log folded in first
    {
        auto db = orv::SqliteDatabase::open(path);
        orv::SqliteTransaction transaction(*db);
        for (int i = inFile; i < inFile + inLog; ++i) {
            auto note = db->prepare("insert into notes values(?, ?, ?)");
            note.bindText(1, "n" + std::to_string(i)).bindText(2, std::string(300, 'y')).bindInt(3, i);
            auto reply = db->prepare("insert into replies values(?, ?)");
            reply.bindText(1, "r" + std::to_string(i)).bindText(2, std::string(300, 'r'));
            EXPECT_TRUE(note.execute() && reply.execute());
        }
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_GT(orv::fileSize(path + "-wal").value_or(0), 0u) << "the last rows are in the log";
    EXPECT_EQ(orv::writeFileAtomically(path + ".unsound", "quick check: Tree 2 page 9 cell 0: ..."), nullptr);
    return inFile + inLog - onPage;
}

// Opens the notes store, its file operations counted (and killed at one) as the environment
// asks.
ORV_CHILD_CASE(OpensNotesCountingItsFileOperations) {
    orv::test::countFileOperationsFromNow();
    EXPECT_TRUE(orv::openSqliteStore(std::getenv(kNotesPathVariable), notesLayout()));
}

// Every note that read before the healing is in the store after two more openings, and the
// second of them says nothing; no copy is left beside it.
// The notes of an older set-aside store that the store lacks are in the rows set aside (or in
// the older store, while it is still there).
void expectEveryNoteKept(const std::string& path, const std::set<std::string>& notes,
                         const std::set<std::string>& olderOnly = {}) {
    orv::test::LogCapture log;
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        orv::waitForSqliteCheckpoints();
    }
    const std::set<std::string> kept = noteIdsIn(path);
    EXPECT_TRUE(kept == notes) << kept.size() << " notes kept of " << notes.size();
    std::set<std::string> setAside = noteIdsIn(path + ".rows-set-aside");
    for (const std::string& id : noteIdsIn(path + ".damaged")) setAside.insert(id);
    EXPECT_TRUE(std::includes(setAside.begin(), setAside.end(), olderOnly.begin(), olderOnly.end()))
        << "notes of the older set-aside store on no file";
    for (const char* left : {".healing", ".healed", ".unsound", "-journal"}) EXPECT_FALSE(orv::fileExists(path + left)) << left;
    log.clear();
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        EXPECT_EQ(countRows(*db, "notes"), static_cast<int64_t>(notes.size()));
        orv::waitForSqliteCheckpoints();
    }
    EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
}

// A kill at any file operation of a healing (a rename, an unlink, a sync, whoever makes it),
// and at any of the opening after it that finishes what the kill cut short, with the store's
// latest commits in its log, a first healing or one after an earlier one whose set-aside store
// holds notes the store lacks: no note is lost, and no log meets another file.
class KilledHealing : public ::testing::TestWithParam<bool> {};

TEST_P(KilledHealing, AKillAtAnyFileOperationOfItOrOfItsFinishingLosesNoRow) {
    const std::string path = homePath("notes.sqlite");
    const int reads = makeDamagedStoreWithALog(path, 600, 150);
    const std::set<std::string> notes = noteIdsIn(path);
    ASSERT_EQ(static_cast<int>(notes.size()), reads);
    std::set<std::string> olderOnly;
    if (GetParam()) {
        // Set aside by an earlier healing: notes the store has and 40 it lacks, in its log.
        auto older = orv::SqliteDatabase::open(path + ".damaged");
        older->useWriteAheadLog();
        ASSERT_TRUE(older->exec("create table notes(id text primary key, body text, n integer)"));
        for (int i = 0; i < 40; ++i) {
            const std::string id = "older" + std::to_string(i);
            ASSERT_TRUE(older->exec("insert into notes values('" + id + "', 'o', 0), ('n" + std::to_string(i) + "', 'o', 0)"));
            olderOnly.insert(id);
        }
        ASSERT_GT(orv::fileSize(path + ".damaged-wal").value_or(0), 0u);
    }
    const StoreFiles damaged = storeFilesOf(path);
    const std::string operations = homePath("operations.log");
    // The child's exit status, or -1 when it was killed.
    auto open = [&](long killAt) {
        EXPECT_EQ(orv::removeItem(operations), nullptr);
        return orv::test::runChildCase("OpensNotesCountingItsFileOperations",
                                       {{kNotesPathVariable, path},
                                        {orv::test::kFileOperationsVariable, operations},
                                        {orv::test::kKillAtFileOperationVariable, std::to_string(killAt)}});
    };
    ASSERT_EQ(open(0), 0);
    const std::vector<std::string> healing = orv::test::fileOperationsIn(operations);
    ASSERT_GT(healing.size(), 5u);
    // A kill before a sync leaves the files as a kill before the operation after it, and one
    // before an operation on no file of the store (the child's own home removed at its end) as
    // one after the last: the kills that leave other files are those before the others.
    auto changesFiles = [](const std::string& operation) {
        return operation.find(" sync ") == std::string::npos && operation.find("notes.sqlite") != std::string::npos;
    };
    size_t finishingsKilled = 0;
    std::set<StoreFiles> met;
    for (size_t at = 1; at <= healing.size(); ++at) {
        if (!changesFiles(healing[at - 1])) continue;
        SCOPED_TRACE("killed before " + healing[at - 1]);
        restoreStoreFiles(path, damaged);
        ASSERT_EQ(open(static_cast<long>(at)), -1) << "not killed";
        const StoreFiles killed = storeFilesOf(path);
        if (!met.insert(killed).second) continue;
        if (killed.count("notes.sqlite.healed")) {
            // The opening that finishes it, killed at each of its own operations.
            restoreStoreFiles(path, killed);
            ASSERT_EQ(open(0), 0);
            const std::vector<std::string> finishing = orv::test::fileOperationsIn(operations);
            for (size_t again = 1; again <= finishing.size(); ++again) {
                if (!changesFiles(finishing[again - 1])) continue;
                SCOPED_TRACE("then killed before " + finishing[again - 1]);
                restoreStoreFiles(path, killed);
                ASSERT_EQ(open(static_cast<long>(again)), -1) << "not killed";
                expectEveryNoteKept(path, notes, olderOnly);
                ++finishingsKilled;
            }
        }
        restoreStoreFiles(path, killed);
        expectEveryNoteKept(path, notes, olderOnly);
    }
    EXPECT_GT(finishingsKilled, 0u) << "no kill left a copy to finish";
}

INSTANTIATE_TEST_SUITE_P(FirstOrAfterAnother, KilledHealing, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AfterAnEarlierOne" : "AFirstOne"; });

// What a power cut can leave at each step of a healing, where the disk kept some renames and
// not the blocks of a file that was not synced (a copy cut short, its later half zeros, or
// empty) or lost the renames: no note that read in the damaged store is on no file of the
// folder, and a set-aside store that holds a note the store in place lacks is never removed.
TEST(StoreHealing, NoRowIsOnNoFileWhateverAPowerCutKeptOfAHealing) {
    const std::string path = homePath("notes.sqlite");
    // The damaged store, and the copy its healing makes.
    makeDamagedStoreWithALog(path, 1200, 300);
    const std::set<std::string> notes = noteIdsIn(path);
    const StoreFiles damaged = storeFilesOf(path);
    {
        auto healed = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(healed);
    }
    orv::test::foldStoreLog(path);
    const std::string copy = orv::readFile(path).value_or("");
    ASSERT_EQ(noteIdsIn(path), notes);
    const std::string original = damaged.at("notes.sqlite");
    const std::string originalLog = damaged.at("notes.sqlite-wal");
    auto laterHalfZeros = [](std::string bytes) {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end(), '\0');
        return bytes;
    };
    struct Case {
        const char* name;
        StoreFiles files;
    };
    const std::vector<Case> cases = {
        {"the copy under its second name, its later half zeros; the renames after it lost",
         {{"notes.sqlite", original}, {"notes.sqlite-wal", originalLog}, {"notes.sqlite.unsound", "quick check: x"},
          {"notes.sqlite.healed", laterHalfZeros(copy)}}},
        {"the copy under its second name, empty; the renames after it lost",
         {{"notes.sqlite", original}, {"notes.sqlite-wal", originalLog}, {"notes.sqlite.unsound", "quick check: x"},
          {"notes.sqlite.healed", ""}}},
        {"the copy under its second name, cut short, the store set aside",
         {{"notes.sqlite.damaged", original}, {"notes.sqlite.damaged-wal", originalLog},
          {"notes.sqlite.healed", copy.substr(0, copy.size() / 3)}}},
        {"the copy in place, its later half zeros, its log gone, the store set aside",
         {{"notes.sqlite", laterHalfZeros(copy)}, {"notes.sqlite.damaged", original},
          {"notes.sqlite.damaged-wal", originalLog}}},
        {"the copy in place, empty, the store set aside",
         {{"notes.sqlite", ""}, {"notes.sqlite.damaged", original}, {"notes.sqlite.damaged-wal", originalLog}}},
        {"the copy in place, cut short, the store set aside",
         {{"notes.sqlite", copy.substr(0, copy.size() / 3)}, {"notes.sqlite.damaged", original},
          {"notes.sqlite.damaged-wal", originalLog}}},
        {"every rename kept, the copy whole", {{"notes.sqlite", copy}, {"notes.sqlite.damaged", original},
                                               {"notes.sqlite.damaged-wal", originalLog}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restoreStoreFiles(path, c.files);
        orv::test::LogCapture log;
        for (int opening = 0; opening < 3; ++opening) {  // a large store's check marks it for the next
            auto db = orv::openSqliteStore(path, notesLayout());
            ASSERT_TRUE(db);
            orv::waitForSqliteCheckpoints();
        }
        std::set<std::string> onAFile;
        for (const auto& [name, bytes] : storeFilesOf(path)) {
            if (name.find("-wal") != std::string::npos || name.find("-journal") != std::string::npos) continue;
            const std::set<std::string> ids = noteIdsIn(orv::joinPath(orv::parentDirectory(path), name));
            onAFile.insert(ids.begin(), ids.end());
        }
        std::vector<std::string> lost;
        std::set_difference(notes.begin(), notes.end(), onAFile.begin(), onAFile.end(), std::back_inserter(lost));
        EXPECT_TRUE(lost.empty()) << lost.size() << " notes on no file\n" << orv::test::joinLines(log.lines());
        EXPECT_FALSE(orv::fileExists(path + ".healed"));
    }
}

// A set-aside store goes when a later one is set aside, but never with a row that reads in it
// and that the store lacks: those are kept in the rows set aside beside it, said in one line,
// and leave that file once the store holds them again (the file goes when none is left). So the
// files set aside hold the latest damaged store whole, and of the older ones only the user's
// rows that no store holds.
TEST(StoreHealing, AnOlderSetAsideStoreGoesOnlyWithRowsTheStoreHoldsAndTheRestAreKept) {
    const std::string path = homePath("notes.sqlite");
    auto notesFrom = [&](const std::string& file, int from, int to) {
        auto db = orv::SqliteDatabase::open(file);
        ASSERT_TRUE(db->exec("create table if not exists notes(id text primary key, body text, n integer)"));
        for (int i = from; i < to; ++i) {
            auto st = db->prepare("insert or replace into notes values(?, 'b', ?)");
            st.bindText(1, "n" + std::to_string(i)).bindInt(2, i);
            ASSERT_TRUE(st.execute());
        }
    };
    // Set aside before: notes 0 to 149; the store now: notes 0 to 99 (the rest lost since).
    notesFrom(path + ".damaged", 0, 150);
    notesFrom(path, 0, 100);
    ASSERT_EQ(orv::writeFileAtomically(path + ".unsound", "quick check: found"), nullptr);
    const std::string rows = path + ".rows-set-aside";
    {
        orv::test::LogCapture log;
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        EXPECT_EQ(countRows(*db, "notes"), 100);
        EXPECT_EQ(log.linesWith({path, "notes.sqlite.damaged, held 50 of the user's rows that the store lacks",
                                 "kept in notes.sqlite.rows-set-aside (50 rows in all)"}).size(), 1u)
            << orv::test::joinLines(log.lines());
        EXPECT_EQ(noteIdsIn(path + ".damaged").size(), 100u) << "the store set aside now, whole";
        EXPECT_EQ(noteIdsIn(rows).size(), 50u);
        EXPECT_TRUE(noteIdsIn(rows).count("n149"));
    }
    // The notes come back into the store; set aside again, nothing is left to keep apart. An
    // index of its log that another program left beside it goes, not aside with it.
    notesFrom(path, 100, 150);
    ASSERT_EQ(orv::writeFileAtomically(path + ".unsound", "quick check: found again"), nullptr);
    ASSERT_EQ(orv::writeFileAtomically(path + "-shm", std::string(32768, '\0')), nullptr);
    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 150);
    EXPECT_EQ(noteIdsIn(path + ".damaged").size(), 150u);
    EXPECT_FALSE(orv::fileExists(rows)) << "the rows set aside went with the last of them";
    EXPECT_EQ(log.linesWith({"rows-set-aside"}).size(), 0u) << orv::test::joinLines(log.lines());
    for (const auto& [name, bytes] : storeFilesOf(path))
        EXPECT_TRUE(name == "notes.sqlite" || name == "notes.sqlite-wal" || name == "notes.sqlite.damaged" ||
                    name == "notes.sqlite.damaged-wal")
            << name << " is left beside the store";
}

// A store that gives none of the user's rows (here one an earlier version made anew and was
// killed before it copied them) never replaces the set-aside file that still holds them: the
// store made anew gets them from it.
TEST(StoreHealing, AStoreOfNoneOfTheUsersRowsGetsThemFromTheFileSetAsideBefore) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 300);
    orv::test::foldStoreLog(path);
    ASSERT_EQ(orv::moveItem(path, path + ".damaged"), nullptr);
    ASSERT_TRUE(orv::openSqliteStore(path, notesLayout()));  // its tables, no rows
    ASSERT_EQ(orv::writeFileAtomically(path + ".unsound", "quick check: found before"), nullptr);

    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 300);
    EXPECT_EQ(log.linesWith({path, "kept 300 of the user's rows"}).size(), 1u) << orv::test::joinLines(log.lines());
}

// What a person put where a file of ours goes (a folder with files in it) is never removed with
// what it holds: it is moved aside to a free name and said in one line, with the store there or
// not, where a mark goes, where the copy of a healing goes and where a set-aside file goes.
TEST(StoreHealing, AFolderWhereAFileOfOursGoesIsMovedAsideWithWhatItHolds) {
    struct Case {
        const char* name;
        const char* folder;  // beside the store
        bool store;          // the store is there
        const char* said;
    };
    const std::vector<Case> cases = {
        {"a mark's place", ".unsound", true, "is no mark of a check of ours (a folder in its place): moved aside as"},
        {"a mark's place, no store", ".unsound", false, "is a folder where a file of ours goes: moved aside as"},
        {"a copy's place", ".healing", true, "is a folder where a file of ours goes: moved aside as"},
        {"the place of a file set aside", ".damaged", true, "is a folder where a file of ours goes: moved aside as"},
    };
    const std::string path = homePath("notes.sqlite");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", ".damaged", ".damaged-wal", ".unsound", ".unsound.moved-aside", ".healing",
                                   ".healing.moved-aside", ".damaged.moved-aside"})
            ASSERT_EQ(orv::removeItem(path + suffix), nullptr);
        if (c.store) fillNotes(path, 50);
        const std::string folder = path + c.folder;
        ASSERT_EQ(orv::makeDirectories(folder + "/sub"), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(folder + "/notes.txt", "mine"), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(folder + "/sub/y.txt", "mine too"), nullptr);
        // A store damaged where it needs the place: set aside, made anew through a copy.
        if (std::string(c.folder) != ".unsound") orv::test::damageStoreFile(path, StoreDamage::Half);

        orv::test::LogCapture log;
        EXPECT_TRUE(orv::openSqliteStore(path, notesLayout()));
        const std::string moved = folder + ".moved-aside";
        EXPECT_EQ(orv::readFile(moved + "/notes.txt").value_or(""), "mine");
        EXPECT_EQ(orv::readFile(moved + "/sub/y.txt").value_or(""), "mine too");
        EXPECT_EQ(log.linesWith({folder, c.said, "notes.sqlite" + std::string(c.folder) + ".moved-aside"}).size(), 1u)
            << orv::test::joinLines(log.lines());
    }
}

TEST(StoreHealing, ASoundStoreGetsItsMissingTablesWithoutBeingSetAside) {
    const std::string path = homePath("notes.sqlite");
    {
        auto db = orv::SqliteDatabase::open(path);
        ASSERT_TRUE(db->exec("create table notes(id text primary key, body text, n integer)"));
        ASSERT_TRUE(db->exec("insert into notes values('a', 'b', 1)"));
    }
    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 1);
    EXPECT_EQ(countRows(*db, "replies"), 0);
    EXPECT_TRUE(hasIndex(*db, "notes_by_n")) << "an index the reads rely on is made where it is missing";
    EXPECT_FALSE(orv::fileExists(path + ".damaged"));
    EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
}

// SQLite's quick check reads every page: a store past 1 MiB is checked after its opening, off
// the opener's thread, and a damage found there sets it aside at its next opening.
TEST(StoreHealing, ALargeStoreIsCheckedAfterItsOpeningAndSetAsideAtTheNextOne) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 4000);  // 1.2 MB of notes
    orv::test::corruptSqlitePage(path, "sqlite_autoindex_replies_1");
    ASSERT_GT(orv::fileSize(path).value_or(0), uint64_t{1} << 20);

    orv::test::LogCapture log;
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        EXPECT_FALSE(orv::fileExists(path + ".damaged")) << "not judged on the opener's thread";
        EXPECT_EQ(countRows(*db, "notes"), 4000);
        orv::waitForSqliteCheckpoints();
    }
    EXPECT_EQ(log.linesWith({path, "damaged", "quick check", "set aside at its next opening"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());

    log.clear();
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        EXPECT_TRUE(orv::fileExists(path + ".damaged"));
        EXPECT_EQ(countRows(*db, "notes"), 4000) << "the user's rows are kept";
        EXPECT_EQ(countRows(*db, "replies"), 0);
        EXPECT_TRUE(hasIndex(*db, "notes_by_n"));
        orv::waitForSqliteCheckpoints();
    }
    EXPECT_EQ(log.linesWith({path, "last run's check", "notes.sqlite.damaged", "kept 4000"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());

    // Sound now, and no mark left: the next opening says nothing, and neither does its check.
    log.clear();
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        orv::waitForSqliteCheckpoints();
    }
    EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
}

// The bytes this process has read so far, from any file.
uint64_t bytesReadByThisProcess() {
    auto io = orv::readFile("/proc/self/io");
    const size_t at = io ? io->find("rchar: ") : std::string::npos;
    return at == std::string::npos ? 0 : std::stoull(io->substr(at + 7));
}

// What stands in the place of a store's mark and is no mark of a check of ours (a gigabyte,
// sparse; an empty file; a link) is read no further than a mark holds, removed, and said in
// one line; the store opens as it is, with its rows.
TEST(StoreHealing, AMarkThatNoCheckOfOursLeftIsReadNoFurtherRemovedAndSaid) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"a gigabyte",
         [](const std::string& mark) { ASSERT_EQ(::truncate(mark.c_str(), off_t{1} << 30), 0) << std::strerror(errno); },
         "1073741824 bytes"},
        {"empty", [](const std::string&) {}, "an empty file"},
        {"a link",
         [](const std::string& mark) {  // to the store itself
             ASSERT_EQ(orv::removeItem(mark), nullptr);
             ASSERT_EQ(::symlink("notes.sqlite", mark.c_str()), 0) << std::strerror(errno);
         },
         "a link"},
    };
    const std::string path = homePath("notes.sqlite");
    const std::string mark = path + ".unsound";
    fillNotes(path, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(orv::writeFileAtomically(mark, ""), nullptr);
        c.make(mark);
        orv::test::LogCapture log;
        const uint64_t read = bytesReadByThisProcess();
        auto db = orv::openSqliteStore(path, notesLayout());
        EXPECT_LT(bytesReadByThisProcess() - read, uint64_t{4} << 20);
        ASSERT_TRUE(db);
        EXPECT_EQ(countRows(*db, "notes"), 50);
        EXPECT_FALSE(orv::fileExists(path + ".damaged"));
        EXPECT_FALSE(orv::fileExists(mark));
        struct stat st {};
        EXPECT_NE(::lstat(mark.c_str(), &st), 0) << "the link itself goes";
        EXPECT_EQ(log.linesWith({mark, "no mark", c.said, "removed"}).size(), 1u) << orv::test::joinLines(log.lines());
        EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    }
}

// A mark's bytes reach the damage line escaped: a terminal showing the log gets no control
// byte of it (an escape sequence, a bell, a NUL, a carriage return over the line's start).
TEST(StoreHealing, AMarksControlBytesReachTheDamageLineEscaped) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 20);
    static constexpr char kBytes[] = "torn \x1b]0;owned\x07page\0 at\rleaf \xc2\x9b" "2J";
    const std::string verdict(kBytes, sizeof kBytes - 1);
    ASSERT_EQ(orv::writeFileAtomically(path + ".unsound", verdict), nullptr);
    orv::test::LogCapture log;
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        EXPECT_EQ(countRows(*db, "notes"), 20);
        orv::waitForSqliteCheckpoints();
    }
    const auto lines = log.linesWith({path, "last run's check", "kept 20"});
    ASSERT_EQ(lines.size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_NE(lines[0].find("torn \\x1b]0;owned\\x07page\\x00 at\\rleaf \\u009b2J"), std::string::npos) << lines[0];
    for (unsigned char c : lines[0]) EXPECT_FALSE(c < 0x20 || c == 0x7f) << "raw control byte " << int(c);
}

// A damage the check after the opening finds in a table's middle page: the run goes on with
// the store, and what it writes after the check is kept at the next opening, with every row
// on the other pages.
TEST(StoreHealing, ARowWrittenAfterTheCheckFoundADamagedPageIsKeptWithTheRowsPastThatPage) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 4000);
    const int onPage = orv::test::damageMiddleLeafOf(path, "notes");
    ASSERT_GT(onPage, 0);
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        orv::waitForSqliteCheckpoints();
        ASSERT_TRUE(orv::fileExists(path + ".unsound"));
        auto insert = db->prepare("insert into notes values('after', 'written after the check', 4000)");
        EXPECT_TRUE(insert.execute());
    }
    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_TRUE(orv::fileExists(path + ".damaged"));
    EXPECT_EQ(countRows(*db, "notes"), 4001 - onPage);
    auto after = db->prepare("select body from notes where id = 'after'");
    ASSERT_TRUE(after.step());
    EXPECT_EQ(after.text(0), "written after the check");
    EXPECT_EQ(log.linesWith({path, "kept " + std::to_string(4001 - onPage) + " of the user's rows"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    orv::waitForSqliteCheckpoints();
}

// The main thread never waits for the disk: a store's commits go into a write-ahead log
// without a sync on the committing thread (synchronous NORMAL on every connection that
// writes), also the first one into a new log and those past the mark at which the log is
// copied into the database: that copy, and its syncs, are the checkpoint queue's. A commit
// outlives a kill the moment it returns, with nothing copied at a close.
TEST(StoreHealing, CommitsNeverWaitForTheDiskOnTheCallersThreadAndOutliveAKill) {
    orv::test::SqliteSyncCount syncs;
    const std::string path = homePath("notes.sqlite");
    const uint64_t before = orv::test::SqliteSyncCount::onThisThread();
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->journalMode(), "wal");
    EXPECT_EQ(db->synchronousLevel(), 1);
    for (int i = 0; i < 20; ++i) {
        auto st = db->prepare("insert into notes values(?, 'b', 1)");
        ASSERT_TRUE(st.bindText(1, "a" + std::to_string(i)).execute());
    }
    // Another connection to it; a file put in a log by its own connection.
    auto other = orv::SqliteDatabase::open(path);
    ASSERT_TRUE(other && other->exec("insert into replies values('r', 'b')"));
    EXPECT_EQ(other->synchronousLevel(), 1);
    auto plain = orv::SqliteDatabase::open(homePath("plain.sqlite"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->journalMode(), "delete");
    EXPECT_TRUE(plain->useWriteAheadLog());
    ASSERT_TRUE(plain->exec("create table t(x); insert into t values(1)"));
    EXPECT_EQ(plain->journalMode(), "wal");
    EXPECT_EQ(orv::test::SqliteSyncCount::onThisThread(), before);

    // Past the mark (1,000 pages of log): copied on the queue, which then starts the log over.
    const uint64_t all = orv::test::SqliteSyncCount::inAll();
    {
        orv::SqliteTransaction transaction(*db);
        for (int i = 0; i < 300; ++i) {
            auto st = db->prepare("insert into replies values(?, zeroblob(16384))");
            ASSERT_TRUE(st.bindText(1, "big" + std::to_string(i)).execute());
        }
        ASSERT_TRUE(transaction.commit());
    }
    EXPECT_TRUE(orv::test::LoopTest::spin([&] { return orv::test::SqliteSyncCount::inAll() >= all + 3; }))
        << "the log's, the database's and the new log's header's syncs";
    ASSERT_TRUE(db->exec("insert into notes values('after', 'b', 1)"));
    EXPECT_EQ(orv::test::SqliteSyncCount::onThisThread(), before);
    other.reset();
    plain.reset();
    db.reset();

    // A child commits and is killed at once: the next opening has the row, and no damage.
    ASSERT_EQ(orv::test::runChildCase("CommitsANoteAndIsKilled", {{kNotesPathVariable, path}}), -1)
        << "the child could not commit";
    orv::test::LogCapture log;
    db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 22);
    EXPECT_EQ(countRows(*db, "replies"), 301);
    EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
}

// A store in a log on a disk with no block left, opened by a new process (its parent holds
// no connection to it): the index of its log is kept in memory, so it opens and reads; a write
// fails with one line that says the disk is full; nothing is set aside, and with room again
// the store takes writes.
TEST(StoreHealing, AStoreInALogReadsOnAFullDiskAndAWriteFailsInOneLine) {
    const std::string folder = homePath("small-disk");
    ASSERT_EQ(orv::makeDirectories(folder), nullptr);
    orv::test::SmallDisk disk;
    if (std::string refused = disk.mount(folder, 4 << 20); !refused.empty()) GTEST_SKIP() << refused;
    const std::string path = folder + "/notes.sqlite";
    fillNotes(path, 50);
    ASSERT_TRUE(orv::waitForBackgroundWork(orv::test::kWaitBound));
    ASSERT_FALSE(orv::fileExists(path + "-shm"));
    for (uint64_t left : {uint64_t{0}, uint64_t{4096}}) {
        SCOPED_TRACE(left);
        ASSERT_TRUE(disk.resize(disk.usedBytes() + left));
        EXPECT_EQ(orv::test::runChildCase("OpensNotesOnAFullDiskAndFailsAWrite", {{kNotesPathVariable, path}}), 0);
    }
    ASSERT_TRUE(disk.resize(8 << 20));
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 50);
    EXPECT_TRUE(db->prepare("insert into notes values('after', 'b', 1)").execute());
}

// A log is cut back to its bound after each checkpoint, on the queue of checkpoints; one left
// far past what a commit leaves (a gigabyte of no log's bytes) is checkpointed and cut when the
// store opens, said in one line, with every row kept.
TEST(StoreHealing, ALogIsCutBackAfterItsCheckpointAndOneFarPastItAtTheOpeningInOneLine) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 50);
    auto walSize = [&] { return static_cast<int64_t>(orv::fileSize(path + "-wal").value_or(0)); };
    {
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        orv::SqliteTransaction transaction(*db);
        for (int i = 0; i < 500; ++i) {
            auto st = db->prepare("insert into replies values(?, zeroblob(16384))");
            ASSERT_TRUE(st.bindText(1, "big" + std::to_string(i)).execute());
        }
        ASSERT_TRUE(transaction.commit());
        EXPECT_GT(walSize(), 8 << 20);
        orv::waitForSqliteCheckpoints();
        EXPECT_LE(walSize(), orv::kSqliteLogBytesKept);
        EXPECT_EQ(countRows(*db, "replies"), 550);
    }
    ASSERT_EQ(::truncate((path + "-wal").c_str(), off_t{1} << 30), 0) << std::strerror(errno);
    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    orv::waitForSqliteCheckpoints();
    EXPECT_LE(walSize(), orv::kSqliteLogBytesKept);
    EXPECT_EQ(log.linesWith({path + "-wal was 1073741824 bytes", "checkpointed and cut"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(countRows(*db, "notes"), 50);
    EXPECT_EQ(countRows(*db, "replies"), 550);
}

// A gigabyte of no log's bytes beside a store (its first 64 KiB random): the opening and the
// opener's commits that follow, on the opener's connection and on one opened later (as the
// catalog's writer is), make no sync and cut no file on the opener's thread, also while the
// queue of checkpoints has not begun; nor does a commit that starts the log over once it is
// copied into the file (as the queue's checkpoint leaves it, before the queue's own write).
// The queue cuts the log, in one line that says its sizes as they are, and no row is lost.
TEST(StoreHealing, ALogFarPastItsBoundIsCutOffTheOpenersThread) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 50);
    orv::test::foldStoreLog(path);
    std::string noise(64 * 1024, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    {
        const int fd = ::open((path + "-wal").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::pwrite(fd, noise.data(), noise.size(), 0), static_cast<ssize_t>(noise.size()));
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    auto walSize = [&] { return static_cast<int64_t>(orv::fileSize(path + "-wal").value_or(0)); };
    orv::test::SqliteSyncCount syncs;
    orv::test::SqliteSyncCount::holdOpeningsOfOtherThreads();
    orv::test::LogCapture log;
    const uint64_t synced = orv::test::SqliteSyncCount::onThisThread();
    const uint64_t truncated = orv::test::SqliteSyncCount::truncationsOnThisThread();
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->exec("insert into notes values('after', 'b', 1)"));
    auto writer = orv::SqliteDatabase::open(path);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->exec("insert into notes values('later', 'b', 2)"));
    EXPECT_EQ(orv::test::SqliteSyncCount::onThisThread(), synced);
    EXPECT_EQ(orv::test::SqliteSyncCount::truncationsOnThisThread(), truncated);
    EXPECT_EQ(walSize(), int64_t{1} << 30) << "not cut yet";
    {
        auto copier = orv::SqliteDatabase::open(path);
        ASSERT_TRUE(copier && copier->exec("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    const uint64_t truncatedBeforeStart = orv::test::SqliteSyncCount::truncationsOnThisThread();
    EXPECT_TRUE(writer->exec("insert into notes values('anew', 'b', 4)"));
    EXPECT_EQ(orv::test::SqliteSyncCount::truncationsOnThisThread(), truncatedBeforeStart);
    EXPECT_EQ(walSize(), int64_t{1} << 30) << "not cut by the commit that started it over";
    orv::test::SqliteSyncCount::release();
    orv::waitForSqliteCheckpoints();
    EXPECT_LE(walSize(), orv::kSqliteLogBytesKept);
    EXPECT_EQ(log.linesWith({path + "-wal was 1073741824 bytes", "cut to " + std::to_string(walSize()) + " bytes"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_TRUE(writer->exec("insert into notes values('last', 'b', 3)"));
    writer.reset();
    db.reset();
    db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 54);
}

// A log larger than its bound that a reader of another connection holds cannot start over:
// the line says so with the log's size as it is, never "cut" to a size it does not have; once
// the reader is done, the log is cut, and the line says to what.
TEST(StoreHealing, ALogAReaderHoldsIsSaidAsItIs) {
    const std::string path = homePath("notes.sqlite");
    fillNotes(path, 5);
    auto walSize = [&] { return static_cast<int64_t>(orv::fileSize(path + "-wal").value_or(0)); };
    orv::test::SqliteSyncCount syncs;
    // The checkpoint that the large commit queues waits for the reader below.
    orv::test::SqliteSyncCount::holdOpeningsOfOtherThreads();
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    {
        orv::SqliteTransaction transaction(*db);
        for (int i = 0; i < 300; ++i) {
            auto st = db->prepare("insert into replies values(?, zeroblob(16384))");
            ASSERT_TRUE(st.bindText(1, "big" + std::to_string(i)).execute());
        }
        ASSERT_TRUE(transaction.commit());
    }
    ASSERT_GT(walSize(), orv::kSqliteLogBytesKept);
    auto reader = orv::SqliteDatabase::open(path);
    ASSERT_TRUE(reader);
    auto reading = std::make_unique<orv::SqliteStatement>(reader->prepare("select id from replies"));
    ASSERT_TRUE(reading->step()) << "a read under way";
    orv::test::LogCapture log;
    orv::queueSqliteCheckpoint(path, true);
    orv::test::SqliteSyncCount::release();
    orv::waitForSqliteCheckpoints();
    ASSERT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({path + "-wal is " + std::to_string(walSize()) + " bytes", "cannot be cut now"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_GT(walSize(), orv::kSqliteLogBytesKept);

    reading.reset();
    orv::queueSqliteCheckpoint(path, true);
    orv::waitForSqliteCheckpoints();
    EXPECT_LE(walSize(), orv::kSqliteLogBytesKept);
    ASSERT_EQ(log.lines().size(), 2u) << orv::test::joinLines(log.lines());
    EXPECT_EQ(log.linesWith({"checkpointed and cut to " + std::to_string(walSize()) + " bytes"}).size(), 1u)
        << orv::test::joinLines(log.lines());
    EXPECT_EQ(countRows(*db, "replies"), 305);
}

// What stands beside a store in place of its log, its log's index or its journal is written
// by SQLite: a link there (symbolic, or a second name of a file elsewhere) would take the
// store's writes out of the home. The store is set aside with it, in one line, and made
// anew; the file elsewhere is never touched. A stale log beside a damaged store goes with it
// and never joins the store made anew.
TEST(StoreHealing, LinksBesideAStoreAndItsStaleLogGoWithItAside) {
    const std::string outside = homePath("outside.txt");
    struct Case {
        const char* suffix;
        bool hard;
    };
    for (const Case& c : {Case{"-wal", false}, Case{"-wal", true}, Case{"-shm", false}, Case{"-shm", true},
                          Case{"-journal", false}, Case{"-journal", true}}) {
        SCOPED_TRACE(std::string(c.suffix) + (c.hard ? " hard link" : " link"));
        const std::string path = homePath("linked.sqlite");
        ASSERT_EQ(orv::removeItem(path), nullptr);
        ASSERT_EQ(orv::removeItem(path + ".damaged"), nullptr);
        for (const char* s : {"-wal", "-shm", "-journal"}) {
            EXPECT_EQ(orv::removeItem(path + s), nullptr);
            EXPECT_EQ(orv::removeItem(path + ".damaged" + s), nullptr);
        }
        fillNotes(path, 3);
        orv::test::foldStoreLog(path);
        EXPECT_EQ(orv::removeItem(path + "-wal"), nullptr);
        EXPECT_EQ(orv::removeItem(path + "-shm"), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(outside, "the user's own"), nullptr);
        const std::string companion = path + c.suffix;
        ASSERT_EQ(c.hard ? ::link(outside.c_str(), companion.c_str()) : ::symlink(outside.c_str(), companion.c_str()), 0)
            << std::strerror(errno);

        orv::test::LogCapture log;
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("insert into notes values('after', 'b', 1)"));
        EXPECT_EQ(countRows(*db, "notes"), 4) << "the user's rows are kept";
        db.reset();
        EXPECT_EQ(log.linesWith({path, "damaged", std::string("the place of its ") + (c.suffix + 1)}).size(), 1u)
            << orv::test::joinLines(log.lines());
        EXPECT_EQ(orv::readFile(outside), "the user's own");
        struct stat st {};
        EXPECT_NE(::lstat(companion.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || st.st_nlink > 1), true);
    }

    // A store damaged with its log beside it: the log goes aside with it.
    const std::string path = homePath("stale.sqlite");
    fillNotes(path, 5);
    ASSERT_GT(orv::fileSize(path + "-wal").value_or(0), 0u);
    ASSERT_EQ(orv::removeItem(path), nullptr);
    ASSERT_EQ(orv::makeDirectories(path), nullptr);  // a folder in the store's place
    orv::test::LogCapture log;
    auto db = orv::openSqliteStore(path, notesLayout());
    ASSERT_TRUE(db);
    EXPECT_EQ(countRows(*db, "notes"), 0);
    EXPECT_EQ(countRows(*db, "replies"), 0) << "no frame of the stale log joined the new store";
    EXPECT_TRUE(orv::fileExists(path + ".damaged-wal"));
}

// Files of another version: a sound SQLite file whose tables have other columns.
TEST(StoreHealing, TablesOfAnotherLayoutAreRebuiltWithTheirRowsOrTheFileIsSetAside) {
    struct Case {
        const char* what;
        std::vector<const char*> make;  // the file as the other version left it
        int64_t notes;                  // rows after the open
        const char* said;               // the one log line; "" for none
        bool setAside;
    } cases[] = {
        {"a column missing",
         {"create table notes(id text primary key, body text)",
          "insert into notes values('a', 'x'), ('b', 'y'), ('c', 'z')"},
         3, "had tables of another layout (notes: no column n): rebuilt, kept 3 of 3 rows", false},
        {"no primary key, one identifier twice",
         {"create table notes(id text, body text, n integer)",
          "insert into notes values('a', 'x', 1), ('b', 'y', 2), ('a', 'again', 3)"},
         2, "(notes: another primary key): rebuilt, kept 2 of 3 rows", false},
        {"a column that the code's writes leave empty",
         {"create table notes(id text primary key, body text, n integer, since text not null)",
          "insert into notes values('a', 'x', 1, 'then')"},
         1, "(notes: a column since that writes leave empty): rebuilt, kept 1 of 1 rows", false},
        {"one more column that may stay empty",
         {"create table notes(id text primary key, body text, n integer, since text)",
          "insert into notes values('a', 'x', 1, 'then')"},
         1, "", false},
        {"no identifier: the rows cannot be kept",
         {"create table notes(body text, n integer)", "insert into notes values('x', 1)"},
         0, "is damaged (table notes of another layout: no column id", true},
        {"a view in the table's place",
         {"create table other(id text, body text, n integer)", "create view notes as select * from other"},
         0, "is damaged (table notes of another layout: a view in its place): set aside", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = homePath(std::string("layout-") + std::to_string(&c - cases) + ".sqlite");
        {
            auto db = orv::SqliteDatabase::open(path);
            ASSERT_TRUE(db);
            for (const char* statement : c.make) ASSERT_TRUE(db->exec(statement)) << statement;
        }
        orv::test::LogCapture log;
        auto db = orv::openSqliteStore(path, notesLayout());
        ASSERT_TRUE(db);
        EXPECT_EQ(countRows(*db, "notes"), c.notes);
        EXPECT_EQ(countRows(*db, "replies"), 0);
        // The code's own writes go through: an insert of its columns and its upsert by the key.
        EXPECT_TRUE(db->exec("insert into notes(id, body, n) values('new', 'b', 1)"));
        EXPECT_TRUE(db->exec("insert into notes(id, body) values('new', 'c') on conflict(id) do update set body = excluded.body"));
        EXPECT_TRUE(db->exec("insert into replies(id, body) values('r', 'b')"));
        if (*c.said) {
            ASSERT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
            EXPECT_EQ(log.linesWith({path, c.said}).size(), 1u) << log.lines()[0];
        } else {
            EXPECT_TRUE(log.lines().empty()) << orv::test::joinLines(log.lines());
        }
        EXPECT_EQ(orv::fileExists(path + ".damaged"), c.setAside);
        if (c.notes > 0) {
            auto kept = db->prepare("select body from notes where id = 'a'");
            ASSERT_TRUE(kept.step());
            EXPECT_EQ(kept.text(0), "x") << "a row keeps its values";
        }
        db.reset();
        log.clear();
        EXPECT_TRUE(orv::openSqliteStore(path, notesLayout()));
        EXPECT_TRUE(log.lines().empty()) << "fitted once, for good: " << orv::test::joinLines(log.lines());
    }
}

TEST(StoreHealing, AStoreThatCannotBeMadeIsLoggedAndAnsweredAsNothing) {
    const std::string file = homePath("plain-file");
    ASSERT_EQ(orv::writeFileAtomically(file, "x"), nullptr);
    orv::test::LogCapture log;
    orv::ErrorPtr error;
    EXPECT_EQ(orv::openSqliteStore(file + "/notes.sqlite", notesLayout(), &error), nullptr);
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(log.linesWith({"cannot write " + file + "/notes.sqlite"}).size(), 1u) << orv::test::joinLines(log.lines());
}

// A store's file with a second name (a hard link to a file elsewhere) is never opened to be
// written, truncated or read as the store: each opener refuses it, and the healing opens set it
// aside in one line and make the store anew, leaving the file of the other name as it was.
TEST(StoreHealing, AHardLinkInAStoresPlaceIsRefusedBySetAsideAndTheOtherNameKeepsItsBytes) {
    const std::string folder = homePath("hard-links");
    ASSERT_EQ(orv::removeItem(folder), nullptr);
    ASSERT_EQ(orv::makeDirectories(folder), nullptr);
    const std::string outside = folder + "/outside";
    auto linkTo = [&](const std::string& path, const std::string& bytes) {
        ASSERT_EQ(orv::removeItem(path), nullptr);
        ASSERT_EQ(orv::writeFileAtomically(outside, bytes), nullptr);
        ASSERT_EQ(::link(outside.c_str(), path.c_str()), 0) << std::strerror(errno);
    };

    // The plain opener, with and without truncation.
    const std::string plain = folder + "/plain";
    for (int flags : {O_RDWR | O_APPEND, O_WRONLY | O_TRUNC}) {
        linkTo(plain, "the user's bytes");
        std::string what;
        errno = 0;
        EXPECT_EQ(orv::openRegularFileNoFollow(plain, flags, 0600, &what), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(what, "a hard link in its place");
        EXPECT_EQ(orv::readFile(outside), "the user's bytes");
    }

    // A store read whole.
    const std::string list = folder + "/list.plist";
    {
        const std::string outsideList = folder + "/outside.plist";
        ASSERT_EQ(orv::PropertyList::writeJsonFile(outsideList, orv::Json::array({"theirs"})), nullptr);
        const std::string bytes = orv::readFile(outsideList).value_or("");
        ASSERT_EQ(::link(outsideList.c_str(), list.c_str()), 0);
        orv::test::LogCapture log;
        orv::Json value = orv::Json::array();
        EXPECT_EQ(orv::readPropertyListStore(list, true, value), StoreFileState::SetAside);
        EXPECT_EQ(value, orv::Json::array());
        EXPECT_EQ(log.linesWith({list, "is damaged (a hard link in its place)", "set aside"}).size(), 1u)
            << orv::test::joinLines(log.lines());
        EXPECT_FALSE(orv::fileExists(list));
        EXPECT_EQ(orv::readFile(outsideList), bytes);
    }

    // SQLite: the plain opens refuse it, the store's open sets it aside and makes the store anew.
    const std::string store = folder + "/notes.sqlite";
    const std::string outsideStore = folder + "/outside.sqlite";
    fillNotes(outsideStore, 3);
    const auto outsideBytes = orv::readFile(outsideStore);
    ASSERT_EQ(::link(outsideStore.c_str(), store.c_str()), 0);
    orv::ErrorPtr error;
    EXPECT_FALSE(orv::SqliteDatabase::open(store, &error));
    EXPECT_EQ(error ? error->infoString("message") : "", "a hard link in its place");
    EXPECT_FALSE(orv::SqliteDatabase::openReadOnly(store));
    {
        orv::test::LogCapture log;
        auto db = orv::openSqliteStore(store, notesLayout());
        ASSERT_TRUE(db);
        EXPECT_EQ(countRows(*db, "notes"), 0) << "nothing of the other file is taken";
        EXPECT_TRUE(db->prepare("insert into notes values('after', 'b', 1)").execute());
        EXPECT_EQ(log.linesWith({store, "is damaged (a hard link in its place)", "made anew"}).size(), 1u)
            << orv::test::joinLines(log.lines());
        EXPECT_EQ(log.lines().size(), 1u) << orv::test::joinLines(log.lines());
    }
    EXPECT_EQ(orv::readFile(outsideStore), outsideBytes);
    struct stat st {};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
}

}  // namespace
