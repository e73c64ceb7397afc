#pragma once
// How every store of the application survives damage, a full disk and a read-only home.
//
// A store file (the defaults, the keychain, the property-list lists, the SQLite databases)
// that cannot be opened or read back is logged once, by its path, set aside beside itself as
// "<path>.damaged" and made anew: no later launch stays stuck on it, and the damaged bytes
// stay on the disk for a person to look at. An SQLite store made anew gets back the user's
// own rows that still read in the set-aside file; what came from the service refills from
// the service.
//
// A failed write is logged with its reason and handed back to its caller, never taken as
// success. A store that keeps failing (a full disk, a read-only home) is logged once, not at
// every write, until a write of it succeeds again.
//
// Log lines carry the tag "Store" and the store's path:
//   "<path> is damaged (<why>): set aside as <name>.damaged and made anew[; kept ...]"
//   "cannot write <path>: <reason>"
//   "cannot read <path>: <reason>; it is left as it is and not written over"
//   "<path> belongs to another user (uid <n>): it is read, and not written over"
//
// Thread-safety: any thread. A store is healed by its one owner as it opens it; two openers
// of the same path at the same moment are the owner's to prevent.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

namespace orv {

class SqliteDatabase;
class SqliteStatement;

inline constexpr const char* kStoreLogTag = "Store";

// "<path>.damaged".
std::string damagedPathFor(const std::string& path);
// "<path>.unsound": where a check of an SQLite store found after its opening that it is
// damaged, for its next opening to set it aside (written whole through a temporary beside it).
std::string unsoundMarkPathFor(const std::string& path);

// What stands at a store's `path` when it is no regular file of its own, in the words of the
// damage lines: "a folder in its place", "a link in its place" (only with `followLinks` false),
// "a named pipe in its place", "a socket in its place", "a device in its place", "a hard link
// in its place" (a regular file with more than one name: writes through it would change the
// file of the other name); "" for a regular file of one name or nothing at all. Looked at
// without opening it (a named pipe would hold the open).
std::string otherThanARegularFile(const std::string& path, bool followLinks = true);
// The same for an open descriptor ("" also when it cannot be looked at).
std::string otherThanARegularFile(int fd);
// Opens a store's file with `flags`, made with `mode` when missing: never through a link (one
// could name a file outside the home) and never waiting (a named pipe in its place would hold
// the open), and only a regular file of one name, which is then blocking again (writes must
// not come back short on it); O_TRUNC truncates it only then. -1 with errno otherwise: ELOOP
// for a link; EINVAL for anything else opened that is no regular file of its own, whose words
// (as above) go to `what` when given.
int openRegularFileNoFollow(const std::string& path, int flags, unsigned mode, std::string* what = nullptr);

// ---- files read whole ----------------------------------------------------------------------

enum class StoreFileState {
    Missing,     // no file: a new, empty store
    Read,        // the bytes were accepted
    SetAside,    // damaged: set aside and logged; start empty, the next save writes a sound file
    Unreadable,  // damaged, and it could not be set aside: logged; start empty and never write
                 // over it
    Denied,      // this user may not read it (a file left by a run under another user): no
                 // damage, left where it is, logged once; start empty and never write over it
    OthersFile,  // the bytes were accepted, but the file belongs to another user (who may
                 // still need it): logged once; use what was read and never write over it
};

// Whether a store file of another user is set aside as damaged when this user may not read it
// and taken as its own when it may (the stores that would write a new file over one they could
// not read), or kept where it is and never written over (StoreFileState::Denied and
// StoreFileState::OthersFile).
enum class DeniedStoreFile { SetAside, Keep };

// The largest store file read whole, unless its reader names a bound of its own: far above
// what any of them keeps (the largest, the defaults with a full list of pending usage events,
// holds a few megabytes at most).
inline constexpr uint64_t kMaxStoreFileBytes = 64ull * 1024 * 1024;

// Reads the store file at `path` and hands its bytes to `accept`, which keeps what it parsed
// and answers nullptr, or answers why the bytes are no sound store (nothing of them is then
// kept). Anything in the file's place that is no regular file of its own (a folder, a named
// pipe, a link, a hard link, found without opening it: a link is set aside unread, and what it
// names is neither read nor written), a file that cannot be read, a file larger than `maxBytes` (no more than
// that is read) and bytes that `accept` refuses are damage. `error` gets the reason for
// SetAside, Unreadable, Denied and OthersFile.
StoreFileState readStoreFile(const std::string& path,
                             const std::function<ErrorPtr(const std::string& bytes)>& accept,
                             ErrorPtr* error = nullptr, DeniedStoreFile denied = DeniedStoreFile::SetAside,
                             uint64_t maxBytes = kMaxStoreFileBytes);

// A property-list store whose root must be an array (`wantArray`) or a dictionary: `value`
// gets the root when it was Read, and stays as it is otherwise.
StoreFileState readPropertyListStore(const std::string& path, bool wantArray, Json& value,
                                     ErrorPtr* error = nullptr, uint64_t maxBytes = kMaxStoreFileBytes);

// Moves what is at `path` (a file read whole, or a folder in its place) to "<path>.damaged",
// replacing an older set-aside file (one that did not read either), unless the damaged file is
// empty: then it is only removed, so that an empty file left by a full disk never replaces the
// older copy. A folder in the place of the older copy is never removed with what it holds: it
// is moved aside to a free name, in one line. Logs nothing else. nullptr once the path is free.
// (An SQLite store is set aside by openSqliteStore, with its companions and its rows kept.)
[[nodiscard]] ErrorPtr moveDamagedStoreAside(const std::string& path);

// Sets aside what is at `path`, found damaged without being read (a folder where its file
// goes), as moveDamagedStoreAside does, and logs the line of damage followed by `then` (what
// comes next), or that it could not be set aside. True once the path is free.
[[nodiscard]] bool setDamagedStoreAside(const std::string& path, const std::string& why, const std::string& then);

// ---- writes --------------------------------------------------------------------------------

// Logs a failed write of the store at `path` with the error's reason and answers the error,
// for the caller to hand on. Quiet for that store's later failures (one cause, such as a
// read-only folder, fails its writes with several SQLite messages) until storeWritten() is
// called for it. A null error is taken as an unknown reason.
ErrorPtr storeWriteFailed(const std::string& path, const ErrorPtr& error);
// A write of the store succeeded: its next failure is logged again.
void storeWritten(const std::string& path);
// Whether the store at `path` (the file when it is there, and its folder) can be written;
// for one that cannot, the line of storeWriteFailed.
bool checkStoreWritable(const std::string& path);
// Whether SQLite can open the stores at `paths`, all below `home`: it opens no file by a path
// longer than its limit (512 bytes), journals included, which a home some hundreds of
// characters deep passes. When one cannot be opened, logs one line for them all, naming the
// longest home that would do, and their later failures are quiet (as after storeWriteFailed).
bool checkStorePathsFit(const std::string& home, const std::vector<std::string>& paths);

// ---- SQLite stores -------------------------------------------------------------------------

struct SqliteStoreLayout {
    // A table the code uses: its name and the statement that makes it, written in our own code
    // (never outside text). The statement decides the columns, the primary key and the
    // defaults that the code relies on.
    struct Table {
        std::string name;
        std::string create;
    };
    // Checked at every open: a missing table is made; a table of another layout (a file of
    // another version: columns missing, another primary key, a column the code's writes
    // cannot fill) is rebuilt to the statement's layout with its rows, by the columns both
    // layouts have, when it holds every column of the primary key; otherwise the file is
    // damage. Columns the code does not use are left alone in a table that has all of its own.
    std::vector<Table> tables;
    // An index the code's reads rely on, its name and the statement that makes it: made at an
    // open that finds it missing (a store of an earlier version, a table rebuilt or made anew).
    // One that cannot be made is logged as a failed write; the store still reads without it.
    struct Index {
        std::string name;
        std::string create;
    };
    std::vector<Index> indexes;
    // The user's own rows: copied from a set-aside file into the store made anew. `where` is a
    // condition written in our own code (never outside text) that picks the rows; empty for
    // all of them.
    struct KeptRows {
        std::string table;
        std::string where;
    };
    std::vector<KeptRows> kept;
    // Kept in a write-ahead log, whose commits never wait for the disk (a store the main thread
    // writes). Otherwise the file keeps its rollback journal and the syncs of its commits.
    bool writeAheadLog = false;
};

// Makes the tables of `tables` that the store lacks, in one transaction; true when they are
// all there. Existing tables are left as they are.
[[nodiscard]] bool makeMissingTables(SqliteDatabase& db, const std::vector<SqliteStoreLayout::Table>& tables);

// The steps of a store's healing (openSqliteStore), in their order: the copy made beside the
// store with its tables; a kept row copied into it (each one); the copy's rows committed; the
// copy whole, on the disk, under its second name; the store set aside; its mark removed; the
// copy in the store's place. (A test that ends the process at any file operation, not only at
// these, counts them from outside.)
enum class HealingStep { CopyMade, RowCopied, CopyCommitted, CopyComplete, SetAside, MarkRemoved, InPlace };
using HealingStepObserver = std::function<void(HealingStep step, const std::string& path)>;
// Called at each step of every healing from now on (on the thread that heals), so that a test
// can end the process there; an empty one stops it.
void setHealingStepObserver(HealingStepObserver observer);

// Opens the SQLite store at `path`, healing it first: a folder, a link or a named pipe
// (anything that is no regular file) in its place, an empty file,
// a file SQLite cannot open as a database, one that fails "PRAGMA quick_check" (a store past
// 1 MiB is checked on the queue of checkpoints after its opening, not on the opener's thread:
// a failure there is logged, marked beside it in "<path>.unsound", and the store set aside at
// its next opening), one whose
// tables cannot be made, and one with a table of another layout whose rows cannot be kept is
// set aside, made anew with its tables, given back the kept rows that still read, and logged
// in one line. The store made anew is a copy made beside the store while the store stays in
// place, and takes its place only once it holds every kept row and is on the disk: at every
// instant the user's rows are in a file that the next opening reads from, whenever the process
// ends (at any file operation) and whatever a power cut keeps of the renames; an opening
// finishes a healing that the end of the process cut short, or makes it again. A store moves
// and goes with its companions (journal, log, the log's index), companions first, so that no
// file ever reads another's log. An older set-aside store goes when a later one is set aside,
// but never with a kept row that reads in it and that the store lacks: those are kept in
// "<path>.rows-set-aside" (a store of those rows only, synced before the older one goes, and
// emptied of the rows the store holds again), said in one line:
//   "<path>: the store set aside before, <name>.damaged, held <n> of the user's rows that the
//    store lacks: they are kept in <name>.rows-set-aside (<m> rows in all)"
// Tables of another layout whose rows can be kept are rebuilt in place, in one transaction,
// and logged in one line:
//   "<path> had tables of another layout (<table>: <why>, ...): rebuilt, kept <n> of <m> rows"
// A store that cannot be written is logged once. Null, with `error`, when no usable
// connection could be had (the reason is logged).
std::unique_ptr<SqliteDatabase> openSqliteStore(const std::string& path, const SqliteStoreLayout& layout,
                                                ErrorPtr* error = nullptr);

// The rows of a table with row ids, walked past the parts of the file that no longer read:
// where a walk stops at a damaged page, the next row id from which the table reads again is
// sought (a damaged page costs the rows on it, not those after it, whichever rows `where`
// picks). Each row is handed on once, in the order its pages give them: by row id, but for a
// page that gives rows out of order (a row id with a bit flipped on the disk, a page written
// where another belongs), whose rows come as they stand and do not end the walk. A row that a
// seek of its row id through the table's interior pages finds elsewhere with other values of
// the same key (an older image of a page, written where another belongs) is passed over: the
// current one is handed on where the table keeps it. `columns`
// are the result columns and `where` a condition (both written in our own code, never outside
// text; `where` may be empty); `row` gets each row picked, its columns in that order (a further
// one holds its row id). Read through the table's own pages only: a damaged index hides no
// row. A table without row ids is walked once, up to its first part that does not read.
struct RowsWalked {
    int64_t rows = 0;      // rows handed to `row`
    bool damaged = false;  // a part of the table did not read (or the statement did not compile)
};
RowsWalked walkRowsPastDamage(SqliteDatabase& db, const std::string& table, const std::string& columns,
                              const std::string& where, const std::function<void(const SqliteStatement&)>& row);

// Copies the kept rows of the SQLite file at `fromPath` (opened read-only) into `to`, table by
// table, by the columns both tables have; a table that cannot be read, or that lacks a column of
// the primary key of `to`'s table, is skipped, and of a table with damaged pages every row that
// still reads is kept (walkRowsPastDamage). Rows whose identifier is already in `to` stay as `to` has them.
// The number of rows copied.
int64_t copyKeptRows(const std::string& fromPath, SqliteDatabase& to,
                     const std::vector<SqliteStoreLayout::KeptRows>& kept);

}  // namespace orv
