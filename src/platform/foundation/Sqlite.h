#pragma once
// A small RAII layer over SQLite: connections that always carry a busy timeout, prepared
// statements with bound parameters, rows read by index or by column name, fixed statements,
// and transactions that roll back unless committed.
//
// Every value that comes from outside goes in as a bound parameter; only statements written
// in our own code (create statements, fixed queries) go through exec().
//
// Errors: domain "orv.sqlite", code the SQLite result code, userInfo {"message": ...}.
//
// Thread-safety: one SqliteDatabase (and its statements) belongs to one thread at a time; the
// connection is opened in serialized mode (unless its opener asks otherwise for a connection
// only one thread ever touches), so a stray use from another thread cannot corrupt it, but
// statements are not meant to be shared. Open one connection per thread or guard it.
// Several connections of the process to one file arbitrate through SQLite's locks and the
// busy timeout; a file is held by one process at a time (kSqliteStoreVfs): another process's
// connection waits out the busy timeout and fails.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Json.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv {

inline constexpr const char* kSqliteErrorDomain = "orv.sqlite";
// How long a connection waits for another connection's lock before a statement fails.
inline constexpr int kSqliteDefaultBusyTimeoutMs = 5000;
// The file layer every file is opened through: one process holds a store at a time (the home
// lock keeps a second off), so the index of a write-ahead log lives in the process's memory,
// shared by its connections, and not in a "-shm" file beside it: a disk without a free block
// could not make that file, and every read would fail.
inline constexpr const char* kSqliteStoreVfs = "unix-excl";
// A write-ahead log is cut back to this after each checkpoint (it grows past it between
// checkpoints, and with a large commit).
inline constexpr int64_t kSqliteLogBytesKept = 1024 * 1024;
// A log found larger than this when its store opens is no log a commit of ours leaves (the
// largest lists leave a few megabytes): it is checkpointed and cut, said in one line.
inline constexpr int64_t kSqliteLogBytesFarPast = 64ll * 1024 * 1024;

class SqliteDatabase;

// A prepared statement. Parameters are numbered from 1; columns from 0. A statement that
// failed to prepare is "invalid": binds are ignored, step() answers false and the reads give
// their zero values, so callers may chain without checking each call.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    bool valid() const { return stmt_ != nullptr; }

    SqliteStatement& bindText(int index, std::string_view text);
    // The same without SQLite's copy of the text (a row write's JSON is most of its cost):
    // the caller keeps the bytes alive and unchanged until the statement has stepped its last
    // time on this binding (then resets and binds again, clears the bindings or ends).
    SqliteStatement& bindTextNoCopy(int index, std::string_view text);
    SqliteStatement& bindInt(int index, int64_t value);
    SqliteStatement& bindReal(int index, double value);
    SqliteStatement& bindNull(int index);
    SqliteStatement& bindBlob(int index, std::string_view bytes);
    // A text, or NULL when nothing is given.
    SqliteStatement& bindOptionalText(int index, const std::optional<std::string>& text);
    // The value of a column of another statement's current row, with its own type (copies
    // rows between connections without turning numbers into texts).
    SqliteStatement& bindColumn(int index, const SqliteStatement& from, int column);

    // Moves to the next row: true while a row is there; false at the end or on an error (see
    // failed() and the database's lastError()).
    bool step();
    // Runs the statement to its end (for statements without rows); true when it finished
    // without an error.
    [[nodiscard]] bool execute();
    // Back to before the first row, keeping the bindings; clearBindings() sets them to NULL.
    void reset();
    void clearBindings();
    // True when the last step() ended with an error rather than at the end of the rows.
    bool failed() const { return failed_; }

    // ---- the current row ----------------------------------------------------------------
    int columnCount() const;
    std::string columnName(int column) const;
    // The column of that name in the result, or -1.
    int columnIndex(std::string_view name) const;
    bool isNull(int column) const;
    // A hash of the values of the row's first `columns` columns, each by its own type (an
    // integer and its text differ), read without converting them.
    uint64_t valuesHash(int columns) const { return valuesHash(0, columns); }
    // The same of the columns from `first` up to `end` (not included).
    uint64_t valuesHash(int first, int end) const;
    // Text of the column (numbers as SQLite writes them); nothing for NULL.
    std::optional<std::string> text(int column) const;
    std::optional<std::string> text(std::string_view name) const;
    // The same bytes without a copy: valid until the next step(), reset() or read of the
    // column as another type.
    std::optional<std::string_view> textView(int column) const;
    int64_t integer(int column) const;
    int64_t integer(std::string_view name) const;
    double real(int column) const;
    double real(std::string_view name) const;
    std::string blob(int column) const;
    // The row as a JSON object {column name: value} in column order: integers, reals, texts,
    // null; blobs as texts of their bytes.
    Json rowDictionary() const;

private:
    friend class SqliteDatabase;
    SqliteStatement(sqlite3_stmt* stmt, SqliteDatabase* db);
    void finalize();
    bool bindResult(int rc);

    sqlite3_stmt* stmt_ = nullptr;
    SqliteDatabase* db_ = nullptr;
    bool failed_ = false;
};

// One statement text with a number of its own, made once by its user (a static), under which
// every connection keeps that statement: found by an index rather than by hashing the text.
class SqliteStatementSlot {
public:
    explicit SqliteStatementSlot(std::string sql);
    const std::string& sql() const { return sql_; }
    size_t index() const { return index_; }

private:
    std::string sql_;
    size_t index_;
};

// How a connection guards itself against use from several threads: serialized (SQLite's own
// lock around every call), or not at all for a connection whose owner never lets two threads
// use it at once (a thread's own reader, a writer used only under a lock), which saves a lock
// and an unlock on every call.
enum class SqliteThreading { Serialized, OneThreadAtATime };

// What SQLite keeps beside a database: its journal, its write-ahead log, the log's index
// (made by older versions; this one keeps the index in memory).
inline constexpr const char* kSqliteCompanionSuffixes[] = {"-journal", "-wal", "-shm"};
// What is at `path` + `suffix` when it is no file of the database's own, which SQLite's
// writes would reach through: a link, a second name of a file elsewhere (a hard link), a
// folder, ... ("a link in the place of its wal"); "" when it is a plain file or missing.
std::string sqliteCompanionDamage(const std::string& path, const char* suffix);

class SqliteDatabase {
public:
    // Opens (and creates when missing) the file, with the busy timeout set. Null, and *error
    // when given, when the file cannot be opened or is no regular file (a folder, a named pipe,
    // a link: links in the file's own place are never followed, those in its folders are), or
    // when something else than a plain file stands in the place of its journal or log.
    // A file that is there but cannot be opened for writing (a read-only disk or folder, modes
    // that refuse this user; the log left beside it too) is opened for reading only, with
    // what its log holds: its writes fail, its reads answer as before.
    // The main thread never waits for the disk: the commits into a file in a write-ahead log
    // (useWriteAheadLog()) do not sync; the log is copied into the database, with the syncs
    // that takes, on a queue of checkpoints past 1,000 pages, never at a commit or a close.
    static std::unique_ptr<SqliteDatabase> open(const std::string& path, ErrorPtr* error = nullptr,
                                                int busyTimeoutMs = kSqliteDefaultBusyTimeoutMs,
                                                SqliteThreading threading = SqliteThreading::Serialized);
    // Opens an existing file for reading only; never creates or changes it (no link either).
    // A file this user may write is opened as the writers open it, answering only reads, so
    // that it shares their index of the log.
    static std::unique_ptr<SqliteDatabase> openReadOnly(const std::string& path,
                                                        ErrorPtr* error = nullptr);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::string& path() const { return path_; }
    // Whether the connection only reads (a file that cannot be written).
    bool readOnly() const;

    // Puts the file in a write-ahead log (kept in the file, for every later connection): its
    // commits wait for no disk. True when the file is in one now (not for a read-only file).
    bool useWriteAheadLog();
    // "wal", "delete", ... as SQLite names the file's journal; "" when it cannot be read.
    std::string journalMode();
    // PRAGMA synchronous of this connection (0 off, 1 normal, 2 full, 3 extra); -1 unread.
    int synchronousLevel();

    // Runs fixed statements of our own (one or several, separated by ";"). Never give it text
    // that holds outside input: prepare() and bind instead.
    [[nodiscard]] bool exec(std::string_view sql);
    // An invalid statement (and lastError()) when the text does not compile.
    SqliteStatement prepare(std::string_view sql);
    // A statement kept by the connection for its text, reset and with its bindings cleared,
    // so that a loop of the same statements compiles each once. The reference stays valid
    // until the connection closes; null when the text does not compile.
    SqliteStatement* prepareCached(std::string_view sql);
    // The same statement for a slot's text, with neither a lookup of the text nor a reset
    // unless a previous use left it running or failed: its bindings stay, so the caller binds
    // every parameter.
    SqliteStatement* prepareCached(const SqliteStatementSlot& slot);

    // Rows changed by the last statement; the row id of the last insert.
    int64_t changes() const;
    int64_t lastInsertRowId() const;

    // The error of the last failed call on this connection, or nullptr after a success.
    [[nodiscard]] ErrorPtr lastError() const { return lastError_; }

    // Whether a table of that name exists; whether the table's create statement holds the
    // column name (a plain substring test, as callers of the catalog rely on). Both answer
    // false, and log, when the query cannot be prepared.
    bool tableIsExist(std::string_view table);
    bool tableAndColNameIsExist(std::string_view table, std::string_view column);

    sqlite3* handle() const { return db_; }

private:
    friend class SqliteStatement;
    friend class SqliteTransaction;
    SqliteDatabase(sqlite3* db, std::string path);
    void recordResult(int rc);
    void clearError() { lastError_ = nullptr; }

    sqlite3* db_ = nullptr;
    std::string path_;
    ErrorPtr lastError_;
    // Looked up by the text as given, without making a string of it for every statement run.
    struct CachedTextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, CachedTextHash, std::equal_to<>> cached_;
    // cached_'s statements by slot index (null where that slot was not used yet).
    std::vector<SqliteStatement*> slotted_;
};

// Queues a checkpoint of the file's write-ahead log (`path` names the database): on the queue
// of checkpoints, never on the caller's thread, the log is copied into the file and cut back
// to kSqliteLogBytesKept. A store's opener asks for it when it finds a log larger than that;
// with `say` the result is logged in one line (for a log far past what a commit leaves).
void queueSqliteCheckpoint(const std::string& path, bool say = false);
// Runs `work` on the queue of checkpoints, after what is queued there (a store's reads that
// must not take its opener's thread).
void queueOnSqliteCheckpoints(std::function<void()> work);
// Waits until the checkpoints (and other work) queued so far are done (tests, the end of a
// program).
void waitForSqliteCheckpoints();
// One write of no change into the log of `db`'s file, without a sync and without cutting the
// log; the connection cuts no log from then on (the queue of checkpoints does). For a log
// found larger than its bound: this write, not a later commit, is the first into it.
void sqliteWriteIntoLogWithoutCut(SqliteDatabase& db);

// One transaction: begins in the constructor (immediate, so that a writer takes the write
// lock up front and waits through the busy timeout rather than failing half-way), commits in
// commit(), and rolls back in the destructor when it was not committed (also when an
// exception passes).
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // False when BEGIN failed (the work then runs without a transaction of its own).
    bool active() const { return active_; }
    [[nodiscard]] bool commit();
    void rollback();

private:
    SqliteDatabase& db_;
    bool active_ = false;
};

}  // namespace orv
