#include "platform/foundation/Sqlite.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StoreHealing.h"

namespace orv {

namespace {

[[nodiscard]] ErrorPtr sqliteError(int code, const std::string& message) {
    return makeError(kSqliteErrorDomain, code, Json{{"message", message}});
}

}  // namespace

// ---- SqliteStatement ------------------------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3_stmt* stmt, SqliteDatabase* db) : stmt_(stmt), db_(db) {}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(other.stmt_), db_(other.db_), failed_(other.failed_) {
    other.stmt_ = nullptr;
    other.db_ = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        finalize();
        stmt_ = other.stmt_;
        db_ = other.db_;
        failed_ = other.failed_;
        other.stmt_ = nullptr;
        other.db_ = nullptr;
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { finalize(); }

void SqliteStatement::finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

bool SqliteStatement::bindResult(int rc) {
    if (rc == SQLITE_OK) return true;
    failed_ = true;
    if (db_) db_->recordResult(rc);
    return false;
}

SqliteStatement& SqliteStatement::bindText(int index, std::string_view text) {
    if (stmt_)
        bindResult(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bindTextNoCopy(int index, std::string_view text) {
    if (stmt_)
        bindResult(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC,
                                       SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bindInt(int index, int64_t value) {
    if (stmt_) bindResult(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bindReal(int index, double value) {
    if (stmt_) bindResult(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    if (stmt_) bindResult(sqlite3_bind_null(stmt_, index));
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view bytes) {
    if (stmt_) bindResult(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(),
                                              SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bindOptionalText(int index,
                                                   const std::optional<std::string>& text) {
    return text ? bindText(index, *text) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindColumn(int index, const SqliteStatement& from, int column) {
    if (!stmt_) return *this;
    if (!from.stmt_ || column < 0 || column >= from.columnCount()) return bindNull(index);
    bindResult(sqlite3_bind_value(stmt_, index, sqlite3_column_value(from.stmt_, column)));
    return *this;
}

bool SqliteStatement::step() {
    if (!stmt_ || failed_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        if (db_) db_->clearError();
        return false;
    }
    failed_ = true;
    if (db_) db_->recordResult(rc);
    return false;
}

bool SqliteStatement::execute() {
    if (!stmt_) return false;
    while (step()) {
    }
    return !failed_;
}

void SqliteStatement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    failed_ = false;
}

void SqliteStatement::clearBindings() {
    if (stmt_) sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string SqliteStatement::columnName(int column) const {
    if (!stmt_) return {};
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

int SqliteStatement::columnIndex(std::string_view name) const {
    int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(stmt_, i);
        if (c && name == c) return i;
    }
    return -1;
}

bool SqliteStatement::isNull(int column) const {
    return !stmt_ || column < 0 || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::optional<std::string> SqliteStatement::text(int column) const {
    auto view = textView(column);
    if (!view) return std::nullopt;
    return std::string(*view);
}

std::optional<std::string_view> SqliteStatement::textView(int column) const {
    if (isNull(column)) return std::nullopt;
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    if (!p) return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

std::optional<std::string> SqliteStatement::text(std::string_view name) const {
    return text(columnIndex(name));
}

int64_t SqliteStatement::integer(int column) const {
    if (isNull(column)) return 0;
    return sqlite3_column_int64(stmt_, column);
}

int64_t SqliteStatement::integer(std::string_view name) const { return integer(columnIndex(name)); }

double SqliteStatement::real(int column) const {
    if (isNull(column)) return 0;
    return sqlite3_column_double(stmt_, column);
}

double SqliteStatement::real(std::string_view name) const { return real(columnIndex(name)); }

uint64_t SqliteStatement::valuesHash(int first, int end) const {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over each value's type and bytes
    auto mix = [&hash](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
    };
    for (int column = first; stmt_ && column < end && column < columnCount(); ++column) {
        const int type = sqlite3_column_type(stmt_, column);
        mix(&type, sizeof type);
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(stmt_, column);
            mix(&value, sizeof value);
        } else if (type == SQLITE_FLOAT) {
            const double value = sqlite3_column_double(stmt_, column);
            mix(&value, sizeof value);
        } else if (type == SQLITE_TEXT) {
            const unsigned char* text = sqlite3_column_text(stmt_, column);
            mix(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
        } else if (type == SQLITE_BLOB) {
            const void* bytes = sqlite3_column_blob(stmt_, column);
            mix(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
        }
    }
    return hash;
}

std::string SqliteStatement::blob(int column) const {
    if (isNull(column)) return {};
    const void* p = sqlite3_column_blob(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    if (!p) return {};
    return std::string(static_cast<const char*>(p), static_cast<size_t>(n));
}

Json SqliteStatement::rowDictionary() const {
    Json row = Json::object();
    int n = columnCount();
    for (int i = 0; i < n; ++i) {
        std::string name = columnName(i);
        switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER: row[name] = sqlite3_column_int64(stmt_, i); break;
            case SQLITE_FLOAT: row[name] = sqlite3_column_double(stmt_, i); break;
            case SQLITE_NULL: row[name] = nullptr; break;
            case SQLITE_BLOB: row[name] = blob(i); break;
            default: row[name] = *text(i); break;
        }
    }
    return row;
}

// ---- SqliteDatabase -------------------------------------------------------------------------

SqliteDatabase::SqliteDatabase(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

SqliteDatabase::~SqliteDatabase() {
    // Statements must have gone first; sqlite3_close_v2 defers the close until they have, so
    // a forgotten statement never leaves a dangling connection.
    slotted_.clear();
    cached_.clear();
    if (db_) sqlite3_close_v2(db_);
}

namespace {
// The path SQLite is given for a store file: its folder with every link in it resolved, so that
// SQLite's refusal of links meets only a link in the file's own place (the folders above a home
// may well be links).
std::string pathWithFolderResolved(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) return path;  // a missing folder: the open fails on its own
    std::string out = resolved;
    std::free(resolved);
    if (out.back() != '/') out += '/';
    return out + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The file layer of the stores; SQLite's default where it lacks that one.
const char* storeVfs() {
    static const char* name = sqlite3_vfs_find(kSqliteStoreVfs) ? kSqliteStoreVfs : nullptr;
    return name;
}

// How a store file that cannot be written is opened: for reading only, without locks (the
// home lock keeps every other process of ours off, and a read-only descriptor takes no write
// lock), with the index of its log in the connection's memory: unix-excl keeps that index in
// memory only for a file it may lock for writing, and would look for a "-shm" file beside
// it, which a read-only folder can neither hold nor make.
constexpr const char* kSqliteReadOnlyVfs = "unix-none";

// The file name as a URI, for SQLite's parameters after it: every byte but the unreserved
// ones escaped.
std::string fileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '/' || c == '.' || c == '_' || c == '-' || c == '~';
        if (unreserved) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

// Whether the store file at `path`, there already, can be opened for writing: the file, and its
// log where one is left beside it, or else its folder, where SQLite makes the log or the journal
// (a read-only disk, or modes that refuse this user, refuse them).
bool storeFileTakesWrites(const std::string& path) {
    if (::access(path.c_str(), W_OK) != 0) return false;
    const std::string log = path + "-wal";
    if (fileExists(log)) return ::access(log.c_str(), W_OK) == 0;
    return ::access(parentDirectory(path).c_str(), W_OK) == 0;
}

sqlite3* openHandle(const std::string& path, int flags, ErrorPtr* error,
                    SqliteThreading threading = SqliteThreading::Serialized) {
    const bool inMemory = path.empty() || path == ":memory:";
    // A file that cannot be written is read as it stands (see kSqliteReadOnlyVfs): a log left
    // beside it holds commits not yet copied into it, so its index is made from the log in
    // memory, under an exclusive locking mode that takes no lock; a file with neither a log nor
    // a journal beside it is read as an unchanging one (SQLite would make a log to read a file
    // in a log).
    const bool readOnly = (flags & SQLITE_OPEN_READONLY) != 0 && !inMemory;
    const bool logLeft = readOnly && (fileExists(path + "-wal") || fileExists(path + "-journal"));
    // Only a regular file is a database: SQLite would wait for ever in the open of a named
    // pipe (read-only) or in its first read. A link is never followed, and a file with another
    // name (a hard link) never written: either could lead the writes out of the home.
    if (const std::string other = inMemory ? std::string() : otherThanARegularFile(path, false); !other.empty()) {
        if (error) *error = sqliteError(SQLITE_CANTOPEN, other);
        return nullptr;
    }
    // Nor beside it, where SQLite keeps its journal, its log and the log's index: those files it
    // opens following links, so a link there (or a second name of a file elsewhere) would take
    // its writes out of the home just the same.
    for (const char* suffix : kSqliteCompanionSuffixes) {
        if (inMemory) break;
        if (const std::string other = sqliteCompanionDamage(path, suffix); !other.empty()) {
            if (error) *error = sqliteError(SQLITE_CANTOPEN, other);
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    flags |= threading == SqliteThreading::Serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    // A link made in the file's place after the look above is refused by SQLite itself.
    if (!inMemory) flags |= SQLITE_OPEN_NOFOLLOW;
    std::string name = inMemory ? path : pathWithFolderResolved(path);
    const char* vfs = inMemory ? nullptr : storeVfs();
    if (readOnly && logLeft) {
        vfs = kSqliteReadOnlyVfs;
    } else if (readOnly) {
        name = fileUri(name) + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, vfs);
    // Before the first read, which opens the log.
    if (rc == SQLITE_OK && readOnly && logLeft)
        rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (db) sqlite3_close_v2(db);
        if (error) *error = sqliteError(rc & 0xFF, message);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 0);
    return db;
}
}  // namespace

std::string sqliteCompanionDamage(const std::string& path, const char* suffix) {
    // "a link in its place" of the companion: "a link in the place of its wal".
    std::string other = otherThanARegularFile(path + suffix, false);
    if (const size_t place = other.rfind("its place"); place != std::string::npos)
        other.replace(place, 9, std::string("the place of its ") + (suffix + 1));
    return other;
}

// ---- the write-ahead log: commits that never wait for the disk -------------------------------

namespace {

// The log's pages past which it is copied into the database (SQLite's own mark for that).
constexpr int kCheckpointPages = 1000;
// A log larger than its bound that a reader keeps from starting over is tried again, on the
// queue, this many times this far apart.
constexpr int kCutAttempts = 50;
constexpr int kCutPauseMs = 20;
// The most of a log one cut takes off. A cut is made with the log's write lock held, and the
// file system frees a gigabyte's blocks in hundreds of milliseconds: a writer of the file
// (the main thread) waits for one such step at most, never for the whole cut.
constexpr int64_t kCutStepBytes = 32ll * 1024 * 1024;

struct Checkpoints {
    std::mutex mutex;
    std::map<std::string, bool> pending;  // files whose checkpoint is queued: whether it is said
    SerialQueue queue{"orvianta.sqlite-checkpoints"};
};

Checkpoints& checkpoints() {
    static auto* shared = new Checkpoints();  // used by connections closed at exit
    return *shared;
}

int64_t userVersion(sqlite3* db) {
    sqlite3_stmt* read = nullptr;
    int64_t version = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK && sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int64(read, 0);
    sqlite3_finalize(read);
    return version;
}

// One write that changes nothing (the user version set to itself), only when no other writer
// is at work: the first write into a log that is new or starts over writes the log's header.
bool writeNothing(sqlite3* db) {
    const std::string write = "BEGIN IMMEDIATE; PRAGMA user_version=" + std::to_string(userVersion(db)) + "; COMMIT";
    if (sqlite3_exec(db, write.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// The queue's connection cuts the log back to `bytes` (no further than its frames) at its
// first commit into it after it started over (its write after its checkpoint). No other
// connection cuts a log: a commit of the main thread that starts over a log the queue has just
// copied would make the whole cut there.
void boundLog(sqlite3* db, int64_t bytes) {
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(bytes);
    sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr);
}
void cutNoLog(sqlite3* db) { sqlite3_exec(db, "PRAGMA journal_size_limit=-1", nullptr, nullptr, nullptr); }

// Copies the log of the file into it, on the checkpoint queue: the syncs this takes (the log's
// before, the database's after) are this queue's. Then, when every frame is in, starts the log
// over with a write of its own, which cuts it back to its bound: the first write into a log
// started over syncs its new header, and that sync is then the queue's, not the next
// committer's. A log of no frames (one whose header is no log's) is written over and cut the
// same way when it is larger than its bound. A log far past its bound is cut a step at a time
// (kCutStepBytes), each step a checkpoint and a write of its own. `say`: the result in one line.
void checkpointOnQueue(const std::string& path, bool say) {
    auto logSize = [&] { return static_cast<int64_t>(fileSize(path + "-wal").value_or(0)); };
    const int64_t before = logSize();
    sqlite3* db = nullptr;
    // Never made here: a store set aside meanwhile is not made again as an empty file.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
                        storeVfs()) != SQLITE_OK) {
        if (say) logWarning(kStoreLogTag, path + "-wal is " + std::to_string(before) +
                                              " bytes, far more than a commit leaves, and cannot be cut: " +
                                              (db ? sqlite3_errmsg(db) : "cannot open the store"));
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_busy_timeout(db, kSqliteDefaultBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The log starts over (and is cut) only when no reader of another connection is in it at
    // the write after the checkpoint: a log larger than its bound is tried again a while, and
    // its size is read from the file, not taken from the write's success.
    const bool oversized = before > kSqliteLogBytesKept;
    std::string why;
    bool cut = false;
    for (int failed = 0; failed < (oversized ? kCutAttempts : 1) && !cut;) {
        const int64_t size = logSize();
        boundLog(db, std::max(kSqliteLogBytesKept, size - kCutStepBytes));
        int logged = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db);
        } else if (copied != logged) {
            why = "a reader holds it";
        } else if (logged == 0 && !oversized) {
            break;  // nothing to copy, nothing to cut
        } else if (!writeNothing(db)) {
            why = sqlite3_errmsg(db);
        } else {
            // Not started over (a reader of another connection held it, or a writer started it
            // over first): the write went on the end of the log, which is no smaller.
            const int64_t after = logSize();
            cut = after <= kSqliteLogBytesKept;
            if (cut || after < size) continue;  // a step taken
            why = "a reader holds it";
        }
        if (++failed < kCutAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(kCutPauseMs));
    }
    sqlite3_close_v2(db);
    if (!say) return;
    const int64_t after = logSize();
    if (cut)
        logWarning(kStoreLogTag, path + "-wal was " + std::to_string(before) +
                                     " bytes, far more than a commit leaves: checkpointed and cut to " +
                                     std::to_string(after) + " bytes");
    else
        logWarning(kStoreLogTag, path + "-wal is " + std::to_string(after) +
                                     " bytes, far more than a commit leaves, and cannot be cut now: " + why);
}

// After each commit into a write-ahead log (on the committing thread): past the mark, the
// file's checkpoint is queued, once. It takes the place of SQLite's own, which would copy the
// log on the committing thread.
int walCommitted(void*, sqlite3* db, const char* name, int pages) {
    if (pages < kCheckpointPages) return SQLITE_OK;
    const char* file = sqlite3_db_filename(db, name);
    if (!file || !*file) return SQLITE_OK;
    queueSqliteCheckpoint(file);
    return SQLITE_OK;
}

std::string journalModeOf(sqlite3* db) {
    sqlite3_stmt* mode = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW)
        if (const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) text = value;
    sqlite3_finalize(mode);
    return text;
}

// The syncs of a log that holds nothing yet: its header is written with a write of no change
// that does not wait, and the sync of it is handed to the queue of syncs (a header synced
// before any frame is copied into the database is all its order asks).
void writeLogHeader(sqlite3* db, const std::string& path) {
    if (fileSize(path + "-wal").value_or(0) != 0) return;
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    const bool written = writeNothing(db);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (!written) return;
    const int fd = ::open((path + "-wal").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (!syncFile(fd)) logWarning(kStoreLogTag, "cannot sync " + path + "-wal: " + std::strerror(errno));
    ::close(fd);
}

// Every connection that writes a file in a write-ahead log keeps its commits off the disk's
// wait: each goes into the log with synchronous NORMAL (in the kernel when it returns, so it
// outlives a kill; a power cut may take the last commits, never the file), and no connection
// copies the log into the database at a commit or its close (the checkpoint queue does, past
// a mark, with the syncs that takes). A file in a rollback journal keeps its syncs.
void keepCommitsOffTheDisk(sqlite3* db, const std::string& path) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_hook(db, walCommitted, nullptr);
    sqlite3_exec(db, "PRAGMA user_version", nullptr, nullptr, nullptr);  // reads the file's header
    if (journalModeOf(db) != "wal") return;
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    cutNoLog(db);
    writeLogHeader(db, path);
}

}  // namespace

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::string& path, ErrorPtr* error,
                                                     int busyTimeoutMs, SqliteThreading threading) {
    const bool inMemory = path.empty() || path == ":memory:";
    // A file that is there but cannot be written (a read-only home) is still read.
    const bool readOnly = !inMemory && fileExists(path) && !storeFileTakesWrites(path);
    sqlite3* db = openHandle(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             error, threading);
    if (!db) return nullptr;
    // Readers and writers of the catalog work on connections of their own; without a timeout a
    // reader that meets the writer's lock fails at once and reads as "nothing stored".
    sqlite3_busy_timeout(db, busyTimeoutMs);
    if (readOnly) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    else if (!inMemory) keepCommitsOffTheDisk(db, path);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(db, path));
}

bool SqliteDatabase::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

bool SqliteDatabase::useWriteAheadLog() {
    if (path_.empty() || path_ == ":memory:" || readOnly()) return false;
    // The change itself is one small write of the file's header, once in its life; it waits
    // for no disk either.
    if (!exec("PRAGMA synchronous=OFF")) return false;
    SqliteStatement mode = prepare("PRAGMA journal_mode=WAL");
    const bool wal = mode.valid() && mode.step() && mode.text(0).value_or("") == "wal";
    mode = SqliteStatement();
    if (!exec(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL"))
        logWarning(kStoreLogTag, "cannot set the syncs of " + path_ + ": " + reasonOf(lastError_));
    if (!wal) return false;
    cutNoLog(db_);
    writeLogHeader(db_, path_);
    return true;
}

std::string SqliteDatabase::journalMode() { return journalModeOf(db_); }

int SqliteDatabase::synchronousLevel() {
    SqliteStatement level = prepare("PRAGMA synchronous");
    return level.valid() && level.step() ? static_cast<int>(level.integer(0)) : -1;
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::openReadOnly(const std::string& path, ErrorPtr* error) {
    // Opened for reading only, a file in a log would look for an index of its own beside it
    // (which a full disk cannot make) and loosen the process's hold on the file.
    const bool writable = storeFileTakesWrites(path);
    sqlite3* db = openHandle(path, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, error);
    if (!db) return nullptr;
    sqlite3_busy_timeout(db, kSqliteDefaultBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (writable) sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(db, path));
}

void SqliteDatabase::recordResult(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) {
        lastError_ = nullptr;
        return;
    }
    lastError_ = sqliteError(rc, sqlite3_errmsg(db_));
}

bool SqliteDatabase::exec(std::string_view sql) {
    char* message = nullptr;
    std::string text(sql);
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        lastError_ = sqliteError(rc, message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    lastError_ = nullptr;
    return true;
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        recordResult(rc);
        if (stmt) sqlite3_finalize(stmt);
        return SqliteStatement();
    }
    lastError_ = nullptr;
    return SqliteStatement(stmt, this);
}

SqliteStatement* SqliteDatabase::prepareCached(std::string_view sql) {
    auto it = cached_.find(sql);
    if (it != cached_.end()) {
        it->second->reset();
        it->second->clearBindings();
        return it->second.get();
    }
    auto statement = std::make_unique<SqliteStatement>(prepare(sql));
    if (!statement->valid()) return nullptr;
    return cached_.emplace(std::string(sql), std::move(statement)).first->second.get();
}

SqliteStatementSlot::SqliteStatementSlot(std::string sql) : sql_(std::move(sql)) {
    static std::atomic<size_t> next{0};
    index_ = next.fetch_add(1, std::memory_order_relaxed);
}

SqliteStatement* SqliteDatabase::prepareCached(const SqliteStatementSlot& slot) {
    const size_t index = slot.index();
    if (index < slotted_.size() && slotted_[index]) {
        SqliteStatement* kept = slotted_[index];
        if (kept->failed_ || sqlite3_stmt_busy(kept->stmt_)) kept->reset();
        return kept;
    }
    // Kept with the statements looked up by text, so that both ways share one statement.
    SqliteStatement* kept = prepareCached(slot.sql());
    if (!kept) return nullptr;
    if (index >= slotted_.size()) slotted_.resize(index + 1, nullptr);
    slotted_[index] = kept;
    return kept;
}

int64_t SqliteDatabase::changes() const { return sqlite3_changes64(db_); }

int64_t SqliteDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

namespace {
// The first column of the first row of a schema query about one table, or nothing (logged
// when the query does not compile).
std::optional<std::string> schemaCell(SqliteDatabase& db, std::string_view sql,
                                      std::string_view table) {
    SqliteStatement s = db.prepare(sql);
    if (!s.valid()) {
        sqlite3* h = db.handle();
        logError("sqlite", "Error:select failed to prepare statement with message:" +
                               std::to_string(sqlite3_errcode(h)) + "." + sqlite3_errmsg(h));
        return std::nullopt;
    }
    s.bindText(1, table);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}
}  // namespace

void queueSqliteCheckpoint(const std::string& path, bool say) {
    Checkpoints& all = checkpoints();
    {
        std::lock_guard lock(all.mutex);
        auto [queued, added] = all.pending.emplace(path, say);
        if (!added) {
            queued->second = queued->second || say;
            return;
        }
    }
    all.queue.async([path] {
        bool said = false;
        {
            Checkpoints& all = checkpoints();
            std::lock_guard lock(all.mutex);
            if (auto queued = all.pending.find(path); queued != all.pending.end()) {
                said = queued->second;
                all.pending.erase(queued);
            }
        }
        checkpointOnQueue(path, said);
    });
}

void queueOnSqliteCheckpoints(std::function<void()> work) {
    if (work) checkpoints().queue.async(std::move(work));
}

void waitForSqliteCheckpoints() {
    checkpoints().queue.sync([] {});
}

void sqliteWriteIntoLogWithoutCut(SqliteDatabase& db) {
    sqlite3* handle = db.handle();
    // A connection cuts the log at its first commit into a log it started (or found holding
    // nothing), when it has a bound: without one it never does.
    cutNoLog(handle);
    sqlite3_exec(handle, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    (void)writeNothing(handle);  // a lock held elsewhere: the first commit is the writer's, as before
    sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

bool SqliteDatabase::tableIsExist(std::string_view table) {
    auto t = schemaCell(*this, "select count(*) from sqlite_master where type='table' and name=?",
                        table);
    return t && *t != "0";
}

bool SqliteDatabase::tableAndColNameIsExist(std::string_view table, std::string_view column) {
    auto t = schemaCell(*this, "select sql from sqlite_master where tbl_name=?", table);
    return t && t->find(column) != std::string::npos;
}

// ---- SqliteTransaction ----------------------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) {
    active_ = db_.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (active_) rollback();
}

bool SqliteTransaction::commit() {
    if (!active_) return false;
    active_ = false;
    if (db_.exec("COMMIT")) return true;
    // A ROLLBACK that fails finds no transaction left open: SQLite ended it with the error,
    // which stays the one to read (a full disk, not "no transaction is active").
    ErrorPtr failure = db_.lastError();
    (void)db_.exec("ROLLBACK");
    db_.lastError_ = failure;
    return false;
}

void SqliteTransaction::rollback() {
    if (!active_) return;
    active_ = false;
    // Keep the error that caused the rollback readable.
    ErrorPtr before = db_.lastError();
    (void)db_.exec("ROLLBACK");  // as in commit(): a failed one leaves nothing open
    if (before) db_.lastError_ = before;
}

}  // namespace orv
