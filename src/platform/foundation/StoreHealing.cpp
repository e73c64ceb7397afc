#include "platform/foundation/StoreHealing.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/foundation/JsonValue.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sqlite.h"

namespace orv {

namespace {

// SQLite keeps a transaction's undo (or redo) beside the database: one left beside a store
// made anew would be played into it.
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string damagedLine(const std::string& path, const std::string& why) {
    return path + " is damaged (" + why + "): set aside as " + fileNameOf(path) + ".damaged";
}

void logCannotSetAside(const std::string& path, const std::string& why, const ErrorPtr& moved) {
    logWarning(kStoreLogTag, path + " is damaged (" + why + ") and cannot be set aside (" +
                                 reasonOf(moved) + "); it is left as it is");
}

ErrorPtr removeJournals(const std::string& path) {
    for (const char* suffix : kJournalSuffixes)
        if (ErrorPtr error = removeItem(path + suffix)) return error;
    return nullptr;
}

struct QuietFailures {
    std::mutex mutex;
    std::set<std::string> failing;  // paths of stores whose failure was logged
};

QuietFailures& quietFailures() {
    static auto* quiet = new QuietFailures();  // used from exit-time writes too
    return *quiet;
}

}  // namespace

std::string damagedPathFor(const std::string& path) { return path + ".damaged"; }

std::string reasonOf(const ErrorPtr& error) {
    if (!error) return "unknown reason";
    std::string message = error->infoString("message");
    return message.empty() ? error->description() : message;
}

// ---- files read whole ----------------------------------------------------------------------

StoreFileState readStoreFile(const std::string& path,
                             const std::function<ErrorPtr(const std::string& bytes)>& accept,
                             ErrorPtr* error) {
    if (!fileExists(path)) return StoreFileState::Missing;
    ErrorPtr why;
    if (isDirectory(path)) {
        why = makeError(kFileErrorDomain, EISDIR, Json{{"path", path}, {"message", "a folder in its place"}});
    } else {
        auto bytes = readFile(path, &why);
        if (bytes) {
            why = accept(*bytes);
            if (!why) return StoreFileState::Read;
        }
    }
    if (error) *error = why;
    if (ErrorPtr moved = moveDamagedStoreAside(path)) {
        logCannotSetAside(path, reasonOf(why), moved);
        return StoreFileState::Unreadable;
    }
    logWarning(kStoreLogTag, damagedLine(path, reasonOf(why)) + "; a sound one is written at the next save");
    return StoreFileState::SetAside;
}

StoreFileState readPropertyListStore(const std::string& path, bool wantArray, Json& value, ErrorPtr* error) {
    return readStoreFile(
        path,
        [&](const std::string& bytes) -> ErrorPtr {
            ErrorPtr parseError;
            Json parsed = PropertyList::parseJson(bytes, &parseError);
            if (parseError) return parseError;
            if (wantArray ? !parsed.is_array() : !parsed.is_object())
                return makeError(kPlistErrorDomain, 0,
                                 Json{{"message", wantArray ? "its root is no array" : "its root is no dictionary"}});
            value = std::move(parsed);
            return nullptr;
        },
        error);
}

bool setDamagedStoreAside(const std::string& path, const std::string& why, const std::string& then) {
    if (ErrorPtr moved = moveDamagedStoreAside(path)) {
        logCannotSetAside(path, why, moved);
        return false;
    }
    logWarning(kStoreLogTag, damagedLine(path, why) + "; " + then);
    return true;
}

ErrorPtr moveDamagedStoreAside(const std::string& path) {
    const std::string aside = damagedPathFor(path);
    const std::optional<uint64_t> size = fileSize(path);
    if (size && *size == 0 && fileExists(aside)) {
        if (ErrorPtr error = removeItem(path)) return error;
        return removeJournals(path);
    }
    if (ErrorPtr error = removeItem(aside)) return error;
    if (ErrorPtr error = removeJournals(aside)) return error;
    if (ErrorPtr error = moveItem(path, aside)) return error;
    for (const char* suffix : kJournalSuffixes) {
        if (!fileExists(path + suffix)) continue;
        // Kept with the damaged file it belongs to; never left for the new one.
        if (moveItem(path + suffix, aside + suffix) != nullptr)
            if (ErrorPtr error = removeItem(path + suffix)) return error;
    }
    return nullptr;
}

// ---- writes --------------------------------------------------------------------------------

ErrorPtr storeWriteFailed(const std::string& path, const ErrorPtr& error) {
    ErrorPtr reported = error ? error : makeError(kFileErrorDomain, EIO, Json{{"path", path}, {"message", "unknown reason"}});
    {
        QuietFailures& quiet = quietFailures();
        std::lock_guard lock(quiet.mutex);
        if (!quiet.failing.insert(path).second) return reported;
    }
    logWarning(kStoreLogTag, "cannot write " + path + ": " + reasonOf(reported));
    return reported;
}

void storeWritten(const std::string& path) {
    QuietFailures& quiet = quietFailures();
    std::lock_guard lock(quiet.mutex);
    quiet.failing.erase(path);
}

bool checkStoreWritable(const std::string& path) {
    const std::string folder = parentDirectory(path);
    std::string target;
    int code = 0;
    // A store is written through its folder too: atomic replacements and SQLite's journals
    // are new files beside it.
    if (!isDirectory(folder)) {
        code = fileExists(folder) ? ENOTDIR : ENOENT;
        target = folder;
    } else if (::access(folder.c_str(), W_OK) != 0) {
        code = errno;
        target = folder;
    } else if (fileExists(path) && ::access(path.c_str(), W_OK) != 0) {
        code = errno;
        target = path;
    }
    if (code == 0) return true;
    std::string message = std::strerror(code);
    if (target == folder) message += " (its folder)";
    storeWriteFailed(path, makeError(kFileErrorDomain, code, Json{{"path", target}, {"message", message}}));
    return false;
}

// ---- SQLite stores -------------------------------------------------------------------------

namespace {

bool isDamage(const ErrorPtr& error) {
    return error && error->domain == kSqliteErrorDomain &&
           (error->code == SQLITE_CORRUPT || error->code == SQLITE_NOTADB);
}

// Names come from our own schema; quoted all the same.
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> columnsOf(SqliteDatabase& db, const std::string& table) {
    std::vector<std::string> names;
    SqliteStatement st = db.prepare("SELECT name FROM pragma_table_info(?)");
    st.bindText(1, table);
    while (st.step())
        if (auto name = st.text(0)) names.push_back(*name);
    return names;
}

int64_t copyTable(SqliteDatabase& from, SqliteDatabase& to, const SqliteStoreLayout::KeptRows& rows) {
    const std::vector<std::string> theirs = columnsOf(from, rows.table);
    std::vector<std::string> common;
    for (const auto& column : columnsOf(to, rows.table))
        if (std::find(theirs.begin(), theirs.end(), column) != theirs.end()) common.push_back(column);
    if (common.empty()) return 0;
    std::string names;
    std::string marks;
    for (size_t i = 0; i < common.size(); ++i) {
        names += (i ? "," : "") + quotedName(common[i]);
        marks += i ? ",?" : "?";
    }
    // The table's own pages only: a damaged index must not hide rows that still read.
    SqliteStatement select = from.prepare("SELECT " + names + " FROM " + quotedName(rows.table) + " NOT INDEXED" +
                                          (rows.where.empty() ? "" : " WHERE " + rows.where));
    SqliteStatement insert = to.prepare("INSERT OR IGNORE INTO " + quotedName(rows.table) + " (" + names +
                                        ") VALUES (" + marks + ")");
    if (!select.valid() || !insert.valid()) return 0;
    SqliteTransaction transaction(to);
    int64_t copied = 0;
    // A damaged page ends the walk: the rows read before it are kept.
    while (select.step()) {
        insert.reset();
        insert.clearBindings();
        for (size_t i = 0; i < common.size(); ++i)
            insert.bindColumn(static_cast<int>(i + 1), select, static_cast<int>(i));
        if (insert.execute() && to.changes() > 0) ++copied;
    }
    insert = SqliteStatement();
    return transaction.commit() ? copied : 0;
}

// Why the open store is no sound one ("" when it is); `trouble` gets a failure that is no
// damage of the file (a lock held too long, a full disk, a read-only file).
std::string damageOf(SqliteDatabase& db, const SqliteStoreLayout& layout, ErrorPtr& trouble) {
    {
        SqliteStatement check = db.prepare("PRAGMA quick_check");
        if (check.valid() && check.step()) {
            std::string verdict = check.text(0).value_or("");
            if (verdict != "ok") {
                verdict = verdict.substr(0, 200);
                std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one line in the log
                return "quick check: " + verdict;
            }
        } else if (ErrorPtr failure = db.lastError()) {
            if (isDamage(failure)) return reasonOf(failure);
            trouble = failure;
        }
    }
    if (layout.createTables && !layout.createTables(db)) {
        ErrorPtr failure = db.lastError();
        if (isDamage(failure)) return reasonOf(failure);
        trouble = failure ? failure
                          : makeError(kSqliteErrorDomain, SQLITE_ERROR, Json{{"message", "its tables cannot be made"}});
    }
    return {};
}

std::unique_ptr<SqliteDatabase> makeAnew(const std::string& path, const SqliteStoreLayout& layout,
                                         const std::string& damage, ErrorPtr* error) {
    if (ErrorPtr moved = moveDamagedStoreAside(path)) {
        logCannotSetAside(path, damage, moved);
        if (error) *error = moved;
        return nullptr;
    }
    ErrorPtr failure;
    auto db = SqliteDatabase::open(path, &failure);
    if (db && layout.createTables && !layout.createTables(*db)) {
        failure = db->lastError();
        db.reset();
    }
    if (!db) {
        logWarning(kStoreLogTag, damagedLine(path, damage) + ", and cannot be made anew");
        ErrorPtr reported = storeWriteFailed(path, failure);
        if (error) *error = reported;
        return nullptr;
    }
    std::string line = damagedLine(path, damage) + " and made anew";
    if (!layout.kept.empty()) {
        const int64_t kept = copyKeptRows(damagedPathFor(path), *db, layout.kept);
        line += "; kept " + std::to_string(kept) + " of the user's rows";
    }
    logWarning(kStoreLogTag, line);
    return db;
}

}  // namespace

int64_t copyKeptRows(const std::string& fromPath, SqliteDatabase& to,
                     const std::vector<SqliteStoreLayout::KeptRows>& kept) {
    if (kept.empty() || !fileExists(fromPath) || isDirectory(fromPath)) return 0;
    auto from = SqliteDatabase::openReadOnly(fromPath);
    if (!from) return 0;
    int64_t copied = 0;
    for (const auto& rows : kept) copied += copyTable(*from, to, rows);
    return copied;
}

std::unique_ptr<SqliteDatabase> openSqliteStore(const std::string& path, const SqliteStoreLayout& layout,
                                                ErrorPtr* error) {
    std::string damage;
    if (isDirectory(path)) {
        damage = "a folder in its place";
    } else if (fileExists(path) && fileSize(path) == uint64_t{0}) {
        // A sound store always holds its tables: an empty file is one whose making was cut
        // short (a full disk, a kill).
        damage = "an empty file";
    } else {
        ErrorPtr failure;
        auto db = SqliteDatabase::open(path, &failure);
        if (!db && !isDamage(failure)) {
            ErrorPtr reported = storeWriteFailed(path, failure);
            if (error) *error = reported;
            return nullptr;
        }
        if (!db) {
            damage = reasonOf(failure);
        } else {
            ErrorPtr trouble;
            damage = damageOf(*db, layout, trouble);
            if (damage.empty()) {
                if (trouble) storeWriteFailed(path, trouble);
                else checkStoreWritable(path);
                return db;
            }
        }
    }
    return makeAnew(path, layout, damage, error);
}

}  // namespace orv
