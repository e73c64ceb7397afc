#include "platform/foundation/Sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Log.h"

namespace orv {

namespace {

ErrorPtr sqliteError(int code, const std::string& message) {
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

sqlite3* openHandle(const std::string& path, int flags, ErrorPtr* error,
                    SqliteThreading threading = SqliteThreading::Serialized) {
    const bool inMemory = path.empty() || path == ":memory:";
    // Only a regular file is a database: SQLite would wait for ever in the open of a named
    // pipe (read-only) or in its first read. A link is never followed, and a file with another
    // name (a hard link) never written: either could lead the writes out of the home.
    if (struct stat st {}; !inMemory && ::lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
        if (error)
            *error = sqliteError(SQLITE_CANTOPEN, S_ISLNK(st.st_mode)  ? "a link in its place"
                                                  : S_ISREG(st.st_mode) ? "a hard link in its place"
                                                                        : "not a regular file");
        return nullptr;
    }
    sqlite3* db = nullptr;
    flags |= threading == SqliteThreading::Serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    // A link made in the file's place after the look above is refused by SQLite itself.
    if (!inMemory) flags |= SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(inMemory ? path.c_str() : pathWithFolderResolved(path).c_str(), &db, flags, nullptr);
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

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::string& path, ErrorPtr* error,
                                                     int busyTimeoutMs, SqliteThreading threading) {
    sqlite3* db = openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error, threading);
    if (!db) return nullptr;
    // Readers and writers of the catalog work on connections of their own; without a timeout a
    // reader that meets the writer's lock fails at once and reads as "nothing stored".
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(db, path));
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::openReadOnly(const std::string& path, ErrorPtr* error) {
    sqlite3* db = openHandle(path, SQLITE_OPEN_READONLY, error);
    if (!db) return nullptr;
    sqlite3_busy_timeout(db, kSqliteDefaultBusyTimeoutMs);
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
    db_.exec("ROLLBACK");
    return false;
}

void SqliteTransaction::rollback() {
    if (!active_) return;
    active_ = false;
    // Keep the error that caused the rollback readable.
    ErrorPtr before = db_.lastError();
    db_.exec("ROLLBACK");
    if (before) db_.lastError_ = before;
}

}  // namespace orv
